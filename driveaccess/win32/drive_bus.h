#pragma once
// The drives as Windows presents them: GetDriveTypeW, CreateFileW on \\.\X: and
// IOCTL_SCSI_PASS_THROUGH_DIRECT, the data moving straight into the caller's buffer when the
// adapter can reach it there (its AlignmentMask), else through a page-aligned copy.

// ntddscsi.h needs the types of the other two.
// clang-format off
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>
// clang-format on

#include <map>
#include <string>
#include <vector>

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
  // DeviceIoControl without OVERLAPPED, replaceable for tests.
  using DeviceControl = BOOL (*)(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                                 DWORD outSize, DWORD* returned);
  static BOOL SystemDeviceControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                                  DWORD outSize, DWORD* returned);

  explicit Win32DriveBus(DeviceControl control = SystemDeviceControl) : control_(control) {}
  Win32DriveBus(const Win32DriveBus&) = delete;
  Win32DriveBus& operator=(const Win32DriveBus&) = delete;
  ~Win32DriveBus() override;

  // What GetDriveTypeW says of a letter's root.
  static DriveType DriveTypeOf(char letter);

  // The letters of D: to Z: whose type is CD-ROM, as "E:".
  std::vector<std::string> Devices() override;
  // A letter with its colon; asks the adapter for its alignment once.
  DeviceHandle Open(const std::string& device) override;
  CallOutcome PassThrough(DeviceHandle device, ScsiCommand& command) override;
  void Close(DeviceHandle device) override;
  // A device or a command refused with ERROR_ACCESS_DENIED.
  std::string Refusal() const override { return refusal_; }

 private:
  struct OpenDrive {
    std::string name;
    ULONG alignmentMask;  // the data buffer's address has none of these bits set
  };

  CallOutcome Failed(DWORD error, const std::string& name);
  void NoteRefusal(const std::string& name);

  DeviceControl control_;
  std::map<DeviceHandle, OpenDrive> open_;
  std::string refusal_;
};

}  // namespace fennow
