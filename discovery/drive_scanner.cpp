#include "discovery/drive_scanner.h"

#include <string>
#include <string_view>

#include "driveaccess/drive_queries.h"

namespace fennow {
namespace {

constexpr std::string_view kMakersVendor = "KIVO    ";

}  // namespace

DeviceHandle DriveScanner::ScanDrives() {
  slots_ = {};
  CodeCounters counters{};
  kept_ = 0;
  last_ = 0;
  // With all slots taken the walk ends: a further drive is never opened, so it cannot leak and
  // has no list entry to select another drive's handle with.
  for (char letter = 'D'; letter <= 'Z' && kept_ < kDriveSlots; ++letter) {
    if (bus_.DriveTypeOf(letter) != DriveType::CdRom) continue;
    const DeviceHandle device = bus_.Open(letter);
    if (device != 0) Consider(device, std::string{letter, ':'}, counters);
  }
  for (const std::string& node : bus_.DeviceNodes()) {
    if (kept_ == kDriveSlots) break;
    const DeviceHandle device = bus_.OpenNode(node);
    if (device != 0) Consider(device, node, counters);
  }
  bool& fillList = ledger_.listFillingFlag();
  if (fillList) {
    list_.SetCurSel(0);
    fillList = false;
  }
  return last_;
}

void DriveScanner::Consider(DeviceHandle device, const std::string& name, CodeCounters& counters) {
  InquiryResult id;
  InquireDrive(bus_, device, id);  // a failed INQUIRY leaves "X", which matches nothing
  const auto model = id.vendor == kMakersVendor ? LookupModel(id.product, counters) : std::nullopt;
  if (!model) {
    bus_.Close(device);
    return;
  }
  if (ledger_.listFillingFlag()) {
    list_.AddString(std::wstring(model->listLabel) + L" (" +
                    std::wstring(name.begin(), name.end()) + L")");
  }
  slots_[kept_++] = {device, model->modelCode, name, std::move(id), model->listLabel};
  last_ = device;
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

void DriveScanner::CloseDriveHandles(const CurrentDrive& current) {
  if (current.handle != 0) bus_.Close(current.handle);
  for (const DriveSlot& slot : slots_) {
    if (slot.handle != 0 && slot.handle != current.handle) bus_.Close(slot.handle);
  }
}

}  // namespace fennow
