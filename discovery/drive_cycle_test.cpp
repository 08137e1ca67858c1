// Whole refresh cycles on simulated drives: the scan, the selection, the counter reads and the
// handles, with the store and the panel left out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/simulated_drives.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

// D:, F: and H: are the drives kept. E: opens but has another vendor, G: is a fixed disk and J:
// fails to open, so a scan opens four and closes one at once. D: reads 5000, 5030 and then 30 more
// each time; H: gives two failures between 1200 and 1260.
constexpr const char* kFixture =
    "; Three of the maker's drives among others\n"
    "[D]\nType=cdrom\nVendor=KIVO\nProduct=MTX-57N4KV\nCounter=5000,5030\nStep=30\n"
    "[E]\nType=cdrom\nVendor=OTHER\nProduct=DVD-RW 9000\nCounter=1\n"
    "[F]\nType=cdrom\nVendor=KIVO\nProduct=MTX-57N4KV\nCounter=300,65535\n"
    "[G]\nType=fixed\nVendor=KIVO\nProduct=MTX-57N4KV\n"
    "[H]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=1200,sense:06/28/00,status:18,1260\n"
    "[J]\nType=cdrom\nOpen=fail\nVendor=KIVO\nProduct=QOR-T407H7\n";

TEST(DriveCycle, FindsTheFixtureDrivesReadsTheirCountersAndClosesEveryHandle) {
  test::TestFolder dir;
  dir.Write("SimDrives.ini", kFixture);
  test::SimulatedDrives drives(dir.Directory());
  SimulatedDriveBus& bus = drives.bus;
  test::FakeDriveList& list = drives.list;
  SavingsLedger& ledger = drives.ledger;
  DriveScanner& scanner = drives.scanner;
  CurrentDrive& current = drives.current;
  test::NoStore store;
  test::ShownCodes display;

  int opensBefore = 0;
  // A negative entry leaves the list's selection as the cycle before left it. Opens are taken as a
  // difference because the bus's count runs over the whole test, and each cycle opens its drives
  // afresh.
  const auto cycle = [&](int entry) {
    if (entry >= 0) list.selected = entry;
    RunRefreshCycle({scanner, drives.counter, store, display}, ledger, current);
    const int opened = bus.opens() - opensBefore;
    opensBefore = bus.opens();
    EXPECT_EQ(opened, 4) << "every CD-ROM that opens: D:, E:, F: and H:";
    EXPECT_EQ(bus.openHandles(), 0u);
    EXPECT_EQ(bus.strayCloses(), 0);
    EXPECT_EQ(bus.closes(), bus.opens());
  };

  cycle(-1);
  EXPECT_EQ(list.entries, (std::vector<std::wstring>{L"MTX (D:)", L"MTX (F:)", L"DVD (H:)"}));
  EXPECT_EQ(list.selected, 0);
  // D: and F: are the same model, so the scan numbers them 88 and 89 in letter order, and each has
  // its own ledger entry.
  EXPECT_EQ(scanner.slots()[0].modelCode, 88);
  EXPECT_EQ(scanner.slots()[1].modelCode, 89);
  EXPECT_EQ(scanner.slots()[2].modelCode, 1);
  EXPECT_EQ(scanner.slots()[3].handle, 0u);
  EXPECT_EQ(current.modelCode, 88);
  EXPECT_EQ(ledger[88].lastCounter, 5000);
  EXPECT_EQ(ledger[88].baselineCounter, 5000);

  cycle(-1);
  EXPECT_EQ(ledger[88].lastCounter, 5030);
  EXPECT_EQ(ledger[88].accumulated.minutes, 30);

  cycle(1);
  EXPECT_EQ(current.modelCode, 89);
  EXPECT_EQ(ledger[89].lastCounter, 300);
  cycle(-1);
  EXPECT_EQ(ledger[89].lastCounter, 65535);

  cycle(2);
  EXPECT_EQ(ledger[1].lastCounter, 1200);
  cycle(-1);  // unit attention: nothing changes
  EXPECT_EQ(ledger[1].lastCounter, 1200);
  cycle(-1);  // reservation conflict, no sense data: nothing changes either
  EXPECT_EQ(ledger[1].lastCounter, 1200);
  cycle(-1);
  EXPECT_EQ(ledger[1].lastCounter, 1260);
  EXPECT_EQ(ledger[1].accumulated.hours, 1);

  // Only the selected drive is read, so D: has not stepped during the cycles on F: and H:. Its
  // third reading is 5030 + 30 = 5060, and 30 + 30 minutes make the hour.
  cycle(0);
  EXPECT_EQ(ledger[88].lastCounter, 5060) << "D: goes on where it stood";
  EXPECT_EQ(ledger[88].accumulated.hours, 1);

  EXPECT_EQ(display.codes, (std::vector<std::int32_t>{88, 88, 89, 89, 1, 1, 1, 1, 88}));
}

}  // namespace
}  // namespace fennow
