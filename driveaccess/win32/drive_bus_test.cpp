/*
 * Tests the drive bus at three levels: the request's exact bytes, the bus over a made-up adapter,
 * and the bus over the real system calls. The middle level passes FakeDeviceControl to the bus; it
 * is a plain function pointer that can carry no state, so it shares the global adapter with the
 * tests, which set its answers before a call and read what it saw afterwards. The fixture resets
 * that global for each test. Only DeviceIoControl is replaced, so those tests still open D:
 * through Windows or Wine and need a CD-ROM there.
 */
#include "driveaccess/win32/drive_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "driveaccess/drive_queries.h"
#include "driveaccess/pass_through.h"

namespace fennow {
namespace {

static_assert(sizeof(void*) == 8, "the expected bytes below are the 64-bit request");

// Takes the object's raw memory, so comparing two of these also compares the padding between
// fields.
std::vector<std::uint8_t> Bytes(const PassThroughRequest& request) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&request);
  return {p, p + sizeof request};
}

TEST(PassThroughRequest, IsBuiltByteForByte) {
  // In the expected bytes, offset 0 is Length (0x38 = 56), 6 the CDB length, 7 the sense length, 8
  // the direction, 12 the transfer length, 16 the timeout, 24 the data pointer, 32 the sense
  // offset (60) and 36 the CDB. In the first case the CDB's last two bytes, 0xAB and 0xCD, thus
  // land at 46 and 47 although only 10 bytes are announced.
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
    // Direction and timeout are not set here, so the 1 at offset 8 and the 30 at offset 16 come
    // from the defaults of ScsiCommand.
    ScsiCommand command;
    command.cdb = c.cdb;
    command.cdbLength = c.cdbLength;
    // Never dereferenced; eight different bytes show that the pointer is stored at full width,
    // lowest byte first.
    command.data = reinterpret_cast<void*>(0x0123456789ABCDEFull);
    command.transferLength = c.transferLength;
    PassThroughRequest request;
    std::memset(&request, 0xAA, sizeof request);  // every byte, padding too, must be set
    BuildPassThroughRequest(command, request);
    EXPECT_EQ(Bytes(request), c.bytes) << c.what;
  }
}

// What the made-up adapter answers through the bus's DeviceIoControl.
struct FakeAdapter {
  DWORD queryError = 0;  // the storage property query fails with this
  // Used twice: reported to the storage query, and enforced on the buffer of each pass-through.
  ULONG alignmentMask = 0;
  DWORD passThroughError = 0;  // the pass-through fails with this
  std::vector<std::uint8_t> reply;
  int queries = 0;
  // Headers are copied because the request is a local of PassThrough and is gone once that
  // returns. A DataBuffer in here may point to a released copy, so it may be compared but not
  // read.
  std::vector<SCSI_PASS_THROUGH_DIRECT> seen;
};
FakeAdapter adapter;

BOOL FakeDeviceControl(HANDLE, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD* returned) {
  if (code == IOCTL_STORAGE_QUERY_PROPERTY) {
    ++adapter.queries;
    const auto* query = static_cast<const STORAGE_PROPERTY_QUERY*>(in);
    EXPECT_EQ(inSize, sizeof(STORAGE_PROPERTY_QUERY));
    EXPECT_EQ(query->PropertyId, StorageAdapterProperty);
    EXPECT_EQ(query->QueryType, PropertyStandardQuery);
    if (adapter.queryError != 0) {
      ::SetLastError(adapter.queryError);
      return FALSE;
    }
    EXPECT_GE(outSize, sizeof(STORAGE_ADAPTER_DESCRIPTOR));
    STORAGE_ADAPTER_DESCRIPTOR descriptor{};
    descriptor.Version = descriptor.Size = sizeof descriptor;
    descriptor.AlignmentMask = adapter.alignmentMask;
    std::memcpy(out, &descriptor, sizeof descriptor);
    *returned = sizeof descriptor;
    return TRUE;
  }
  EXPECT_EQ(code, static_cast<DWORD>(IOCTL_SCSI_PASS_THROUGH_DIRECT));
  EXPECT_EQ(inSize, sizeof(PassThroughRequest));
  EXPECT_EQ(outSize, sizeof(PassThroughRequest));
  auto& request = *static_cast<PassThroughRequest*>(in);
  // Recorded before any failure, so a call that is made to fail counts as seen too.
  adapter.seen.push_back(request.header);
  if (adapter.passThroughError != 0) {
    ::SetLastError(adapter.passThroughError);
    return FALSE;
  }
  // A real adapter fails a misaligned buffer, or worse; this one says so and writes nothing.
  const auto address = reinterpret_cast<std::uintptr_t>(request.header.DataBuffer);
  EXPECT_EQ(address & adapter.alignmentMask, 0u) << std::hex << address;
  if ((address & adapter.alignmentMask) != 0) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the data is written. The SCSI status and the sense bytes stay as the bus zeroed them,
  // which reads as a command that succeeded. A reply longer than the transfer is cut to it.
  std::memcpy(request.header.DataBuffer, adapter.reply.data(),
              std::min<std::size_t>(adapter.reply.size(), request.header.DataTransferLength));
  *returned = sizeof request;
  return TRUE;
}

