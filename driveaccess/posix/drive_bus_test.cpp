// The SG_IO bus against a made-up /dev and /sys, with the ioctl played by the test.

#include "driveaccess/posix/drive_bus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "driveaccess/drive_queries.h"
#include "driveaccess/pass_through.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

// With sense data the status comes from the sense bytes; without any, this value alone makes
// SendPassThrough report kNoSenseFailureStatus.
constexpr unsigned char kCheckCondition = 0x02;

// What the made-up drive answers; one drive for every node.
struct FakeDrive {
  int error = 0;  // the ioctl fails with this errno
  unsigned short hostStatus = 0;
  unsigned short driverStatus = 0;
  unsigned char scsiStatus = 0;
  std::vector<unsigned char> sense;
  std::vector<unsigned char> data;
  // Requests as they came in, copied before the answer is written. Their pointers lead into the
  // ScsiCommand local to SendPassThrough and are dead once it returns, so tests read only the
  // plain values here.
  std::vector<sg_io_hdr_t> seen;
  // The block's bytes are copied out during the call for that reason, cmd_len of them: 10 for
  // INQUIRY, 12 for the counter command.
  std::vector<std::vector<unsigned char>> cdbs;
};
// Global because SgIoctl is a plain function pointer and can carry no state of its own; the
// fixture resets it before each test.
FakeDrive drive;

int FakeIoctl(int, sg_io_hdr_t* request) {
  drive.seen.push_back(*request);
  drive.cdbs.emplace_back(request->cmdp, request->cmdp + request->cmd_len);
  // A failing ioctl leaves the request unanswered and reports through errno, which
  // SgDriveBus::PassThrough reads to tell EPERM from other errors.
  if (drive.error != 0) {
    errno = drive.error;
    return -1;
  }
  request->host_status = drive.hostStatus;
  request->driver_status = drive.driverStatus;
  request->status = drive.scsiStatus;
  request->sb_len_wr = static_cast<unsigned char>(drive.sense.size());
  // The sense copy has no bound of its own: a script may hold at most kSenseSize bytes, the size
  // of the buffer behind sbp. The data copy below is cut to dxfer_len.
  std::copy(drive.sense.begin(), drive.sense.end(), request->sbp);
  std::copy_n(drive.data.begin(), std::min<std::size_t>(drive.data.size(), request->dxfer_len),
              static_cast<unsigned char*>(request->dxferp));
  return 0;
}

class SgDriveBusTest : public testing::Test {
 protected:
  SgDriveBusTest() {
    drive = FakeDrive{};
    std::filesystem::create_directories(dev);
  }
  // An ordinary empty file is enough, since the bus really opens the node but sends its commands
  // to FakeIoctl.
  void Node(const std::string& name) const { std::ofstream(dev / name) << ""; }
  void Sysfs(const std::string& file, const std::string& text = "") const {
    // An ofstream creates no folders, so the path down to the file has to exist first.
    std::filesystem::create_directories((sys / file).parent_path());
    std::ofstream(sys / file) << text;
  }
  std::string At(const std::string& name) const { return (dev / name).string(); }

  // The order of these members matters: they are initialized as declared, dev and sys from root,
  // and bus from both.
  test::TestFolder root{"fennow-sg"};
  std::filesystem::path dev = root.Path() / "dev";
  std::filesystem::path sys = root.Path() / "sys";
  SgDriveBus bus{dev.string(), sys.string(), FakeIoctl};
};

TEST_F(SgDriveBusTest, ListsEveryOpticalDriveOnceInNumberOrder) {
  // Beyond the real nodes, the list has names that must be dropped: a prefix with no number,
  // letters after the prefix or after the number, and another prefix. Sorting as text would put
  // sg10 before sg2.
  for (const char* name : {"sg0", "sg1", "sg10", "sg2", "sr0", "sr1", "sg", "sgx", "sda", "sr0p"}) {
    Node(name);
  }
  // The number is read up to the line feed, so the files may end in one as written here.
  Sysfs("class/scsi_generic/sg0/device/type", "0\n");  // a disk
  Sysfs("class/scsi_generic/sg1/device/type", "5\n");
  Sysfs("class/scsi_generic/sg10/device/type", "5\n");
  // sg2 has no type to tell; sr0 is reached through its generic node, sr1 has none.
  Sysfs("block/sr0/device/scsi_generic/sg1/dev", "21:1\n");
  // Generic nodes come first and block nodes after them. Writing the file for sr0 also created its
  // scsi_generic folder, whose presence keeps sr0 off the list.
  EXPECT_EQ(bus.Devices(), (std::vector<std::string>{At("sg1"), At("sg2"), At("sg10"), At("sr1")}));
}

