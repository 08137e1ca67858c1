#pragma once
// The system's user-interface font: the message font, which the system links to a font of each
// script, so that every language's text shows its own glyphs.

#include <windows.h>

namespace fennow::win {

// The message font at dpi; a pixelHeightAt96 other than 0 gives its character height in pixels at
// 96 DPI (scaled to dpi), a weight other than 0 its weight. The font is the caller's to delete.
HFONT CreateUiFont(UINT dpi, int pixelHeightAt96 = 0, int weight = 0);

}  // namespace fennow::win
