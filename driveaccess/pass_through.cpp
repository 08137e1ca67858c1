#include "driveaccess/pass_through.h"

namespace fennow {

std::int32_t PassThroughStatus(const std::array<std::uint8_t, kSenseSize>& sense) {
  return sense[2] << 16 | sense[12] << 8 | sense[13];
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
  // Sent once: not even a unit attention is retried.
  if (!bus.PassThrough(device, command)) return kCallFailedStatus;
  const std::int32_t status = PassThroughStatus(command.sense);
  if (status == 0 && command.scsiStatus != 0) return kNoSenseFailureStatus;
  return status;
}

}  // namespace fennow
