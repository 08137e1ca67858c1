// One scan's worth of product identifications, as drives report them: each record is a length
// byte (modulo 32, so most are near the 16 the table expects) and that many raw bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>

#include "discovery/model_table.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fennow::CodeCounters counters{};
  int matches = 0;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = std::min<std::size_t>(data[at] % 32, size - at - 1);
    const std::string_view id(reinterpret_cast<const char*>(data + at + 1), length);
    at += 1 + length;

    const auto match = fennow::LookupModel(id, counters);
    if (!match) continue;
    ++matches;
    FUZZ_CHECK(id.size() == fennow::kProductSize);
    FUZZ_CHECK(match->modelCode >= 1 && match->modelCode <= 344);
    FUZZ_CHECK(!match->listLabel.empty());
    // The same identification on a fresh scan gets its row's base code, at most two below.
    fennow::CodeCounters fresh{};
    const auto first = fennow::LookupModel(id, fresh);
    FUZZ_CHECK(first && match->modelCode - first->modelCode >= 0 &&
               match->modelCode - first->modelCode < fennow::kDrivesPerCounter);
  }
  for (const std::int32_t c : counters) FUZZ_CHECK(c >= 0 && c <= fennow::kDrivesPerCounter);
  FUZZ_CHECK(std::accumulate(counters.begin(), counters.end(), 0) == matches);
  return 0;
}
