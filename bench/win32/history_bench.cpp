// The history window on a full journal: ten years of four drives, a record of each every 30
// minutes (701,280 records, 32 MiB). Prints, in this process, the journal's read plus the sums the
// window makes of it (days and months); then, with Fennow.exe running as a user starts it, the time
// from the tray menu's History command to the window's first full paint, which the panel has done
// when the sent command returns. Prints figures; not a test.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "accounting/journal.h"
#include "bench/win32/profile_functions.h"
#include "presentation/history_chart.h"
#include "res/resource.h"
#include "testing/win32/desktop.h"

namespace fennow {
namespace {

constexpr int kYears = 10;
constexpr int kDrives = 4;
constexpr std::int32_t kModels[kDrives] = {1, 2, 4, 7};
constexpr int kRuns = 15;
constexpr double kTarget = 100.0;  // ms

// The journal a panel leaves after ten years up to now, in one write.
void WriteTenYears(const std::wstring& path) {
  const JournalTime now = SystemJournalTime();
  const std::int64_t start = now.utcSeconds - std::int64_t{kYears} * 365 * 86400 - 2 * 86400;
  std::string bytes;
  bytes.reserve(701'280 * kJournalRecordSize);
  for (std::int64_t t = start; t <= now.utcSeconds; t += 1800) {
    for (int d = 0; d < kDrives; ++d) {
      const std::string device = std::string(1, static_cast<char>('D' + d)) + ":";
      bytes += EncodeJournalRecord(
          {{t, now.offsetMinutes},
           {kModels[d], device, static_cast<std::int32_t>(t / 1800 % 65536), 30, 56, 34}});
    }
  }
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
  const std::vector<JournalRecord> records = ReadJournal(path, HistorySince(now)).records;
  const std::int32_t model = HistoryModel(records, 0);
  const HistoryChart days = MakeHistoryChart(records, model, Period::kDay, now);
  const HistoryChart months = MakeHistoryChart(records, model, Period::kMonth, now);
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

// Fennow.exe's panel once its no-drive message is answered, or null.
HWND StartFennow(const std::wstring& folder, PROCESS_INFORMATION& info) {
  const std::wstring program = test::ProgramDirectory() + L"Fennow.exe";
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info)) {
    return nullptr;
  }
  for (int waited = 0; waited < 60000; waited += 20) {
    ::Sleep(20);
    // The no-drive message, a dialog like the panel, has the program's name as its caption.
    for (HWND window : test::TopLevelWindows(info.dwProcessId)) {
      if (test::ClassName(window) == L"#32770" && ::IsWindowVisible(window) &&
          test::TextOf(window) == L"Fennow") {
        ::PostMessageW(window, WM_COMMAND, IDOK, 0);
      }
    }
    const HWND panel = test::PanelOf(info.dwProcessId, L"Fennow");
    if (panel != nullptr && ::IsWindowVisible(panel) && ::IsWindowEnabled(panel)) return panel;
  }
  return nullptr;
}

int Run() {
  const test::InstallDirectory install(test::kProductKey);
  const std::wstring journal = install.Directory() + L"Fennow.journal";
  WriteTenYears(journal);

  std::vector<double> sums;
  sums.reserve(kRuns);
  for (int i = 0; i < kRuns; ++i) sums.push_back(ReadAndSum(journal));

  PROCESS_INFORMATION info{};
  const HWND panel = StartFennow(install.Directory(), info);
  if (panel == nullptr) {
    std::printf("Fennow.exe shows no panel\n");
    return 1;
  }
  const std::vector<double> opens = TimeOpens(panel, info.dwProcessId);
  // The window's own part: the same without a journal.
  ::DeleteFileW(journal.c_str());
  const std::vector<double> bare = TimeOpens(panel, info.dwProcessId);
  ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
  if (::WaitForSingleObject(info.hProcess, 10000) != WAIT_OBJECT_0) {
    ::TerminateProcess(info.hProcess, 1);
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);

  const double open = bench::Median(opens);
  std::printf("  journal read plus both views' sums: median %.1f ms of %d\n", bench::Median(sums),
              kRuns);
  std::printf(
      "  History command to the window's first full paint: median %.1f ms of %zu (the first "
      "%.1f ms; without a journal %.1f ms)\n",
      open, opens.size(), opens.front(), bench::Median(bare));
  std::printf("  target: under %.0f ms: %s\n", kTarget, open < kTarget ? "met" : "NOT met");
  return 0;
}

}  // namespace
}  // namespace fennow

int wmain() { return fennow::Run(); }
