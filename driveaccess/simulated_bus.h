#pragma once
// A DriveBus that plays the drives described in SimDrives.ini in the install directory, for tests
// and the demonstration program. The file is read again whenever its size or last-write time
// changes, or while it is younger than the time stamp's resolution.
//
// One section per letter ([D]); keys (case-insensitive, values trimmed, ';' starts a comment):
//   Type        none | removable | fixed | remote | cdrom | ramdisk        (none)
//   Open        ok | fail: whether the device opens                        (ok)
//   Inquiry     ok | fail: fail ends INQUIRY with sense 05/24/00           (ok)
//   Vendor      padded with blanks to 8 bytes                              (empty)
//   Product     padded with blanks to 16 bytes, inner blanks kept          (empty)
//   InquiryHex  reply bytes from byte 8 on, in hex; replaces Vendor and Product
//   Counter     successive counter replies: 0..65535 | fail (05/20/00) | sense:KK/AA/QQ |
//               status:SS (SCSI status SS in hex and no sense data, as 18: RESERVATION CONFLICT)
//               (empty: every read fails)
//   Step        after the list, each reply adds Step to the last number, wrapping at 65536;
//               0 repeats the last reply                                   (0)
// A malformed line or value is ignored; the first valid value of a key counts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/file_stamp.h"
#include "driveaccess/device.h"

namespace fennow {

// One drive as the file describes it, with its place in its counter list.
struct SimulatedDrive {
  struct Sense {
    std::uint8_t key, asc, ascq;
    bool operator==(const Sense&) const = default;
  };
  struct StatusOnly {
    std::uint8_t scsiStatus;
    bool operator==(const StatusOnly&) const = default;
  };
  using CounterItem = std::variant<std::uint16_t, Sense, StatusOnly>;

  DriveType type = DriveType::NoRootDir;
  bool opens = true;
  bool inquiryFails = false;
  std::vector<std::uint8_t> inquiryText;  // reply bytes from byte 8 on
  std::vector<CounterItem> counter;
  std::uint16_t step = 0;
  std::size_t reads = 0;  // counter commands answered under this counter and step
  unsigned arrival = 0;   // which coming of a drive on its letter this is
};

// Drive letters as volume notifications name them: bit 0 stands for A:.
using DriveLetters = std::uint32_t;

struct DriveChanges {
  DriveLetters arrived = 0;
  DriveLetters removed = 0;
  bool operator==(const DriveChanges&) const = default;
};

class SimulatedDriveBus final : public DriveBus {
 public:
  static constexpr std::size_t kClosedKept = 1024;

  // The install directory ends in a path separator.
  explicit SimulatedDriveBus(const std::wstring& installDirectory);

  // The CD-ROM letters of D: to Z:, as "E:".
  std::vector<std::string> Devices() override;
  // A letter with its colon; nothing else opens.
  DeviceHandle Open(const std::string& device) override;
  CallOutcome PassThrough(DeviceHandle device, ScsiCommand& command) override;
  void Close(DeviceHandle device) override;
  // The simulated drives are no system's: nothing refuses them.
  std::string Refusal() const override { return {}; }

  // What the file says of a letter's root, 'A' to 'Z'.
  DriveType DriveTypeOf(char letter);

  // The letters whose drive came or went since the last call, after taking in any change of the
  // file. A drive that another takes the place of has gone and come; a new counter changes nothing.
  DriveChanges TakeChanges();

  // How the handles were used, so tests can prove that nothing leaks and nothing closes twice.
  int opens() const { return opens_; }
  int closes() const { return closes_; }
  // The last kClosedKept handles closed, in the order of closing: the closes of a few cycles, while
  // the demonstration program keeps the same memory however long it runs.
  const std::deque<DeviceHandle>& closed() const { return closed_; }
  int strayCloses() const { return strayCloses_; }  // of handles not open at the time
  std::size_t openHandles() const { return open_.size(); }

 private:
  // The letter's drive when it can be opened, after taking in any change of the file.
  SimulatedDrive* Reachable(char letter);
  void Refresh();

  struct OpenDevice {
    char letter;
    unsigned arrival;  // of the drive it was opened on
  };

  std::wstring file_;
  bool looked_ = false;  // at the file, at least once
  std::optional<FileStamp> stamp_;
  std::string text_;  // the file as last parsed
  std::array<std::optional<SimulatedDrive>, 26> drives_;
  unsigned arrivals_ = 0;
  DriveChanges changes_;
  std::map<DeviceHandle, OpenDevice> open_;
  DeviceHandle nextHandle_ = 0x1000;
  int opens_ = 0;
  int closes_ = 0;
  std::deque<DeviceHandle> closed_;
  int strayCloses_ = 0;
};

}  // namespace fennow
