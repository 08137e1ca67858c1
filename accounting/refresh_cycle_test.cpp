#include "accounting/refresh_cycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  CurrentDrive closed;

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
  std::int32_t ReadPowerSavingCounter(DeviceHandle device, CounterReply& reply) override {
    calls.push_back("read");
    readFrom = device;
    reply[6] = static_cast<std::uint8_t>(counterValue >> 8);
    reply[7] = static_cast<std::uint8_t>(counterValue & 0xFF);
    return counterStatus;
  }
  void UpdateDisplay(std::int32_t modelCode, const LedgerEntry& entry) override {
    calls.push_back("display");
    shownCode = modelCode;
    shown = entry;
  }
  void SaveAccumulation(const SavingsLedger& ledger) override {
    calls.push_back("save");
    saved = ledger[selectedCode].accumulated;
  }
  void CloseDriveHandles(const CurrentDrive& current) override {
    calls.push_back("close");
    closed = current;
  }
};

using Calls = std::vector<std::string>;

class RefreshCycleTest : public testing::Test {
 protected:
  RefreshCycleTest() { ledger.SetFirstReadingFlags(true); }
  CycleValues Run() { return RunRefreshCycle({rec, rec, rec, rec}, ledger, current); }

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
  const CycleValues v = Run();
  EXPECT_EQ(rec.calls, (Calls{"scan", "select", "load", "read", "display", "save", "close"}));
  EXPECT_EQ(rec.readFrom, 0x10u);
  EXPECT_EQ(rec.closed.handle, 0x10u);
  EXPECT_EQ(rec.shownCode, 88);
  EXPECT_EQ(v.minuteDelta, 30);
  EXPECT_EQ(rec.shown.accumulated.minutes, 30);
  EXPECT_EQ(rec.saved.minutes, 30);  // the save sees the reading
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

}  // namespace
}  // namespace fennow
