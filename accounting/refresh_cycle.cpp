#include "accounting/refresh_cycle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fennow {
namespace {

std::int64_t TotalMinutes(const AccumulationRecord& r) {
  return std::int64_t{r.days} * 1440 + std::int64_t{r.hours} * 60 + r.minutes;
}

// A failed read leaves the ledger as it was, and files nothing.
CounterReading FileCounterReading(CounterReader& counter, const KeptDrive& drive,
                                  SavingsLedger& ledger, std::vector<FiledReading>& filed) {
  CounterReading reading{drive, 0, {}};
  CounterReply reply{};
  reading.status = counter.ReadPowerSavingCounter(drive.handle, reply);
  if (reading.status != 0) return reading;
  const AccumulationRecord before = ledger[drive.modelCode].accumulated;
  reading.values = ApplyCounterReading(ledger, drive.modelCode, CounterMinutes(reply));
  const AccumulationRecord& after = ledger[drive.modelCode].accumulated;
  filed.push_back({drive.modelCode, drive.device, reading.values.counterReading,
                   TotalMinutes(after) - TotalMinutes(before),
                   StoredHundredths(after.wh) - StoredHundredths(before.wh),
                   StoredHundredths(after.co2) - StoredHundredths(before.co2)});
  return reading;
}

// The current drive's name, as the scan kept it.
std::string DeviceOf(const DriveSelection& drives, DeviceHandle handle) {
  for (const KeptDrive& kept : drives.KeptDrives()) {
    if (kept.handle == handle) return kept.device;
  }
  return {};
}

}  // namespace

std::int64_t StoredHundredths(double figure) {
  constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
  constexpr double kSmallest = std::numeric_limits<std::int32_t>::min();
  return std::llround(std::clamp(figure * 100.0, kSmallest, kLargest));
}

CycleResult RunRefreshCycle(const CycleSteps& steps, SavingsLedger& ledger, CurrentDrive& current) {
  CycleResult result;  // increments start at 0
  current.handle = steps.drives.ScanDrives();
  steps.drives.SelectDrive(current);
  steps.store.LoadAccumulation(ledger);
  std::vector<FiledReading> filed;
  if (steps.reads == CycleReads::kEveryKeptDrive) {
    for (const KeptDrive& drive : steps.drives.KeptDrives()) {
      result.readings.push_back(FileCounterReading(steps.counter, drive, ledger, filed));
    }
  } else if (current.handle != 0 && current.modelCode != 0) {
    const KeptDrive drive{current.handle, current.modelCode,
                          DeviceOf(steps.drives, current.handle)};
    result.readings.push_back(FileCounterReading(steps.counter, drive, ledger, filed));
  }
  steps.display.UpdateDisplay(current.modelCode, ledger[current.modelCode]);
  result.saved = steps.store.SaveAccumulation(ledger);
  if (steps.journal != nullptr) {
    steps.journal->Keep(filed);
    if (result.saved.outcome == WriteOutcome::kWritten) result.journaled = steps.journal->Write();
  }
  if (steps.exporter != nullptr) result.exported = steps.exporter->Export(result, ledger);
  steps.drives.CloseDriveHandles(current);
  return result;
}

}  // namespace fennow
