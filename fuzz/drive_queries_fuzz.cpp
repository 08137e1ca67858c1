// The two drive queries against whatever a drive answers: INQUIRY replies of any length and
// content, counter replies, sense data of every kind and failed calls (input: fuzz/fuzz_bus.h,
// after one selector byte per query).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "driveaccess/drive_queries.h"
#include "driveaccess/pass_through.h"
#include "fuzz/fuzz_bus.h"
#include "fuzz/fuzz_check.h"

namespace {

using fennow::fuzz::FuzzBus;

// The status of a failed call, by what the system told of it.
std::int32_t FailedCallStatus(fennow::CallOutcome call) {
  using fennow::CallOutcome;
  switch (call) {
    case CallOutcome::kNoRights:
      return fennow::kNoRightsStatus;
    case CallOutcome::kNoPassThrough:
      return fennow::kNoPassThroughStatus;
    case CallOutcome::kDeviceError:
      return fennow::kDeviceErrorStatus;
    case CallOutcome::kTimedOut:
      return fennow::kTimedOutStatus;
    case CallOutcome::kNotReady:
      return fennow::kNotReadyStatus;
    default:
      return fennow::kCallFailedStatus;
  }
}

// The status must tell success from failure, a failed call by its cause, and keep the sense bytes
// it is built from.
void CheckStatus(const FuzzBus::Answer& answer, std::int32_t status) {
  if (answer.call != fennow::CallOutcome::kCompleted) {
    FUZZ_CHECK(status == FailedCallStatus(answer.call));
    return;
  }
  const auto& s = answer.sense;
  FUZZ_CHECK((status == 0) == (s[2] == 0 && s[12] == 0 && s[13] == 0));
  FUZZ_CHECK(status >= 0 && status <= 0xFFFFFF);
  FUZZ_CHECK(status >> 16 == s[2] && (status >> 8 & 0xFF) == s[12] && (status & 0xFF) == s[13]);
}

void Inquire(FuzzBus& bus, fennow::DeviceHandle device) {
  fennow::InquiryResult id{"stale", "stale"};
  const std::int32_t status = fennow::InquireDrive(bus, device, id);
  CheckStatus(bus.last(), status);
  if (status != 0) {
    FUZZ_CHECK(id.vendor == "X" && id.product == "X");
    return;
  }
  // The text from byte 8 of the zero-filled reply up to its first zero byte.
  std::array<std::uint8_t, fennow::kInquiryReplySize> reply{};
  std::copy(bus.last().reply.begin(), bus.last().reply.end(), reply.begin());
  const auto first = reply.begin() + 8;
  const std::string text(first, std::find(first, reply.end(), 0));
  FUZZ_CHECK(id.vendor == text.substr(0, 8));
  FUZZ_CHECK(id.product == (text.size() > 8 ? text.substr(8, 16) : ""));
}

void ReadCounter(FuzzBus& bus, fennow::DeviceHandle device) {
  constexpr std::uint8_t kCallersByte = 0xA5;
  std::array<std::uint8_t, fennow::kCounterTransferLength> reply;
  reply.fill(kCallersByte);
  const std::int32_t status = fennow::ReadPowerSavingCounter(bus, device, reply);
  CheckStatus(bus.last(), status);
  // What the drive sent is there; the transport clears nothing else.
  const auto& sent = bus.last().reply;
  FUZZ_CHECK(std::equal(sent.begin(), sent.end(), reply.begin()));
  FUZZ_CHECK(std::all_of(reply.begin() + static_cast<std::ptrdiff_t>(sent.size()), reply.end(),
                         [](std::uint8_t b) { return b == kCallersByte; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fennow::fuzz::ByteReader in(data, size);
  FuzzBus bus(in);
  const fennow::DeviceHandle device = bus.Open("D:");
  if (device == 0) return 0;
  while (!in.empty()) {
    if (in.Byte() & 1) {
      ReadCounter(bus, device);
    } else {
      Inquire(bus, device);
    }
  }
  bus.Close(device);
  return 0;
}
