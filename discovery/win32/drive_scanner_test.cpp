// The scan on the Windows drive bus, against the devices of the test prefix.

#include "discovery/drive_scanner.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driveaccess/win32/drive_bus.h"
#include "testing/fake_drive_list.h"

namespace fennow {
namespace {

// Passes every call to the real bus and keeps what the scan asked of it.
struct Spy final : DriveBus {
  explicit Spy(DriveBus& bus) : real(bus) {}
  DriveType DriveTypeOf(char letter) override {
    looked += letter;
    const DriveType type = real.DriveTypeOf(letter);
    if (type == DriveType::CdRom) cdRoms += letter;
    return type;
  }
  DeviceHandle Open(char letter) override {
    opened += letter;
    const DeviceHandle device = real.Open(letter);
    if (device != 0) {
      open.insert(device);
      ++handles;
    }
    return device;
  }
  bool PassThrough(DeviceHandle device, ScsiCommand& command) override {
    return real.PassThrough(device, command);
  }
  void Close(DeviceHandle device) override {
    if (open.erase(device) == 0) ++strayCloses;
    real.Close(device);
  }

  DriveBus& real;
  std::string looked, cdRoms, opened;
  std::set<DeviceHandle> open;
  int handles = 0;
  int strayCloses = 0;
};

// The test prefix makes D: and E: CD-ROM letters whose devices open (tools/lib.sh); their
// pass-through fails there, so the scan finds no drive of the maker but holds real handles.
TEST(DriveScanOnWin32DriveBus, OpensOnlyCdRomDrivesAndClosesThem) {
  Win32DriveBus bus;
  Spy spy(bus);
  test::FakeDriveList list;
  SavingsLedger ledger;
  ledger.SetFirstReadingFlags(true);
  DriveScanner scanner(spy, list, ledger);
  CurrentDrive current;
  current.handle = scanner.ScanDrives();
  scanner.SelectDrive(current);
  scanner.CloseDriveHandles(current);
  EXPECT_EQ(spy.looked, "DEFGHIJKLMNOPQRSTUVWXYZ");
  ASSERT_NE(spy.cdRoms, "") << "the prefix has no CD-ROM letter";
  EXPECT_EQ(spy.opened, spy.cdRoms);
  EXPECT_EQ(spy.handles, static_cast<int>(spy.cdRoms.size())) << "a CD-ROM device did not open";
  EXPECT_TRUE(spy.open.empty());
  EXPECT_EQ(spy.strayCloses, 0);
}

}  // namespace
}  // namespace fennow
