#pragma once
// FennowSim.exe as a user runs it, for the benchmarks that watch it from outside: a scratch install
// folder with 23 simulated drives, named in the simulator's registry key while it lives, and the
// running panel.

#include <windows.h>

#include <string>

#include "testing/win32/child_process.h"
#include "testing/win32/desktop.h"

namespace fennow::bench {

class SimProgram {
 public:
  // Starts program on 23 drives of eight models, each counting on. Its file name must be
  // FennowSim.exe: the panel is found by the instance marker of that name.
  explicit SimProgram(const std::wstring& program);
  ~SimProgram();
  SimProgram(const SimProgram&) = delete;
  SimProgram& operator=(const SimProgram&) = delete;

  // The shown panel; null when the program did not start or showed none (the reason is printed).
  HWND panel() const { return panel_; }
  HANDLE process() const { return process_.handle(); }
  DWORD uiThread() const { return ::GetWindowThreadProcessId(panel_, nullptr); }

 private:
  test::InstallDirectory install_{test::kSimulatorKey};
  test::ChildProcess process_;
  HWND panel_ = nullptr;
};

}  // namespace fennow::bench
