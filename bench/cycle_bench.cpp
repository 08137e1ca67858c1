// One refresh cycle end to end on the simulated bus, as the program runs it every 30 minutes: the
// scan of 23 of the maker's drives on D: to Z: (16 kept), the selection, the load of the
// accumulation file, the counter read, the save, the journal's append (to ten years of four
// drives' records) and the closing of the handles. Prints figures per cycle and per step; the
// targets are a cycle under 5 ms on a native build and an append under 1 % of a cycle. Not a test.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "accounting/accumulation_file.h"
#include "accounting/journal.h"
#include "testing/long_journal.h"
#include "testing/simulated_drives.h"
#include "testing/test_folder.h"
#include "testing/twenty_three_drives.h"

namespace fennow {
namespace {

using Clock = std::chrono::steady_clock;

// These cycles run exactly like the measured ones, but their figures are dropped.
constexpr int kWarmUp = 20;
constexpr int kCycles = 1000;
constexpr double kTargetMilliseconds = 5.0;
constexpr double kJournalShareTarget = 0.01;

// Time spent in each step, one entry per cycle.
struct Steps {
  std::vector<double> scan, select, load, read, save, journal, close;
};

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the step once and appends its milliseconds to into. The void case needs its own branch
// because a void result cannot be held in a variable; the decltype only inspects the type and does
// not run the step. A result is stored first so that the clock is read before it is returned. A
// step that throws leaves no entry.
template <typename F>
auto Timed(std::vector<double>& into, F&& step) {
  const Clock::time_point start = Clock::now();
  if constexpr (std::is_void_v<decltype(step())>) {
    step();
    into.push_back(Milliseconds(Clock::now() - start));
  } else {
    auto result = step();
    into.push_back(Milliseconds(Clock::now() - start));
    return result;
  }
}

// Passes each call on to the real selection and times the three that do a step's work. KeptDrives
// is not timed, so its cost appears only in the whole cycle's figure. Like the other wrappers here
// it holds references, so the wrapped object and the Steps must outlive it.
class TimedDrives final : public DriveSelection {
 public:
  TimedDrives(DriveSelection& inner, Steps& steps) : inner_(inner), steps_(steps) {}
  DeviceHandle ScanDrives() override {
    return Timed(steps_.scan, [&] { return inner_.ScanDrives(); });
  }
  void SelectDrive(CurrentDrive& current) override {
    Timed(steps_.select, [&] { inner_.SelectDrive(current); });
  }
  std::vector<KeptDrive> KeptDrives() const override { return inner_.KeptDrives(); }
  void CloseDriveHandles(const CurrentDrive& current) override {
    Timed(steps_.close, [&] { inner_.CloseDriveHandles(current); });
  }

 private:
  DriveSelection& inner_;
  Steps& steps_;
};

class TimedCounter final : public CounterReader {
 public:
  TimedCounter(CounterReader& inner, Steps& steps) : inner_(inner), steps_(steps) {}
  std::int32_t ReadPowerSavingCounter(DeviceHandle device, CounterReply& reply) override {
    return Timed(steps_.read, [&] { return inner_.ReadPowerSavingCounter(device, reply); });
  }

 private:
  CounterReader& inner_;
  Steps& steps_;
};

class TimedStore final : public AccumulationStore {
 public:
  TimedStore(AccumulationStore& inner, Steps& steps) : inner_(inner), steps_(steps) {}
  void LoadAccumulation(SavingsLedger& ledger) override {
    Timed(steps_.load, [&] { inner_.LoadAccumulation(ledger); });
  }
  StoreSave SaveAccumulation(const SavingsLedger& ledger) override {
    return Timed(steps_.save, [&] { return inner_.SaveAccumulation(ledger); });
  }
  // Passed on untimed; only the load and the save have a row of their own.
  std::optional<StoredTotals> Stored() const override { return inner_.Stored(); }

 private:
  AccumulationStore& inner_;
  Steps& steps_;
};

// Cannot use Timed, because one entry covers two calls. Keep must come before Write in a cycle:
// Write adds the time Keep left in keep_, so a Keep of 0.01 ms and a Write of 0.04 ms give one
// entry of 0.05 ms. A Write without a new Keep would count the old time again.
class TimedJournal final : public Journal {
 public:
  TimedJournal(Journal& inner, Steps& steps) : inner_(inner), steps_(steps) {}
  void Keep(const std::vector<FiledReading>& readings) override {
    const Clock::time_point start = Clock::now();
    inner_.Keep(readings);
    keep_ = Clock::now() - start;
  }
  // The append is the Keep and the Write of one cycle together.
  WriteOutcome Write(const StoredTotals& stored) override {
    const Clock::time_point start = Clock::now();
    const WriteOutcome outcome = inner_.Write(stored);
    steps_.journal.push_back(Milliseconds(keep_ + (Clock::now() - start)));
    return outcome;
  }

