/*
 * Checks how a command's outcome becomes one status number and how the INQUIRY texts are cut from
 * a reply, with no drive involved. A test scripts a ScriptedBus with a call outcome, data, sense
 * bytes and a SCSI status, then runs SendPassThrough or a query on it. The result is compared with
 * the script, and the bus's call count and last command show what was sent, if anything was. Most
 * tests walk a table of cases and build a fresh bus for each row, so no count or command carries
 * over.
 */
#include "driveaccess/drive_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "driveaccess/pass_through.h"

namespace fennow {
namespace {

// Plays one scripted answer to every command and keeps what it was handed.
struct ScriptedBus final : DriveBus {
  // Any other outcome makes PassThrough return at once, leaving the data buffer, sense bytes and
  // SCSI status as the caller set them up.
  CallOutcome call = CallOutcome::kCompleted;
  std::vector<std::uint8_t> sent;  // data the drive sends, possibly fewer bytes than asked
  std::array<std::uint8_t, kSenseSize> sense{};
  std::uint8_t scsiStatus = 0;
  int calls = 0;
  // Copied on entry, before the answer is filled in, so it shows the request. Its data pointer
  // still names the caller's buffer, which lets tests check that no copy was put in between.
  ScsiCommand last;

  std::vector<std::string> Devices() override { return {"D:"}; }
  DeviceHandle Open(const std::string&) override { return 0x44; }
  void Close(DeviceHandle) override {}
  std::string Refusal() const override { return {}; }
  CallOutcome PassThrough(DeviceHandle device, ScsiCommand& command) override {
    EXPECT_EQ(device, 0x44u);
    ++calls;
    last = command;
    if (call != CallOutcome::kCompleted) return call;
    // Bounded by both the script and the announced length, so the copy cannot run past the
    // caller's buffer, and bytes beyond a short answer keep their old value.
    const auto n = std::min<std::size_t>(sent.size(), command.transferLength);
    std::copy_n(sent.begin(), n, static_cast<std::uint8_t*>(command.data));
    command.sense = sense;
    command.scsiStatus = scsiStatus;
    return CallOutcome::kCompleted;
  }
};

// Puts its arguments where PassThroughStatus looks for them: Sense(0x06, 0x28, 0x00) becomes 0x06
// << 16 | 0x28 << 8 | 0x00, which is 0x62800.
std::array<std::uint8_t, kSenseSize> Sense(std::uint8_t byte2, std::uint8_t asc,
                                           std::uint8_t ascq) {
  std::array<std::uint8_t, kSenseSize> s{};
  s[0] = 0x70;  // fixed format, and with the length byte not part of the status
  s[7] = 10;
  s[2] = byte2;
  s[12] = asc;
  s[13] = ascq;
  return s;
}

TEST(SendPassThrough, StatusComesFromSenseBytesTwoTwelveAndThirteen) {
  struct Case {
    const char* what;
    std::array<std::uint8_t, kSenseSize> sense;
    std::int32_t status;
  } cases[] = {
      {"no sense data", {}, 0},
      {"sense header only", Sense(0, 0, 0), 0},
      {"medium may have changed", Sense(0x06, 0x28, 0x00), 0x62800},
      {"power on or reset", Sense(0x06, 0x29, 0x00), 0x62900},
      {"ILI bit alone", Sense(0x20, 0, 0), 0x200000},
      {"flag bits stay in", Sense(0xE5, 0x24, 0x01), 0xE52401},
      {"ASCQ alone", Sense(0, 0, 0x7F), 0x7F},
  };
  // The scripted SCSI status stays 0 throughout, so the sense bytes alone decide. In the row with
  // flag bits, byte 2 goes in unmasked: 0xE5, 0x24 and 0x01 give 0xE52401.
  for (const Case& c : cases) {
    ScriptedBus bus;
    bus.sense = c.sense;
    std::array<std::uint8_t, 4> data{};
    // An all-zero block passes BlockMatchesTransfer, which compares lengths only when the first
    // byte is the INQUIRY code.
    EXPECT_EQ(SendPassThrough(bus, 0x44, 12, kDataIn, {}, data.data(), 4), c.status) << c.what;
    EXPECT_EQ(bus.calls, 1) << c.what << ": sent once, never retried";
  }
}

// Seen on a real stack: a drive's RESERVATION CONFLICT (or a CHECK CONDITION whose sense was lost)
// comes back as a successful call with no sense data, and the reply buffer untouched.
TEST(SendPassThrough, StatusOtherThanGoodWithoutSenseIsAFailure) {
  struct Case {
    const char* what;
    std::uint8_t scsiStatus;
    std::array<std::uint8_t, kSenseSize> sense;
    std::int32_t status;
  } cases[] = {
      {"good", 0x00, {}, 0},
      {"reservation conflict", 0x18, {}, kNoSenseFailureStatus},
      {"busy", 0x08, {}, kNoSenseFailureStatus},
      {"check condition, sense lost", 0x02, {}, kNoSenseFailureStatus},
      {"check condition with sense", 0x02, Sense(0x06, 0x28, 0x00), 0x62800},
  };
  // Sense data wins over the SCSI status: 0x02 with sense gives 0x62800, and only a sense status
  // of 0 lets a non-zero SCSI status turn the result into kNoSenseFailureStatus.
  for (const Case& c : cases) {
    ScriptedBus bus;
    bus.scsiStatus = c.scsiStatus;
    bus.sense = c.sense;
    std::array<std::uint8_t, 4> data{};
    EXPECT_EQ(SendPassThrough(bus, 0x44, 12, kDataIn, {}, data.data(), 4), c.status) << c.what;
  }
}

// Each cause the system tells keeps a status of its own, below those of sense data.
TEST(SendPassThrough, AFailedCallGivesTheStatusOfItsCause) {
  const struct {
    CallOutcome call;
    std::int32_t status;
  } cases[] = {
      {CallOutcome::kFailed, kCallFailedStatus},
      {CallOutcome::kNoRights, kNoRightsStatus},
      {CallOutcome::kNoPassThrough, kNoPassThroughStatus},
      {CallOutcome::kDeviceError, kDeviceErrorStatus},
      {CallOutcome::kTimedOut, kTimedOutStatus},
      {CallOutcome::kNotReady, kNotReadyStatus},
  };
  // Statuses of the earlier rows, so that two causes sharing one number are caught even if the
  // table itself lists it twice.
  std::vector<std::int32_t> seen;
  for (const auto& c : cases) {
    ScriptedBus bus;
    bus.call = c.call;
    bus.sense = Sense(0x06, 0x28, 0x00);  // what a failed call leaves must not count
    std::array<std::uint8_t, 4> data{};
    const std::int32_t status = SendPassThrough(bus, 0x44, 10, kDataIn, {}, data.data(), 4);
    EXPECT_EQ(status, c.status);
    // Three sense bytes give at most 0xFFFFFF in a 32-bit number, so a negative status cannot be
    // mistaken for sense data.
    EXPECT_LT(status, 0);
    EXPECT_EQ(std::ranges::count(seen, status), 0) << status << " stands for two causes";
    seen.push_back(status);
  }
}

// A driver moves what the call announces: an INQUIRY whose block asks for another length, or
// sends the other way, would overrun or starve its buffer, so it never leaves.
TEST(SendPassThrough, AnInquiryWhoseBlockDisagreesWithTheCallIsNeverSent) {
  // The block's length is byte 3 << 8 | byte 4. The bytes 0x01 and 0x00 ask for 256 and match;
  // 0x01 and 0x60 ask for 352, not the announced 96, so that command is held back.
  const struct {
    const char* what;
    std::array<std::uint8_t, kCdbSize> cdb;
    std::uint8_t direction;
    std::uint32_t transferLength;
    bool sent;
  } cases[] = {
      {"as the program sends it", {0x12, 0, 0, 0, 0x60}, kDataIn, 96, true},
      {"a short one", {0x12, 0, 0, 0, 36}, kDataIn, 36, true},
      {"both length bytes count", {0x12, 0, 0, 0x01, 0x00}, kDataIn, 256, true},
      {"block asks for more", {0x12, 0, 0, 0, 0x60}, kDataIn, 60, false},
      {"block asks for less", {0x12, 0, 0, 0, 36}, kDataIn, 96, false},
      {"high length byte forgotten", {0x12, 0, 0, 0x01, 0x60}, kDataIn, 96, false},
      {"data out", {0x12, 0, 0, 0, 0x60}, 0, 96, false},
      {"the maker's command states no length", kCounterCdb, kDataIn, 60, true},
  };
  for (const auto& c : cases) {
    ScriptedBus bus;
    // As large as the longest transfer in the table, since data must hold transferLength bytes.
    std::array<std::uint8_t, 256> data{};
    const std::int32_t status =
        SendPassThrough(bus, 0x44, 10, c.direction, c.cdb, data.data(), c.transferLength);
    // The count is what tells a block held back from a call that failed, because both return
    // kCallFailedStatus.
    EXPECT_EQ(bus.calls, c.sent ? 1 : 0) << c.what;
    EXPECT_EQ(status, c.sent ? 0 : kCallFailedStatus) << c.what;
  }
}

TEST(SendPassThrough, HandsOverTheWholeBlockAndLeavesUnsentBytesAlone) {
  ScriptedBus bus;
  bus.sent = {1, 2, 3};
  std::array<std::uint8_t, 8> data;
  // A filler other than zero shows both that the buffer is not cleared beforehand and that nothing
  // is written after the third byte.
  data.fill(0xEE);
  // Bytes 3 and 4 must ask for 8 bytes, the transfer length below, or this INQUIRY would not be
  // sent. The last two bytes are distinct so that their loss would show.
  const std::array<std::uint8_t, kCdbSize> cdb = {0x12, 1, 2, 0, 8, 5, 6, 7, 8, 9, 0xAB, 0xCD};
  EXPECT_EQ(SendPassThrough(bus, 0x44, 10, kDataIn, cdb, data.data(), 8), 0)
      << "fewer bytes than asked is still success";
  EXPECT_EQ(data, (std::array<std::uint8_t, 8>{1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(bus.last.cdb, cdb) << "all 12 bytes, also behind a 10-byte length";
  EXPECT_EQ(bus.last.cdbLength, 10);
  EXPECT_EQ(bus.last.direction, kDataIn);
  EXPECT_EQ(bus.last.transferLength, 8u);
  // SendPassThrough sets no time-out, so this is the value a new ScsiCommand starts with.
  EXPECT_EQ(bus.last.timeoutSeconds, 30u);
  EXPECT_EQ(bus.last.data, data.data());
}

TEST(DriveQueries, SendTheirCommandBlocks) {
  ScriptedBus bus;
  InquiryResult id;
  InquireDrive(bus, 0x44, id);
  // The bus keeps only the latest command, so the INQUIRY has to be checked before the counter
  // query replaces it.
  EXPECT_EQ(bus.last.cdb, (std::array<std::uint8_t, kCdbSize>{0x12, 0, 0, 0, 0x60, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bus.last.cdbLength, 10);
  EXPECT_EQ(bus.last.direction, kDataIn);
  EXPECT_EQ(bus.last.transferLength, 96u);

  std::array<std::uint8_t, 60> reply{};
  ReadPowerSavingCounter(bus, 0x44, reply);
  EXPECT_EQ(bus.last.cdb,
            (std::array<std::uint8_t, kCdbSize>{0xF3, 0x1D, 0x11, 0, 0, 0, 0, 0, 0x0C, 0, 0, 0}));
  EXPECT_EQ(bus.last.cdbLength, 12);
  EXPECT_EQ(bus.last.direction, kDataIn);
  EXPECT_EQ(bus.last.transferLength, 60u);
  EXPECT_EQ(bus.last.data, reply.data());
}

TEST(InquireDrive, TakesTheTextFromByteEightUpToTheFirstZero) {
  struct Case {
    const char* what;
    // Texts with inner zero bytes are built with an explicit length of 24, since a string made
    // from a plain literal would end at the first zero. The 88 letters of the last row fill the
    // 96-byte reply after its 8 leading bytes, so the search for a zero stops at the reply's end.
    std::string fromByte8;  // what the drive sends from byte 8 on; the reply starts zeroed
    std::string vendor, product;
  } cases[] = {
      {"blank-padded, nothing trimmed", std::string("KIVO    MTX-57N4KV      1.00"), "KIVO    ",
       "MTX-57N4KV      "},
      {"inner blanks kept", "KIVO    MTX-57N4KV   a  ", "KIVO    ", "MTX-57N4KV   a  "},
      {"vendor padded with zero bytes", std::string("KIVO\0\0\0\0MTX-57N4KV      ", 24), "KIVO",
       ""},
      {"text ends inside the product", std::string("KIVO    MTX\0-57N4KV     ", 24), "KIVO    ",
       "MTX"},
      {"short reply, rest stays zero", "KIVO    MTX", "KIVO    ", "MTX"},
      {"nothing from byte 8 on", "", "", ""},
      {"no zero byte at all", std::string(88, 'A'), std::string(8, 'A'), std::string(16, 'A')},
  };
  for (const Case& c : cases) {
    ScriptedBus bus;
    // The leading bytes are not zero and not text: reading from before byte 8 would put them into
    // the vendor and fail the comparison.
    bus.sent.assign(8, 0x05);
    bus.sent.insert(bus.sent.end(), c.fromByte8.begin(), c.fromByte8.end());
    InquiryResult id;
    EXPECT_EQ(InquireDrive(bus, 0x44, id), 0) << c.what;
    EXPECT_EQ(id.vendor, c.vendor) << c.what;
    EXPECT_EQ(id.product, c.product) << c.what;
  }
}

// Failure is reached by two routes: a completed command that brought data along with sense status
// 0x52400, and a call that failed outright.
TEST(InquireDrive, FailureGivesXAndX) {
  ScriptedBus sense;
  sense.sent.assign(32, 'K');  // data that must not be used
  sense.sense = Sense(0x05, 0x24, 0x00);
  ScriptedBus failedCall;
  failedCall.call = CallOutcome::kFailed;
  for (ScriptedBus* bus : {&sense, &failedCall}) {
    // Starts with the names of an earlier success, to prove that a failure overwrites them.
    InquiryResult id{"KIVO    ", "MTX-57N4KV      "};
    EXPECT_NE(InquireDrive(*bus, 0x44, id), 0);
    EXPECT_EQ(id.vendor, "X");
    EXPECT_EQ(id.product, "X");
  }
}

}  // namespace
}  // namespace fennow
