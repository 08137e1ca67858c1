#include "driveaccess/win32/drive_bus.h"

#include <cstddef>
#include <cstring>

namespace fennow {
namespace {

// The 32-bit build sends the classic 80-byte block; the 64-bit one its natural counterpart, with
// an 8-byte DataBuffer and the sense area wherever it then starts.
#ifdef _WIN64
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 56);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == 12);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == 16);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == 24);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == 32);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == 36);
static_assert(offsetof(PassThroughRequest, filler) == 56);
static_assert(offsetof(PassThroughRequest, sense) == 60);
static_assert(sizeof(PassThroughRequest) == 96);
#else
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == 12);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == 16);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == 20);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == 24);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == 28);
static_assert(offsetof(PassThroughRequest, filler) == 44);
static_assert(offsetof(PassThroughRequest, sense) == 48);
static_assert(sizeof(PassThroughRequest) == 80);
#endif
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, ScsiStatus) == 2);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, PathId) == 3);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TargetId) == 4);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Lun) == 5);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, CdbLength) == 6);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoLength) == 7);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataIn) == 8);
static_assert(sizeof(PassThroughRequest::sense) >= kSenseSize);

HANDLE ToHandle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

}  // namespace

void BuildPassThroughRequest(const ScsiCommand& command, PassThroughRequest& request) {
  std::memset(&request, 0, sizeof request);
  SCSI_PASS_THROUGH_DIRECT& h = request.header;
  h.Length = sizeof h;
  h.TargetId = 1;
  h.CdbLength = command.cdbLength;
  h.SenseInfoLength = kSenseSize;
  h.DataIn = command.direction;
  h.DataTransferLength = command.transferLength;
  h.TimeOutValue = command.timeoutSeconds;
  h.DataBuffer = command.data;
  h.SenseInfoOffset = offsetof(PassThroughRequest, sense);
  std::memcpy(h.Cdb, command.cdb.data(), command.cdb.size());
}

DriveType Win32DriveBus::DriveTypeOf(char letter) {
  const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
  return static_cast<DriveType>(GetDriveTypeW(root));
}

DeviceHandle Win32DriveBus::Open(char letter) {
  const wchar_t path[] = {L'\\', L'\\', L'.', L'\\', static_cast<wchar_t>(letter), L':', 0};
  const HANDLE device =
      CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  return device == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<DeviceHandle>(device);
}

bool Win32DriveBus::PassThrough(DeviceHandle device, ScsiCommand& command) {
  PassThroughRequest request;
  BuildPassThroughRequest(command, request);
  DWORD returned = 0;
  if (!DeviceIoControl(ToHandle(device), IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request,
                       &request, sizeof request, &returned, nullptr)) {
    return false;
  }
  std::memcpy(command.sense.data(), request.sense, kSenseSize);
  command.scsiStatus = request.header.ScsiStatus;
  return true;
}

void Win32DriveBus::Close(DeviceHandle device) { CloseHandle(ToHandle(device)); }

}  // namespace fennow
