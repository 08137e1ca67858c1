// fennowctl on Linux: the SG_IO drives, an flock for the store (in the service's runtime folder, or
// /run/lock), SIGTERM and Ctrl+C as the stop.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/install.h"
#include "ctl/ctl.h"
#include "driveaccess/posix/drive_bus.h"

namespace fennow {
namespace {

// The watches' locks. The service's own runtime folder when this process may write there (the
// service, or root), which no other user can enter: nobody can take the service's lock from it. A
// watch of some other user locks in /run/lock. Either way one place for every spelling of a store,
// whatever the store's folder lets them do (a watch whose saves fail still counts, and must keep
// others off).
constexpr char kServiceLockFolder[] = "/run/fennowctl/";
constexpr char kLockFolder[] = "/run/lock/";

// The lock of the store, named from its whole path: every spelling of one store finds the same.
std::string LockOf(const std::filesystem::path& store) {
  std::error_code ec;
  std::filesystem::path whole = std::filesystem::absolute(store, ec);
  if (ec) whole = store;
  if (std::filesystem::path resolved = std::filesystem::weakly_canonical(whole, ec); !ec) {
    whole = std::move(resolved);
  }
  const char* folder =
      ::access(kServiceLockFolder, W_OK | X_OK) == 0 ? kServiceLockFolder : kLockFolder;
  return folder + ("fennowctl-" + PathDigest(whole.string())) + ".lock";
}

// A lock that root made in the service's folder is handed to the folder's owner: the service,
// started later, must open it too. False when that fails.
bool OwnedAsItsFolder(int fd, const struct stat& lock, const std::string& path) {
  struct stat folder {};
  if (lock.st_uid != 0 || ::stat(std::filesystem::path(path).parent_path().c_str(), &folder) != 0 ||
      folder.st_uid == 0) {
    return true;
  }
  return ::fchown(fd, folder.st_uid, folder.st_gid) == 0;
}

// An flock on the file, made if missing; never waits, nor follows a link, nor takes anything but a
// regular file. -1 when it cannot be had, with why empty when another process holds it.
int LockFile(const std::string& path, std::string& why) {
  // Opened as it is when it is there: a sticky folder may refuse O_CREAT on another user's file.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), kFlags);
  // Readable by its owner alone: a read descriptor is all an flock needs, so a lock others could
  // read is a lock others could take.
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), kFlags);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (OwnedAsItsFolder(fd, st, path) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    return fd;
  } else if (errno != EWOULDBLOCK) {
    why = std::strerror(errno);
  }
  ::close(fd);
  return -1;
}

class PosixCtlSystem final : public CtlSystem {
 public:
  PosixCtlSystem() {
    sigemptyset(&stops_);
    sigaddset(&stops_, SIGTERM);
    sigaddset(&stops_, SIGINT);
  }

  DriveBus& Drives() override { return bus_; }
  std::wstring DefaultStore() override {
    return std::wstring(L"/var/lib/fennow/") + kAccumulationFileName;
  }
  // The panel does not run here.
  std::string PanelRunning() override { return {}; }

  // The lock keeps a second watch off the store. It stays with the process and goes with it,
  // however the process ends.
  std::string StartWatch(const std::wstring& store) override {
    const std::string lock = LockOf(std::filesystem::path(Utf8(store)));
    std::string why;
    if (LockFile(lock, why) < 0) {
      if (why.empty()) return "another fennowctl watch holds the store (" + lock + ")";
      return "cannot lock the store: " + lock + ": " + why;
    }
    // A stop request now waits for the cycle under way to end with its save.
    ::sigprocmask(SIG_BLOCK, &stops_, nullptr);
    return {};
  }

  void Report(const std::string& line) override {
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
  }

  // Flushed at once: the journal shows a watch at work line by line.
  void Print(const std::string& line) override {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
  }

  JournalTime Now() override { return SystemJournalTime(); }

  std::tm LocalTime() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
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
  std::vector<std::wstring> args;
  // Arguments are UTF-8 whatever the locale says; one that is not would name another file.
  for (int i = 1; i < argc && err.empty(); ++i) {
    args.push_back(fennow::Wide(argv[i]));
    if (fennow::Utf8(args.back()) != argv[i]) {
      err = "fennowctl: argument " + std::to_string(i) + " is not UTF-8\n";
    }
  }
  int code = fennow::kCtlCannotRun;
  if (err.empty()) {
    fennow::PosixCtlSystem system;
    code = fennow::RunFennowCtl(args, system, out, err);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
