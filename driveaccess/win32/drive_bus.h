#pragma once
// The drives as Windows presents them: GetDriveTypeW, CreateFileW on \\.\X: and
// IOCTL_SCSI_PASS_THROUGH_DIRECT, the data moving straight into the caller's buffer.

// ntddscsi.h needs the types of the other two.
// clang-format off
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>
// clang-format on

#include "driveaccess/device.h"

namespace fennow {

// What DeviceIoControl reads and writes back: the header, a filler, then room for the sense data.
struct PassThroughRequest {
  SCSI_PASS_THROUGH_DIRECT header;
  ULONG filler;
  UCHAR sense[32];
};

// Zeroes the whole request, padding included, then fills it for command.
void BuildPassThroughRequest(const ScsiCommand& command, PassThroughRequest& request);

class Win32DriveBus final : public DriveBus {
 public:
  DriveType DriveTypeOf(char letter) override;
  DeviceHandle Open(char letter) override;
  bool PassThrough(DeviceHandle device, ScsiCommand& command) override;
  void Close(DeviceHandle device) override;
};

}  // namespace fennow
