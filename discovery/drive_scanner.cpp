#include "discovery/drive_scanner.h"

#include <string>
#include <string_view>

#include "discovery/model_table.h"
#include "driveaccess/drive_queries.h"

namespace fennow {
namespace {

constexpr std::string_view kMakersVendor = "KIVO    ";

}  // namespace

DeviceHandle DriveScanner::ScanDrives() {
  slots_ = {};
  CodeCounters counters{};
  std::size_t kept = 0;
  DeviceHandle last = 0;
  bool& fillList = ledger_.listFillingFlag();
  // With all slots taken the walk ends: a further drive is never opened, so it cannot leak and
  // has no list entry to select another drive's handle with.
  for (char letter = 'D'; letter <= 'Z' && kept < kDriveSlots; ++letter) {
    if (bus_.DriveTypeOf(letter) != DriveType::CdRom) continue;
    const DeviceHandle device = bus_.Open(letter);
    if (device == 0) continue;
    InquiryResult id;
    InquireDrive(bus_, device, id);  // a failed INQUIRY leaves "X", which matches nothing
    const auto model =
        id.vendor == kMakersVendor ? LookupModel(id.product, counters) : std::nullopt;
    if (!model) {
      bus_.Close(device);
      continue;
    }
    if (fillList) list_.AddString(std::wstring(model->listLabel) + L" (" + wchar_t(letter) + L":)");
    slots_[kept++] = {device, model->modelCode};
    last = device;
  }
  if (fillList) {
    list_.SetCurSel(0);
    fillList = false;
  }
  return last;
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
