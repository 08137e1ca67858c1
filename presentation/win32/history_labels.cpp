#include "presentation/win32/history_labels.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace fennow::win {
namespace {

int Widest(HDC dc, const std::vector<std::wstring>& texts) {
  int widest = 0;
  for (const std::wstring& text : texts) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  return widest;
}

}  // namespace

std::wstring HistoryDate(const HistoryBar& bar, Period period, bool inLine) {
  const std::int32_t day = period == Period::kDay ? bar.period : FirstDayOfMonth(bar.period);
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(static_cast<int>(date.year()));
  time.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
  time.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
  wchar_t text[80] = L"";
  if (period == Period::kDay) {
    ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text, 80, nullptr);
  } else {
    ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, inLine ? L"MMMM yyyy" : L"MMM", text, 80,
                      nullptr);
  }
  return text;
}

HistoryLayout MeasuredHistoryLayout(HFONT font, const HistoryChart& chart,
                                    const std::wstring& totalTitle, int width, int height,
                                    int dpi) {
  const HDC dc = ::GetDC(nullptr);
  const HGDIOBJ old = ::SelectObject(dc, font);
  std::vector<std::wstring> totals = AxisLabels(chart.totalScaleHundredths);
  totals.push_back(totalTitle);
  const int barWidth = Widest(dc, AxisLabels(chart.scaleHundredths));
  const int totalWidth = Widest(dc, totals);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return LayOutHistory(width, height, dpi, barWidth, totalWidth);
}

}  // namespace fennow::win
