#pragma once
// Pictures stored as PNG in a module's resources, decoded by the platform's imaging component
// (WIC, on every supported Windows), and made into bitmaps for the controls.

#include <windows.h>

#include <cstddef>

#include "presentation/picture.h"

namespace fennow::win {

// The PNG in data; an empty picture when it does not decode.
Picture DecodePng(const void* data, std::size_t size);
// The PNG of an RCDATA resource of module; an empty picture when there is none.
Picture LoadPngResource(HINSTANCE module, int id);
// A 24-bit DIB section showing the picture, as a bitmap resource loads; the caller's to delete.
// Null for an empty picture.
HBITMAP MakeBitmap(const Picture& picture);

}  // namespace fennow::win
