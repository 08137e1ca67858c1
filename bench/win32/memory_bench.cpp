// The memory of FennowSim.exe over 1,000 refresh cycles, watched from outside: it runs as a user
// starts it, on 23 simulated drives, and gets timer 0's message once per cycle, sent so that each
// cycle has ended before the next one starts. Every tenth of the way the program's working set,
// peak working set, private bytes, handles and window objects are read through its process handle.
// The curve must be flat. Prints figures; not a test.

#include <windows.h>
// psapi.h needs windows.h before it.
#include <psapi.h>

#include <cstdio>
#include <vector>

#include "bench/win32/sim_program.h"

namespace fennow {
namespace {

constexpr int kCycles = 1000;  // unless the command line gives another number
// What the curve may rise between the first and the last reading: pages the system trims and
// refaults move the working set by a few pages either way.
constexpr SIZE_T kFlatBytes = 64 * 1024;

struct Reading {
  int cycles;
  SIZE_T workingSet, peakWorkingSet, privateBytes;
  DWORD handles, gdiObjects, userObjects;
};

Reading Read(HANDLE process, int cycles) {
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  ::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof memory);
  DWORD handles = 0;
  ::GetProcessHandleCount(process, &handles);
  return {cycles,
          memory.WorkingSetSize,
          memory.PeakWorkingSetSize,
          memory.PrivateUsage,
          handles,
          ::GetGuiResources(process, GR_GDIOBJECTS),
          ::GetGuiResources(process, GR_USEROBJECTS)};
}

int Run(int cycles) {
  const int every = cycles / 10;
  const bench::SimProgram sim(test::ProgramDirectory() + L"FennowSim.exe");
  if (sim.panel() == nullptr) return 1;
  const HWND panel = sim.panel();

  std::vector<Reading> curve{Read(sim.process(), 0)};
  const DWORD start = ::GetTickCount();
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    ::SendMessageW(panel, WM_TIMER, 0, 0);
    if (cycle % every == 0) curve.push_back(Read(sim.process(), cycle));
  }
  const DWORD elapsed = ::GetTickCount() - start;

  std::printf("FennowSim.exe over %d refresh cycles on 23 simulated drives (%.1f ms a cycle)\n",
              cycles, static_cast<double>(elapsed) / cycles);
  std::printf("  %7s %14s %14s %14s %8s %6s %6s\n", "cycles", "working set", "peak", "private",
              "handles", "GDI", "USER");
  for (const Reading& r : curve) {
    std::printf("  %7d %11zu KB %11zu KB %11zu KB %8lu %6lu %6lu\n", r.cycles, r.workingSet / 1024,
                r.peakWorkingSet / 1024, r.privateBytes / 1024, r.handles, r.gdiObjects,
                r.userObjects);
  }
  // From the first tenth on: the first cycles still load what every later one reuses.
  const Reading& first = curve[1];
  const Reading& last = curve.back();
  if (first.privateBytes == 0 && first.handles == 0 && first.gdiObjects == 0) {
    std::printf(
        "  (Wine gives no private bytes, handle or window-object counts of another process)\n");
  }
  const bool flat = last.peakWorkingSet <= first.peakWorkingSet + kFlatBytes &&
                    last.privateBytes <= first.privateBytes + kFlatBytes &&
                    last.handles <= first.handles && last.gdiObjects <= first.gdiObjects &&
                    last.userObjects <= first.userObjects;
  std::printf(
      "  from cycle %d to %d: peak %+lld KB, private %+lld KB, handles %+ld, GDI %+ld, "
      "USER %+ld\n",
      first.cycles, last.cycles,
      (static_cast<long long>(last.peakWorkingSet) - static_cast<long long>(first.peakWorkingSet)) /
          1024,
      (static_cast<long long>(last.privateBytes) - static_cast<long long>(first.privateBytes)) /
          1024,
      static_cast<long>(last.handles) - static_cast<long>(first.handles),
      static_cast<long>(last.gdiObjects) - static_cast<long>(first.gdiObjects),
      static_cast<long>(last.userObjects) - static_cast<long>(first.userObjects));
  std::printf("  target: a flat curve (within %zu KB): %s\n", kFlatBytes / 1024,
              flat ? "met" : "NOT met");
  return 0;
}

}  // namespace
}  // namespace fennow

int wmain(int argc, wchar_t** argv) {
  const int cycles = argc > 1 ? _wtoi(argv[1]) : fennow::kCycles;
  return fennow::Run(cycles >= 10 ? cycles : fennow::kCycles);
}
