#include "driveaccess/win32/drive_bus.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "driveaccess/drive_queries.h"
#include "driveaccess/pass_through.h"

namespace fennow {
namespace {

static_assert(sizeof(void*) == 8, "the expected bytes below are the 64-bit request");

std::vector<std::uint8_t> Bytes(const PassThroughRequest& request) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&request);
  return {p, p + sizeof request};
}

TEST(PassThroughRequest, IsBuiltByteForByte) {
  struct Case {
    const char* what;
    std::uint8_t cdbLength;
    std::array<std::uint8_t, kCdbSize> cdb;
    std::uint32_t transferLength;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"INQUIRY: 10 bytes announced, all 12 copied",
       10,
       {0x12, 0, 0, 0, 0x60, 0, 0, 0, 0, 0, 0xAB, 0xCD},
       96,
       {
           0x38, 0, 0, 0, 1,    0, 10, 24, 1,    0,    0,    0,    96,   0,    0,    0,     // 0
           30,   0, 0, 0, 0,    0, 0,  0,  0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,  // 16
           60,   0, 0, 0, 0x12, 0, 0,  0,  0x60, 0,    0,    0,    0,    0,    0xAB, 0xCD,  // 32
           0,    0, 0, 0, 0,    0, 0,  0,  0,    0,    0,    0,    0,    0,    0,    0,     // 48
           0,    0, 0, 0, 0,    0, 0,  0,  0,    0,    0,    0,    0,    0,    0,    0,     // 64
           0,    0, 0, 0, 0,    0, 0,  0,  0,    0,    0,    0,    0,    0,    0,    0,     // 80
       }},
      {"counter command",
       12,
       {0xF3, 0x1D, 0x11, 0, 0, 0, 0, 0, 0x0C, 0, 0, 0},
       60,
       {
           0x38, 0,    0,    0,    1,    0,    12,   24,
           1,    0,    0,    0,    60,   0,    0,    0,  // 0
           30,   0,    0,    0,    0,    0,    0,    0,
           0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,  // 16
           60,   0,    0,    0,    0xF3, 0x1D, 0x11, 0,
           0,    0,    0,    0,    0x0C, 0,    0,    0,  // 32
           0,    0,    0,    0,    0,    0,    0,    0,
           0,    0,    0,    0,    0,    0,    0,    0,  // 48
           0,    0,    0,    0,    0,    0,    0,    0,
           0,    0,    0,    0,    0,    0,    0,    0,  // 64
           0,    0,    0,    0,    0,    0,    0,    0,
           0,    0,    0,    0,    0,    0,    0,    0,  // 80
       }},
  };
  for (const Case& c : cases) {
    ScsiCommand command;
    command.cdb = c.cdb;
    command.cdbLength = c.cdbLength;
    command.data = reinterpret_cast<void*>(0x0123456789ABCDEFull);
    command.transferLength = c.transferLength;
    PassThroughRequest request;
    std::memset(&request, 0xAA, sizeof request);  // every byte, padding too, must be set
    BuildPassThroughRequest(command, request);
    EXPECT_EQ(Bytes(request), c.bytes) << c.what;
  }
}

TEST(Win32DriveBus, ALetterWithoutADeviceDoesNotOpen) {
  Win32DriveBus bus;
  EXPECT_EQ(bus.DriveTypeOf('C'), DriveType::Fixed);
  char empty = 0;
  for (char letter = 'D'; letter <= 'Z' && empty == 0; ++letter) {
    if (bus.DriveTypeOf(letter) == DriveType::NoRootDir) empty = letter;
  }
  if (empty == 0) GTEST_SKIP() << "every letter has a drive";
  EXPECT_EQ(bus.Open(empty), 0u) << empty;
}

TEST(Win32DriveBus, AFailingCallGivesANonZeroStatus) {
  Win32DriveBus bus;
  wchar_t dir[MAX_PATH];
  wchar_t file[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, dir), 0u);
  ASSERT_NE(GetTempFileNameW(dir, L"fnw", 0, file), 0u);
  const HANDLE notADrive = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(notADrive, INVALID_HANDLE_VALUE);
  const auto device = reinterpret_cast<DeviceHandle>(notADrive);

  InquiryResult id;
  EXPECT_NE(InquireDrive(bus, device, id), 0);
  EXPECT_EQ(id.vendor, "X");
  std::array<std::uint8_t, kCounterTransferLength> reply{};
  EXPECT_NE(ReadPowerSavingCounter(bus, device, reply), 0);
  bus.Close(device);
  EXPECT_NE(ReadPowerSavingCounter(bus, device, reply), 0) << "the handle has gone";
}

}  // namespace
}  // namespace fennow
