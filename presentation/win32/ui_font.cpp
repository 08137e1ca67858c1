#include "presentation/win32/ui_font.h"

namespace fennow::win {

HFONT CreateUiFont(UINT dpi, int pixelHeightAt96, int weight) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // The ...ForDpi form exists from Windows 10 1607 on; before it the system's DPI is the only one,
  // and the font the plain call gives is at that DPI: scaled to dpi from there.
  using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  const auto forDpi = reinterpret_cast<ForDpi>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
  if (forDpi == nullptr || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const HDC screen = ::GetDC(nullptr);
    const int systemDpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    metrics.lfMessageFont.lfHeight =
        ::MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), systemDpi);
  }
  LOGFONTW font = metrics.lfMessageFont;
  if (pixelHeightAt96 != 0) font.lfHeight = -::MulDiv(pixelHeightAt96, static_cast<int>(dpi), 96);
  if (weight != 0) font.lfWeight = weight;
  return ::CreateFontIndirectW(&font);
}

}  // namespace fennow::win
