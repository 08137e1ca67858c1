#pragma once
// The history window's content, computed from the journal's sums: the bars of all drives' or one
// model's last 30 days or 12 months with their axes and heights, the running total on an axis of
// its own, the figures in units that read, the summary line, the palette and where each part lies
// in the window at a DPI.

#include <cstdint>
#include <string>
#include <vector>

#include "accounting/history.h"
#include "accounting/journal.h"
#include "presentation/localization.h"

namespace fennow {

// The panel's palette (res/art/draw.py): the card's green, the figures' light field with its edge
// and the labels' ink; the bars a leaf green and the running total a dark blue, each at a contrast
// of 3:1 or more against the field and against the other.
struct ChartColour {
  std::uint8_t red, green, blue;
};
inline constexpr ChartColour kHistoryGround{171, 200, 55};
inline constexpr ChartColour kHistoryPlot{240, 247, 214};
inline constexpr ChartColour kHistoryGrid{208, 226, 140};
inline constexpr ChartColour kHistoryInk{38, 62, 14};
inline constexpr ChartColour kHistoryBar{70, 150, 44};
// The period under way: this lighter inside, edged in kHistoryBar.
inline constexpr ChartColour kHistoryBarSoFar{196, 226, 160};
inline constexpr ChartColour kHistoryRunningTotal{20, 30, 90};

// The contrast ratio of two colours as WCAG 2 defines it, 1 to 21.
double ContrastRatio(const ChartColour& a, const ChartColour& b);

inline constexpr int kHistoryDays = 30;
inline constexpr int kHistoryMonths = 12;
// The model code that stands for the sum of all drives; real ones are 1 to 999.
inline constexpr std::int32_t kAllModels = 0;

// What the window keeps of the journal: the sums of the days and months it shows and of as many
// before them, each by model.
struct HistorySums {
  std::int32_t today = 0;
  std::int32_t thisMonth = 0;
  std::vector<PeriodSum> days;
  std::vector<PeriodSum> months;
};
// The sums of records, counted at now as SumsByPeriod counts them.
HistorySums SumHistory(const std::vector<JournalRecord>& records, const JournalTime& now);
// The same of the journal at path, summed as it is read, newest first, and only as far back as
// the sums reach: a long journal is read for its last two years only. outcome tells how the read
// ended.
HistorySums ReadHistory(const std::wstring& path, const JournalTime& now, ReadOutcome& outcome);
// The model codes with a sum, in order.
std::vector<std::int32_t> HistoryModels(const HistorySums& sums);

struct HistoryBar {
  std::int32_t period = 0;  // a day or a month, as accounting/history.h counts them
  std::int64_t whHundredths = 0;
  std::int64_t co2Hundredths = 0;
};

struct HistoryChart {
  Period period = Period::kDay;
  bool hasHistory = false;       // a record of the model (of any, for all) counts in a bar
  std::vector<HistoryBar> bars;  // oldest first, the period under way last
  // The axes' tops: 1, 2 or 5 times a power of ten, the bars' >= every bar, the running total's
  // >= the period's total.
  std::int64_t scaleHundredths = 1;
  std::int64_t totalScaleHundredths = 1;
  std::int64_t totalWhHundredths = 0;
  std::int64_t totalCo2Hundredths = 0;
  // The Wh of the as many days or months before the first bar.
  std::int64_t previousWhHundredths = 0;

  // Each bar's height in a plot plotHeight pixels high, to the nearest pixel; none below zero.
  std::vector<int> BarHeights(int plotHeight) const;
  // The running total's height after each bar on its own axis.
  std::vector<int> RunningTotalHeights(int plotHeight) const;
};

// The chart of model's (kAllModels: every model's summed) last kHistoryDays days or
// kHistoryMonths months; a sum dated after the period under way counts in it.
HistoryChart MakeHistoryChart(const HistorySums& sums, std::int32_t model, Period period);

// A figure in the unit that reads: Wh below 1,000 Wh, kWh from there; g and kg likewise.
std::wstring EnergyText(std::int64_t whHundredths);
std::wstring MassText(std::int64_t gHundredths);
// An axis's labels, top to bottom at the top, the middle and the bottom, of an axis from 0 to
// top hundredths of Wh: the top's with its unit; the middle's empty when it has no figure of two
// decimals.
std::vector<std::wstring> AxisLabels(std::int64_t topHundredths);

// The summary line of the whole period: its figures and how it compares with the period before
// (nothing of that when there was no saving before).
std::wstring HistorySummary(const HistoryChart& chart, const LanguageTexts& texts);
// The change from before to now as "+12 %" (rounded to whole percents, half away from zero).
std::wstring PercentChange(std::int64_t before, std::int64_t now);
// The line of one bar, with its date as the caller writes it: "so far" for the period under way.
std::wstring BarSummary(const HistoryChart& chart, std::size_t bar, const std::wstring& date,
                        const LanguageTexts& texts);

struct ChartBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const ChartBox&) const = default;
};

// 96-DPI pixels of the window's edge, which nothing drawn reaches into.
inline constexpr int kHistoryMargin = 12;
// Likewise, half the height of a scale's label, centred on its mark.
inline constexpr int kHistoryHalfLabel = 10;

// Where the parts lie in a client area of width x height pixels at dpi: 96-DPI places times
// dpi / 96, but the scales' columns as wide as their widest label measured in the window's font.
struct HistoryLayout {
  ChartBox models;  // the choice of all drives or one model
  ChartBox daysSwitch;
  ChartBox monthsSwitch;
  ChartBox copy;
  ChartBox plot;        // the bars stand on its bottom edge
  ChartBox axis;        // the dates, under the plot
  ChartBox barScale;    // left of the plot: the bars' labels, right-aligned
  ChartBox totalScale;  // right of the plot: the running total's labels, left-aligned
  ChartBox totalTitle;  // above the running total's labels
  ChartBox summary;     // the summary line's control
};
HistoryLayout LayOutHistory(int width, int height, int dpi, int barLabelWidth, int totalLabelWidth);
// The smallest client area the window keeps, at dpi.
ChartBox SmallestHistoryClient(int dpi);
// The usual client area, at dpi.
ChartBox HistoryClient(int dpi);

// Bar index of count in plot: its columns (right exclusive), the full height of the plot.
ChartBox BarBox(const ChartBox& plot, int index, int count);
// The bar whose share of the plot's width holds x, or -1 outside the plot.
int BarAt(const ChartBox& plot, int x, int count);

}  // namespace fennow
