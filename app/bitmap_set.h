#pragma once
// The panel's sixteen pictures from the program's resources, loaded once and kept for the life of
// the program; the controls only show them.

#include <windows.h>

#include <array>

namespace fennow {

class BitmapSet {
 public:
  static constexpr int kSize = 16;
  // Resource of each slot: background, ten growth stages, the buttons at rest, logo, buttons hot.
  static constexpr std::array<int, kSize> kResources{154, 155, 156, 157, 158, 159, 161, 162,
                                                     163, 164, 165, 160, 167, 168, 173, 174};

  BitmapSet() = default;
  ~BitmapSet();
  BitmapSet(const BitmapSet&) = delete;
  BitmapSet& operator=(const BitmapSet&) = delete;

  // Loads every slot in order; a slot that does not load stays null.
  void Load(HINSTANCE instance);
  HBITMAP operator[](int slot) const { return bitmaps_.at(static_cast<std::size_t>(slot)); }
  // The tree of growth stage 1 to 10: slots 1 to 10.
  HBITMAP GrowthStage(int stage) const { return (*this)[stage]; }
  // The bitmap loaded from a resource of the set, or null.
  HBITMAP ByResource(int resource) const;

 private:
  std::array<HBITMAP, kSize> bitmaps_{};
};

}  // namespace fennow
