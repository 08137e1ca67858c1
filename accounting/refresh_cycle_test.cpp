#include "accounting/refresh_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "accounting/accumulation_file.h"
#include "testing/store_cases.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

// Records every step of a cycle, in order, and plays a scripted drive, file and counter.
struct Recorder final : DriveSelection, CounterReader, AccumulationStore, Display {
  std::vector<std::string> calls;
  DeviceHandle scanResult = 0;
  DeviceHandle selectedHandle = 0;
  std::int32_t selectedCode = 0;
  std::int32_t counterStatus = 0;
  std::uint16_t counterValue = 0;
  bool fileReadable = true;
  AccumulationRecord fileRecord;  // what the file holds for selectedCode
  DeviceHandle readFrom = 0;
  std::int32_t shownCode = -1;
  LedgerEntry shown;
  AccumulationRecord saved;
  WriteOutcome saveOutcome = WriteOutcome::kWritten;
  CurrentDrive closed;
  std::vector<KeptDrive> kept;  // what the scan kept, for a cycle that reads every drive
  std::vector<DeviceHandle> failingDevices;
  std::optional<StoredTotals> stored;  // as of the last save that landed

  DeviceHandle ScanDrives() override {
    calls.push_back("scan");
    return scanResult;
  }
  void SelectDrive(CurrentDrive& current) override {
    calls.push_back("select");
    EXPECT_EQ(current.handle, scanResult);
    current.modelCode = selectedCode;
    if (selectedHandle != 0) current.handle = selectedHandle;
  }
  void LoadAccumulation(SavingsLedger& ledger) override {
    calls.push_back("load");
    if (fileReadable && selectedCode != 0) ledger[selectedCode].accumulated = fileRecord;
  }
  std::vector<KeptDrive> KeptDrives() const override { return kept; }
  std::int32_t ReadPowerSavingCounter(DeviceHandle device, CounterReply& reply) override {
    calls.push_back("read");
    readFrom = device;
    reply[6] = static_cast<std::uint8_t>(counterValue >> 8);
    reply[7] = static_cast<std::uint8_t>(counterValue & 0xFF);
    return std::find(failingDevices.begin(), failingDevices.end(), device) != failingDevices.end()
               ? 0x20400
               : counterStatus;
  }
  void UpdateDisplay(std::int32_t modelCode, const LedgerEntry& entry) override {
    calls.push_back("display");
    shownCode = modelCode;
    shown = entry;
  }
  StoreSave SaveAccumulation(const SavingsLedger& ledger) override {
    calls.push_back("save");
    saved = ledger[selectedCode].accumulated;
    if (saveOutcome == WriteOutcome::kWritten) stored = StoredTotalsOf(ledger);
    return {saveOutcome, {}};
  }
  std::optional<StoredTotals> Stored() const override { return stored; }
  void CloseDriveHandles(const CurrentDrive& current) override {
    calls.push_back("close");
    closed = current;
  }
};

using Calls = std::vector<std::string>;

class RefreshCycleTest : public testing::Test {
 protected:
  RefreshCycleTest() { ledger.SetFirstReadingFlags(true); }
  CycleResult Run() { return RunRefreshCycle({rec, rec, rec, rec}, ledger, current); }

  Recorder rec;
  SavingsLedger ledger;
  CurrentDrive current;
};

TEST_F(RefreshCycleTest, ReadsTheSelectedDriveBetweenLoadAndDisplay) {
  rec.scanResult = 0x30;
  rec.selectedHandle = 0x10;
  rec.selectedCode = 88;
  rec.counterValue = 5000;
  Run();
  rec.counterValue = 5030;
  rec.calls.clear();
  const CycleResult result = Run();
  ASSERT_EQ(result.readings.size(), 1u);
  const CycleValues& v = result.readings[0].values;
  EXPECT_EQ(result.readings[0].drive.handle, 0x10u);
  EXPECT_EQ(result.readings[0].drive.modelCode, 88);
  EXPECT_EQ(rec.calls, (Calls{"scan", "select", "load", "read", "display", "save", "close"}));
  EXPECT_EQ(rec.readFrom, 0x10u);
  EXPECT_EQ(rec.closed.handle, 0x10u);
  EXPECT_EQ(rec.shownCode, 88);
  EXPECT_EQ(v.minuteDelta, 30);
  EXPECT_EQ(rec.shown.accumulated.minutes, 30);
  EXPECT_EQ(rec.saved.minutes, 30);  // the save sees the reading
}

