#pragma once
// The display scale: every length of the program's layouts is given at 96 DPI and drawn at the
// window's DPI, rounded to the nearest pixel (halves up), so that neighbours stay neighbours.

namespace fennow {

inline constexpr int kBaseDpi = 96;

// A length or coordinate at 96 DPI, at dpi.
constexpr int Scaled(int value, int dpi) { return (value * dpi + kBaseDpi / 2) / kBaseDpi; }

}  // namespace fennow
