#pragma once
// The two questions the program asks a drive: who it is (INQUIRY) and its power-saving counter.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "driveaccess/device.h"

namespace fennow {

inline constexpr std::uint32_t kInquiryReplySize = 96;
inline constexpr std::uint32_t kCounterTransferLength = 60;
inline constexpr std::uint8_t kInquiryOperationCode = 0x12;
// Where the INQUIRY reply holds the vendor identification and, after it, the product's.
inline constexpr std::size_t kInquiryTextStart = 8;
inline constexpr std::size_t kVendorSize = 8;
inline constexpr std::size_t kProductSize = 16;
// The maker's vendor command that reads the power-saving counter.
inline constexpr std::array<std::uint8_t, kCdbSize> kCounterCdb = {0xF3, 0x1D, 0x11, 0, 0, 0,
                                                                   0,    0,    0x0C, 0, 0, 0};

// Raw INQUIRY texts as the drive sends them, blanks kept; "X" and "X" after a failed INQUIRY.
struct InquiryResult {
  std::string vendor;   // up to 8 characters
  std::string product;  // up to 16 characters
};

// Returns the pass-through status.
std::int32_t InquireDrive(DriveBus& bus, DeviceHandle device, InquiryResult& result);

// Returns the pass-through status; only then does the reply hold the counter.
std::int32_t ReadPowerSavingCounter(DriveBus& bus, DeviceHandle device,
                                    std::span<std::uint8_t, kCounterTransferLength> reply);

using CounterReply = std::array<std::uint8_t, kCounterTransferLength>;

// The counter's minutes in a reply: bytes 6 (high) and 7.
constexpr std::int32_t CounterMinutes(const CounterReply& reply) {
  return reply[6] * 256 + reply[7];
}

// The counter query as the refresh cycle asks it.
class CounterReader {
 public:
  virtual ~CounterReader() = default;
  // Returns the pass-through status, 0 for success; the reply is valid only then.
  virtual std::int32_t ReadPowerSavingCounter(DeviceHandle device, CounterReply& reply) = 0;
};

class BusCounterReader final : public CounterReader {
 public:
  explicit BusCounterReader(DriveBus& bus) : bus_(bus) {}
  std::int32_t ReadPowerSavingCounter(DeviceHandle device, CounterReply& reply) override {
    return fennow::ReadPowerSavingCounter(bus_, device, reply);
  }

 private:
  DriveBus& bus_;
};

}  // namespace fennow