// Without a panel the cycle reads every kept drive, in slot order, at the place where the panel
// reads its one: each reading is filed under its own code, a failed one leaves only its own entry.
TEST_F(RefreshCycleTest, ACycleOfEveryKeptDriveReadsThemAllBetweenLoadAndDisplay) {
  rec.scanResult = 0x30;
  rec.kept = {{0x10, 1}, {0x20, 7}, {0x30, 2}};
  const auto cycle = [&](std::uint16_t counter) {
    rec.counterValue = counter;
    rec.calls.clear();
    return RunRefreshCycle({rec, rec, rec, rec, CycleReads::kEveryKeptDrive}, ledger, current);
  };
  cycle(5000);
  rec.failingDevices = {0x20};
  const CycleResult result = cycle(5030);
  EXPECT_EQ(rec.calls,
            (Calls{"scan", "select", "load", "read", "read", "read", "display", "save", "close"}));
  ASSERT_EQ(result.readings.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(result.readings[i].drive.handle, rec.kept[i].handle);
    EXPECT_EQ(result.readings[i].drive.modelCode, rec.kept[i].modelCode);
  }
  EXPECT_EQ(result.readings[0].status, 0);
  EXPECT_EQ(result.readings[1].status, 0x20400);
  EXPECT_EQ(result.readings[2].values.minuteDelta, 30);
  EXPECT_EQ(ledger[1].accumulated.minutes, 30);
  EXPECT_EQ(ledger[2].accumulated.minutes, 30);
  EXPECT_EQ(ledger[7].accumulated.minutes, 0);
  EXPECT_EQ(ledger[7].lastCounter, 5000);
  EXPECT_EQ(rec.closed.handle, 0x30u);
}

TEST_F(RefreshCycleTest, CounterIsBigEndianBytesSixAndSeven) {
  rec.scanResult = 0x10;
  rec.selectedCode = 1;
  rec.counterValue = 0x012C;
  Run();
  EXPECT_EQ(ledger[1].lastCounter, 300);
  rec.counterValue = 0xFFFF;
  Run();
  EXPECT_EQ(ledger[1].lastCounter, 65535);
}

TEST_F(RefreshCycleTest, FailurePathsSkipTheReadButStillShowSaveAndClose) {
  struct Case {
    const char* what;
    DeviceHandle scan;
    std::int32_t code;
    std::int32_t status;
    Calls calls;
  } cases[] = {
      {"no drive kept", 0, 0, 0, {"scan", "select", "load", "display", "save", "close"}},
      {"selection on an empty slot",
       0x10,
       0,
       0,
       {"scan", "select", "load", "display", "save", "close"}},
      {"code but no handle", 0, 88, 0, {"scan", "select", "load", "display", "save", "close"}},
      {"counter read fails",
       0x10,
       88,
       0x62800,
       {"scan", "select", "load", "read", "display", "save", "close"}},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.scanResult = c.scan;
    r.selectedCode = c.code;
    r.counterStatus = c.status;
    r.counterValue = 5000;
    SavingsLedger l;
    l.SetFirstReadingFlags(true);
    CurrentDrive cur;
    RunRefreshCycle({r, r, r, r}, l, cur);
    EXPECT_EQ(r.calls, c.calls) << c.what;
    EXPECT_EQ(r.shownCode, c.code) << c.what;
    for (std::int32_t code = 1; code < kLedgerSize; ++code)
      ASSERT_TRUE(l[code].firstReading) << c.what << ": entry " << code << " took a reading";
  }
}

TEST_F(RefreshCycleTest, FailedReadLosesNoMinutes) {
  rec.scanResult = 0x10;
  rec.selectedCode = 1;
  rec.counterValue = 5000;
  Run();
  rec.counterStatus = 0x20000;
  rec.counterValue = 5010;
  Run();
  EXPECT_EQ(ledger[1].lastCounter, 5000);
  rec.counterStatus = 0;
  rec.counterValue = 5030;
  Run();
  EXPECT_EQ(ledger[1].accumulated.minutes, 30);
}