// The type files are read through the program's wide paths: a folder named outside ASCII still
// tells a disk from a drive.
TEST_F(SgDriveBusTest, TheTypesAreReadUnderAFolderOfAnyName) {
  const std::filesystem::path named = root.Path() / u8"sys-\u00DCn\u00EF-\u6E2C\u8A66";
  for (const char* name : {"sg0", "sg1"}) Node(name);
  for (const auto& [node, type] : {std::pair{"sg0", "0\n"}, std::pair{"sg1", "5\n"}}) {
    const std::filesystem::path file = named / "class/scsi_generic" / node / "device/type";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << type;
  }
  // The fixture's bus looks for types in the other folder, so this test needs a bus of its own.
  SgDriveBus namedBus{dev.string(), named.string(), FakeIoctl};
  // If the type files could not be read, both nodes would be tried and sg0 would be listed as
  // well.
  EXPECT_EQ(namedBus.Devices(), std::vector<std::string>{At("sg1")});
}

TEST_F(SgDriveBusTest, SendsTheQueriesWithTheirBlocksLengthsAndTimeOut) {
  Node("sg0");
  const DeviceHandle device = bus.Open(At("sg0"));
  // A handle is the file descriptor plus one, which leaves 0 to mean that the open failed; the
  // rest of the test makes no sense then.
  ASSERT_NE(device, 0u);
  drive.data.assign(96, 0);
  const std::string text = "KIVO    QOR-T407H7      ";
  std::copy(text.begin(), text.end(), drive.data.begin() + 8);
  InquiryResult id;
  EXPECT_EQ(InquireDrive(bus, device, id), 0);
  EXPECT_EQ(id.vendor, "KIVO    ");
  EXPECT_EQ(id.product, "QOR-T407H7      ");

  // FakeIoctl gives the same data to every command, so the answer has to be replaced between the
  // two queries.
  drive.data.assign(60, 0);
  drive.data[6] = 0x01;
  drive.data[7] = 0x2C;
  CounterReply reply{};
  EXPECT_EQ(ReadPowerSavingCounter(bus, device, reply), 0);
  // High byte first: 0x01 * 256 + 0x2C is 256 + 44.
  EXPECT_EQ(reply[6] * 256 + reply[7], 300);

  ASSERT_EQ(drive.seen.size(), 2u);
  EXPECT_EQ(drive.cdbs[0], (std::vector<unsigned char>{0x12, 0, 0, 0, 0x60, 0, 0, 0, 0, 0}));
  EXPECT_EQ(drive.cdbs[1],
            (std::vector<unsigned char>{0xF3, 0x1D, 0x11, 0, 0, 0, 0, 0, 0x0C, 0, 0, 0}));
  for (std::size_t i = 0; i < 2; ++i) {
    const sg_io_hdr_t& r = drive.seen[i];
    EXPECT_EQ(r.interface_id, 'S');
    EXPECT_EQ(r.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(r.dxfer_len, i == 0 ? 96u : 60u);
    EXPECT_EQ(r.mx_sb_len, 24);
    EXPECT_EQ(r.timeout, 30'000u) << "milliseconds";
  }
  bus.Close(device);
}

TEST_F(SgDriveBusTest, StatusFromSenseDataHostAndDriverFailuresFailTheCall) {
  Node("sg0");
  const DeviceHandle device = bus.Open(At("sg0"));
  struct Case {
    const char* what;
    unsigned short host, driver;
    unsigned char scsi;
    std::vector<unsigned char> sense;
    std::int32_t status;
  };
  // Byte 2 is 0x05, byte 12 is 0x20 and byte 13 is 0, which gives the status 0x52000.
  const std::vector<unsigned char> invalidCommand = {0x70, 0, 0x05, 0, 0, 0,    0,
                                                     10,   0, 0,    0, 0, 0x20, 0};
  const std::vector<unsigned char> unitAttention = {0x70, 0, 0x06, 0, 0, 0,    0,
                                                    10,   0, 0,    0, 0, 0x28, 0};
  const std::vector<unsigned char> ili = {0x70, 0, 0x20, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0};
  // Driver status 0x08 only says that sense data came back and is masked out, so those rows go on
  // to the sense bytes. The same number as host status fails the call, as any non-zero host status
  // does, and the sense data is then ignored. Driver status 0x06 has bits left after masking and
  // fails too.
  const Case cases[] = {
      {"good", 0, 0, 0, {}, 0},
      {"check condition", 0, 0x08, kCheckCondition, invalidCommand, 0x52000},
      {"unit attention", 0, 0x08, kCheckCondition, unitAttention, 0x62800},
      {"ILI alone", 0, 0x08, kCheckCondition, ili, 0x200000},
      {"check condition without sense", 0, 0, kCheckCondition, {}, kNoSenseFailureStatus},
      {"reservation conflict", 0, 0, 0x18, {}, kNoSenseFailureStatus},
      {"no connection", 0x01, 0, 0, {}, kCallFailedStatus},
      {"host reset with sense", 0x08, 0x08, kCheckCondition, unitAttention, kCallFailedStatus},
      {"driver time-out", 0, 0x06, 0, {}, kCallFailedStatus},
  };
  for (const Case& c : cases) {
    drive.hostStatus = c.host;
    drive.driverStatus = c.driver;
    drive.scsiStatus = c.scsi;
    drive.sense = c.sense;
    CounterReply reply{};
    EXPECT_EQ(ReadPowerSavingCounter(bus, device, reply), c.status) << c.what;
  }
  EXPECT_EQ(bus.Refusal(), "") << "none of these is for want of rights";
  EXPECT_EQ(drive.seen.size(), std::size(cases)) << "each command sent once";
  bus.Close(device);
}

TEST_F(SgDriveBusTest, AVendorCommandRefusedForWantOfRawIoIsSaidSo) {
  Node("sg3");
  const DeviceHandle device = bus.Open(At("sg3"));
  // EIO has to come before EPERM: the bus keeps a refusal text once it is set, so the check for an
  // empty one would fail in the other order.
  drive.error = EIO;
  CounterReply reply{};
  EXPECT_EQ(ReadPowerSavingCounter(bus, device, reply), kCallFailedStatus);
  EXPECT_EQ(bus.Refusal(), "") << "an I/O error is a failed read";
  drive.error = EPERM;
  EXPECT_EQ(ReadPowerSavingCounter(bus, device, reply), kNoRightsStatus);
  EXPECT_NE(bus.Refusal().find(At("sg3")), std::string::npos) << bus.Refusal();
  EXPECT_NE(bus.Refusal().find("CAP_SYS_RAWIO"), std::string::npos) << bus.Refusal();
  bus.Close(device);
}

TEST_F(SgDriveBusTest, ANodeThatWillNotOpenIsSkippedAndAClosedHandleFails) {
  // A missing node is no question of rights: only EACCES and EPERM leave a refusal text.
  EXPECT_EQ(bus.Open(At("sg7")), 0u) << "missing";
  EXPECT_EQ(bus.Refusal(), "");
  Node("sg0");
  const DeviceHandle device = bus.Open(At("sg0"));
  bus.Close(device);
  CounterReply reply{};
  // Close removed the handle from the bus's map, so the call fails before the ioctl. Without that
  // lookup the command could reach whatever file had since been given the same descriptor number.
  EXPECT_EQ(ReadPowerSavingCounter(bus, device, reply), kCallFailedStatus);
  EXPECT_TRUE(drive.seen.empty());
}

}  // namespace
}  // namespace fennow