// On the CD-ROM letters of the test prefix (tools/lib.sh), whose devices open, with the adapter
// made up.
class FakeAdapterTest : public testing::Test {
 protected:
  FakeAdapterTest() {
    // The adapter outlives each test, so errors, counts and headers left by an earlier one have to
    // go.
    adapter = FakeAdapter{};
    adapter.reply = {1, 2, 3, 4, 5, 6, 0x01, 0x2C};  // 300 minutes
  }
  DeviceHandle OpenD() {
    const DeviceHandle device = bus.Open("D:");
    // ASSERT_ macros work only in functions returning void, so this one merely records the failure
    // and the tests stop themselves on a 0.
    EXPECT_NE(device, 0u) << "the prefix has no CD-ROM on D: (error " << ::GetLastError() << ")";
    return device;
  }

  Win32DriveBus bus{FakeDeviceControl};
};

// Where the counter's reply lands, at the given distance from a page boundary.
struct Placed {
  // The array starts on a page boundary, so an offset into it gives the low bits of the address;
  // the extra page leaves room for offsets up to 4096.
  alignas(4096) std::array<std::uint8_t, 4096 + kCounterTransferLength> storage;
  std::span<std::uint8_t, kCounterTransferLength> At(std::size_t offset) {
    // The fill makes bytes that the reply did not reach recognizable afterwards.
    storage.fill(0xEE);
    return std::span<std::uint8_t, kCounterTransferLength>(storage.data() + offset,
                                                           kCounterTransferLength);
  }
};

TEST_F(FakeAdapterTest, TheDataBufferKeepsToTheAdaptersAlignment) {
  // These masks ask for alignment to 1, 2, 4 and 512 bytes.
  for (const ULONG mask : {0x0ul, 0x1ul, 0x3ul, 0x1FFul}) {
    adapter.alignmentMask = mask;
    adapter.queries = 0;
    const DeviceHandle device = OpenD();
    ASSERT_NE(device, 0u);
    // The offsets fall on both sides of the masks: 508 satisfies 0x3 but not 0x1FF, while 512
    // satisfies all four.
    for (const std::size_t offset : {0, 1, 2, 4, 508, 512}) {
      Placed placed;
      const auto reply = placed.At(offset);
      // Only the headers are cleared for each read; the query count runs on, so that the check
      // after the loop covers all six reads.
      adapter.seen.clear();
      ASSERT_EQ(ReadPowerSavingCounter(bus, device, reply), 0) << mask << " " << offset;
      ASSERT_EQ(adapter.seen.size(), 1u);
      const auto* seenBuffer = static_cast<const std::uint8_t*>(adapter.seen[0].DataBuffer);
      const bool reachable = (offset & mask) == 0;
      // The same address means the adapter was given the caller's buffer, a different one that a
      // copy was made. Both unneeded and missing copies fail here.
      EXPECT_EQ(seenBuffer == reply.data(), reachable)
          << "mask " << mask << ", offset " << offset << ": a copy only where needed";
      EXPECT_EQ(adapter.seen[0].DataTransferLength, kCounterTransferLength);
      std::vector<std::uint8_t> expected(kCounterTransferLength, 0xEE);
      // The reply's eight bytes come first and 0xEE must follow, which on the copied path holds
      // only if the caller's bytes were put into the copy beforehand.
      std::ranges::copy(adapter.reply, expected.begin());
      EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.end()), expected)
          << "mask " << mask << ", offset " << offset << ": the reply, the rest untouched";
    }
    EXPECT_EQ(adapter.queries, 1) << "asked once per open drive";
    bus.Close(device);
  }
}

TEST_F(FakeAdapterTest, AnAdapterThatDoesNotTellGetsAPageAlignedBuffer) {
  adapter.queryError = ERROR_NOT_SUPPORTED;
  // The failing query never reports this mask, so the bus has to assume a page by itself.
  adapter.alignmentMask = 0xFFF;  // what the fake then holds the buffer to
  const DeviceHandle device = OpenD();
  ASSERT_NE(device, 0u) << "the open does not depend on the query";
  Placed placed;
  // Offset 4 is off the page boundary, so the read can succeed only through a copy.
  const auto reply = placed.At(4);
  EXPECT_EQ(ReadPowerSavingCounter(bus, device, reply), 0);
  EXPECT_EQ(CounterMinutes(*reinterpret_cast<const CounterReply*>(reply.data())), 300);
  bus.Close(device);
}

