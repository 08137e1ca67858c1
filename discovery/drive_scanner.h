#pragma once
// Finds the maker's drives on D: to Z:, keeps their handles in the slot table for one refresh
// cycle, keeps the drive list in step with them, turns its selection into the current drive and
// closes the handles again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/refresh_cycle.h"
#include "accounting/savings.h"
#include "discovery/drive_list.h"
#include "driveaccess/device.h"

namespace fennow {

inline constexpr std::size_t kDriveSlots = 16;

struct DriveSlot {
  DeviceHandle handle = 0;     // 0: empty
  std::int32_t modelCode = 0;  // 0: no drive
};

using SlotTable = std::array<DriveSlot, kDriveSlots>;

class DriveScanner final : public DriveSelection {
 public:
  // The ledger's entry 0 carries the list-filling flag.
  DriveScanner(DriveBus& bus, DriveList& list, SavingsLedger& ledger)
      : bus_(bus), list_(list), ledger_(ledger) {}

  DeviceHandle ScanDrives() override;
  void SelectDrive(CurrentDrive& current) override;
  void CloseDriveHandles(const CurrentDrive& current) override;

  const SlotTable& slots() const { return slots_; }

 private:
  // A kept drive as its list entry shows it.
  struct ListedDrive {
    char letter;
    std::wstring entry;  // "MTX (E:)"
    bool operator==(const ListedDrive&) const = default;
  };

  void FillList(std::vector<ListedDrive> drives, bool firstFill);

  DriveBus& bus_;
  DriveList& list_;
  SavingsLedger& ledger_;
  SlotTable slots_{};
  std::vector<ListedDrive> listed_;  // what the list shows, entry by entry
  std::vector<ListedDrive> kept_;    // by this scan, slot by slot
};

}  // namespace fennow