TEST_F(RefreshCycleTest, LoadedTotalsReplaceMemoryUnlessTheFileIsUnreadable) {
  rec.scanResult = 0x10;
  rec.selectedCode = 1;
  rec.counterValue = 5000;
  Run();
  rec.fileRecord = {1, 2, 3, 4.5, 6.75};  // edited by hand between cycles
  rec.counterValue = 5010;
  Run();
  EXPECT_EQ(ledger[1].accumulated.days, 1);
  EXPECT_EQ(ledger[1].accumulated.minutes, 13);
  EXPECT_NEAR(ledger[1].accumulated.wh, 4.5 + 0.19, 1e-9);

  rec.fileReadable = false;
  rec.counterValue = 5020;
  Run();
  EXPECT_EQ(ledger[1].accumulated.minutes, 23);  // memory kept
}

TEST_F(RefreshCycleTest, ShowsEntryZeroWithoutACurrentDrive) {
  Run();
  EXPECT_EQ(rec.shownCode, 0);
  EXPECT_EQ(rec.shown.currentWh, 0.0);
  EXPECT_EQ(rec.shown.accumulated.wh, 0.0);
}

TEST_F(RefreshCycleTest, TellsHowTheSaveEnded) {
  for (WriteOutcome outcome : {WriteOutcome::kWritten, WriteOutcome::kDiskFull}) {
    rec.saveOutcome = outcome;
    EXPECT_EQ(Run().saved.outcome, outcome);
  }
}

// The exporter sees the cycle once its save is done, with the save's outcome and the readings, and
// before the handles are closed; how it ended is told in the result. The figures it gets are the
// store's: none before a save landed, then those of the last one that did.
TEST_F(RefreshCycleTest, ExportsTheStoredFiguresAfterTheSaveAndBeforeTheClose) {
  struct Exporter final : CycleExport {
    Recorder& rec;
    std::optional<StoredFigures> exported;  // code 1's
    explicit Exporter(Recorder& r) : rec(r) {}
    WriteOutcome Export(const CycleResult& cycle, const StoredTotals* stored) override {
      rec.calls.push_back("export");
      EXPECT_EQ(cycle.saved.outcome, rec.saveOutcome);
      EXPECT_EQ(cycle.readings.size(), 1u);
      exported.reset();
      if (stored != nullptr) exported = (*stored)[1];
      return WriteOutcome::kAccessDenied;
    }
  } exporter(rec);
  rec.scanResult = 0x10;
  rec.selectedCode = 1;
  rec.fileReadable = false;  // memory's totals go on
  const auto run = [&](std::uint16_t counter, WriteOutcome save) {
    rec.calls.clear();
    rec.counterValue = counter;
    rec.saveOutcome = save;
    return RunRefreshCycle({rec, rec, rec, rec, CycleReads::kCurrentDrive, nullptr, &exporter},
                           ledger, current);
  };
  EXPECT_EQ(run(5000, WriteOutcome::kDiskFull).exported, WriteOutcome::kAccessDenied);
  EXPECT_EQ(rec.calls,
            (Calls{"scan", "select", "load", "read", "display", "save", "export", "close"}));
  EXPECT_FALSE(exporter.exported) << "nothing is stored yet";
  run(5060, WriteOutcome::kWritten);
  ASSERT_TRUE(exporter.exported);
  EXPECT_EQ(exporter.exported->minutes, 60);
  run(5120, WriteOutcome::kReadOnly);
  run(5180, WriteOutcome::kReadOnly);
  ASSERT_TRUE(exporter.exported);
  EXPECT_EQ(exporter.exported->minutes, 60) << "memory is ahead, the store is not";
  EXPECT_EQ(ledger[1].accumulated.hours, 3);
}

