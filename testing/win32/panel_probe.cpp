// Starts a program, drives its panel from outside and prints what the panel shows, for the
// real-stack checks to judge on the host:
//   list <entry>            each drive list entry, once the panel is up
//   figures <step> <power saving> <CO2 reduction> <accumulated power saving> <accumulated CO2>
//   ended <exit code>
// Steps: "timer" runs a cycle as the refresh timer does; "select=N" picks entry N of the list.
// A step is sent, not posted, so it returns when its cycle has ended.
// Usage: panel_probe.exe PROGRAM.exe STEP...

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "res/resource.h"
#include "testing/win32/child_process.h"
#include "testing/win32/desktop.h"

namespace {

// A Wine process in the emulated guest takes its time: the panel showed after 48 s on an idle host
// and missed 60 s on a busy one. The guest check itself ends at 120 s.
constexpr DWORD kPatience = 100000;

void PrintFigures(HWND panel, const std::string& step) {
  std::printf("figures %s", step.c_str());
  for (int id : {IDC_POWER_SAVING, IDC_REDUCE_CO2, IDC_ACC_POWER_SAVING, IDC_ACC_REDUCE_CO2}) {
    std::printf(" %ls", fennow::test::TextOf(::GetDlgItem(panel, id)).c_str());
  }
  std::printf("\n");
  std::fflush(stdout);
}

bool Send(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(panel, message, wparam, lparam, SMTO_NORMAL, kPatience, &result) !=
         0;
}

// Under Wine the first program of a session to use a window starts the process that makes the
// desktop, and waits for it 10 s at most. In the emulated guest that can take longer, and a
// program that creates its first window before the desktop is made fails to (invalid window
// handle) and ends. A user's session has its desktop long before any program starts: the probe
// has it made, and waits for its taskbar, before it starts the program.
bool DesktopReady() {
  ::GetDesktopWindow();
  const DWORD start = ::GetTickCount();
  while (::FindWindowW(L"Shell_TrayWnd", nullptr) == nullptr) {
    if (::GetTickCount() - start > kPatience) return false;
    ::Sleep(50);
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: panel_probe PROGRAM.exe STEP...\n");
    return 2;
  }
  const std::wstring program = argv[1];
  const std::wstring instanceName = std::filesystem::path(program).stem().wstring();

  if (!DesktopReady()) {
    std::printf("no taskbar within %lu ms\n", kPatience);
    return 1;
  }
  const fennow::test::ChildProcess process(program);
  if (!process.started()) {
    std::printf("start failed %lu\n", process.error());
    return 1;
  }

  HWND panel = nullptr;
  const DWORD start = ::GetTickCount();
  while ((panel = fennow::test::PanelOf(process.id(), instanceName)) == nullptr ||
         !::IsWindowVisible(panel)) {
    if (!process.Running()) {
      std::printf("no panel: the program ended with %lu\n", process.ExitCode().value_or(0));
      return 1;
    }
    if (::GetTickCount() - start > kPatience) {
      std::printf("no panel within %lu ms\n", kPatience);
      return 1;
    }
    ::Sleep(50);
  }
  HWND list = ::GetDlgItem(panel, IDC_DRIVE_LIST);
  const auto entries = ::SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < entries; ++i) {
    const auto length = ::SendMessageW(list, CB_GETLBTEXTLEN, i, 0);
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
    std::printf("list %ls\n", buffer.c_str());
  }
  PrintFigures(panel, "start");

  bool answered = true;
  for (int i = 2; i < argc && answered; ++i) {
    const std::wstring step = argv[i];
    if (step == L"timer") {
      answered = Send(panel, WM_TIMER, 0, 0);
    } else if (step.rfind(L"select=", 0) == 0) {
      ::SendMessageW(list, CB_SETCURSEL, std::stoi(step.substr(7)), 0);
      answered = Send(panel, WM_COMMAND, MAKEWPARAM(IDC_DRIVE_LIST, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list));
    } else {
      std::fprintf(stderr, "unknown step %ls\n", step.c_str());
      answered = false;
    }
    PrintFigures(panel, std::string(step.begin(), step.end()));
  }

  ::PostMessageW(panel, WM_COMMAND, MAKEWPARAM(IDC_CLOSE_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(panel, IDC_CLOSE_BUTTON)));
  if (process.Ended(kPatience)) {
    std::printf("ended %lu\n", *process.ExitCode());
  } else {
    std::printf("still running\n");
  }
  return answered ? 0 : 1;
}
