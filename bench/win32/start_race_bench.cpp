// What a start comes to right after a copy went down, counted: a first copy starts and ends,
// killed up to 300 ms after its start (early) or once it shows its panel or message box (shown),
// or through its close button (close); a second copy starts 0 to 50 ms after. The kill is
// TerminateProcess, or with --kill signal, under Wine, a SIGKILL of the copy's Unix process, as
// from outside Wine. Counted is what the second copy shows within 12 s: its panel, its message box,
// an end, or nothing yet. Prints figures; not a test. Without options: 100 starts of each way, each
// program. start_race_bench [--starts N] [--program Fennow|FennowSim] [--end early|shown|close]
// [--seed S]

#include <windows.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "res/resource.h"
#include "testing/win32/child_process.h"
#include "testing/win32/desktop.h"

namespace fennow {
namespace {

constexpr DWORD kBound = 12000;  // ms the second copy gets; a start takes well under one second

const char kDrives[] = "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n";

// The whole of a file that tells no size beforehand, as those of /proc do.
std::string ReadAll(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  ::CloseHandle(file);
  return bytes;
}

// The Unix process that runs the program in this Wine prefix: Wine names it by the program's
// path. 0 when there is none.
unsigned long UnixProcessOf(const std::wstring& program) {
  char prefix[MAX_PATH] = "";
  ::GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH);
  const std::string path(program.begin(), program.end());  // the build's paths are ASCII
  const std::string ownPrefix = std::string("WINEPREFIX=") + prefix + '\0';
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(L"Z:\\proc\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  unsigned long unixProcess = 0;
  do {
    const std::wstring entry = found.cFileName;
    if (entry.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    const std::wstring folder = L"Z:\\proc\\" + entry + L"\\";
    if (ReadAll(folder + L"cmdline").rfind(path, 0) != 0) continue;
    if (ReadAll(folder + L"environ").find(ownPrefix) == std::string::npos) continue;
    unixProcess = std::stoul(entry);
  } while (unixProcess == 0 && ::FindNextFileW(search, &found));
  ::FindClose(search);
  return unixProcess;
}

// A visible window of the process: its panel, or a message box (a dialog that is not the panel).
HWND ShownWindow(const test::ChildProcess& copy, const std::wstring& name) {
  for (HWND window : test::TopLevelWindows(copy.id())) {
    if (!::IsWindowVisible(window)) continue;
    if (::GetPropW(window, name.c_str()) != nullptr || test::ClassName(window) == L"#32770") {
      return window;
    }
  }
  return nullptr;
}

const char* Shown(const test::ChildProcess& copy, const std::wstring& name) {
  const HWND window = ShownWindow(copy, name);
  if (window == nullptr) return nullptr;
  return ::GetPropW(window, name.c_str()) != nullptr ? "panel" : "message box";
}

// Waits for the panel or message box; nothing after the bound.
HWND AwaitShown(const test::ChildProcess& copy, const std::wstring& name) {
  HWND window = nullptr;
  for (DWORD waited = 0; (window = ShownWindow(copy, name)) == nullptr && waited < kBound;
       waited += 5) {
    ::Sleep(5);
  }
  return window;
}

// As the user does: the message box's OK, then the panel's close button.
void Close(const test::ChildProcess& copy, const std::wstring& name) {
  HWND window = AwaitShown(copy, name);
  if (window != nullptr && ::GetPropW(window, name.c_str()) == nullptr) {
    ::PostMessageW(window, WM_COMMAND, IDOK, 0);
    for (DWORD waited = 0; ::IsWindow(window) && waited < kBound; waited += 5) ::Sleep(5);
    window = AwaitShown(copy, name);
  }
  if (window == nullptr) return;
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CLOSE_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(window, IDC_CLOSE_BUTTON)));
}

// The windows of a copy that came to nothing, for the report.
void Describe(const test::ChildProcess& copy, const std::wstring& name) {
  for (HWND window : test::TopLevelWindows(copy.id())) {
    std::printf("      window %p %ls%s%s\n", static_cast<void*>(window),
                test::ClassName(window).c_str(), ::IsWindowVisible(window) ? " visible" : "",
                ::GetPropW(window, name.c_str()) != nullptr ? " marked" : "");
  }
}

enum class End { kEarly, kShown, kClose };

// By a SIGKILL of the copy's Unix process where one is given, else by TerminateProcess.
void Kill(const test::ChildProcess& copy, unsigned long unixProcess) {
  if (unixProcess != 0) {
    // Wine starts a program given by its Unix path without a process handle: nothing waits for
    // the kill, nor ends it.
    const test::ChildProcess sender(L"/bin/kill", {L"-KILL", std::to_wstring(unixProcess)});
  } else {
    ::TerminateProcess(copy.handle(), 1);
  }
}

void Run(int starts, const std::wstring& name, End end, bool signal, unsigned seed) {
  // Each program reads the install folder from its own key.
  test::InstallDirectory install(name == L"FennowSim" ? test::kSimulatorKey : test::kProductKey);
  install.Write("SimDrives.ini", kDrives);
  const std::wstring program = test::ProgramDirectory() + name + L".exe";
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> killAfter(0, 300), startAfter(0, 50);
  std::map<std::string, int> outcomes;
  DWORD slowest = 0;
  for (int i = 0; i < starts; ++i) {
    std::string outcome;
    {
      const test::ChildProcess first(program);
      if (!first.started()) {
        std::printf("  start %d: the first copy does not start (error %lu)\n", i, first.error());
        ++outcomes["first copy not started"];
        continue;
      }
      const unsigned long unixProcess = signal ? UnixProcessOf(program) : 0;
      if (signal && unixProcess == 0) {
        std::printf("  start %d: no Unix process of the first copy, TerminateProcess instead\n", i);
      }
      switch (end) {
        case End::kEarly:
          ::Sleep(static_cast<DWORD>(killAfter(random)));
          Kill(first, unixProcess);
          break;
        case End::kShown:
          AwaitShown(first, name);
          Kill(first, unixProcess);
          break;
        case End::kClose:
          Close(first, name);
          break;
      }
      const int delay = startAfter(random);
      ::Sleep(static_cast<DWORD>(delay));
      const bool firstGone = !first.Running();
      const test::ChildProcess second(program);
      if (!second.started()) {
        std::printf("  start %d: the second copy does not start (error %lu)\n", i, second.error());
        ++outcomes["second copy not started"];
        continue;
      }
      const DWORD start = ::GetTickCount();
      const char* shown = nullptr;
      while ((shown = Shown(second, name)) == nullptr && second.Running() &&
             ::GetTickCount() - start < kBound) {
        ::Sleep(5);
      }
      const DWORD took = ::GetTickCount() - start;
      if (shown != nullptr) {
        outcome = shown;
        if (took > slowest) slowest = took;
      } else if (!second.Running()) {
        outcome = "ended";
      } else {
        outcome = "nothing after 12 s";
      }
      if (outcome != "panel" && outcome != "message box") {
        std::printf("  start %d: %s (the second copy %d ms after, the first %s then)\n", i,
                    outcome.c_str(), delay, firstGone ? "gone" : "still there");
        if (second.Running()) Describe(second, name);
      }
    }
    ++outcomes[outcome];
  }
  const char* ends[] = {"killed 0-300 ms after its start", "killed once it showed",
                        "closed by its close button"};
  std::printf("%ls.exe, %d starts, first copy %s%s, second started 0-50 ms after:\n", name.c_str(),
              starts, ends[static_cast<int>(end)],
              signal && end != End::kClose ? " (SIGKILL)" : "");
  for (const auto& [outcome, count] : outcomes)
    std::printf("  %-20s %6d\n", outcome.c_str(), count);
  std::printf("  slowest panel or message box: %lu ms\n", slowest);
}

}  // namespace
}  // namespace fennow

int wmain(int argc, wchar_t** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // each start as it goes, also into a file
  int starts = 100;
  std::vector<std::wstring> names{L"Fennow", L"FennowSim"};
  std::vector<fennow::End> ends{fennow::End::kEarly, fennow::End::kShown, fennow::End::kClose};
  bool signal = false;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::wstring option = argv[i], value = argv[i + 1];
    if (option == L"--starts") starts = std::stoi(value);
    if (option == L"--program") names = {value};
    if (option == L"--end") {
      ends = {value == L"early"   ? fennow::End::kEarly
              : value == L"close" ? fennow::End::kClose
                                  : fennow::End::kShown};
    }
    if (option == L"--kill") signal = value == L"signal";
    if (option == L"--seed") seed = static_cast<unsigned>(std::stoul(value));
  }
  for (const std::wstring& name : names) {
    for (fennow::End end : ends) fennow::Run(starts, name, end, signal, seed);
  }
  return 0;
}
