#pragma once
// The panel's pixel layout, its transparency key and the slots of its bitmap set: the one table
// the window, its tests, res/art/draw.py and installer/make_help.py go by (draw.py reads the Rect
// lines, kPictureDpis and the colours of this file as text, make_help.py kTransparencyKey).
// Rectangles are in the panel's client pixels at 96 DPI, right and
// bottom exclusive; at another DPI every edge scales (Scaled), so that neighbours stay neighbours.

#include "presentation/display_rules.h"
#include "presentation/dpi.h"

namespace fennow::panel {

struct Rect {
  int left, top, right, bottom;
  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
};

using fennow::kBaseDpi;
using fennow::Scaled;
// A rectangle of the table at dpi, each edge scaled.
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

// The words the program draws over the built-in background, each on one line at the top of its
// rectangle (the drive list's label at its right), in the system's UI font of the character
// height below: the title, the drive list's label, the two headings on their bands, and the label
// above each figure.
inline constexpr Rect kTitleLabel              { 18,  13, 190,  28};
inline constexpr Rect kDriveLabel              { 18,  35, 150,  50};
inline constexpr Rect kCurrentHeading          { 36, 138, 240, 155};
inline constexpr Rect kPowerSavingLabel        { 81, 171, 245, 187};
inline constexpr Rect kReduceCo2Label          { 81, 225, 245, 241};
inline constexpr Rect kAccumulationHeading     { 36, 284, 240, 301};
inline constexpr Rect kAccPowerSavingLabel     { 42, 315, 245, 331};
inline constexpr Rect kAccReduceCo2Label       { 42, 372, 245, 388};
// The logo's two sentences, drawn into the built-in logo, each on at most two lines; clear of the
// growth picture, which lies over the logo's right edge.
inline constexpr Rect kPowerNote               { 19,  75, 142,  98};
inline constexpr Rect kTreeNote                { 19,  98, 142, 121};

// The colour of the background picture around the card, which the window leaves out.
inline constexpr Colour kTransparencyKey {201, 202, 202};
// The card's green, the ground of the labels; the headings' bands; the words' colours.
inline constexpr Colour kCard            {171, 200,  55};
inline constexpr Colour kHeadingBand     { 92, 138,  30};
inline constexpr Colour kLabelInk        { 38,  62,  14};
inline constexpr Colour kHeadingInk      {255, 255, 255};
inline constexpr Colour kLogoInk         { 30,  52,  10};

// Character heights of the words in pixels at 96 DPI (CreateUiFont's pixelHeightAt96).
inline constexpr int kTitleHeight = 11;    // the title and the drive list's label, bold
inline constexpr int kHeadingHeight = 13;  // bold
inline constexpr int kLabelHeight = 12;    // the figures' labels, bold
inline constexpr int kNoteHeight = 9;      // the logo's sentences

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