// The journal keeps every cycle's readings, and is written only once the save landed, with the
// figures the store then holds.
TEST_F(RefreshCycleTest, TheJournalIsWrittenOnlyAfterASaveThatLanded) {
  struct Written final : Journal {
    Recorder& rec;
    std::vector<std::int64_t> storedMinutes;  // code 1's, at each write
    explicit Written(Recorder& r) : rec(r) {}
    void Keep(const std::vector<FiledReading>& readings) override {
      rec.calls.push_back("keep " + std::to_string(readings.size()));
    }
    WriteOutcome Write(const StoredTotals& stored) override {
      rec.calls.push_back("journal");
      storedMinutes.push_back(stored[1].minutes);
      return WriteOutcome::kWritten;
    }
  } journal(rec);
  rec.scanResult = 0x10;
  rec.selectedCode = 1;
  rec.fileReadable = false;  // memory's totals go on
  const struct {
    std::uint16_t counter;
    WriteOutcome save;
    Calls after;  // the calls after the display
  } cycles[] = {
      {5000, WriteOutcome::kWritten, {"keep 1", "save", "journal", "close"}},
      {5030, WriteOutcome::kDiskFull, {"keep 1", "save", "close"}},
      {5040, WriteOutcome::kWritten, {"keep 1", "save", "journal", "close"}},
  };
  for (const auto& c : cycles) {
    rec.calls.clear();
    rec.counterValue = c.counter;
    rec.saveOutcome = c.save;
    const CycleResult result =
        RunRefreshCycle({rec, rec, rec, rec, CycleReads::kCurrentDrive, &journal}, ledger, current);
    EXPECT_EQ(Calls(rec.calls.begin() + 5, rec.calls.end()), c.after) << c.counter;
    EXPECT_EQ(result.journaled, WriteOutcome::kWritten);
  }
  EXPECT_EQ(journal.storedMinutes, (std::vector<std::int64_t>{0, 40}));
}

// Drives that come and go, as users plug and unplug them: model codes follow the scan's order,
// so a code passes from one drive to another, and a drive comes back having counted elsewhere.
// Nothing of another drive's counter is ever counted, and no stored figure ever falls.
struct Present {
  const char* device;
  std::int32_t code;
  int counter;  // -1: the read fails
};

struct Churn {
  const char* what;
  std::vector<std::vector<Present>> cycles;  // the drives each scan keeps, in slot order
  std::vector<std::pair<std::int32_t, std::int64_t>> everyDrive;  // minutes by code, watch
  std::vector<std::pair<std::int32_t, std::int64_t>> panel;       // the first drive read each cycle
};

const Churn kChurns[] = {
    {"a drive arrives",
     {{{"D:", 88, 1000}},
      {{"D:", 88, 1000}, {"E:", 89, 5000}},
      {{"D:", 88, 1010}, {"E:", 89, 5010}}},
     {{88, 10}, {89, 10}},
     {{88, 10}, {89, 0}}},
    {"the first of two leaves: the second takes its code",
     {{{"D:", 88, 1000}, {"E:", 89, 5000}},
      {{"D:", 88, 1010}, {"E:", 89, 5010}},
      {{"E:", 88, 5020}},
      {{"E:", 88, 5030}}},
     {{88, 20}, {89, 10}},
     {{88, 20}, {89, 0}}},
    {"it comes back and takes its code again",
     {{{"D:", 88, 1000}, {"E:", 89, 5000}},
      {{"E:", 88, 5010}},
      {{"D:", 88, 1020}, {"E:", 89, 5020}},
      {{"D:", 88, 1030}, {"E:", 89, 5030}}},
     {{88, 10}, {89, 10}},
     {{88, 10}, {89, 0}}},
    {"a used drive put in after the old one was taken out",
     {{{"D:", 88, 1000}}, {{"D:", 88, 1010}}, {}, {{"D:", 88, 20000}}, {{"D:", 88, 20010}}},
     {{88, 20}},
     {{88, 20}}},
    {"two of one model leave, the first first",
     {{{"D:", 88, 1000}, {"E:", 89, 5000}},
      {{"D:", 88, 1010}, {"E:", 89, 5010}},
      {{"E:", 88, 5020}},
      {},
      {{"D:", 88, 1030}, {"E:", 89, 5030}},
      {{"D:", 88, 1040}, {"E:", 89, 5040}}},
     {{88, 20}, {89, 20}},
     {{88, 20}, {89, 0}}},
    {"two of one model leave, the second first",
     {{{"D:", 88, 1000}, {"E:", 89, 5000}},
      {{"D:", 88, 1010}, {"E:", 89, 5010}},
      {{"D:", 88, 1020}},
      {},
      {{"D:", 88, 1030}, {"E:", 89, 5030}},
      {{"D:", 88, 1040}, {"E:", 89, 5040}}},
     {{88, 30}, {89, 20}},
     {{88, 30}, {89, 0}}},
    {"a counter below the last one",
     {{{"D:", 88, 1000}}, {{"D:", 88, 1060}}, {{"D:", 88, 1030}}, {{"D:", 88, 1040}}},
     {{88, 70}},
     {{88, 70}}},
    {"the counter wraps past 65535",
     {{{"D:", 88, 65500}}, {{"D:", 88, 65530}}, {{"D:", 88, 4}}, {{"D:", 88, 34}}},
     {{88, 60}},
     {{88, 60}}},
    {"a failed read while the drive stays",
     {{{"D:", 88, 1000}}, {{"D:", 88, -1}}, {{"D:", 88, 1030}}},
     {{88, 30}},
     {{88, 30}}},
};

