#pragma once
// The history chart's texts as the window draws them: its dates in the user's locale, and its
// layout with the scales' columns as wide as their labels measured in the window's font.

#include <windows.h>

#include <string>

#include "presentation/history_chart.h"

namespace fennow::win {

// A bar's date: the short date of a day; a month's abbreviated name under its bar, its name and
// year in a line of text (inLine).
std::wstring HistoryDate(const HistoryBar& bar, Period period, bool inLine);

// LayOutHistory with the widest label of each scale of chart in font, the running total's title
// among them.
HistoryLayout MeasuredHistoryLayout(HFONT font, const HistoryChart& chart,
                                    const std::wstring& totalTitle, int width, int height, int dpi);

}  // namespace fennow::win
