// One refresh cycle as the user's desktop sees it: FennowSim.exe runs as a user starts it, on 23
// simulated drives with its panel shown, and timer 0's message comes from this other process;
// SendMessageW returns when the cycle has ended. Then the same with the panel hidden in the tray,
// and, in the same run, one load plus save of the accumulation file the profile-function way.
// Prints figures; not a test.
//
//   visible_cycle_bench [program]            the figures (program: FennowSim.exe beside this one)
//   visible_cycle_bench --cycles N [program] just N cycles with the panel shown, for a trace of
//   them

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/win32/profile_functions.h"
#include "bench/win32/sim_program.h"
#include "res/resource.h"

namespace fennow {
namespace {

constexpr int kWarmUp = 10;
constexpr int kBursts = 9;
constexpr int kCyclesPerBurst = 20;
constexpr double kCycleTarget = 8.0;  // ms
constexpr double kRatioTarget = 2000.0;

void Cycle(HWND panel) { ::SendMessageW(panel, WM_TIMER, 0, 0); }

struct Bursts {
  double median, lowest, highest;  // of the bursts' medians, ms a cycle
};

// Cross-CPU wake-ups cost several times what same-CPU ones do on a virtual machine, and the
// scheduler picks either: the median of each burst, then the median of those.
Bursts Measure(HWND panel) {
  for (int i = 0; i < kWarmUp; ++i) Cycle(panel);
  std::vector<double> medians;
  for (int burst = 0; burst < kBursts; ++burst) {
    std::vector<double> cycles;
    for (int i = 0; i < kCyclesPerBurst; ++i) {
      const bench::Clock::time_point start = bench::Clock::now();
      Cycle(panel);
      cycles.push_back(bench::Milliseconds(bench::Clock::now() - start));
    }
    medians.push_back(bench::Median(cycles));
  }
  const double median = bench::Median(medians);
  double lowest = median;
  double highest = median;
  for (double m : medians) {
    lowest = std::min(lowest, m);
    highest = std::max(highest, m);
  }
  return {median, lowest, highest};
}

int Run(const std::wstring& program) {
  Bursts visible{};
  Bursts hidden{};
  {
    const bench::SimProgram sim(program);
    if (sim.panel() == nullptr) return 1;
    HWND panel = sim.panel();
    visible = Measure(panel);
    // The minimize button hides the panel into the tray, as the user does.
    ::SendMessageW(panel, WM_COMMAND, MAKEWPARAM(IDC_MINIMIZE_BUTTON, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(panel, IDC_MINIMIZE_BUTTON)));
    hidden = Measure(panel);
  }

  const SavingsLedger ledger = bench::SampleLedger();
  SavingsLedger loaded;
  const std::wstring folder = bench::NewFolder(L"profile");
  const bench::Timing profile = bench::ProfileFunctions(folder, ledger, loaded);
  bench::RemoveFolder(folder);
  const double profileTotal = profile.load + profile.save;
  const double ratio = profileTotal / visible.median;

  std::printf("One refresh cycle of FennowSim.exe on 23 simulated drives, started by WM_TIMER\n");
  std::printf("from another process (median of %d bursts of %d, after %d to warm up)\n", kBursts,
              kCyclesPerBurst, kWarmUp);
  std::printf("  %-38s %10s %10s %10s\n", "", "median ms", "lowest", "highest");
  std::printf("  %-38s %10.2f %10.2f %10.2f\n", "panel shown", visible.median, visible.lowest,
              visible.highest);
  std::printf("  %-38s %10.2f %10.2f %10.2f\n", "panel hidden in the tray", hidden.median,
              hidden.lowest, hidden.highest);
  std::printf("  %-38s %10.1f   (load %.1f, save %.1f)\n", "profile functions, load plus save",
              profileTotal, profile.load, profile.save);
  std::printf("  ratio: the shown cycle is %.0f times faster\n", ratio);
  std::printf("  target: shown cycle under %.0f ms and ratio at least %.0f: %s\n", kCycleTarget,
              kRatioTarget,
              visible.median < kCycleTarget && ratio >= kRatioTarget ? "met" : "NOT met");
  return 0;
}

// Cycles with nothing else around them, so that a trace of the program holds just these.
int RunCycles(const std::wstring& program, int cycles) {
  const bench::SimProgram sim(program);
  if (sim.panel() == nullptr) return 1;
  for (int i = 0; i < cycles; ++i) Cycle(sim.panel());
  std::printf("%d cycles; the panel's thread is %04lx\n", cycles, sim.uiThread());
  return 0;
}

}  // namespace
}  // namespace fennow

int wmain(int argc, wchar_t** argv) {
  const std::wstring beside = fennow::test::ProgramDirectory() + L"FennowSim.exe";
  if (argc >= 3 && std::wstring(argv[1]) == L"--cycles") {
    return fennow::RunCycles(argc > 3 ? argv[3] : beside, _wtoi(argv[2]));
  }
  return fennow::Run(argc > 1 ? argv[1] : beside);
}