// Plays a churn's scans; the panel's selection is the first drive kept. Shows and keeps nothing.
struct ChurningDrives final : DriveSelection, CounterReader, AccumulationStore, Display {
  void LoadAccumulation(SavingsLedger&) override {}
  StoreSave SaveAccumulation(const SavingsLedger&) override { return {}; }
  std::optional<StoredTotals> Stored() const override { return std::nullopt; }
  void UpdateDisplay(std::int32_t, const LedgerEntry&) override {}

  std::vector<Present> scan;

  static DeviceHandle HandleOf(const Present& p) {
    return static_cast<DeviceHandle>(0x100 + p.device[0]);
  }
  DeviceHandle ScanDrives() override { return scan.empty() ? 0 : HandleOf(scan.back()); }
  void SelectDrive(CurrentDrive& current) override {
    current.handle = scan.empty() ? 0 : HandleOf(scan.front());
    current.modelCode = scan.empty() ? 0 : scan.front().code;
  }
  std::vector<KeptDrive> KeptDrives() const override {
    std::vector<KeptDrive> kept;
    for (const Present& p : scan) kept.push_back({HandleOf(p), p.code, p.device});
    return kept;
  }
  void CloseDriveHandles(const CurrentDrive&) override {}
  std::int32_t ReadPowerSavingCounter(DeviceHandle device, CounterReply& reply) override {
    for (const Present& p : scan) {
      if (HandleOf(p) != device || p.counter < 0) continue;
      reply[6] = static_cast<std::uint8_t>(p.counter >> 8 & 0xFF);
      reply[7] = static_cast<std::uint8_t>(p.counter & 0xFF);
      return 0;
    }
    return 0x20400;
  }
};

TEST(RefreshCycleChurn, DrivesThatComeAndGoCountOnlyTheirOwnMinutesAndNothingFalls) {
  for (const Churn& churn : kChurns) {
    for (const CycleReads reads : {CycleReads::kEveryKeptDrive, CycleReads::kCurrentDrive}) {
      SCOPED_TRACE(std::string(churn.what) +
                   (reads == CycleReads::kEveryKeptDrive ? ", every drive" : ", the panel"));
      ChurningDrives drives;
      SavingsLedger ledger;
      ledger.SetFirstReadingFlags(true);
      CurrentDrive current;
      StoredTotals before{};
      for (std::size_t i = 0; i < churn.cycles.size(); ++i) {
        drives.scan = churn.cycles[i];
        RunRefreshCycle({drives, drives, drives, drives, reads}, ledger, current);
        const StoredTotals now = StoredTotalsOf(ledger);
        for (std::size_t code = 1; code < now.size(); ++code) {
          EXPECT_GE(now[code].minutes, before[code].minutes) << "cycle " << i << ", code " << code;
          EXPECT_GE(now[code].whHundredths, before[code].whHundredths) << "cycle " << i;
          EXPECT_GE(now[code].co2Hundredths, before[code].co2Hundredths) << "cycle " << i;
        }
        before = now;
      }
      for (const auto& [code, minutes] :
           reads == CycleReads::kEveryKeptDrive ? churn.everyDrive : churn.panel) {
        EXPECT_EQ(TotalMinutes(ledger[code].accumulated), minutes) << "code " << code;
      }
    }
  }
}

void SetWritable(const std::filesystem::path& file, bool writable) {
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_write,
      writable ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
}

// Cycles of code 1 on the accumulation file of a folder, one counter reading each.
class FileCycles {
 public:
  FileCycles() { ledger_.SetFirstReadingFlags(true); }

  CycleResult Run(std::uint16_t counter) {
    rec_.scanResult = 0x10;
    rec_.selectedCode = 1;
    rec_.counterValue = counter;
    return RunRefreshCycle({rec_, rec_, file_, rec_}, ledger_, current_);
  }
  const AccumulationRecord& Shown() const { return rec_.shown.accumulated; }
  // The record of code 1 as a new run would read it from the file.
  AccumulationRecord Stored() const {
    AccumulationFile file(folder_.Directory());
    SavingsLedger stored;
    file.LoadAccumulation(stored);
    return stored[1].accumulated;
  }

