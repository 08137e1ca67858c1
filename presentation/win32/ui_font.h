#pragma once
// The system's user-interface font: the message font of the non-client metrics, at a DPI.

#include <windows.h>

namespace fennow::win {

// The message font at dpi; pixelHeightAt96 0 keeps its own height, else that height at 96 DPI
// scaled to dpi; weight 0 keeps its own. The caller deletes it (DeleteObject).
HFONT CreateUiFont(UINT dpi, int pixelHeightAt96 = 0, int weight = 0);

}  // namespace fennow::win
