#pragma once
// The one seam between the drive code and the operating system: the devices by name, opening one,
// one SCSI pass-through command, closing, and whether the system refused us. One implementation
// per platform, one simulated.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fennow {

// An open drive device; 0 stands for none. On Windows it carries the device HANDLE.
using DeviceHandle = std::uintptr_t;

// What the system reports for a letter's root directory; the values are those of GetDriveTypeW.
enum class DriveType : std::uint32_t {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

// The SCSI peripheral device type of CD, DVD and Blu-ray drives: INQUIRY byte 0, and Linux's
// sysfs "type" file.
inline constexpr std::uint8_t kCdRomPeripheralType = 5;

inline constexpr std::uint8_t kDataIn = 1;  // data flows from the drive to the host
inline constexpr std::size_t kCdbSize = 12;
inline constexpr std::size_t kSenseSize = 24;
inline constexpr std::uint32_t kCommandTimeoutSeconds = 30;

// One SCSI command, as handed to the device and with the sense data it brings back.
struct ScsiCommand {
  std::array<std::uint8_t, kCdbSize> cdb{};
  std::uint8_t cdbLength = 0;  // how many bytes of cdb reach the drive: 10 or 12
  std::uint8_t direction = kDataIn;
  void* data = nullptr;  // at least transferLength bytes
  std::uint32_t transferLength = 0;
  std::uint32_t timeoutSeconds = kCommandTimeoutSeconds;
  // Zero before the call; the drive's sense data after.
  std::array<std::uint8_t, kSenseSize> sense{};
  // The drive's SCSI status after the call, 0 for GOOD. Some failures bring no sense data.
  std::uint8_t scsiStatus = 0;
};

// How a pass-through call ended. Only a completed call brings the drive's status and sense data;
// the others say why the command went no further, as far as the system tells.
enum class CallOutcome {
  kCompleted,
  kFailed,         // for any other reason
  kNoRights,       // refused for want of administrator or root rights
  kNoPassThrough,  // the device's driver takes no pass-through commands
  kDeviceError,    // the adapter or the drive failed the transfer
  kTimedOut,
  kNotReady,
};

class DriveBus {
 public:
  virtual ~DriveBus() = default;
  // The devices that may be drives, in scan order, each by its name: the CD-ROM letters of D: to
  // Z: ("E:"), or device nodes on a system without letters.
  virtual std::vector<std::string> Devices() = 0;
  // Opens a device of Devices for reading and writing, shared; 0 when it does not open.
  virtual DeviceHandle Open(const std::string& device) = 0;
  // Runs one command to its end or its time-out.
  virtual CallOutcome PassThrough(DeviceHandle device, ScsiCommand& command) = 0;
  virtual void Close(DeviceHandle device) = 0;
  // The first time the system refused this process a drive for want of rights (a device it may
  // not open, a command it may not send), as one sentence; empty while it has not.
  virtual std::string Refusal() const = 0;
};

}  // namespace fennow
