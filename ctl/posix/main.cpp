// fennowctl on Linux: the SG_IO drives, an flock beside the store, SIGTERM and Ctrl+C as the stop.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "ctl/ctl.h"
#include "driveaccess/posix/drive_bus.h"

namespace fennow {
namespace {

class PosixCtlSystem final : public CtlSystem {
 public:
  PosixCtlSystem() {
    sigemptyset(&stops_);
    sigaddset(&stops_, SIGTERM);
    sigaddset(&stops_, SIGINT);
  }

  DriveBus& Drives() override { return bus_; }
  std::wstring DefaultStore() override { return L"/var/lib/fennow/Fennow.ini"; }
  // The panel does not run here.
  std::string PanelRunning() override { return {}; }

  // The lock keeps a second watch off the store. It stays with the process and goes with it,
  // however the process ends.
  std::string StartWatch(const std::wstring& store) override {
    const std::string lock = Utf8(store) + ".lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot open the lock file " + lock + ": " + std::strerror(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return "another fennowctl watch holds the store (" + lock + ")";
      return "cannot lock " + lock + ": " + std::strerror(error);
    }
    // A stop request now waits for the cycle under way to end with its save.
    ::sigprocmask(SIG_BLOCK, &stops_, nullptr);
    return {};
  }

  void Report(const std::string& line) override {
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
  }

  bool Wait(std::chrono::milliseconds interval) override {
    const auto deadline = std::chrono::steady_clock::now() + interval;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      const timespec timeout{static_cast<std::time_t>(left.count() / 1'000'000'000),
                             static_cast<long>(left.count() % 1'000'000'000)};
      if (::sigtimedwait(&stops_, nullptr, &timeout) >= 0) return false;
      if (errno == EAGAIN) return true;
      // EINTR: a stop and continue, or another signal; the interval goes on.
    }
  }

 private:
  SgDriveBus bus_;
  sigset_t stops_;
};

}  // namespace
}  // namespace fennow

int main(int argc, char** argv) {
  std::string out, err;
  int code;
  try {
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i) {
      // Arguments are UTF-8 whatever the locale says.
      const std::u32string units = std::filesystem::path(argv[i]).u32string();
      args.emplace_back(units.begin(), units.end());
    }
    fennow::PosixCtlSystem system;
    code = fennow::RunFennowCtl(args, system, out, err);
  } catch (const std::exception& e) {  // an argument that is no UTF-8, or out of memory
    err += std::string("fennowctl: ") + e.what() + "\n";
    code = fennow::kCtlBadUsage;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
