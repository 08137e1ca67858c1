/*
 * Tests the simulated bus from outside: each test writes SimDrives.ini into a test folder, calls
 * the bus and compares what comes back. Commands go mainly through InquireDrive,
 * ReadPowerSavingCounter and SendPassThrough, so their decoding of replies and sense data is
 * exercised along with the bus. The bus notices a rewritten file only when a call makes it look,
 * so the order of writes and calls is part of what several tests check. The fixture also verifies
 * after its tests that no handle was left open or closed twice.
 */
#include "driveaccess/simulated_bus.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "driveaccess/drive_queries.h"
#include "driveaccess/pass_through.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

// Sense 06/28/00 arrives as 0x062800 and prints as "!62800", without the leading zero. The cast
// shows a negative status in two's complement, so -2 becomes "!FFFFFFFE".
std::string Failed(std::int32_t status) {
  char text[16];
  std::snprintf(text, sizeof text, "!%X", static_cast<unsigned>(status));
  return text;
}

// Opens and closes a handle within each helper call, which lets TearDown demand that none is left.
// A test that opens handles itself must close them before it ends.
class SimulatedBusTest : public testing::Test {
 protected:
  // "vendor|product" as InquireDrive reads them, "closed" when the device does not open, or "!"
  // and the status.
  std::string Inquiry(char letter) {
    const DeviceHandle device = bus.Open({letter, ':'});
    if (device == 0) return "closed";
    InquiryResult id;
    // The status is kept so that the handle can be closed before the result is judged, on failure
    // too.
    const std::int32_t status = InquireDrive(bus, device, id);
    bus.Close(device);
    return status == 0 ? id.vendor + "|" + id.product : Failed(status);
  }
  // The next n counter replies: the minutes, or "!" and the status.
  std::vector<std::string> Reads(char letter, int n) {
    // A new handle for each call does not restart the list: the place in it belongs to the drive,
    // so a second Reads goes on where the first stopped.
    const DeviceHandle device = bus.Open({letter, ':'});
    if (device == 0) return {"closed"};
    std::vector<std::string> replies;
    for (int i = 0; i < n; ++i) {
      std::array<std::uint8_t, kCounterTransferLength> reply{};
      const std::int32_t status = ReadPowerSavingCounter(bus, device, reply);
      // The minutes stand high byte first in bytes 6 and 7: 0x13 and 0x88 give 19 * 256 + 136 =
      // 5000.
      replies.push_back(status == 0 ? std::to_string(reply[6] * 256 + reply[7]) : Failed(status));
    }
    bus.Close(device);
    return replies;
  }
  void TearDown() override {
    EXPECT_EQ(bus.openHandles(), 0u);
    EXPECT_EQ(bus.strayCloses(), 0);
  }

  // The folder must be declared before the bus, because members are initialised in this order and
  // the bus takes its path from it.
  test::TestFolder dir;
  SimulatedDriveBus bus{dir.Directory()};
};

using Replies = std::vector<std::string>;
// What a drive without Vendor and Product lines reports: both fields at full width, all blanks.
const std::string kBlankVendor(8, ' ');
const std::string kBlankProduct(16, ' ');

// Six reads of a list of three: the items as written, with the sense in its place, then 5030 + 30
// = 5060 and on in steps of 30.
TEST_F(SimulatedBusTest, PlaysTheMakersDriveOfTheExample) {
  dir.Write("SimDrives.ini",
            "[E]\n"
            "Type=cdrom\n"
            "Vendor=KIVO\n"
            "Product=MTX-57N4KV\n"
            "Counter=5000,sense:06/28/00,5030\n"
            "Step=30\n");
  EXPECT_EQ(bus.DriveTypeOf('E'), DriveType::CdRom);
  EXPECT_EQ(bus.DriveTypeOf('D'), DriveType::NoRootDir);
  // A letter without a section has no drive, so opening it gives handle 0.
  EXPECT_EQ(bus.Open("D:"), 0u);
  EXPECT_EQ(Inquiry('E'), "KIVO    |MTX-57N4KV      ");
  EXPECT_EQ(Reads('E', 6), (Replies{"5000", "!62800", "5030", "5060", "5090", "5120"}));
}

