#pragma once
// Waiting on what another process or thread does, with a bound instead of a fixed sleep.

#include <chrono>
#include <functional>
#include <thread>

namespace fennow::test {

// Polls, without dispatching, until condition holds or the patience (what a program gets to show
// what is awaited) runs out.
inline bool Eventually(const std::function<bool()>& condition, unsigned milliseconds = 8000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace fennow::test
