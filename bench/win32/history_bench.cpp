// The history window on a full journal: ten years of four drives (three models), a record of each
// every 30 minutes (about 701,000 records, 32 MiB). Prints, in this process, the journal's read
// plus the sums the window makes of it (days and months); then, with Fennow.exe running as a user
// starts it, the time from the tray menu's History command to the window's first full paint, which
// the panel has done when the sent command returns, and the time from a choice of another model
// (or all drives) to the window painted again. Prints figures; not a test.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "accounting/journal.h"
#include "bench/win32/profile_functions.h"
#include "presentation/history_chart.h"
#include "res/resource.h"
#include "testing/long_journal.h"
#include "testing/win32/child_process.h"
#include "testing/win32/desktop.h"

namespace fennow {
namespace {

constexpr int kRuns = 15;
constexpr double kTarget = 100.0;       // ms, to open
constexpr double kSwitchTarget = 30.0;  // ms, to show another model

void WriteTenYears(const std::wstring& path) {
  const std::string bytes = test::LongJournal(SystemJournalTime().utcSeconds);
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  std::printf("  journal: %zu records, %zu bytes\n", bytes.size() / kJournalRecordSize,
              bytes.size());
}

// What the window does with the journal when it opens: one read and both views' sums.
double ReadAndSum(const std::wstring& path) {
  const bench::Clock::time_point start = bench::Clock::now();
  const JournalTime now = SystemJournalTime();
  ReadOutcome read = ReadOutcome::kMissing;
  const HistorySums sums = ReadHistory(path, now, read);
  const HistoryChart days = MakeHistoryChart(sums, kAllModels, Period::kDay);
  const HistoryChart months = MakeHistoryChart(sums, kAllModels, Period::kMonth);
  const double ms = bench::Milliseconds(bench::Clock::now() - start);
  if (days.totalWhHundredths == 0 || months.totalWhHundredths == 0) std::printf("  no sums?\n");
  return ms;
}

HWND FindHistoryWindow(DWORD process) {
  for (HWND window : test::TopLevelWindows(process)) {
    if (test::ClassName(window) == L"FennowHistory") return window;
  }
  return nullptr;
}

// Each time from the History command sent to the panel until it returns, the window painted; the
// window is closed after each.
std::vector<double> TimeOpens(HWND panel, DWORD process) {
  std::vector<double> opens;
  opens.reserve(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    const bench::Clock::time_point start = bench::Clock::now();
    ::SendMessageW(panel, WM_COMMAND, IDM_HISTORY, 0);
    opens.push_back(bench::Milliseconds(bench::Clock::now() - start));
    const HWND window = FindHistoryWindow(process);
    if (window == nullptr) {
      std::printf("  no history window\n");
      return {-1};
    }
    ::SendMessageW(window, WM_CLOSE, 0, 0);
  }
  return opens;
}

// Each time from a choice in the window's list of models (all drives, then each model in turn, as
// a user picks one) until the window has painted again.
std::vector<double> TimeSwitches(HWND panel, DWORD process) {
  ::SendMessageW(panel, WM_COMMAND, IDM_HISTORY, 0);
  const HWND window = FindHistoryWindow(process);
  if (window == nullptr) return {-1};
  const HWND models = ::GetDlgItem(window, IDC_HISTORY_MODELS);
  const int choices = static_cast<int>(::SendMessageW(models, CB_GETCOUNT, 0, 0));
  std::vector<double> switches;
  for (int i = 0; i < kRuns * choices; ++i) {
    const bench::Clock::time_point start = bench::Clock::now();
    ::SendMessageW(models, CB_SETCURSEL, static_cast<WPARAM>((i + 1) % choices), 0);
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_HISTORY_MODELS, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(models));
    ::UpdateWindow(window);  // the paint, sent to the window's thread
    switches.push_back(bench::Milliseconds(bench::Clock::now() - start));
  }
  ::SendMessageW(window, WM_CLOSE, 0, 0);
  return switches;
}

int Run() {
  const test::InstallDirectory install(test::kProductKey);
  const std::wstring journal = install.Directory() + L"Fennow.journal";
  WriteTenYears(journal);

  std::vector<double> sums;
  sums.reserve(kRuns);
  for (int i = 0; i < kRuns; ++i) sums.push_back(ReadAndSum(journal));

  const test::ChildProcess fennow(test::ProgramDirectory() + L"Fennow.exe", {},
                                  install.Directory());
  const HWND panel = test::PanelPastTheNoDriveMessage(fennow.id());
  if (panel == nullptr) {
    std::printf("Fennow.exe shows no panel\n");
    return 1;
  }
  const std::vector<double> opens = TimeOpens(panel, fennow.id());
  const std::vector<double> switches = TimeSwitches(panel, fennow.id());
  // The window's own part: the same without a journal.
  ::DeleteFileW(journal.c_str());
  const std::vector<double> bare = TimeOpens(panel, fennow.id());
  ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
  fennow.Ended(10000);

  const double open = bench::Median(opens);
  std::printf("  journal read plus both views' sums: median %.1f ms of %d\n", bench::Median(sums),
              kRuns);
  std::printf(
      "  History command to the window's first full paint: median %.1f ms of %zu (the first "
      "%.1f ms; without a journal %.1f ms)\n",
      open, opens.size(), opens.front(), bench::Median(bare));
  std::printf("  target: under %.0f ms: %s\n", kTarget, open < kTarget ? "met" : "NOT met");
  const double change = bench::Median(switches);
  std::printf("  another model chosen to the window painted again: median %.1f ms of %zu\n", change,
              switches.size());
  std::printf("  target: under %.0f ms: %s\n", kSwitchTarget,
              change < kSwitchTarget ? "met" : "NOT met");
  return 0;
}

}  // namespace
}  // namespace fennow

int wmain() { return fennow::Run(); }
