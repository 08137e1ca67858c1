#include "accounting/refresh_cycle.h"

namespace fennow {

CycleValues RunRefreshCycle(const CycleSteps& parts, SavingsLedger& ledger, CurrentDrive& current) {
  CycleValues values;  // increments start at 0
  current.handle = parts.drives.ScanDrives();
  parts.drives.SelectDrive(current);
  parts.store.LoadAccumulation(ledger);
  if (current.handle != 0 && current.modelCode != 0) {
    CounterReply reply{};
    if (parts.counter.ReadPowerSavingCounter(current.handle, reply) == 0) {
      const std::int32_t reading = reply[6] * 256 + reply[7];
      values = ApplyCounterReading(ledger, current.modelCode, reading);
    }
  }
  parts.display.UpdateDisplay(current.modelCode, ledger[current.modelCode]);
  parts.store.SaveAccumulation(ledger);
  parts.drives.CloseDriveHandles(current);
  return values;
}

}  // namespace fennow
