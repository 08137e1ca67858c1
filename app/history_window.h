#pragma once
// The savings-history window: what all drives, or one model, saved per day over the last 30 days
// or per month over the last 12, from the journal as it stood when the window opened; the running
// total on an axis of its own; a bar's figures on hover and by the Left and Right keys; a summary
// line that a screen reader reads; a copy of the periods shown for spreadsheets. The panel's
// colours, the system's font, at the window's DPI.

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/dpi.h"
#include "presentation/history_chart.h"
#include "presentation/localization.h"
#include "presentation/win32/scoped_gdi.h"
#include "presentation/win32/window.h"

namespace fennow {

inline constexpr wchar_t kHistoryWindowClass[] = L"FennowHistory";

class HistoryWindow final : public win::CTopLevelWindow {
 public:
  HistoryWindow() = default;

  // Opens the window on the journal at journalPath, all drives shown, or raises and activates the
  // one already open. Returns once the window has painted.
  void Open(const std::wstring& journalPath, const LanguageTexts& texts, HICON icon);
  // Gives the window's keyboard interface its turn at a message: Escape closes the window, Tab
  // moves between its controls, Left and Right on the summary line select a bar. True when it
  // took the message.
  bool PreTranslateMessage(MSG& msg) override;

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  void OnPaint(HDC dc, int width, int height) override;
  void OnSize(int width, int height) override;
  void OnDpiChanged(int dpi, const RECT& suggested) override;
  void OnDestroy() override;

 private:
  void CreateControls();
  void CreateTooltip();
  void ShowModel(std::int32_t model);
  void ShowPeriod(Period period);
  // Selects bar (-1: none) and tells it in the summary line and, at tip, in the tooltip.
  void Select(int bar, POINT tip);
  void SelectByKey(int step);
  void OnMouseMove(int x, int y);
  void Copy() const;
  void MakeFonts();
  HistoryLayout Layout() const;
  void LayOut();
  void Paint(HDC dc, int width, int height) const;
  void DrawScales(HDC dc, const HistoryLayout& layout) const;
  void DrawDates(HDC dc, const HistoryLayout& layout) const;
  void DrawBars(HDC dc, const HistoryLayout& layout) const;
  void OnMouseLeave();
  POINT SmallestSize() const;
  int Scaled(int pixels) const { return ::fennow::Scaled(pixels, dpi_); }

  LanguageTexts texts_;
  // The journal's sums as it stood when the window opened; the records are not kept.
  HistorySums sums_;
  std::vector<std::int32_t> models_;  // in the order of the choice, after all drives
  std::int32_t model_ = kAllModels;
  // Both views of the model shown.
  HistoryChart days_;
  HistoryChart months_;
  const HistoryChart* shown_ = &days_;
  int selected_ = -1;        // the bar selected, or none
  bool unreadable_ = false;  // the journal is there, but could not be read
  bool tracking_ = false;    // the mouse's leaving is asked for
  int dpi_ = 96;
  win::ScopedFont font_;
  win::ScopedBrush ground_;
  win::CWindow modelsChoice_;
  win::CWindow daysSwitch_;
  win::CWindow monthsSwitch_;
  win::CWindow copyButton_;
  win::CWindow summary_;
  win::CWindow tooltip_;
  std::wstring tipText_;
};

}  // namespace fennow