// Five reads go past the end of every list, so each case shows both the items and what follows
// them. With "65535,0" and Step 65535 the replies after the list are 65535, then 131070 - 65536 =
// 65534, then 65533. A bare status carries no sense data and appears as "!FFFFFFFE".
TEST_F(SimulatedBusTest, CounterListsAndSteps) {
  // The keys are the lines below a fixed [D] header. A malformed Counter leaves the list empty, so
  // all five reads give 52000; a malformed Step such as -5 leaves 0, so the 9 repeats.
  struct Case {
    const char* keys;
    Replies replies;
  } cases[] = {
      {"", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=\nStep=5", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=fail\nStep=5", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=7", {"7", "7", "7", "7", "7"}},
      {"Counter=5000,fail", {"5000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=300,fail,360\nStep=60", {"300", "!52000", "360", "420", "480"}},
      {"Counter=300,fail\nStep=60", {"300", "!52000", "360", "420", "480"}},
      {"Counter=1,sense:20/00/00", {"1", "!200000", "!200000", "!200000", "!200000"}},
      {"Counter=300,status:18,360", {"300", "!FFFFFFFE", "360", "360", "360"}},
      {"Counter=status:8", {"!FFFFFFFE", "!FFFFFFFE", "!FFFFFFFE", "!FFFFFFFE", "!FFFFFFFE"}},
      {"Counter=status:00", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=status:100", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=65530\nStep=10", {"65530", "4", "14", "24", "34"}},
      {"Counter=65535,0\nStep=65535", {"65535", "0", "65535", "65534", "65533"}},
      {"counter = 10 , SENSE:6/29/0 ,0 \nSTEP= 2", {"10", "!62900", "0", "2", "4"}},
      // A malformed value is ignored whole; the first valid one counts.
      {"Counter=5000,x,5030\nCounter=1,2", {"1", "2", "2", "2", "2"}},
      {"Counter=65536", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=5000,,5030", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=-1", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=+5", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=sense:06/28", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=sense:106/28/00", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=sense:06/28/00/00", {"!52000", "!52000", "!52000", "!52000", "!52000"}},
      {"Counter=9\nStep=-5", {"9", "9", "9", "9", "9"}},
      {"Counter=9\nStep=65536\nStep=x\nStep=1", {"9", "10", "11", "12", "13"}},
  };
  for (const Case& c : cases) {
    // The bus lives through all cases, and a case with the Counter and Step of the one before
    // would continue from its place. Neighbours that parse alike here have empty lists, where the
    // place makes no difference.
    dir.Write("SimDrives.ini", std::string("[D]\nType=cdrom\n") + c.keys + "\n");
    EXPECT_EQ(Reads('D', 5), c.replies) << c.keys;
  }
}

// Every case is judged by two answers for D:, its type and its inquiry text. Wrong input must
// neither stop the parsing nor take a key: "Vendor=NINECHARS" has nine characters for eight bytes,
// so the later KIVO counts. A line "Type" has no equals sign and "=cdrom" has an empty key, so
// both pass without effect.
TEST_F(SimulatedBusTest, ReadsTheFormatLeniently) {
  // Expected texts are padded to 8 and 16 characters, so "MTX-57N4KV   a", which has 14, ends in
  // two blanks. The InquiryHex case is the exception: its zero bytes after KIVO are not blanks,
  // and the product is expected to read as empty although a 41 stands in its first byte.
  struct Case {
    const char* what;
    std::string file;
    DriveType type;
    std::string inquiry;
  } cases[] = {
      {"keys, sections and keywords in any case, values trimmed",
       "[d]\n  type = CDROM \nVENDOR=  KIVO  \nproduct=MTX-57N4KV\t\n", DriveType::CdRom,
       "KIVO    |MTX-57N4KV      "},
      {"UTF-8 mark and CRLF", "\xEF\xBB\xBF[D]\r\nType=cdrom\r\nVendor=KIVO\r\n", DriveType::CdRom,
       "KIVO    |" + kBlankProduct},
      {"comments", "[D]\n;Type=fixed\n  ; Vendor=NOPE\nType=cdrom\n", DriveType::CdRom,
       kBlankVendor + "|" + kBlankProduct},
      {"keys outside a letter's section",
       "Type=fixed\n[DE]\nType=fixed\n[1]\nVendor=NOPE\n[]\nVendor=NOPE\n[D]\nType=cdrom\n",
       DriveType::CdRom, kBlankVendor + "|" + kBlankProduct},
      {"malformed lines and values skipped, first valid value counts",
       "[D]\nType\n=cdrom\nType=floppy\nType=cdrom\nType=fixed\nVendor=NINECHARS\nVendor=KIVO\n"
       "Product=MTX-57N4KV   a\nOpen=maybe\nInquiry=perhaps\n",
       DriveType::CdRom, "KIVO    |MTX-57N4KV   a  "},
      {"identifications too long for their fields",
       "[D]\nType=cdrom\nVendor=KIVO     X\nProduct=MTX-57N4KV   a   XY\n", DriveType::CdRom,
       kBlankVendor + "|" + kBlankProduct},
      {"a repeated section goes on", "[D]\nType=cdrom\n[E]\nType=fixed\n[d]\nVendor=KIVO\n",
       DriveType::CdRom, "KIVO    |" + kBlankProduct},
      {"InquiryHex replaces Vendor and Product, blanks between bytes",
       "[D]\nType=cdrom\nVendor=OTHER\nInquiryHex=4B 49 56 4F 00 00 00 00 41\n", DriveType::CdRom,
       "KIVO|"},
      {"bad InquiryHex ignored",
       "[D]\nType=cdrom\nVendor=KIVO\nInquiryHex=4B4\nInquiryHex=ZZ\nInquiryHex=" +
           std::string(89 * 2, 'A') + "\n",
       DriveType::CdRom, "KIVO    |" + kBlankProduct},
      {"Inquiry=fail", "[D]\nType=cdrom\nVendor=KIVO\nInquiry=fail\n", DriveType::CdRom, "!52400"},
      {"Open=fail", "[D]\nType=cdrom\nOpen=FAIL\n", DriveType::CdRom, "closed"},
      {"no Type", "[D]\nVendor=KIVO\n", DriveType::NoRootDir, "closed"},
      {"Type=none", "[D]\nType=none\n", DriveType::NoRootDir, "closed"},
      {"Type=removable", "[D]\nType=removable\n", DriveType::Removable,
       kBlankVendor + "|" + kBlankProduct},
      {"Type=fixed", "[D]\nType=fixed\n", DriveType::Fixed, kBlankVendor + "|" + kBlankProduct},
      {"Type=remote", "[D]\nType=remote\n", DriveType::Remote, kBlankVendor + "|" + kBlankProduct},
      {"Type=ramdisk", "[D]\nType=ramdisk\n", DriveType::RamDisk,
       kBlankVendor + "|" + kBlankProduct},
      {"empty file", "", DriveType::NoRootDir, "closed"},
  };
  // The files follow one another on the same bus, so each case also checks that nothing of the
  // previous description remains. DriveTypeOf still reports CdRom for Open=fail, while Inquiry
  // says "closed".
  for (const Case& c : cases) {
    dir.Write("SimDrives.ini", c.file);
    EXPECT_EQ(bus.DriveTypeOf('D'), c.type) << c.what;
    EXPECT_EQ(Inquiry('D'), c.inquiry) << c.what;
  }
}

// Compares whole buffers, so bytes the drive should leave zero or untouched are checked along with
// the ones that carry data.
TEST_F(SimulatedBusTest, AnswersAsADriveWould) {
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nVendor=KIVO\nProduct=PK-71N4KV\nCounter=5000\n");
  const DeviceHandle device = bus.Open("D:");

  // Four bytes longer than the transfer and filled with 0xEE, a value the reply does not contain,
  // so writing past the transfer length would show.
  std::array<std::uint8_t, 100> inquiry;
  inquiry.fill(0xEE);
  // 0x12 is INQUIRY and 0x60 its allocation length, 96. The bus goes by the transfer length passed
  // below, not by this byte.
  const std::array<std::uint8_t, kCdbSize> inquiryCdb = {0x12, 0, 0, 0, 0x60};
  ASSERT_EQ(SendPassThrough(bus, device, 10, kDataIn, inquiryCdb, inquiry.data(), 96), 0);
  std::array<std::uint8_t, 100> expected{};
  // 5 is the SCSI device type of CD and DVD drives. The 24 characters of vendor and product follow
  // from byte 8 to byte 31, and the rest up to byte 95 is zero.
  expected[0] = 5;
  const std::string id = "KIVO    PK-71N4KV       ";
  std::copy(id.begin(), id.end(), expected.begin() + 8);
  std::fill(expected.begin() + 96, expected.end(), 0xEE);
  EXPECT_EQ(inquiry, expected);

  inquiry.fill(0xEE);
  // Twelve bytes hold the 8 header bytes and "KIVO", so the O at index 11 is the last byte
  // written.
  const std::array<std::uint8_t, kCdbSize> shortInquiryCdb = {0x12, 0, 0, 0, 12};
  ASSERT_EQ(SendPassThrough(bus, device, 10, kDataIn, shortInquiryCdb, inquiry.data(), 12), 0);
  EXPECT_EQ(inquiry[11], 'O');
  EXPECT_EQ(inquiry[12], 0xEE) << "no more than the transfer length";

  std::array<std::uint8_t, kCounterTransferLength> counter;
  counter.fill(0xEE);
  ASSERT_EQ(ReadPowerSavingCounter(bus, device, counter), 0);
  std::array<std::uint8_t, kCounterTransferLength> expectedCounter{};
  // 5000 is 0x1388. The other bytes must be zero although the buffer was filled with 0xEE, which
  // shows that the whole reply is written.
  expectedCounter[6] = 0x13;
  expectedCounter[7] = 0x88;
  EXPECT_EQ(counter, expectedCounter);

  // Anything else ends in CHECK CONDITION, invalid command operation code, fixed format.
  const std::array<std::uint8_t, kCdbSize> others[] = {
      {},  // TEST UNIT READY
      {0xF3, 0x1D, 0x11, 0, 0, 0, 0, 0, 0x0C, 0, 0, 1},
      {0xF3, 0x1D, 0x12, 0, 0, 0, 0, 0, 0x0C, 0, 0, 0},
  };
  // None of these blocks is an INQUIRY or equals the counter command in every byte, so each must
  // fall through to the invalid-command answer.
  for (const auto& cdb : others) {
    // Goes to the bus directly, since SendPassThrough would hand back a single status and not the
    // sense bytes. The command is fresh each time because PassThrough sets only some of them and
    // leaves the others as they were.
    ScsiCommand command;
    command.cdb = cdb;
    command.cdbLength = 12;
    command.data = counter.data();
    command.transferLength = kCounterTransferLength;
    ASSERT_EQ(bus.PassThrough(device, command), CallOutcome::kCompleted);
    std::array<std::uint8_t, kSenseSize> sense{};
    sense[0] = 0x70;
    sense[2] = 0x05;
    // Fixed-format sense data has 8 bytes before its additional part, so 10 more make 18.
    sense[7] = 10;
    sense[12] = 0x20;
    EXPECT_EQ(command.sense, sense) << int{cdb[0]};
  }
  std::array<std::uint8_t, kCounterTransferLength> unused{};
  // The right command block, but sent with a length of 10 instead of 12: the bus compares the
  // length too.
  EXPECT_EQ(SendPassThrough(bus, device, 10, kDataIn, kCounterCdb, unused.data(), 60), 0x52000)
      << "the counter command needs its 12 bytes";
  // Needed for TearDown, which finds a handle left open by the test itself.
  bus.Close(device);
}

// Follows one drive through a series of rewrites. Each expected list depends on how many replies
// were read before, so the steps cannot be reordered or run singly.
TEST_F(SimulatedBusTest, TakesInChangesOfTheFile) {
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nCounter=5000,5010\nStep=10\n");
  EXPECT_EQ(Reads('D', 1), Replies{"5000"});
  // The blank in "5000, 5010" changes the text but not the parsed list, and neither the new Vendor
  // nor the new section E concerns D:'s counter.
  dir.Write("SimDrives.ini",
            "[D]\nType=cdrom\nVendor=KIVO\nCounter=5000, 5010\nStep=10\n[E]\nType=cdrom\n");
  EXPECT_EQ(bus.DriveTypeOf('E'), DriveType::CdRom);
  EXPECT_EQ(Inquiry('D'), "KIVO    |" + kBlankProduct);
  // One reply was read before the rewrite, so the second item comes next, and then 5010 + 10.
  EXPECT_EQ(Reads('D', 2), (Replies{"5010", "5020"})) << "same Counter and Step: place kept";
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nCounter=5000,5010\nStep=20\n");
  // Starting again gives both items, then 5010 + 20 = 5030.
  EXPECT_EQ(Reads('D', 3), (Replies{"5000", "5010", "5030"})) << "Step changed: starts again";
  dir.Write("SimDrives.ini",
            "[D]\nType=cdrom\nCounter=6000,5010\nStep=20\n");  // same size, at once
  EXPECT_EQ(Reads('D', 1), Replies{"6000"}) << "Counter changed: starts again";
  dir.Write("SimDrives.ini", "[E]\nType=cdrom\n");
  // More than a check: this call makes the bus see D: missing. Without it the next file would have
  // the text parsed last, and the read below would go on with 5010.
  EXPECT_EQ(bus.DriveTypeOf('D'), DriveType::NoRootDir);
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nCounter=6000,5010\nStep=20\n");
  EXPECT_EQ(Reads('D', 1), Replies{"6000"}) << "a drive that comes back starts again";
  std::filesystem::remove(dir.Path() / "SimDrives.ini");
  // A missing file counts as an empty one, so its drives go too.
  EXPECT_EQ(bus.DriveTypeOf('D'), DriveType::NoRootDir);
}

// A settled file whose size and write time stay the same is not read again; one younger than the
// stamp's resolution is, since a rewrite within it may keep both.
TEST_F(SimulatedBusTest, LooksAtTheFileOnlyWhenItMayHaveChanged) {
  const std::filesystem::path file = dir.Path() / "SimDrives.ini";
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nVendor=AAAA\n");
  // An hour back is far beyond the two seconds within which the bus distrusts a write time.
  const auto settled = std::filesystem::last_write_time(file) - std::chrono::hours(1);
  std::filesystem::last_write_time(file, settled);
  EXPECT_EQ(Inquiry('D'), "AAAA    |" + kBlankProduct);
  // BBBB is as long as AAAA, so with the write time put back the stamp is the same as before. The
  // old answer is the proof that the file was not opened.
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nVendor=BBBB\n");
  std::filesystem::last_write_time(file, settled);
  EXPECT_EQ(Inquiry('D'), "AAAA    |" + kBlankProduct) << "same stamp, settled: not read";
  // One second later is still settled, so only the difference in the stamp can cause this read.
  std::filesystem::last_write_time(file, settled + std::chrono::seconds(1));
  EXPECT_EQ(Inquiry('D'), "BBBB    |" + kBlankProduct) << "write time changed";
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nVendor=BBBBBB\n");
  // The write time is put back to the one last seen, which leaves the size as the only change.
  std::filesystem::last_write_time(file, settled + std::chrono::seconds(1));
  EXPECT_EQ(Inquiry('D'), "BBBBBB  |" + kBlankProduct) << "size changed";

  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nVendor=CCCCCC\n");
  // Taken from the file and not from the clock, so that putting it back below gives exactly the
  // value the file system had stored.
  const auto young = std::filesystem::last_write_time(file);
  EXPECT_EQ(Inquiry('D'), "CCCCCC  |" + kBlankProduct);
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nVendor=DDDDDD\n");
  // Same size and same write time once more, but now recent. The bus has to reach the next check
  // while the file is less than two seconds old.
  std::filesystem::last_write_time(file, young);
  EXPECT_EQ(Inquiry('D'), "DDDDDD  |" + kBlankProduct) << "same stamp, but young: read again";
}

// Each step is compared with the file of the step before, so the order of the table matters.
// Type=none on F: is no drive and never shows. The new model on E: sets the same bit in both
// masks, while Open=fail does not count as a removal.
TEST_F(SimulatedBusTest, NamesTheLettersWhoseDrivesCameAndWent) {
  // Bit 0 is A:, so D: is bit 3, E: bit 4 and G: bit 6; D and E together make 8 + 16 = 24.
  constexpr DriveLetters D = 1u << 3, E = 1u << 4, G = 1u << 6;
  const std::string d = "[D]\nType=cdrom\nVendor=KIVO\nProduct=MTX-57N4KV\nCounter=10\n";
  const std::string e = "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\n";
  const std::string g = "[G]\nType=fixed\n";
  struct Step {
    const char* what;
    std::string file;
    DriveChanges changes;
  } steps[] = {
      {"first look", d + e + "[F]\nType=none\n", {D | E, 0}},
      {"nothing new", d + e, {}},
      {"a new counter", "[D]\nType=cdrom\nVendor=KIVO\nProduct=MTX-57N4KV\nCounter=99\n" + e, {}},
      {"a drive added, one removed", e + g, {G, D}},
      {"another model on E:", "[E]\nType=cdrom\nVendor=KIVO\nProduct=PK-71N4KV\n" + g, {E, E}},
      {"a drive that no longer opens stays",
       "[E]\nType=cdrom\nOpen=fail\nVendor=KIVO\n"
       "Product=PK-71N4KV\n" +
           g,
       {}},
      {"no file", "", {0, E | G}},
  };
  for (const Step& step : steps) {
    // An empty string stands for deleting the file, not for writing an empty one.
    if (step.file.empty()) {
      std::filesystem::remove(dir.Path() / "SimDrives.ini");
    } else {
      dir.Write("SimDrives.ini", step.file);
    }
    // The call both takes in the new file and clears the masks, so the next step sees only its own
    // changes.
    EXPECT_EQ(bus.TakeChanges(), step.changes) << step.what;
  }
  EXPECT_EQ(bus.TakeChanges(), DriveChanges{}) << "each change is told once";
}

// Handles stay open across rewrites here. Whether one still works depends on the arrival number it
// was given, not on its letter or on how the drive is described now.
TEST_F(SimulatedBusTest, AHandleBelongsToTheDriveItOpened) {
  const std::string d = "[D]\nType=cdrom\nVendor=KIVO\nProduct=MTX-57N4KV\nCounter=10\nStep=1\n";
  dir.Write("SimDrives.ini", d);
  const DeviceHandle first = bus.Open("D:");
  ASSERT_NE(first, 0u);
  InquiryResult id;
  EXPECT_EQ(InquireDrive(bus, first, id), 0);
  // Counter changes and Step disappears, but type and inquiry data are the same, so the arrival
  // number stays.
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nVendor=KIVO\nProduct=MTX-57N4KV\nCounter=20\n");
  EXPECT_EQ(InquireDrive(bus, first, id), 0) << "a new counter is the same drive";

  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\n");
  // The new product makes this the second arrival, while the first handle still carries number 1.
  EXPECT_NE(InquireDrive(bus, first, id), 0) << "another drive on D:";
  const DeviceHandle second = bus.Open("D:");
  EXPECT_EQ(InquireDrive(bus, second, id), 0);
  EXPECT_EQ(id.product, "QOR-T407H7      ");

  dir.Write("SimDrives.ini", "[E]\nType=cdrom\n");
  // No call comes between these two writes, so the bus finds the text it parsed last and changes
  // nothing.
  dir.Write("SimDrives.ini",
            "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\n");  // back before a look
  EXPECT_EQ(InquireDrive(bus, second, id), 0) << "not seen gone: the same drive";
  dir.Write("SimDrives.ini", "[E]\nType=cdrom\n");
  // This look is what makes the absence count: D: goes and E: becomes the third arrival.
  EXPECT_EQ(bus.DriveTypeOf('D'), DriveType::NoRootDir);
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\n");
  // D: comes back as the fourth arrival. The handle holds number 2, so it fails although the
  // description is the same as when it was opened.
  EXPECT_NE(InquireDrive(bus, second, id), 0) << "gone and back: a new coming";
  std::array<std::uint8_t, kCounterTransferLength> reply{};
  EXPECT_NE(ReadPowerSavingCounter(bus, second, reply), 0);
  bus.Close(first);
  bus.Close(second);
  EXPECT_EQ(bus.closes(), 2) << "a handle of a gone drive still closes";
}

// A: is left out although it is a CD-ROM, because the list starts at D:. D: and F: are missing for
// their type.
TEST(SimulatedBus, ListsTheCdRomLettersFromDToZAndOpensThemByName) {
  test::TestFolder dir;
  SimulatedDriveBus bus(dir.Directory());
  // Written after the bus was constructed, which works because the constructor does not look at
  // the file.
  dir.Write("SimDrives.ini",
            "[A]\nType=cdrom\n[Z]\nType=cdrom\n[D]\nType=fixed\n[E]\nType=cdrom\nOpen=fail\n"
            "[F]\nType=removable\n[K]\nType=cdrom\n");
  EXPECT_EQ(bus.Devices(), (std::vector<std::string>{"E:", "K:", "Z:"}));
  EXPECT_EQ(bus.Open("E:"), 0u) << "listed, but it does not open";
  // The name must be exactly a capital letter and a colon: no path, no lower case, no empty
  // string.
  for (const char* name : {"K", "K:\\", "k:", "KK", ""}) EXPECT_EQ(bus.Open(name), 0u) << name;
  const DeviceHandle k = bus.Open("K:");
  EXPECT_NE(k, 0u);
  bus.Close(k);
  EXPECT_EQ(bus.Refusal(), "");
}

// Uses its own bus instead of the fixture, whose TearDown would object to the stray closes made on
// purpose here.
TEST(SimulatedBus, CountsHandlesAndCatchesStrayCloses) {
  test::TestFolder dir;
  SimulatedDriveBus bus(dir.Directory());
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\n[E]\nType=cdrom\n");
  const DeviceHandle d = bus.Open("D:");
  const DeviceHandle e = bus.Open("E:");
  // The same drive may be open more than once, each time under a handle of its own.
  const DeviceHandle d2 = bus.Open("D:");
  ASSERT_NE(d, 0u);
  EXPECT_NE(d, e);
  EXPECT_NE(d, d2);
  EXPECT_EQ(bus.opens(), 3);
  EXPECT_EQ(bus.Open("F:"), 0u);
  // The character @ comes just before A, so this tests the lower edge of the letter check. Failed
  // opens must not raise the count.
  EXPECT_EQ(bus.Open("@:"), 0u);
  EXPECT_EQ(bus.opens(), 3);
  EXPECT_EQ(bus.openHandles(), 3u);
  bus.Close(e);
  bus.Close(d);
  // The record keeps the order of closing, e before d, not the order of opening.
  EXPECT_EQ(bus.closed(), (std::deque<DeviceHandle>{e, d}));
  EXPECT_EQ(bus.strayCloses(), 0);
  // Three kinds of stray close: a handle already closed, a number never given out, and the 0 of a
  // failed open.
  bus.Close(d);
  bus.Close(0x7777);
  bus.Close(0);
  EXPECT_EQ(bus.strayCloses(), 3);
  std::array<std::uint8_t, kCounterTransferLength> reply{};
  EXPECT_NE(ReadPowerSavingCounter(bus, d, reply), 0) << "command on a closed handle";

  dir.Write("SimDrives.ini", "[E]\nType=cdrom\n");
  InquiryResult id;
  // Removing D: makes commands on the handle fail but does not close it; it stays open until the
  // Close below.
  EXPECT_NE(InquireDrive(bus, d2, id), 0) << "the drive has gone since it was opened";
  bus.Close(d2);
  // Only e, d and d2 are on record; the three stray closes left no trace in it.
  EXPECT_EQ(bus.closed().size(), 3u);
  EXPECT_EQ(bus.closes(), 3);
  EXPECT_EQ(bus.openHandles(), 0u);
  EXPECT_EQ(bus.strayCloses(), 3);
}

// A demonstration program runs for months: the record of closed handles must not grow with it.
TEST(SimulatedBus, KeepsARecentRecordOfClosesAndCountsThemAll) {
  test::TestFolder dir;
  SimulatedDriveBus bus(dir.Directory());
  dir.Write("SimDrives.ini", "[D]\nType=cdrom\n");
  // Three times the limit, 3 * 1024 = 3072 closes, so the record has to drop old entries many
  // times over.
  constexpr int kCloses = 3 * static_cast<int>(SimulatedDriveBus::kClosedKept);
  DeviceHandle last = 0;
  for (int i = 0; i < kCloses; ++i) {
    last = bus.Open("D:");
    bus.Close(last);
  }
  EXPECT_EQ(bus.closes(), kCloses);
  EXPECT_EQ(bus.closed().size(), SimulatedDriveBus::kClosedKept);
  // The newest handle must be at the back, which shows that the old end is the one cut.
  EXPECT_EQ(bus.closed().back(), last);
  EXPECT_EQ(bus.strayCloses(), 0);
}

TEST(SimulatedBus, InstallDirectoryMayHaveAnyName) {
  // The name mixes Chinese characters with accented Latin letters, which a single legacy code page
  // may not be able to hold, so the path has to stay wide all the way to the file.
  test::TestFolder dir(std::filesystem::path(u8"fennow-sim-\u6E2C\u8A66-\u00DCn\u00EF"));
  dir.Write("SimDrives.ini", "[K]\nType=cdrom\nVendor=KIVO\n");
  SimulatedDriveBus bus(dir.Directory());
  EXPECT_EQ(bus.DriveTypeOf('K'), DriveType::CdRom);
}

// Whatever the file holds, every operation answers and a drive after the garbage still works.
TEST_F(SimulatedBusTest, SurvivesGarbage) {
  // Whole, broken and blank-padded headers. None names Q, so the garbage cannot set a key of the
  // section that is checked at the end.
  const std::string headers[] = {"[D]", "[e]", "[Z]", "[", "]", "[DE]", "[ D ]", "[]"};
  const std::string keys[] = {"Type",       "OPEN",    "inquiry", "Vendor", "Product",
                              "InquiryHex", "Counter", "step",    "",       "Type "};
  // Separators, keywords, numbers at and over the limits, stray UTF-8 marks, a zero byte and a
  // value far too long, to be strung together in any order.
  const std::string tokens[] = {"=",
                                ";",
                                ",",
                                "/",
                                ":",
                                " ",
                                "\t",
                                "\r",
                                "cdrom",
                                "fail",
                                "ok",
                                "sense:",
                                "sense:06/28/00",
                                "65535",
                                "65536",
                                "99999999999999999999",
                                "4B",
                                "4",
                                "-",
                                "0",
                                "\xEF\xBB\xBF",
                                "\xFF",
                                std::string(1, '\0'),
                                std::string(300, 'A'),
                                "[",
                                "]"};
  // A fixed seed, so that a failing round can be run again under the same standard library.
  std::mt19937 random(20261201);
  const auto pick = [&](const auto& from) -> const std::string& {
    return from[std::uniform_int_distribution<std::size_t>(0, std::size(from) - 1)(random)];
  };
  for (int round = 0; round < 300; ++round) {
    std::string file;
    // From 0 to 11 lines, so every twelfth round has no garbage at all.
    for (int line = round % 12; line > 0; --line) {
      switch (random() % 3) {
        case 0:
          file += pick(headers);
          break;
        case 1:
          // A known key with an equals sign, then random tokens as its value; the default case
          // adds the tokens alone.
          file += pick(keys) + "=";
          [[fallthrough]];
        default:
          for (int n = random() % 6; n > 0; --n) file += pick(tokens);
      }
      file += random() % 4 ? "\n" : "\r\n";
    }
    // Every garbage line ends in a newline, so [Q] starts a line of its own and is read as a
    // header.
    dir.Write("SimDrives.ini", file + "[Q]\nType=cdrom\nVendor=KIVO\nCounter=12\n");
    for (char letter : {'D', 'E', 'Z'}) {  // the only letters the headers name
      // The results are not compared, as they depend on the garbage. The calls only have to
      // return, and TearDown checks that they left no handle open.
      bus.DriveTypeOf(letter);
      Inquiry(letter);
      Reads(letter, 2);
    }
    // ASSERT ends the test at the first bad round, whose number is then in the message.
    ASSERT_EQ(Inquiry('Q'), "KIVO    |" + kBlankProduct) << "round " << round;
    // The drive stays the same from round to round and keeps its place, but a single item with
    // Step 0 repeats, so 12 is right each time.
    ASSERT_EQ(Reads('Q', 1), Replies{"12"}) << "round " << round;
  }
}

}  // namespace
}  // namespace fennow
