#include "discovery/drive_scanner.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/utf8.h"
#include "discovery/model_table.h"
#include "driveaccess/drive_queries.h"

namespace fennow {
namespace {

constexpr std::string_view kMakersVendor = "KIVO    ";

}  // namespace

DeviceHandle DriveScanner::ScanDrives() {
  slots_ = {};
  kept_.clear();
  CodeCounters counters{};
  DeviceHandle last = 0;
  // With all slots taken the walk ends: a further drive is never opened, so it cannot leak and
  // has no list entry to select another drive's handle with.
  for (const std::string& name : bus_.Devices()) {
    if (kept_.size() == kDriveSlots) break;
    const DeviceHandle device = bus_.Open(name);
    if (device != 0 && Keep(device, name, counters)) last = device;
  }
  // Entry k stands for slot k: when drives have come or gone, the list is filled again.
  if (fillList_ || kept_ != listed_) FillList(kept_, fillList_);
  fillList_ = false;
  return last;
}

bool DriveScanner::Keep(DeviceHandle device, const std::string& name, CodeCounters& counters) {
  InquiryResult id;
  InquireDrive(bus_, device, id);  // a failed INQUIRY leaves "X", which matches nothing
  const auto model = id.vendor == kMakersVendor ? LookupModel(id.product, counters) : std::nullopt;
  if (!model) {
    bus_.Close(device);
    return false;
  }
  kept_.push_back({name, std::wstring(model->listLabel) + L" (" + Wide(name) + L")"});
  slots_[kept_.size() - 1] = {device, model->modelCode, name, std::move(id), model->listLabel};
  return true;
}

// The selection stays with its drive letter while a drive is listed on it; entry 0 otherwise.
void DriveScanner::FillList(std::vector<ListedDrive> drives, bool firstFill) {
  int select = 0;
  const int selected = firstFill ? -1 : list_.GetCurSel();
  if (selected >= 0 && static_cast<std::size_t>(selected) < listed_.size()) {
    for (std::size_t k = 0; k < drives.size(); ++k) {
      if (drives[k].device == listed_[static_cast<std::size_t>(selected)].device) {
        select = static_cast<int>(k);
      }
    }
  }
  if (!firstFill) list_.ResetContent();
  for (const ListedDrive& d : drives) list_.AddString(d.entry);
  list_.SetCurSel(select);
  listed_ = std::move(drives);
}

void DriveScanner::SelectDrive(CurrentDrive& current) {
  current.slotIndex = list_.GetCurSel();
  current.modelCode = 0;
  if (current.slotIndex < 0 || current.slotIndex >= static_cast<std::int32_t>(kDriveSlots)) return;
  const DriveSlot& slot = slots_[static_cast<std::size_t>(current.slotIndex)];
  if (slot.handle == 0) return;  // the entry's drive is gone from this scan
  current.modelCode = slot.modelCode;
  current.handle = slot.handle;
}

std::vector<KeptDrive> DriveScanner::KeptDrives() const {
  std::vector<KeptDrive> kept;
  for (const DriveSlot& slot : slots_) {
    if (slot.handle == 0) break;  // slots fill in order
    kept.push_back({slot.handle, slot.modelCode, slot.device});
  }
  return kept;
}

void DriveScanner::CloseDriveHandles(const CurrentDrive& current) {
  if (current.handle != 0) bus_.Close(current.handle);
  for (const DriveSlot& slot : slots_) {
    if (slot.handle != 0 && slot.handle != current.handle) bus_.Close(slot.handle);
  }
}

}  // namespace fennow
