#include "presentation/win32/ui_font.h"

#include "presentation/dpi.h"

namespace fennow::win {
namespace {

// The system's fonts as laid out for dpi. SystemParametersInfoForDpi comes with Windows 10 1607;
// before it the system's own metrics are those of the system's DPI, scaled here.
NONCLIENTMETRICSW MetricsFor(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  using ForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
  static const auto forDpi = reinterpret_cast<ForDpi>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32"), "SystemParametersInfoForDpi")));
  if (forDpi != nullptr &&
      forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) != FALSE) {
    return metrics;
  }
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HDC screen = ::GetDC(nullptr);
  const int systemDpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  metrics.lfMessageFont.lfHeight =
      ::MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), systemDpi);
  return metrics;
}

}  // namespace

HFONT CreateUiFont(UINT dpi, int pixelHeightAt96, int weight) {
  LOGFONTW face = MetricsFor(dpi).lfMessageFont;
  if (pixelHeightAt96 != 0) face.lfHeight = -Scaled(pixelHeightAt96, static_cast<int>(dpi));
  if (weight != 0) face.lfWeight = weight;
  return ::CreateFontIndirectW(&face);
}

}  // namespace fennow::win
