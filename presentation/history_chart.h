#pragma once
// The history window's content, computed from the journal's records: the bars of one model's last
// 30 days or 12 months with their scale and heights, the running total, the summary line, and
// where each part lies in the window at a DPI.

#include <cstdint>
#include <string>
#include <vector>

#include "accounting/history.h"
#include "accounting/journal.h"
#include "presentation/localization.h"

namespace fennow {

// The panel's palette (res/art/draw.py): the card's green, the figures' light field with its edge,
// the labels' ink, the heading band's green for the running total, and the tree's leaf for the
// bars.
struct ChartColour {
  std::uint8_t red, green, blue;
};
inline constexpr ChartColour kHistoryGround{171, 200, 55};
inline constexpr ChartColour kHistoryPlot{240, 247, 214};
inline constexpr ChartColour kHistoryGrid{208, 226, 140};
inline constexpr ChartColour kHistoryInk{38, 62, 14};
inline constexpr ChartColour kHistoryRunningTotal{92, 138, 30};
inline constexpr ChartColour kHistoryBar{58, 128, 36};

inline constexpr int kHistoryDays = 30;
inline constexpr int kHistoryMonths = 12;

struct HistoryBar {
  std::int32_t period = 0;  // a day or a month, as accounting/history.h counts them
  std::int64_t whHundredths = 0;
  std::int64_t co2Hundredths = 0;
};

struct HistoryChart {
  Period period = Period::kDay;
  bool hasHistory = false;           // a record of the model counts in one of the bars
  std::vector<HistoryBar> bars;      // oldest first, the current day or month last
  std::int64_t scaleHundredths = 1;  // the axis's top: 1, 2 or 5 times a power of ten, >= every bar
  std::int64_t totalWhHundredths = 0;
  std::int64_t totalCo2Hundredths = 0;

  // Each bar's height in a plot plotHeight pixels high, to the nearest pixel; none below zero.
  std::vector<int> BarHeights(int plotHeight) const;
  // The running total's height after each bar, the period's total reaching the top.
  std::vector<int> RunningTotalHeights(int plotHeight) const;
};

// The chart of the model's last kHistoryDays days or kHistoryMonths months to now, counted as
// SumsByPeriod counts them (a record dated after now counts today).
HistoryChart MakeHistoryChart(const std::vector<JournalRecord>& records, std::int32_t modelCode,
                              Period period, const JournalTime& now);
// How far back both views reach at now: the journal's records before it make no bar
// (DecodeJournal's since), so that a long journal is decoded for its last months only.
std::int64_t HistorySince(const JournalTime& now);

// The model the window shows: the current drive's, or with none the one of the newest record (0
// when there are none either), so that a drive taken out still has its history.
std::int32_t HistoryModel(const std::vector<JournalRecord>& records, std::int32_t currentModel);

// The summary line: the period's Wh and g in the panel's figures, or that it has no record.
std::wstring HistorySummary(const HistoryChart& chart, const LanguageTexts& texts);

struct ChartBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ChartBox&) const = default;
};

// Where the parts lie in a client area of width x height pixels at dpi: 96-DPI places times
// dpi / 96.
struct HistoryLayout {
  ChartBox title;
  ChartBox daysSwitch;
  ChartBox monthsSwitch;
  ChartBox plot;       // the bars stand on its bottom edge
  ChartBox axis;       // the dates, under the plot
  ChartBox summary;    // the summary line's control
  int scaleWidth = 0;  // left of the plot: the scale's figures
};
HistoryLayout LayOutHistory(int width, int height, int dpi);
// The smallest client area the window keeps, at dpi.
ChartBox SmallestHistoryClient(int dpi);
// The usual client area, at dpi.
ChartBox HistoryClient(int dpi);

// Bar index of count in plot: its columns (right exclusive), the full height of the plot.
ChartBox BarBox(const ChartBox& plot, int index, int count);

}  // namespace fennow
