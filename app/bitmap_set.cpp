#include "app/bitmap_set.h"

#include "presentation/win32/picture.h"

namespace fennow {
namespace {

constexpr std::uint32_t kTransparencyKey = 0xC9CACA;  // the panel's, around the card

// The resource id base of the set that serves dpi, and that set's DPI.
std::pair<int, int> SetFor(int dpi) {
  constexpr int kBases[] = {IDB_SET_96, IDB_SET_144, IDB_SET_192};
  static_assert(std::size(kBases) == std::size(panel::kPictureDpis));
  std::size_t i = 0;
  while (i + 1 < std::size(kBases) && panel::kPictureDpis[i] < dpi) ++i;
  return {kBases[i], panel::kPictureDpis[i]};
}

}  // namespace

BitmapSet::~BitmapSet() {
  for (HBITMAP bitmap : bitmaps_) {
    if (bitmap != nullptr) ::DeleteObject(bitmap);
  }
}

const panel::Rect& BitmapSet::Place(int slot) {
  if (slot == panel::kBackgroundSlot) return panel::kBackground;
  if (slot == panel::kMinimizeSlot || slot == panel::kMinimizeHotSlot) {
    return panel::kMinimizeButton;
  }
  if (slot == panel::kCloseSlot || slot == panel::kCloseHotSlot) return panel::kCloseButton;
  if (slot == panel::kLogoSlot) return panel::kLogo;
  return panel::kGrowthPicture;
}

void BitmapSet::Load(HINSTANCE instance, int dpi) {
  const auto [base, setDpi] = SetFor(dpi);
  for (int slot = 0; slot < kSize; ++slot) {
    HBITMAP& bitmap = bitmaps_[static_cast<std::size_t>(slot)];
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    Picture picture = win::LoadPngResource(instance, base + kResources[slot]);
    if (setDpi != dpi) {
      const panel::Rect place = panel::Scaled(Place(slot), dpi);
      const bool keyed = slot == panel::kBackgroundSlot;
      picture = Resample(picture, place.width(), place.height(),
                         keyed ? std::optional(kTransparencyKey) : std::nullopt);
    }
    bitmap = win::MakeBitmap(picture);
  }
}

}  // namespace fennow
