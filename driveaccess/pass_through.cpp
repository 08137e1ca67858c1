#include "driveaccess/pass_through.h"

#include "driveaccess/drive_queries.h"

namespace fennow {
namespace {

std::int32_t FailedCallStatus(CallOutcome outcome) {
  switch (outcome) {
    case CallOutcome::kNoRights:
      return kNoRightsStatus;
    case CallOutcome::kNoPassThrough:
      return kNoPassThroughStatus;
    case CallOutcome::kDeviceError:
      return kDeviceErrorStatus;
    case CallOutcome::kTimedOut:
      return kTimedOutStatus;
    case CallOutcome::kNotReady:
      return kNotReadyStatus;
    case CallOutcome::kCompleted:
    case CallOutcome::kFailed:
      break;
  }
  return kCallFailedStatus;
}

}  // namespace

std::int32_t PassThroughStatus(const std::array<std::uint8_t, kSenseSize>& sense) {
  return sense[2] << 16 | sense[12] << 8 | sense[13];
}

bool BlockMatchesTransfer(const ScsiCommand& command) {
  if (command.cdb[0] != kInquiryOperationCode) return true;
  // INQUIRY's allocation length is bytes 3 and 4, most significant first.
  const std::uint32_t allocationLength = command.cdb[3] << 8 | command.cdb[4];
  return allocationLength == command.transferLength && command.direction == kDataIn;
}

std::int32_t SendPassThrough(DriveBus& bus, DeviceHandle device, std::uint8_t cdbLength,
                             std::uint8_t direction, const std::array<std::uint8_t, kCdbSize>& cdb,
                             void* data, std::uint32_t transferLength) {
  ScsiCommand command;
  command.cdb = cdb;
  command.cdbLength = cdbLength;
  command.direction = direction;
  command.data = data;
  command.transferLength = transferLength;
  // A driver would move as many bytes as the call says, into a buffer sized for the block's.
  if (!BlockMatchesTransfer(command)) return kCallFailedStatus;
  // Sent once: not even a unit attention is retried.
  const CallOutcome outcome = bus.PassThrough(device, command);
  if (outcome != CallOutcome::kCompleted) return FailedCallStatus(outcome);
  const std::int32_t status = PassThroughStatus(command.sense);
  if (status == 0 && command.scsiStatus != 0) return kNoSenseFailureStatus;
  return status;
}

}  // namespace fennow
