#include "accounting/refresh_cycle.h"

#include <algorithm>

namespace fennow {
namespace {

// A failed read leaves the ledger as it was, and files nothing.
CounterReading FileCounterReading(CounterReader& counter, const KeptDrive& drive,
                                  SavingsLedger& ledger, std::vector<FiledReading>& filed) {
  CounterReading reading{drive, 0, {}};
  CounterReply reply{};
  reading.status = counter.ReadPowerSavingCounter(drive.handle, reply);
  if (reading.status != 0) return reading;
  LedgerEntry& entry = ledger[drive.modelCode];
  if (entry.lastDevice != drive.device) entry.firstReading = true;  // another drive's counter
  const StoredFigures before = StoredFiguresOf(entry.accumulated);
  reading.values = ApplyCounterReading(ledger, drive.modelCode, CounterMinutes(reply));
  entry.lastDevice = drive.device;
  const StoredFigures added = StoredFiguresOf(entry.accumulated) - before;
  filed.push_back({drive.modelCode, drive.device, reading.values.counterReading, added.minutes,
                   added.whHundredths, added.co2Hundredths});
  return reading;
}

// The current drive's name, as the scan kept it.
std::string DeviceOf(const std::vector<KeptDrive>& kept, DeviceHandle handle) {
  for (const KeptDrive& drive : kept) {
    if (drive.handle == handle) return drive.device;
  }
  return {};
}

// Model codes follow the scan's order: when a drive leaves, the next drive of its model takes
// its code, and a drive that comes back may be another one, or the same one having counted on
// elsewhere. A code whose last reading's drive is not behind it in this scan starts afresh.
void ForgetDepartedDrives(SavingsLedger& ledger, const std::vector<KeptDrive>& present) {
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    LedgerEntry& entry = ledger[code];
    if (entry.firstReading) continue;
    const bool there = std::any_of(present.begin(), present.end(), [&](const KeptDrive& drive) {
      return drive.modelCode == code && drive.device == entry.lastDevice;
    });
    if (!there) entry.firstReading = true;
  }
}

}  // namespace

SaveResult SaveAndJournal(AccumulationStore& store, Journal* journal, const SavingsLedger& ledger) {
  SaveResult result;
  result.saved = store.SaveAccumulation(ledger);
  // Landed, the file holds the ledger's records exactly as StoredTotalsOf gives them.
  if (journal != nullptr && result.saved.outcome == WriteOutcome::kWritten) {
    result.journaled = journal->Write(StoredTotalsOf(ledger));
  }
  return result;
}

CycleResult RunRefreshCycle(const CycleSteps& steps, SavingsLedger& ledger, CurrentDrive& current) {
  CycleResult result;  // increments start at 0
  current.handle = steps.drives.ScanDrives();
  steps.drives.SelectDrive(current);
  std::vector<KeptDrive> present = steps.drives.KeptDrives();
  std::vector<KeptDrive> read;
  if (steps.reads == CycleReads::kEveryKeptDrive) {
    read = present;
  } else if (current.handle != 0 && current.modelCode != 0) {
    read.push_back({current.handle, current.modelCode, DeviceOf(present, current.handle)});
    present.push_back(read.back());
  }
  ForgetDepartedDrives(ledger, present);
  steps.store.LoadAccumulation(ledger);
  std::vector<FiledReading> filed;
  for (const KeptDrive& drive : read) {
    result.readings.push_back(FileCounterReading(steps.counter, drive, ledger, filed));
  }
  steps.display.UpdateDisplay(current.modelCode, ledger[current.modelCode]);
  if (steps.journal != nullptr) steps.journal->Keep(filed);
  static_cast<SaveResult&>(result) = SaveAndJournal(steps.store, steps.journal, ledger);
  if (steps.exporter != nullptr) {
    const std::optional<StoredTotals> stored = steps.store.Stored();
    result.exported = steps.exporter->Export(result, stored ? &*stored : nullptr);
  }
  steps.drives.CloseDriveHandles(current);
  return result;
}

}  // namespace fennow
