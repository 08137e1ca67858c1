/*
 * Runs the drive scanner on drives described in SimDrives.ini and checks which it keeps, the model
 * codes they get, what the list shows and which handles close. A test may rewrite the file between
 * cycles to make drives come and go. The list, the list-filling flag and the scanner outlive a
 * cycle, so the tests that check the list depend on the order of their cycles. The bus counts
 * opens and records closes, which shows a leaked handle or a second close.
 */
#include "discovery/drive_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driveaccess/simulated_bus.h"
#include "testing/fake_drive_list.h"
#include "testing/simulated_drives.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

std::string Drive(char letter, const std::string& product, const std::string& more = "") {
  return std::string("[") + letter + "]\nType=cdrom\nVendor=KIVO\nProduct=" + product + "\n" + more;
}

using Labels = std::vector<std::wstring>;
using Handles = std::vector<DeviceHandle>;

class DriveScannerTest : public testing::Test {
 protected:
  DriveScannerTest() { ledger.SetFirstReadingFlags(true); }

  // Scan, select and close, as a refresh cycle does; returns the current drive and the handles
  // closed, in order.
  CurrentDrive Cycle(Handles* closed = nullptr) {
    CurrentDrive current;
    // Until SelectDrive finds a slot, the current handle is that of the last drive kept, or 0; it
    // stays so when nothing valid is selected.
    current.handle = scanner.ScanDrives();
    scanner.SelectDrive(current);
    // The scan has already closed the drives it did not keep; counting from here leaves only the
    // closes that end the cycle.
    const std::size_t before = bus.closed().size();
    scanner.CloseDriveHandles(current);
    if (closed) closed->assign(bus.closed().begin() + before, bus.closed().end());
    EXPECT_EQ(bus.openHandles(), 0u);
    EXPECT_EQ(bus.strayCloses(), 0);
    return current;
  }
  // The model codes in slot order, without the empty slots at the end. An empty slot between two
  // drives would stay as a 0.
  std::vector<std::int32_t> Codes() const {
    std::vector<std::int32_t> codes;
    for (const DriveSlot& slot : scanner.slots()) {
      EXPECT_EQ(slot.handle == 0, slot.modelCode == 0);
      codes.push_back(slot.modelCode);
    }
    while (!codes.empty() && codes.back() == 0) codes.pop_back();
    return codes;
  }

  test::TestFolder dir;
  SimulatedDriveBus bus{dir.Directory()};
  test::FakeDriveList list;
  SavingsLedger ledger;
  DriveScanner scanner{bus, list, ledger.listFillingFlag()};
};

TEST_F(DriveScannerTest, KeepsTheMakersDrivesFromDToZInLetterOrder) {
  // Written out of order to show that the letter decides: D: takes 88, F: takes 1 and Z:, the
  // second of D:'s model, 89.
  dir.Write("SimDrives.ini", Drive('F', "QOR-T407H7") + Drive('D', "MTX-57N4KV") +
                                 Drive('A', "MTX-57N4KV") + Drive('B', "MTX-57N4KV") +
                                 Drive('C', "MTX-57N4KV") + Drive('Z', "MTX-57N4KV"));
  const DeviceHandle last = scanner.ScanDrives();
  EXPECT_EQ(bus.opens(), 3) << "A:, B: and C: are never looked at";
  EXPECT_EQ(Codes(), (std::vector<std::int32_t>{88, 1, 89}));
  EXPECT_EQ(list.entries, (Labels{L"MTX (D:)", L"DVD (F:)", L"MTX (Z:)"}));
  EXPECT_EQ(list.selected, 0);
  EXPECT_FALSE(ledger.listFillingFlag());
  EXPECT_EQ(last, scanner.slots()[2].handle);
  EXPECT_EQ(bus.openHandles(), 3u) << "kept handles stay open until the cycle ends";
  scanner.CloseDriveHandles(CurrentDrive{last});
  EXPECT_EQ(bus.openHandles(), 0u);
}

