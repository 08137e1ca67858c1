/*
 * Both queries hand a fixed command block to SendPassThrough and return its status unchanged.
 * InquireDrive also cuts two texts out of its reply, while ReadPowerSavingCounter leaves the raw
 * bytes to the caller.
 */
#include "driveaccess/drive_queries.h"

#include <algorithm>
#include <array>

#include "driveaccess/pass_through.h"

namespace fennow {
namespace {

// Sent with a 10-byte length, not INQUIRY's standard 6; the last two bytes never reach the drive.
constexpr std::array<std::uint8_t, kCdbSize> kInquiryCdb = {kInquiryOperationCode, 0, 0, 0,
                                                            kInquiryReplySize};

}  // namespace

std::int32_t InquireDrive(DriveBus& bus, DeviceHandle device, InquiryResult& result) {
  // Zeroed because SendPassThrough does not clear it: after a short reply the untouched rest ends
  // the text.
  std::array<std::uint8_t, kInquiryReplySize> reply{};
  const std::int32_t status =
      SendPassThrough(bus, device, 10, kDataIn, kInquiryCdb, reply.data(), kInquiryReplySize);
  if (status != 0) {
    result = {"X", "X"};
    return status;
  }
  const auto first = reply.begin() + kInquiryTextStart;
  const std::string text(first, std::find(first, reply.end(), 0));
  result.vendor = text.substr(0, kVendorSize);
  // The size test is needed because substr throws when its start lies past the end: KIVO followed
  // by four zero bytes leaves a text of 4 characters, so the product is empty.
  result.product = text.size() > kVendorSize ? text.substr(kVendorSize, kProductSize) : "";
  return 0;
}

std::int32_t ReadPowerSavingCounter(DriveBus& bus, DeviceHandle device,
                                    std::span<std::uint8_t, kCounterTransferLength> reply) {
  return SendPassThrough(bus, device, 12, kDataIn, kCounterCdb, reply.data(),
                         kCounterTransferLength);
}

}  // namespace fennow
