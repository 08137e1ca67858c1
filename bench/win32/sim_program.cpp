#include "bench/win32/sim_program.h"

#include <cstdio>

#include "res/resource.h"
#include "testing/twenty_three_drives.h"

namespace fennow::bench {
namespace {

// As a user's file, written long before the program starts: the simulated bus reads a file again
// and again only while it is younger than its time stamp's resolution.
void SetWrittenAnHourAgo(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{};
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= 3600ULL * 10'000'000;
  const FILETIME before{t.LowPart, t.HighPart};
  ::SetFileTime(file, nullptr, nullptr, &before);
  ::CloseHandle(file);
}

}  // namespace

SimProgram::SimProgram(const std::wstring& program) {
  install_.Write("SimDrives.ini", test::TwentyThreeCountingDrives());
  SetWrittenAnHourAgo(install_.Directory() + L"SimDrives.ini");

  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        install_.Directory().c_str(), &startup, &info_)) {
    std::printf("%ls does not start (error %lu)\n", program.c_str(), ::GetLastError());
    info_ = {};
    return;
  }
  // Shown once its first refresh cycle has run.
  for (int waited = 0; waited < 10000; waited += 20) {
    ::Sleep(20);
    const HWND panel = test::PanelOf(info_.dwProcessId, L"FennowSim");
    if (panel != nullptr && ::IsWindowVisible(panel)) {
      panel_ = panel;
      return;
    }
  }
  std::printf("%ls shows no panel\n", program.c_str());
}

SimProgram::~SimProgram() {
  if (info_.hProcess != nullptr) {
    if (panel_ != nullptr) {
      ::PostMessageW(panel_, WM_COMMAND, MAKEWPARAM(IDC_CLOSE_BUTTON, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(panel_, IDC_CLOSE_BUTTON)));
    }
    if (::WaitForSingleObject(info_.hProcess, 10000) != WAIT_OBJECT_0) {
      ::TerminateProcess(info_.hProcess, 1);
    }
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
}

}  // namespace fennow::bench
