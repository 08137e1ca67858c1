#pragma once
// The panel's sixteen pictures from the program's resources for the panel's DPI, kept until the
// DPI changes; the controls only show them.

#include <windows.h>

#include <array>
#include <iterator>

#include "res/panel_layout.h"
#include "res/resource.h"

namespace fennow {

// The tree's pictures, stage 1 first.
inline constexpr int kStageBitmaps[] = {IDB_STAGE1, IDB_STAGE2, IDB_STAGE3, IDB_STAGE4,
                                        IDB_STAGE5, IDB_STAGE6, IDB_STAGE7, IDB_STAGE8,
                                        IDB_STAGE9, IDB_STAGE10};
static_assert(std::size(kStageBitmaps) == kGrowthStages, "one picture for each growth stage");

constexpr std::array<int, panel::kSlots> SlotResources() {
  std::array<int, panel::kSlots> resources{};
  resources[panel::kBackgroundSlot] = IDB_BACKGROUND;
  int slot = panel::kFirstStageSlot;
  for (const int stage : kStageBitmaps) resources[slot++] = stage;
  resources[panel::kMinimizeSlot] = IDB_MINIMIZE;
  resources[panel::kCloseSlot] = IDB_CLOSE;
  resources[panel::kLogoSlot] = IDB_LOGO;
  resources[panel::kMinimizeHotSlot] = IDB_MINIMIZE_HOT;
  resources[panel::kCloseHotSlot] = IDB_CLOSE_HOT;
  return resources;
}

class BitmapSet {
 public:
  static constexpr int kSize = panel::kSlots;
  // The resource of each slot.
  static constexpr std::array<int, kSize> kResources = SlotResources();

  BitmapSet() = default;
  ~BitmapSet();
  BitmapSet(const BitmapSet&) = delete;
  BitmapSet& operator=(const BitmapSet&) = delete;

  // Loads every slot in order for dpi, freeing what the slots held; a slot that does not load stays
  // null. The set drawn for dpi when there is one; between two, the larger scaled down, and beyond
  // the largest that one scaled up.
  void Load(HINSTANCE instance, int dpi = panel::kBaseDpi);
  // Where the picture of a slot lies on the panel at 96 DPI; its size at a DPI is that of the
  // rectangle scaled.
  static const panel::Rect& Place(int slot);
  HBITMAP operator[](int slot) const { return bitmaps_.at(static_cast<std::size_t>(slot)); }
  // The tree of growth stage 1 to kGrowthStages.
  HBITMAP GrowthStage(int stage) const { return (*this)[panel::kFirstStageSlot + stage - 1]; }

 private:
  std::array<HBITMAP, kSize> bitmaps_{};
};

}  // namespace fennow
