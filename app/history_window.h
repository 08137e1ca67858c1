#pragma once
// The savings-history window: what one model saved per day over the last 30 days, or per month
// over the last 12, from the journal as it stood when the window opened; a summary line that a
// screen reader reads; the panel's colours, at the window's DPI.

#include <cstdint>
#include <string>

#include "presentation/history_chart.h"
#include "presentation/localization.h"
#include "presentation/win32/window.h"

namespace fennow {

inline constexpr wchar_t kHistoryWindowClass[] = L"FennowHistory";

class HistoryWindow final : public win::CTopLevelWindow {
 public:
  HistoryWindow() = default;
  ~HistoryWindow() override;

  // Opens the window on the journal at journalPath for the current drive's model (0: none), or
  // raises and activates the one already open. Returns once the window has painted.
  void Open(const std::wstring& journalPath, std::int32_t currentModel, const LanguageTexts& texts,
            HICON icon);
  // Gives the window's keyboard interface its turn at a message: Escape closes the window, Tab
  // moves between its switches. True when it took the message.
  bool PreTranslateMessage(MSG& msg);

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  void ShowPeriod(Period period);
  void MakeFonts();
  void FreeFonts();
  void LayOut();
  void Paint(HDC dc, int width, int height) const;
  void DrawScale(HDC dc, const HistoryLayout& layout) const;
  void DrawDates(HDC dc, const HistoryLayout& layout) const;
  void OnDpiChanged(int dpi, const RECT& suggested);
  int Scaled(int pixels) const { return ::MulDiv(pixels, dpi_, 96); }

  LanguageTexts texts_;
  std::wstring label_;
  // Both views, made when the window opens; the records are not kept.
  HistoryChart days_;
  HistoryChart months_;
  const HistoryChart* shown_ = &days_;
  bool unreadable_ = false;  // the journal is there, but could not be read
  int dpi_ = 96;
  HFONT textFont_ = nullptr;
  HFONT titleFont_ = nullptr;
  HBRUSH ground_ = nullptr;
  win::CWindow daysSwitch_;
  win::CWindow monthsSwitch_;
  win::CWindow summary_;
};

}  // namespace fennow
