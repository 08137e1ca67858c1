// fennowctl on Windows: the pass-through drives, the install folder from the registry as the panel
// finds it, the panel's single-instance marker and a named mutex for the store, Ctrl+C as the stop.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/win32/install.h"
#include "ctl/ctl.h"
#include "driveaccess/win32/drive_bus.h"

namespace fennow {
namespace {

// The panel's marker: the semaphore named by its instance name, Fennow.exe's base name.
constexpr wchar_t kPanelMarker[] = L"" FENNOW_PANEL_INSTANCE;

// A watch's mark on its store, in the namespace every session shares, as a service's watch and a
// user's must see each other's; followed by the store's whole path in one name.
constexpr wchar_t kWatchMarker[] = L"Global\\fennowctl watch ";

HANDLE stopRequested = nullptr;

// Windows lines end in CR LF. The streams are binary, so a line that ends so already (the CSV of
// history) is written as it is, and every other one gets its CR here.
void Write(std::FILE* stream, std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
    lines += text[i];
  }
  std::fwrite(lines.data(), 1, lines.size(), stream);
  std::fflush(stream);
}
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

// The mark of a watch on the store: its full path, in upper case as the file system compares
// names, digested to fit an object's name whatever its length.
std::wstring WatchMarker(const std::wstring& store) {
  std::wstring full(32768, L'\0');
  const DWORD n =
      ::GetFullPathNameW(store.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  full.resize(n > 0 && n < full.size() ? n : 0);
  if (full.empty()) full = store;
  ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return kWatchMarker + Wide(PathDigest(Utf8(full)));
}

class Win32CtlSystem final : public CtlSystem {
 public:
  ~Win32CtlSystem() override {
    if (lock_ != nullptr) ::CloseHandle(lock_);
  }

  DriveBus& Drives() override { return bus_; }

  std::wstring DefaultStore() override {
    RegistryInstallKey key;
    SystemCurrentDirectory current;
    return CompleteInstallDirectory(ReadInstallInfo(key).installDirectory, current) +
           kAccumulationFileName;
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

  // The mark is a kernel object, not a file: it needs no folder that takes files, and it goes
  // with the process however the process ends.
  std::string StartWatch(const std::wstring& store) override {
    lock_ = ::CreateMutexW(nullptr, FALSE, WatchMarker(store).c_str());
    const DWORD error = ::GetLastError();
    // A mark we may not open (the other watch runs elevated) is there all the same.
    if (error == ERROR_ALREADY_EXISTS || (lock_ == nullptr && error == ERROR_ACCESS_DENIED)) {
      return "another fennowctl watch holds the store " + Utf8(store);
    }
    if (lock_ == nullptr) {
      return "cannot mark the store " + Utf8(store) + " as watched (error " +
             std::to_string(error) + ")";
    }
    stopRequested = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watchEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    return {};
  }

  void Report(const std::string& line) override { Write(stderr, line + "\n"); }

  void Print(const std::string& line) override { Write(stdout, line + "\n"); }

  JournalTime Now() override { return SystemJournalTime(); }

  std::tm LocalTime() override {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    std::tm local{};
    local.tm_year = now.wYear - 1900;
    local.tm_mon = now.wMonth - 1;
    local.tm_mday = now.wDay;
    local.tm_hour = now.wHour;
    local.tm_min = now.wMinute;
    local.tm_sec = now.wSecond;
    local.tm_wday = now.wDayOfWeek;
    return local;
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
  HANDLE lock_ = nullptr;
};

}  // namespace
}  // namespace fennow

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const UINT codePage = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(CP_UTF8);
  std::string out, err;
  fennow::Win32CtlSystem system;
  const int code = fennow::RunFennowCtl(args, system, out, err);
  if (fennow::watchEnded != nullptr) ::SetEvent(fennow::watchEnded);
  fennow::Write(stdout, out);
  fennow::Write(stderr, err);
  if (codePage != 0) ::SetConsoleOutputCP(codePage);
  return code;
}
