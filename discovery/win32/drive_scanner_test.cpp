// The scan on the Windows drive bus, against the devices of the test prefix.

#include "discovery/drive_scanner.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driveaccess/win32/drive_bus.h"
#include "testing/fake_drive_list.h"

namespace fennow {
namespace {

// Passes every call to the real bus and keeps what the scan asked of it.
struct Spy final : DriveBus {
  explicit Spy(DriveBus& bus) : real(bus) {}
  std::vector<std::string> Devices() override {
    listed = real.Devices();
    return listed;
  }
  DeviceHandle Open(const std::string& device) override {
    opened.push_back(device);
    const DeviceHandle handle = real.Open(device);
    if (handle != 0) {
      open.insert(handle);
      ++handles;
    }
    return handle;
  }
  CallOutcome PassThrough(DeviceHandle device, ScsiCommand& command) override {
    return real.PassThrough(device, command);
  }
  void Close(DeviceHandle device) override {
    if (open.erase(device) == 0) ++strayCloses;
    real.Close(device);
  }
  std::string Refusal() const override { return real.Refusal(); }

  DriveBus& real;
  std::vector<std::string> listed, opened;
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
  DriveScanner scanner(spy, list, ledger.listFillingFlag());
  CurrentDrive current;
  current.handle = scanner.ScanDrives();
  scanner.SelectDrive(current);
  scanner.CloseDriveHandles(current);
  ASSERT_FALSE(spy.listed.empty()) << "the prefix has no CD-ROM letter";
  for (const std::string& device : spy.listed) {
    EXPECT_EQ(Win32DriveBus::DriveTypeOf(device[0]), DriveType::CdRom) << device;
  }
  EXPECT_EQ(spy.opened, spy.listed);
  EXPECT_EQ(spy.handles, static_cast<int>(spy.listed.size())) << "a CD-ROM device did not open";
  EXPECT_TRUE(spy.open.empty());
  EXPECT_EQ(spy.strayCloses, 0);
  EXPECT_EQ(spy.Refusal(), "");
}

}  // namespace
}  // namespace fennow
