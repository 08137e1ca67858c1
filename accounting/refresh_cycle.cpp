#include "accounting/refresh_cycle.h"

namespace fennow {

std::int32_t FileCounterReading(CounterReader& counter, DeviceHandle device, SavingsLedger& ledger,
                                std::int32_t modelCode, CycleValues& values) {
  CounterReply reply{};
  const std::int32_t status = counter.ReadPowerSavingCounter(device, reply);
  if (status == 0) values = ApplyCounterReading(ledger, modelCode, reply[6] * 256 + reply[7]);
  return status;
}

CycleValues RunRefreshCycle(const RefreshCycleParts& parts, SavingsLedger& ledger,
                            CurrentDrive& current) {
  CycleValues values;  // increments start at 0
  current.handle = parts.drives.ScanDrives();
  parts.drives.SelectDrive(current);
  parts.store.LoadAccumulation(ledger);
  if (current.handle != 0 && current.modelCode != 0) {
    FileCounterReading(parts.counter, current.handle, ledger, current.modelCode, values);
  }
  parts.display.UpdateDisplay(current.modelCode, ledger[current.modelCode]);
  parts.store.SaveAccumulation(ledger);
  parts.drives.CloseDriveHandles(current);
  return values;
}

}  // namespace fennow