// Each case puts a drive to be refused on E: ahead of a good one on G:. G: must still get slot 0
// and code 88, so a refused drive leaves no gap and uses up no code, even with G:'s own product
// name.
TEST_F(DriveScannerTest, DrivesNotKeptAreClosedAtOnce) {
  const std::string product = "4D54582D35374E344B56202020202020";  // "MTX-57N4KV" padded
  struct Case {
    const char* what;
    std::string drive;  // on E:, before a kept drive on G:
    int opens;          // E: opened or not
  } cases[] = {
      {"vendor in other case", "Type=cdrom\nVendor=kivo\nProduct=MTX-57N4KV\n", 1},
      {"another vendor", "Type=cdrom\nVendor=KIVOX\nProduct=MTX-57N4KV\n", 1},
      {"vendor shorter than 8", "Type=cdrom\nInquiryHex=4B49564F\n", 1},
      {"vendor padded with zero bytes", "Type=cdrom\nInquiryHex=4B49564F00000000" + product, 1},
      {"vendor with a leading blank", "Type=cdrom\nInquiryHex=204B49564F202020" + product, 1},
      {"product not in the table", "Type=cdrom\nVendor=KIVO\nProduct=MTX-57N4KX\n", 1},
      {"product in other case", "Type=cdrom\nVendor=KIVO\nProduct=MTX-57n4KV\n", 1},
      {"INQUIRY fails", "Type=cdrom\nVendor=KIVO\nProduct=MTX-57N4KV\nInquiry=fail\n", 1},
      {"does not open", "Type=cdrom\nVendor=KIVO\nProduct=MTX-57N4KV\nOpen=fail\n", 0},
      {"hard disk", "Type=fixed\nVendor=KIVO\nProduct=MTX-57N4KV\n", 0},
      {"removable", "Type=removable\nVendor=KIVO\nProduct=MTX-57N4KV\n", 0},
      {"network drive", "Type=remote\nVendor=KIVO\nProduct=MTX-57N4KV\n", 0},
      {"RAM disk", "Type=ramdisk\nVendor=KIVO\nProduct=MTX-57N4KV\n", 0},
  };
  for (const Case& c : cases) {
    test::TestFolder d;
    test::SimulatedDrives drives(d.Directory());
    auto& [b, l, g, s, counter, current] = drives;
    // The line break after c.drive is needed by the two InquiryHex cases that end with the
    // product, or G:'s header would run into the hex digits.
    d.Write("SimDrives.ini", "[E]\n" + c.drive + "\n" + Drive('G', "MTX-57N4KV"));
    s.ScanDrives();
    EXPECT_EQ(b.opens(), c.opens + 1) << c.what;
    EXPECT_EQ(b.openHandles(), 1u) << c.what;
    // No cycle end runs here, so these closes come from the scan itself: one when E: opened, none
    // when it did not.
    EXPECT_EQ(b.closed().size(), static_cast<std::size_t>(c.opens)) << c.what;
    EXPECT_EQ(l.entries, Labels{L"MTX (G:)"}) << c.what;
    EXPECT_EQ(s.slots()[0].modelCode, 88) << c.what;
    EXPECT_EQ(s.slots()[1].handle, 0u) << c.what;
  }
}

