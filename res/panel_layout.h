#pragma once
// The panel's pixel layout, its transparency key and the slots of its bitmap set: the one table
// the window, its tests, res/art/draw.py and installer/make_help.py go by (draw.py reads the Rect
// lines, kPictureDpis and kTransparencyKey of this file as text, make_help.py kTransparencyKey).
// Rectangles are in the panel's client pixels at 96 DPI, right and
// bottom exclusive; at another DPI every edge scales (Scaled), so that neighbours stay neighbours.

#include "presentation/display_rules.h"

namespace fennow::panel {

struct Rect {
  int left, top, right, bottom;
  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
};

inline constexpr int kBaseDpi = 96;

// A length or coordinate of the table at dpi, rounded to the nearest pixel (halves up).
constexpr int Scaled(int value, int dpi) { return (value * dpi + kBaseDpi / 2) / kBaseDpi; }
constexpr Rect Scaled(const Rect& r, int dpi) {
  return {Scaled(r.left, dpi), Scaled(r.top, dpi), Scaled(r.right, dpi), Scaled(r.bottom, dpi)};
}

struct Colour {
  int red, green, blue;
};

// clang-format off
inline constexpr Rect kBackground      {  0,   0, 256, 432};  // one row more than the window
inline constexpr Rect kWindow          {  0,   0, 256, 431};
inline constexpr Rect kMinimizeButton  {194,  14, 210,  30};
inline constexpr Rect kCloseButton     {215,  14, 231,  30};
inline constexpr Rect kLogo            { 17,  53, 148, 122};
inline constexpr Rect kGrowthPicture   {143,  53, 235, 130};
inline constexpr Rect kDriveList       {155,  32, 233,  52};  // closed: the selection field
inline constexpr Rect kPowerSaving     { 86, 188, 170, 214};
inline constexpr Rect kReduceCo2       { 86, 242, 170, 268};
inline constexpr Rect kAccPowerSaving  { 47, 332, 170, 358};
inline constexpr Rect kAccReduceCo2    { 47, 389, 170, 415};

// The colour of the background picture around the card, which the window leaves out.
inline constexpr Colour kTransparencyKey {201, 202, 202};

// The window's place on the screen: its left edge this far left of the screen's right edge, its
// top this far above the screen's middle (neither beyond the screen's top left corner), both
// scaled as the rectangles are.
inline constexpr int kFromScreenRight = 300;
inline constexpr int kAboveScreenMiddle = 181;

// Slots of the bitmap set: the background, the growth stages from 1 up, the buttons at rest, the
// logo, the buttons hot.
inline constexpr int kBackgroundSlot = 0;
inline constexpr int kFirstStageSlot = 1;
inline constexpr int kMinimizeSlot = kFirstStageSlot + kGrowthStages;
inline constexpr int kCloseSlot = kMinimizeSlot + 1;
inline constexpr int kLogoSlot = kMinimizeSlot + 2;
inline constexpr int kMinimizeHotSlot = kMinimizeSlot + 3;
inline constexpr int kCloseHotSlot = kMinimizeSlot + 4;
inline constexpr int kSlots = kMinimizeSlot + 5;
// clang-format on

// The DPI of each set of pictures that res/art/draw.py draws, smallest first; a DPI between two is
// served by the larger set, scaled down.
inline constexpr int kPictureDpis[] = {96, 144, 192};

}  // namespace fennow::panel
