#pragma once
// The one seam between the drive code and the operating system: a drive letter's type, opening its
// device, one SCSI pass-through command, closing. One implementation per platform, one simulated.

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

class DriveBus {
 public:
  virtual ~DriveBus() = default;
  // letter is 'A' to 'Z'.
  virtual DriveType DriveTypeOf(char letter) = 0;
  // Opens the letter's device for reading and writing, shared; 0 when it does not open.
  virtual DeviceHandle Open(char letter) = 0;
  // Runs one command to its end or its time-out; false when the call itself failed.
  virtual bool PassThrough(DeviceHandle device, ScsiCommand& command) = 0;
  virtual void Close(DeviceHandle device) = 0;

  // A system without drive letters (Linux) names its drives by device node instead, in scan order,
  // and answers NoRootDir for every letter; a bus with letters has no nodes.
  virtual std::vector<std::string> DeviceNodes() { return {}; }
  // Opens a node of DeviceNodes as Open opens a letter; 0 when it does not open.
  virtual DeviceHandle OpenNode(const std::string& node) {
    (void)node;
    return 0;
  }
};

}  // namespace fennow