TEST_F(DriveScannerTest, AFourthDriveOfOneModelIsNotKept) {
  dir.Write("SimDrives.ini", Drive('D', "QOR-T407H7") + Drive('E', "QOR-T407H7") +
                                 Drive('F', "QOR-T407H7") + Drive('G', "QOR-T407H7") +
                                 Drive('H', "QOR-T407H7V"));
  scanner.ScanDrives();
  // The model has three codes, 1 to 3, so G: finds none left and is closed. H: is another model
  // with code 4 and takes the slot right after F:'s.
  EXPECT_EQ(Codes(), (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(list.entries, (Labels{L"DVD (D:)", L"DVD (E:)", L"DVD (F:)", L"DVD (H:)"}));
  EXPECT_EQ(bus.openHandles(), 4u);
  scanner.CloseDriveHandles(CurrentDrive{});
  EXPECT_EQ(bus.openHandles(), 0u);
}

TEST_F(DriveScannerTest, CodesStartAgainInEveryScan) {
  // With counts carried over from the first scan, D: would come out as 90 in the second and E:
  // would be refused as a fourth.
  dir.Write("SimDrives.ini", Drive('D', "MTX-57N4KV") + Drive('E', "MTX-57N4KV"));
  Cycle();
  Cycle();
  EXPECT_EQ(Codes(), (std::vector<std::int32_t>{88, 89}));
}

// After the first scan the list changes only when the kept drives do; then it is filled again in
// slot order and the selection stays with its letter while that letter has a listed drive.
TEST_F(DriveScannerTest, TheListFollowsTheDrivesAndTheSelectionItsLetter) {
  const std::string d = Drive('D', "MTX-57N4KV");
  const std::string e = Drive('E', "QOR-T407H7");
  const std::string h = Drive('H', "PK-71N4KV");
  // The steps share one scanner and list, so a step without a pick starts from the selection the
  // one before left. With D: removed, E: moves from entry 1 to 0 and stays selected. When H:
  // changes from one BD model to another, its entry text is equal and the list is not refilled,
  // but the code still goes from 136 to 37, as it comes from the slot.
  struct Step {
    const char* what;
    std::string file;
    int pick;  // the entry the user picks before the cycle; -1: none
    Labels entries;
    int selected;
    std::int32_t modelCode;
    int fills;  // SetCurSel calls so far: one per filling
  } steps[] = {
      {"first scan", d + e, -1, {L"MTX (D:)", L"DVD (E:)"}, 0, 88, 1},
      {"the same drives: list untouched", d + e, 1, {L"MTX (D:)", L"DVD (E:)"}, 1, 1, 1},
      {"a drive added after the selected one",
       d + e + h,
       -1,
       {L"MTX (D:)", L"DVD (E:)", L"BD (H:)"},
       1,
       1,
       2},
      {"a drive before the selected one removed", e + h, -1, {L"DVD (E:)", L"BD (H:)"}, 0, 1, 3},
      {"another model of the same label",
       e + Drive('H', "PK-35N4KV"),
       1,
       {L"DVD (E:)", L"BD (H:)"},
       1,
       37,
       3},
      {"another model with another label on H:",
       e + Drive('H', "MTX-57N4KV"),
       -1,
       {L"DVD (E:)", L"MTX (H:)"},
       1,
       88,
       4},
      {"the selected drive removed", e, -1, {L"DVD (E:)"}, 0, 1, 5},
      {"every drive removed", "", -1, {}, -1, 0, 6},
      {"a drive again", h, -1, {L"BD (H:)"}, 0, 136, 7},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    dir.Write("SimDrives.ini", step.file);
    if (step.pick >= 0) list.selected = step.pick;
    const CurrentDrive current = Cycle();
    EXPECT_EQ(list.entries, step.entries);
    EXPECT_EQ(list.selected, step.selected);
    EXPECT_EQ(current.modelCode, step.modelCode);
    EXPECT_EQ(list.setCurSelCalls, step.fills);
  }
}

TEST_F(DriveScannerTest, AFirstScanThatFindsNothing) {
  dir.Write("SimDrives.ini", Drive('D', "MTX-57N4KV", "Open=fail\n"));
  const CurrentDrive current = Cycle();
  EXPECT_EQ(current.handle, 0u);
  EXPECT_EQ(current.modelCode, 0);
  EXPECT_EQ(current.slotIndex, -1);
  EXPECT_TRUE(list.entries.empty());
  // The list-filling flag forces this one filling although the kept and the listed drives are both
  // empty; with it cleared, the next scan sees no difference.
  EXPECT_EQ(list.setCurSelCalls, 1);
  EXPECT_FALSE(ledger.listFillingFlag());
  EXPECT_EQ(Cycle().modelCode, 0);
  EXPECT_EQ(list.setCurSelCalls, 1) << "still nothing: the list is left alone";
  dir.Write("SimDrives.ini", Drive('D', "MTX-57N4KV"));
  EXPECT_EQ(Cycle().modelCode, 88) << "a later drive is listed and selected";
  EXPECT_EQ(list.entries, Labels{L"MTX (D:)"});
  EXPECT_EQ(list.selected, 0);
}

TEST_F(DriveScannerTest, SelectionTakesItsSlotAndTheCurrentHandleClosesFirst) {
  dir.Write("SimDrives.ini", Drive('D', "MTX-57N4KV") + Drive('E', "QOR-T407H7") +
                                 Drive('G', "PK-71N4KV") + Drive('J', "PJ-71N4RV") +
                                 Drive('K', "MTX-57N4KV") + Drive('Y', "VPK-33G4K-X"));
  // Fills the list first. The scans in the loop then find the same drives and leave list.selected
  // alone; a first filling would set it back to 0.
  Cycle();
  const std::int32_t codes[] = {88, 1, 136, 112, 89, 67};
  for (int entry = 0; entry < 6; ++entry) {
    list.selected = entry;
    CurrentDrive current;
    current.handle = scanner.ScanDrives();
    const SlotTable slots = scanner.slots();
    scanner.SelectDrive(current);
    EXPECT_EQ(current.slotIndex, entry);
    EXPECT_EQ(current.modelCode, codes[entry]);
    EXPECT_EQ(current.handle, slots[entry].handle);
    const std::size_t before = bus.closed().size();
    scanner.CloseDriveHandles(current);
    // The current handle closes first, then the others in slot order: for entry 2 the slots go 2,
    // 0, 1, 3, 4, 5.
    Handles expected{slots[entry].handle};
    for (int k = 0; k < 6; ++k) {
      if (k != entry) expected.push_back(slots[k].handle);
    }
    EXPECT_EQ(Handles(bus.closed().begin() + before, bus.closed().end()), expected);
    EXPECT_EQ(bus.openHandles(), 0u);
    EXPECT_EQ(bus.strayCloses(), 0);
  }
}

// Entries and slots never part: an entry picked from an older list than the scan's is taken
// from the refilled list, and the handles of the scan still all close.
TEST_F(DriveScannerTest, AnEntryWhoseDriveHasGoneNeverSelectsAnotherDrive) {
  dir.Write("SimDrives.ini", Drive('D', "MTX-57N4KV") + Drive('E', "QOR-T407H7"));
  Cycle();
  dir.Write("SimDrives.ini", Drive('E', "QOR-T407H7"));
  list.selected = 0;  // D:, picked just before it went
  Handles closed;
  const CurrentDrive current = Cycle(&closed);
  EXPECT_EQ(list.entries, Labels{L"DVD (E:)"});
  // D: is no longer listed, so the refill falls back to entry 0. Without the refill, the entry for
  // D: would have stood for slot 0, which is E:'s.
  EXPECT_EQ(current.slotIndex, 0);
  EXPECT_EQ(current.modelCode, 1) << "entry 0 is E: now, and reads E:";
  EXPECT_EQ(current.handle, scanner.slots()[0].handle);
  EXPECT_EQ(closed, Handles{scanner.slots()[0].handle});
}

TEST_F(DriveScannerTest, SelectionOutsideTheSlotsGivesNoDrive) {
  dir.Write("SimDrives.ini", Drive('D', "MTX-57N4KV"));
  Cycle();
  // 16 is the first index past the slots. SelectDrive returns before it sets a handle, so current
  // keeps the one ScanDrives gave it, here D:'s, and it must close once, not a second time through
  // its slot.
  for (int entry : {-1, 16, 17}) {
    list.selected = entry;
    Handles closed;
    const CurrentDrive current = Cycle(&closed);
    EXPECT_EQ(current.modelCode, 0) << entry;
    EXPECT_EQ(current.handle, scanner.slots()[0].handle) << entry;
    EXPECT_EQ(closed.size(), 1u) << entry;
  }
}

// All 16 slots taken: the walk stops there, so a 17th drive is never opened and never listed.
TEST_F(DriveScannerTest, SeventeenthDriveIsLeftAlone) {
  const char* models[] = {"QOR-T407H7", "MTX-57N4KV",   "PK-35N4KV",
                          "PJ-71N4RV",  "VMTX-39G4K-X", "VPK-33G4K-X"};
  std::string file;
  // Three drives of each model from D: on, so the last model has only S: and T:. T: would still
  // have a code free, which leaves the full slot table as the only reason it is not kept.
  for (int i = 0; i < 17; ++i) file += Drive(static_cast<char>('D' + i), models[i / 3]);
  dir.Write("SimDrives.ini", file);
  const DeviceHandle last = scanner.ScanDrives();
  EXPECT_EQ(bus.opens(), 16) << "T: is not opened";
  EXPECT_EQ(list.entries.size(), 16u);
  EXPECT_EQ(list.entries.back(), L"VBD (S:)");
  EXPECT_EQ(Codes(), (std::vector<std::int32_t>{1, 2, 3, 88, 89, 90, 37, 38, 39, 112, 113, 114, 55,
                                                56, 57, 67}));
  EXPECT_EQ(last, scanner.slots()[15].handle);
  CurrentDrive current{last};
  list.selected = 15;
  scanner.SelectDrive(current);
  EXPECT_EQ(current.modelCode, 67);
  scanner.CloseDriveHandles(current);
  EXPECT_EQ(bus.closed().size(), 16u);
  EXPECT_EQ(bus.openHandles(), 0u);
  EXPECT_EQ(bus.strayCloses(), 0);
}

}  // namespace
}  // namespace fennow
