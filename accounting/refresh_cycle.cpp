#include "accounting/refresh_cycle.h"

namespace fennow {

CycleResult RunRefreshCycle(const RefreshCycleParts& parts, SavingsLedger& ledger,
                            CurrentDrive& current) {
  CycleResult result;  // increments start at 0
  current.handle = parts.drives.ScanDrives();
  parts.drives.SelectDrive(current);
  parts.store.LoadAccumulation(ledger);
  if (current.handle != 0 && current.modelCode != 0) {
    CounterReply reply{};
    if (parts.counter.ReadPowerSavingCounter(current.handle, reply) == 0) {
      const std::int32_t reading = reply[6] * 256 + reply[7];
      result.values = ApplyCounterReading(ledger, current.modelCode, reading);
    }
  }
  parts.display.UpdateDisplay(current.modelCode, ledger[current.modelCode]);
  result.saved = parts.store.SaveAccumulation(ledger);
  parts.drives.CloseDriveHandles(current);
  return result;
}

}  // namespace fennow