  test::TestFolder folder_;
  AccumulationFile file_{folder_.Directory()};
  const std::filesystem::path path_ = folder_.Path() / "Fennow.ini";

 private:
  Recorder rec_;
  SavingsLedger ledger_;
  CurrentDrive current_;
};

void ExpectSameRecord(const AccumulationRecord& actual, const AccumulationRecord& expected,
                      int cycle) {
  EXPECT_EQ(actual.days, expected.days) << "cycle " << cycle;
  EXPECT_EQ(actual.hours, expected.hours) << "cycle " << cycle;
  EXPECT_EQ(actual.minutes, expected.minutes) << "cycle " << cycle;
  EXPECT_NEAR(actual.wh, expected.wh, 1e-9) << "cycle " << cycle;
  EXPECT_NEAR(actual.co2, expected.co2, 1e-9) << "cycle " << cycle;
}

// While the file cannot be written, the cycles carry their own totals on instead of taking the
// file's older ones; the first save that lands writes all of them, and from then on the file
// counts again.
TEST(RefreshCycleOnAFile, TotalsCountedWhileTheFileIsReadOnlyAreKeptAndSavedLater) {
  FileCycles writable;
  FileCycles readOnly;
  constexpr int kCycles = 6;
  for (int i = 0; i < kCycles; ++i) {
    const auto counter = static_cast<std::uint16_t>(5000 + 30 * i);
    if (i == 1) SetWritable(readOnly.path_, false);
    if (i == 4) SetWritable(readOnly.path_, true);
    ASSERT_EQ(writable.Run(counter).saved.outcome, WriteOutcome::kWritten);
    const std::string before = readOnly.folder_.Read("Fennow.ini");
    const WriteOutcome saved = readOnly.Run(counter).saved.outcome;
    ExpectSameRecord(readOnly.Shown(), writable.Shown(), i);
    if (i >= 1 && i <= 3) {
      EXPECT_EQ(saved, WriteOutcome::kReadOnly) << "cycle " << i;
      EXPECT_EQ(readOnly.folder_.Read("Fennow.ini"), before) << "cycle " << i;
    } else {
      EXPECT_EQ(saved, WriteOutcome::kWritten) << "cycle " << i;
      EXPECT_EQ(readOnly.folder_.Read("Fennow.ini"), writable.folder_.Read("Fennow.ini"))
          << "cycle " << i;
    }
  }
  EXPECT_EQ(readOnly.Stored().hours, 2);
  EXPECT_EQ(readOnly.Stored().minutes, 30);

  // Saving works again, so a total edited in the file is taken over by the next cycle.
  readOnly.folder_.Write("Fennow.ini", test::cases::Section(1, "Day=5\r\n"));
  readOnly.Run(5000 + 30 * kCycles);
  EXPECT_EQ(readOnly.Shown().days, 5);
  EXPECT_EQ(readOnly.Shown().minutes, 30);
}

// A folder that cannot take the file: every save fails, and the totals go on in memory.
TEST(RefreshCycleOnAFile, AFolderThatCannotHoldTheFileKeepsTheTotalsInMemory) {
  test::TestFolder folder;
  folder.Write("install", "a file where the install folder should be");
  AccumulationFile file(test::TestFolder::Directory(folder.Path() / "install"));
  Recorder rec;
  rec.scanResult = 0x10;
  rec.selectedCode = 1;
  SavingsLedger ledger;
  ledger.SetFirstReadingFlags(true);
  CurrentDrive current;
  for (int i = 0; i < 4; ++i) {
    rec.counterValue = static_cast<std::uint16_t>(5000 + 30 * i);
    EXPECT_EQ(RunRefreshCycle({rec, rec, file, rec}, ledger, current).saved.outcome,
              WriteOutcome::kFailed);
  }
  EXPECT_EQ(rec.shown.accumulated.hours, 1);
  EXPECT_EQ(rec.shown.accumulated.minutes, 30);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"install"});
}

