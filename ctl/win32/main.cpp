// fennowctl on Windows: the pass-through drives, the install folder from the registry as the panel
// finds it, the panel's single-instance marker and a lock file beside the store, Ctrl+C as the
// stop.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ctl/ctl.h"
#include "driveaccess/win32/drive_bus.h"
#include "presentation/localization.h"
#include "presentation/win32/localization.h"

namespace fennow {
namespace {

// The panel's marker: the semaphore named by its instance name, Fennow.exe's base name.
constexpr wchar_t kPanelMarker[] = L"Fennow";

HANDLE stopRequested = nullptr;
HANDLE watchEnded = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      ::SetEvent(stopRequested);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns: give the cycle under way time to save.
      ::SetEvent(stopRequested);
      ::WaitForSingleObject(watchEnded, 4000);
      return TRUE;
    default:
      return FALSE;
  }
}

class Win32CtlSystem final : public CtlSystem {
 public:
  ~Win32CtlSystem() override {
    if (lock_ != INVALID_HANDLE_VALUE) ::CloseHandle(lock_);
  }

  DriveBus& Drives() override { return bus_; }

  std::wstring DefaultStore() override {
    RegistryInstallKey key;
    SystemCurrentDirectory current;
    return CompleteInstallDirectory(ReadInstallInfo(key).installDirectory, current) + L"Fennow.ini";
  }

  std::string PanelRunning() override {
    HANDLE panel = ::OpenSemaphoreW(SYNCHRONIZE, FALSE, kPanelMarker);
    if (panel != nullptr) ::CloseHandle(panel);
    // A marker we may not open (the panel runs elevated) is there all the same.
    if (panel != nullptr || ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      return "the Fennow panel is running and keeps the totals itself; close it first";
    }
    return {};
  }

  std::string StartWatch(const std::wstring& store) override {
    const std::wstring lock = store + L".lock";
    lock_ = ::CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock_ == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_SHARING_VIOLATION) {
        return "another fennowctl watch holds the store (" + Utf8(lock) + ")";
      }
      return "cannot open the lock file " + Utf8(lock) + " (error " +
             std::to_string(::GetLastError()) + ")";
    }
    stopRequested = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watchEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    return {};
  }

  void Report(const std::string& line) override {
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
  }

  bool Wait(std::chrono::milliseconds interval) override {
    // WaitForSingleObject counts in DWORD milliseconds, some 49 days at most.
    constexpr std::chrono::milliseconds kLongestWait(24LL * 3600 * 1000);
    while (interval.count() > 0) {
      const auto part = std::min(interval, kLongestWait);
      if (::WaitForSingleObject(stopRequested, static_cast<DWORD>(part.count())) == WAIT_OBJECT_0) {
        return false;
      }
      interval -= part;
    }
    return true;
  }

 private:
  Win32DriveBus bus_;
  HANDLE lock_ = INVALID_HANDLE_VALUE;
};

}  // namespace
}  // namespace fennow

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  const UINT codePage = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(CP_UTF8);
  std::string out, err;
  int code;
  try {
    fennow::Win32CtlSystem system;
    code = fennow::RunFennowCtl(args, system, out, err);
  } catch (const std::exception& e) {  // out of memory, in practice
    err += std::string("fennowctl: ") + e.what() + "\n";
    code = fennow::kCtlBadUsage;
  }
  if (fennow::watchEnded != nullptr) ::SetEvent(fennow::watchEnded);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  std::fflush(stderr);
  if (codePage != 0) ::SetConsoleOutputCP(codePage);
  return code;
}
