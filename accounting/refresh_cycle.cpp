#include "accounting/refresh_cycle.h"

namespace fennow {

std::int32_t FileCounterReading(CounterReader& counter, DeviceHandle device, SavingsLedger& ledger,
                                std::int32_t modelCode, CycleValues& values) {
  CounterReply reply{};
  const std::int32_t status = counter.ReadPowerSavingCounter(device, reply);
  if (status == 0) values = ApplyCounterReading(ledger, modelCode, CounterMinutes(reply));
  return status;
}

CycleResult RunRefreshCycle(const CycleSteps& steps, SavingsLedger& ledger, CurrentDrive& current) {
  CycleResult result;  // increments start at 0
  current.handle = steps.drives.ScanDrives();
  steps.drives.SelectDrive(current);
  steps.store.LoadAccumulation(ledger);
  if (current.handle != 0 && current.modelCode != 0) {
    FileCounterReading(steps.counter, current.handle, ledger, current.modelCode, result.values);
  }
  steps.display.UpdateDisplay(current.modelCode, ledger[current.modelCode]);
  result.saved = steps.store.SaveAccumulation(ledger);
  steps.drives.CloseDriveHandles(current);
  return result;
}

}  // namespace fennow
