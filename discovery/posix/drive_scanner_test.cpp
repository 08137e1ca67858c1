// The scan on the SG_IO bus, against a made-up /dev whose every node answers INQUIRY as one drive.

#include "discovery/drive_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driveaccess/posix/drive_bus.h"
#include "testing/fake_drive_list.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

// The test fills this before the scan, and AnswerInquiry copies from it.
std::vector<unsigned char> inquiryData;

// Gives the same bytes for any device and any command, so both nodes look like drives of one
// model.
int AnswerInquiry(int, sg_io_hdr_t* request) {
  // The shorter of the answer and the caller's buffer sets the length, so neither is overrun.
  std::copy_n(inquiryData.begin(), std::min<std::size_t>(inquiryData.size(), request->dxfer_len),
              static_cast<unsigned char*>(request->dxferp));
  return 0;
}

// Widens character by character, which is right for ASCII only.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(SgDriveScanTest, TheScanKeepsTheMakersDrivesUnderTheirNodes) {
  const test::TestFolder root{"fennow-sg-scan"};
  const std::filesystem::path dev = root.Path() / "dev";
  std::filesystem::create_directories(dev);
  for (const char* name : {"sg0", "sr1"}) std::ofstream(dev / name) << "";
  const auto at = [&](const char* name) { return (dev / name).string(); };
  inquiryData.assign(96, 0);
  const std::string text = "KIVO    MTX-51N4R       ";
  // INQUIRY data has the vendor in bytes 8 to 15 and the product in bytes 16 to 31, so the 24
  // characters fill both fields.
  std::copy(text.begin(), text.end(), inquiryData.begin() + 8);
  SgDriveBus bus{dev.string(), (root.Path() / "sys").string(), AnswerInquiry};

  SavingsLedger ledger;
  ledger.SetFirstReadingFlags(true);
  test::FakeDriveList list;
  DriveScanner scanner(bus, list, ledger.listFillingFlag());
  const DeviceHandle last = scanner.ScanDrives();
  EXPECT_EQ(list.entries, (std::vector<std::wstring>{L"MTX (" + Wide(at("sg0")) + L")",
                                                     L"MTX (" + Wide(at("sr1")) + L")"}));
  const DriveSlot& first = scanner.slots()[0];
  EXPECT_EQ(first.device, at("sg0"));
  EXPECT_EQ(first.modelCode, 7);
  EXPECT_EQ(first.inquiry.product, "MTX-51N4R       ");
  // Both drives match the same row with base 7, so the second gets 7 + 1.
  EXPECT_EQ(scanner.slots()[1].modelCode, 8);
  // ScanDrives returned the handle of the last drive it kept.
  EXPECT_EQ(scanner.slots()[1].handle, last);
  scanner.CloseDriveHandles(CurrentDrive{});
}

}  // namespace
}  // namespace fennow
