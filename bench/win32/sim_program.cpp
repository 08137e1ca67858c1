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

// Started in its install folder, once the drives are there.
test::ChildProcess StartOnTwentyThreeDrives(const test::InstallDirectory& install,
                                            const std::wstring& program) {
  install.Write("SimDrives.ini", test::TwentyThreeCountingDrives());
  SetWrittenAnHourAgo(install.Directory() + L"SimDrives.ini");
  return test::ChildProcess(program, {}, install.Directory());
}

}  // namespace

SimProgram::SimProgram(const std::wstring& program)
    : process_(StartOnTwentyThreeDrives(install_, program)) {
  if (!process_.started()) {
    std::printf("%ls does not start (error %lu)\n", program.c_str(), process_.error());
    return;
  }
  // Shown once its first refresh cycle has run.
  for (int waited = 0; waited < 10000; waited += 20) {
    ::Sleep(20);
    const HWND panel = test::PanelOf(process_.id(), L"FennowSim");
    if (panel != nullptr && ::IsWindowVisible(panel)) {
      panel_ = panel;
      return;
    }
  }
  std::printf("%ls shows no panel\n", program.c_str());
}

// Closed as a user closes it; ended by the launcher when that takes too long.
SimProgram::~SimProgram() {
  if (panel_ != nullptr) {
    ::PostMessageW(panel_, WM_COMMAND, MAKEWPARAM(IDC_CLOSE_BUTTON, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(panel_, IDC_CLOSE_BUTTON)));
  }
  process_.Ended(10000);
}

}  // namespace fennow::bench
