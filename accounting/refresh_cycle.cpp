#include "accounting/refresh_cycle.h"

namespace fennow {
namespace {

// A failed read leaves the ledger as it was.
CounterReading FileCounterReading(CounterReader& counter, const KeptDrive& drive,
                                  SavingsLedger& ledger) {
  CounterReading reading{drive, 0, {}};
  CounterReply reply{};
  reading.status = counter.ReadPowerSavingCounter(drive.handle, reply);
  if (reading.status == 0) {
    reading.values = ApplyCounterReading(ledger, drive.modelCode, CounterMinutes(reply));
  }
  return reading;
}

}  // namespace

CycleResult RunRefreshCycle(const CycleSteps& steps, SavingsLedger& ledger, CurrentDrive& current) {
  CycleResult result;  // increments start at 0
  current.handle = steps.drives.ScanDrives();
  steps.drives.SelectDrive(current);
  steps.store.LoadAccumulation(ledger);
  if (steps.reads == CycleReads::kEveryKeptDrive) {
    for (const KeptDrive& drive : steps.drives.KeptDrives()) {
      result.readings.push_back(FileCounterReading(steps.counter, drive, ledger));
    }
  } else if (current.handle != 0 && current.modelCode != 0) {
    result.readings.push_back(
        FileCounterReading(steps.counter, {current.handle, current.modelCode}, ledger));
  }
  steps.display.UpdateDisplay(current.modelCode, ledger[current.modelCode]);
  result.saved = steps.store.SaveAccumulation(ledger);
  steps.drives.CloseDriveHandles(current);
  return result;
}

}  // namespace fennow