 private:
  Journal& inner_;
  Steps& steps_;
  Clock::duration keep_{};
};

struct Summary {
  double mean, median, p99, max;
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty, as the
// mean divides by its size and the rest index into it. With 1000 entries the median is v[500], the
// upper of the two middle values, and p99 is v[990], which has nine entries above it.
Summary Summarize(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  return {sum / static_cast<double>(v.size()), v[v.size() / 2], v[v.size() * 99 / 100], v.back()};
}

void Row(const char* name, const std::vector<double>& v) {
  const Summary s = Summarize(v);
  std::printf("  %-8s %9.3f %9.3f %9.3f %9.3f\n", name, s.mean, s.median, s.p99, s.max);
}

int Run() {
  const test::TestFolder folder("fennow-cycle-bench");
  folder.Write("SimDrives.ini", test::TwentyThreeCountingDrives());
  test::SimulatedDrives drives(folder.Directory());
  // The names bind to the members of SimulatedDrives by position and refer to them directly, so
  // changing the order of those members changes what each name means here.
  auto& [bus, list, ledger, scanner, counter, current] = drives;
  AccumulationFile file(folder.Directory());
  test::NoDisplay display;
  Steps steps;
  TimedDrives timedDrives(scanner, steps);
  TimedCounter timedCounter(counter, steps);
  TimedStore timedStore(file, steps);
  const std::int64_t now = SystemJournalTime().utcSeconds;
  // Written before the first cycle, so the appends are measured on a long journal and not on an
  // empty one. The name must match what JournalPathBeside yields.
  folder.Write("Fennow.journal", test::LongJournal(now));
  JournalFile journal(JournalPathBeside(file.Path()));
  TimedJournal timedJournal(journal, steps);

  std::vector<double> cycles;
  for (int i = 0; i < kWarmUp + kCycles; ++i) {
    // Empties the object in place, because the wrappers hold references to it. Pass 20 is the
    // first one measured, so steps and cycles cover the same 1000 passes.
    if (i == kWarmUp) steps = {};
    // The last kept drive, so the read goes through the whole slot table.
    if (!list.entries.empty()) list.selected = static_cast<int>(list.entries.size()) - 1;
    // The clock starts after the selection is set, which keeps that preparation out of the figure.
    const Clock::time_point start = Clock::now();
    // The wrappers stand in for the real parts, while ledger and current carry over from one cycle
    // to the next. The cycle's time includes the wrappers' clock readings and untimed calls, so
    // the step rows need not add up to it.
    RunRefreshCycle(
        {timedDrives, timedCounter, timedStore, display, CycleReads::kCurrentDrive, &timedJournal},
        ledger, current);
    if (i >= kWarmUp) cycles.push_back(Milliseconds(Clock::now() - start));
  }
  const bool balanced =
      bus.openHandles() == 0 && bus.strayCloses() == 0 && bus.closes() == bus.opens();
  // The bus counts from the first warm-up cycle, so the divisor is all 1020 passes. At 23 opens
  // per cycle that would be 23460 / 1020 = 23; whole-number division drops a remainder.
  const int opensPerCycle = bus.opens() / (kWarmUp + kCycles);

  std::printf("Refresh cycle on the simulated bus: 23 of the maker's drives on D: to Z:\n");
  std::printf("  %d cycles after %d to warm up; %d drives kept, %d opened per cycle\n", kCycles,
              kWarmUp, static_cast<int>(list.entries.size()), opensPerCycle);
  std::printf("  %-8s %9s %9s %9s %9s   (milliseconds)\n", "", "mean", "median", "p99", "max");
  Row("cycle", cycles);
  Row("scan", steps.scan);
  Row("select", steps.select);
  Row("load", steps.load);
  Row("read", steps.read);
  Row("save", steps.save);
  Row("journal", steps.journal);
  Row("close", steps.close);
#ifdef _WIN32
  // The Windows build prints the target without a verdict; only the other builds compare the
  // median with it.
  std::printf("  target: a cycle under %.0f ms on a native build; this is the Windows build\n",
              kTargetMilliseconds);
#else
  const double median = Summarize(cycles).median;
  std::printf("  target: a cycle under %.0f ms natively; median %.3f ms: %s\n", kTargetMilliseconds,
              median, median < kTargetMilliseconds ? "met" : "NOT met");
#endif
  // A ratio of two medians, kept as a fraction: an append of 0.02 ms in a cycle of 4 ms gives
  // 0.005, printed as 0.50 % and below the 0.01 target.
  const double share = Summarize(steps.journal).median / Summarize(cycles).median;
  std::printf(
      "  journal: the append's median is %.2f %% of the cycle's, to a journal of %zu records;"
      " target under %.0f %%: %s\n",
      100 * share, ReadJournal(journal.Path()).records.size(), 100 * kJournalShareTarget,
      share < kJournalShareTarget ? "met" : "NOT met");
  std::printf("  handles: %d opened, %d closed, %zu open at the end, %d closed twice or unknown\n",
              bus.opens(), bus.closes(), bus.openHandles(), bus.strayCloses());
  // Only the handle balance and the 16 kept drives decide the exit code. A missed time target is
  // printed but does not make the run fail.
  return balanced && list.entries.size() == 16 ? 0 : 1;
}

}  // namespace
}  // namespace fennow

int main() { return fennow::Run(); }
