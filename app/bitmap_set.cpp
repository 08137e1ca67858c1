#include "app/bitmap_set.h"

namespace fennow {

BitmapSet::~BitmapSet() {
  for (HBITMAP bitmap : bitmaps_) {
    if (bitmap != nullptr) ::DeleteObject(bitmap);
  }
}

void BitmapSet::Load(HINSTANCE instance) {
  for (int slot = 0; slot < kSize; ++slot) {
    HBITMAP& bitmap = bitmaps_[static_cast<std::size_t>(slot)];
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    bitmap = static_cast<HBITMAP>(::LoadImageW(instance, MAKEINTRESOURCEW(kResources[slot]),
                                               IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  }
}

HBITMAP BitmapSet::ByResource(int resource) const {
  for (int slot = 0; slot < kSize; ++slot) {
    if (kResources[slot] == resource) return (*this)[slot];
  }
  return nullptr;
}

}  // namespace fennow
