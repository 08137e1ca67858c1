#pragma once
// One refresh cycle: scan, select, load, read, compute, show and save, close, for the panel and for
// the programs without one alike. The steps it calls are small interfaces, filled by discovery, the
// drive queries, the store and the panel.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "accounting/journal_record.h"
#include "accounting/savings.h"
#include "common/outcome.h"
#include "driveaccess/device.h"
#include "driveaccess/drive_queries.h"

namespace fennow {

// The drive the cycle reads and the code it files the reading under.
struct CurrentDrive {
  // Set to the handle of the last drive the scan kept, then replaced by the selection's; 0: none.
  DeviceHandle handle = 0;
  std::int32_t modelCode = 0;  // 0: no current drive
  std::int32_t slotIndex = -1;
};

// A drive the scan kept, as a cycle reads it.
struct KeptDrive {
  DeviceHandle handle = 0;
  std::int32_t modelCode = 0;
  std::string device = {};  // "E:" or a device node, for the journal
};

class DriveSelection {
 public:
  virtual ~DriveSelection() = default;
  // Opens and identifies the maker's drives; returns the handle of the last one kept, or 0.
  virtual DeviceHandle ScanDrives() = 0;
  // Turns the drive list's selection into the current drive.
  virtual void SelectDrive(CurrentDrive& current) = 0;
  // The drives the last scan kept, in slot order.
  virtual std::vector<KeptDrive> KeptDrives() const = 0;
  // Closes every handle the scan kept, the current one first, each exactly once.
  virtual void CloseDriveHandles(const CurrentDrive& current) = 0;
};

// How a save ended, and the name a store that held no totals was kept under before it was
// replaced (empty when none was).
struct StoreSave {
  WriteOutcome outcome = WriteOutcome::kWritten;
  std::wstring keptAside;
};

class AccumulationStore {
 public:
  virtual ~AccumulationStore() = default;
  // Replaces the records of codes 1 to 999 with the stored ones, keeping what memory counted that
  // the store lacks; changes nothing when the store cannot be read.
  virtual void LoadAccumulation(SavingsLedger& ledger) = 0;
  virtual StoreSave SaveAccumulation(const SavingsLedger& ledger) = 0;
  // The figures the store holds, as of the last read or save that landed; none before either.
  virtual std::optional<StoredTotals> Stored() const = 0;
};

class Display {
 public:
  virtual ~Display() = default;
  // Shows the figures and the growth stage of the entry filed under modelCode.
  virtual void UpdateDisplay(std::int32_t modelCode, const LedgerEntry& entry) = 0;
};

// Which drives a cycle reads: the panel the current one, a program without a panel every kept one.
enum class CycleReads { kCurrentDrive, kEveryKeptDrive };

struct CycleResult;

// What a cycle hands on once its save and its journal are done, such as an exporter's metrics:
// the figures as stored, never ahead of the file (none while the store was never read).
class CycleExport {
 public:
  virtual ~CycleExport() = default;
  virtual WriteOutcome Export(const CycleResult& cycle, const StoredTotals* stored) = 0;
};

struct CycleSteps {
  DriveSelection& drives;
  CounterReader& counter;
  AccumulationStore& store;
  Display& display;
  CycleReads reads = CycleReads::kCurrentDrive;
  Journal* journal = nullptr;  // none for a cycle that only looks, such as fennowctl status
  CycleExport* exporter = nullptr;
};

// One counter read of a cycle; a reading with status 0 was filed under its model code.
struct CounterReading {
  KeptDrive drive;
  std::int32_t status = 0;  // the pass-through status
  CycleValues values;       // what the reading did, when it was filed
};

// How a save and the journal's write after it ended.
struct SaveResult {
  StoreSave saved;
  WriteOutcome journaled = WriteOutcome::kWritten;  // not tried while the save fails

  // For the one warning: the save's failure first, then the journal's.
  WriteOutcome Outcome() const {
    return saved.outcome != WriteOutcome::kWritten ? saved.outcome : journaled;
  }
};

// Saves the ledger, and only once that landed writes the journal, up to the figures now stored.
SaveResult SaveAndJournal(AccumulationStore& store, Journal* journal, const SavingsLedger& ledger);

struct CycleResult : SaveResult {
  std::vector<CounterReading> readings;  // in slot order
  WriteOutcome exported = WriteOutcome::kWritten;
};

// Runs one whole cycle: scan, select, load, read and file, show, save, journal, export, close.
// Every failure inside is absorbed; the readings and how the save ended are told in the result.
// A code's reading after its drive left a scan, or came from another drive than its last one,
// is a first reading: it sets the baseline and counts nothing of another drive's counter.
CycleResult RunRefreshCycle(const CycleSteps& steps, SavingsLedger& ledger, CurrentDrive& current);

}  // namespace fennow
