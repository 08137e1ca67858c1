#pragma once
// Sends one SCSI command through a DriveBus and condenses its outcome into one number.

#include <cstdint>

#include "driveaccess/device.h"

namespace fennow {

// What a failed pass-through call reports; sense-built statuses never go below 0.
inline constexpr std::int32_t kCallFailedStatus = -1;
// What a command reports that did not end GOOD but brought no sense data, as RESERVATION CONFLICT
// does: its data buffer holds nothing of the drive's.
inline constexpr std::int32_t kNoSenseFailureStatus = -2;
// Failed calls whose cause the system told (CallOutcome); kCallFailedStatus covers the rest.
inline constexpr std::int32_t kNoRightsStatus = -3;
inline constexpr std::int32_t kNoPassThroughStatus = -4;
inline constexpr std::int32_t kDeviceErrorStatus = -5;
inline constexpr std::int32_t kTimedOutStatus = -6;
inline constexpr std::int32_t kNotReadyStatus = -7;

// Sense byte 2 (whole, flag bits included) << 16 | ASC (byte 12) << 8 | ASCQ (byte 13); 0 is
// success, unless the SCSI status says otherwise (kNoSenseFailureStatus).
std::int32_t PassThroughStatus(const std::array<std::uint8_t, kSenseSize>& sense);

// Whether the transfer the call announces is the one the command block asks for: the allocation
// length and direction of a standard command the program sends (INQUIRY). The maker's vendor
// commands state neither in their blocks.
bool BlockMatchesTransfer(const ScsiCommand& command);

// cdbLength is 10 or 12; all 12 bytes of cdb are handed over either way. data must hold at least
// transferLength bytes and is not cleared here. A block that does not match the transfer is never
// sent: kCallFailedStatus.
std::int32_t SendPassThrough(DriveBus& bus, DeviceHandle device, std::uint8_t cdbLength,
                             std::uint8_t direction, const std::array<std::uint8_t, kCdbSize>& cdb,
                             void* data, std::uint32_t transferLength);

}  // namespace fennow