TEST_F(FakeAdapterTest, AFailedCallKeepsTheDriversCause) {
  const struct {
    DWORD error;
    std::int32_t status;
  } cases[] = {
      {ERROR_INVALID_FUNCTION, kNoPassThroughStatus}, {ERROR_IO_DEVICE, kDeviceErrorStatus},
      {ERROR_SEM_TIMEOUT, kTimedOutStatus},           {ERROR_NOT_READY, kNotReadyStatus},
      {ERROR_INVALID_PARAMETER, kCallFailedStatus},   {ERROR_GEN_FAILURE, kCallFailedStatus},
      {ERROR_ACCESS_DENIED, kNoRightsStatus},  // last: it leaves the refusal behind
  };
  const DeviceHandle device = OpenD();
  ASSERT_NE(device, 0u);
  // One bus serves all the cases, and both the inquiry and the counter read must turn the same
  // driver error into the same status.
  for (const auto& c : cases) {
    adapter.passThroughError = c.error;
    InquiryResult id;
    EXPECT_EQ(InquireDrive(bus, device, id), c.status) << c.error;
    EXPECT_EQ(id.vendor, "X") << c.error;
    CounterReply reply{};
    EXPECT_EQ(ReadPowerSavingCounter(bus, device, reply), c.status) << c.error;
    // The bus never clears a refusal, so an empty text here shows that none of the errors so far
    // was taken for one.
    if (c.error != ERROR_ACCESS_DENIED) {
      EXPECT_EQ(bus.Refusal(), "") << c.error;
    }
  }
  EXPECT_EQ(bus.Refusal(), "D: access denied; the drives need administrator rights");
  bus.Close(device);
  adapter.seen.clear();
  CounterReply reply{};
  // The bus no longer knows the handle and fails by itself, without asking the adapter.
  EXPECT_EQ(ReadPowerSavingCounter(bus, device, reply), kCallFailedStatus) << "closed";
  EXPECT_TRUE(adapter.seen.empty()) << "nothing sent on a closed handle";
}

TEST(Win32DriveBus, ListsTheCdRomLettersAndOpensOnlyDriveNames) {
  // Built with the default control, so this bus talks to the real system.
  Win32DriveBus bus;
  EXPECT_EQ(Win32DriveBus::DriveTypeOf('C'), DriveType::Fixed);
  const std::vector<std::string> devices = bus.Devices();
  for (const std::string& device : devices) {
    EXPECT_EQ(Win32DriveBus::DriveTypeOf(device[0]), DriveType::CdRom) << device;
    EXPECT_EQ(device.size(), 2u);
  }
  EXPECT_EQ(std::ranges::count(devices, "D:"), 1) << "the prefix's CD-ROM";
  EXPECT_EQ(std::ranges::count(devices, "C:"), 0);
  char empty = 0;
  // Stops at the first letter without a root. If all are in use, the check that opening such a
  // drive fails is left out.
  for (char letter = 'D'; letter <= 'Z' && empty == 0; ++letter) {
    if (Win32DriveBus::DriveTypeOf(letter) == DriveType::NoRootDir) empty = letter;
  }
  if (empty != 0) {
    EXPECT_EQ(bus.Open({empty, ':'}), 0u) << empty;
  }
  for (const char* name : {"D", "D:\\", "d:", "", "C:\\Windows"}) {
    EXPECT_EQ(bus.Open(name), 0u) << name;
  }
  // None of the failed opens may count as a refusal: the malformed names never reach CreateFileW,
  // and a missing drive fails with another error than ERROR_ACCESS_DENIED.
  EXPECT_EQ(bus.Refusal(), "");
}

// Wine forwards the pass-through to Linux, where the prefix's drives have no SCSI device.
TEST(Win32DriveBus, AFailingCallGivesANonZeroStatus) {
  Win32DriveBus bus;
  const DeviceHandle device = bus.Open("D:");
  ASSERT_NE(device, 0u) << ::GetLastError();
  InquiryResult id;
  // Only the sign is checked, since the exact status depends on the error the host answers with;
  // failed calls are the negative ones.
  EXPECT_LT(InquireDrive(bus, device, id), 0);
  EXPECT_EQ(id.vendor, "X");
  std::array<std::uint8_t, kCounterTransferLength> reply{};
  EXPECT_LT(ReadPowerSavingCounter(bus, device, reply), 0);
  bus.Close(device);
  // Here the exact status is known, because the bus rejects the closed handle before any driver is
  // involved.
  EXPECT_EQ(ReadPowerSavingCounter(bus, device, reply), kCallFailedStatus) << "the handle has gone";
}

}  // namespace
}  // namespace fennow