// A file that cannot be read while saves still land (taken away before every cycle): the cycle goes
// on as it always has, on the totals in memory, and each save puts the file back.
TEST(RefreshCycleOnAFile, AnUnreadableFileWithWorkingSavesBehavesAsBefore) {
  FileCycles cycles;
  FileCycles reference;
  for (int i = 0; i < 4; ++i) {
    const auto counter = static_cast<std::uint16_t>(5000 + 30 * i);
    std::filesystem::remove(cycles.path_);
    EXPECT_EQ(cycles.Run(counter).saved.outcome, WriteOutcome::kWritten);
    reference.Run(counter);
    ExpectSameRecord(cycles.Shown(), reference.Shown(), i);
    EXPECT_EQ(cycles.folder_.Read("Fennow.ini"), reference.folder_.Read("Fennow.ini"));
  }
}

// Another program holding the file open without sharing: it can be neither read nor replaced.
// Stood in for by a folder in the file's place, which no read and no rename gets through either.
class Hold {
 public:
  explicit Hold(std::filesystem::path file) : file_(std::move(file)) {
    std::filesystem::rename(file_, aside_);
    std::filesystem::create_directory(file_);
  }
  ~Hold() {
    std::filesystem::remove(file_);
    std::filesystem::rename(aside_, file_);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  const std::filesystem::path file_;
  const std::filesystem::path aside_ = file_.string() + ".held";
};

// The file is held for some cycles, from the start of the run or later in it: nothing replaces it
// meanwhile, and once it can be read again the totals are those of a run that was never held.
TEST(RefreshCycleOnAFile, AHeldFileIsNeverReplacedAndLosesNothing) {
  const std::string seeded =
      test::cases::Section(1, 12345, 7592, 1, 23, 50) + test::cases::Section(2, 500, 308, 0, 1, 0);
  const struct Case {
    const char* what;
    int heldFrom, heldTo;  // cycles [heldFrom, heldTo) run while the file is held
  } cases[] = {
      {"held when the run starts", 0, 3},
      {"held later in the run", 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileCycles free;
    FileCycles held;
    free.folder_.Write("Fennow.ini", seeded);
    held.folder_.Write("Fennow.ini", seeded);
    std::optional<Hold> hold;
    for (int i = 0; i < 7; ++i) {
      if (i == c.heldFrom) hold.emplace(held.path_);
      if (i == c.heldTo) hold.reset();
      const auto counter = static_cast<std::uint16_t>(5000 + 45 * i);
      free.Run(counter);
      const std::string before = hold ? "" : held.folder_.Read("Fennow.ini");
      const StoreSave saved = held.Run(counter).saved;
      if (hold) {
        EXPECT_NE(saved.outcome, WriteOutcome::kWritten) << "cycle " << i;
        continue;
      }
      EXPECT_EQ(saved.outcome, WriteOutcome::kWritten) << "cycle " << i;
      EXPECT_EQ(held.folder_.Read("Fennow.ini"), free.folder_.Read("Fennow.ini")) << "cycle " << i;
      ExpectSameRecord(held.Shown(), free.Shown(), i);
    }
    EXPECT_EQ(held.Stored().days, 2);
    EXPECT_EQ(held.Stored().hours, 4);
    EXPECT_EQ(held.Stored().minutes, 20);
    EXPECT_NE(held.folder_.Read("Fennow.ini").find(test::cases::Section(2, 500, 308, 0, 1, 0)),
              std::string::npos);
  }
}

// While the file has not been read once, what the cycles count is all memory knows; the minutes
// it would lose are told, and come down to 0 once they are saved.
TEST(RefreshCycleOnAFile, MinutesCountedWhileTheFileIsHeldAreUnsavedUntilTheyLand) {
  FileCycles cycles;
  cycles.folder_.Write("Fennow.ini", test::cases::Section(1, 100, 62, 0, 0, 10));
  SavingsLedger shown;
  {
    const Hold hold(cycles.path_);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(cycles.Run(static_cast<std::uint16_t>(100 + 20 * i)).saved.outcome,
                WriteOutcome::kUnreadable);
    }
    shown[1].accumulated = cycles.Shown();
    EXPECT_EQ(cycles.file_.UnsavedMinutes(shown), 40);
    EXPECT_EQ(cycles.Shown().minutes, 40);  // what memory counted; the file's 10 are not known yet
  }
  EXPECT_EQ(cycles.Run(160).saved.outcome, WriteOutcome::kWritten);
  EXPECT_EQ(cycles.Shown().hours, 1);
  EXPECT_EQ(cycles.Shown().minutes, 10);
  shown[1].accumulated = cycles.Shown();
  EXPECT_EQ(cycles.file_.UnsavedMinutes(shown), 0);
}

}  // namespace
}  // namespace fennow
