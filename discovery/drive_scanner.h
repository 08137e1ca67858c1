#pragma once
// Finds the maker's drives among the bus's devices (D: to Z:, or device nodes), keeps their
// handles in the slot table for one refresh cycle, keeps the drive list in step with them, turns
// its selection into the current drive and closes the handles again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/refresh_cycle.h"
#include "discovery/drive_list.h"
#include "discovery/model_table.h"
#include "driveaccess/device.h"
#include "driveaccess/drive_queries.h"

namespace fennow {

inline constexpr std::size_t kDriveSlots = 16;

struct DriveSlot {
  DeviceHandle handle = 0;     // 0: empty
  std::int32_t modelCode = 0;  // 0: no drive
  // Which drive it is, for whoever reports the drives: "E:" or a device node, the texts it
  // answered INQUIRY with, and its model's list label.
  std::string device;
  InquiryResult inquiry;
  std::wstring_view listLabel;
};

using SlotTable = std::array<DriveSlot, kDriveSlots>;

class DriveScanner final : public DriveSelection {
 public:
  // fillList, the ledger's list-filling flag, asks the next scan to fill the list; the scan
  // clears it.
  DriveScanner(DriveBus& bus, DriveList& list, bool& fillList)
      : bus_(bus), list_(list), fillList_(fillList) {}

  DeviceHandle ScanDrives() override;
  void SelectDrive(CurrentDrive& current) override;
  std::vector<KeptDrive> KeptDrives() const override;
  void CloseDriveHandles(const CurrentDrive& current) override;

  const SlotTable& slots() const { return slots_; }

 private:
  // A kept drive as its list entry shows it.
  struct ListedDrive {
    std::string device;  // "E:" or a device node
    std::wstring entry;  // "MTX (E:)"
    bool operator==(const ListedDrive&) const = default;
  };

  // Identifies the opened drive and keeps it in the next slot, or closes it again.
  bool Keep(DeviceHandle device, const std::string& name, CodeCounters& counters);
  void FillList(std::vector<ListedDrive> drives, bool firstFill);

  DriveBus& bus_;
  DriveList& list_;
  bool& fillList_;
  SlotTable slots_{};
  std::vector<ListedDrive> listed_;  // what the list shows, entry by entry
  std::vector<ListedDrive> kept_;    // by this scan, slot by slot
};

}  // namespace fennow
