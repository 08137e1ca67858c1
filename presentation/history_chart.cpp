#include "presentation/history_chart.h"

#include <algorithm>

#include "presentation/display_rules.h"

namespace fennow {
namespace {

// 96-DPI places.
constexpr int kMargin = 12;
constexpr int kTop = 10;
constexpr int kSwitchWidth = 80;
constexpr int kSwitchHeight = 26;
constexpr int kSwitchGap = 6;
constexpr int kPlotTop = 48;
constexpr int kScaleWidth = 52;
constexpr int kTotalWidth = 72;  // right of the plot: the running total's figure
constexpr int kAxisHeight = 20;
constexpr int kSummaryHeight = 22;
constexpr int kSummaryGap = 6;

int Scaled(int pixels, int dpi) { return (pixels * dpi + 48) / 96; }

// Height of value against full in a plot of pixels, to the nearest pixel.
int Proportion(std::int64_t value, std::int64_t full, int pixels) {
  if (value <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>((2 * value * pixels + full) / (2 * full), pixels));
}

}  // namespace

std::vector<int> HistoryChart::BarHeights(int plotHeight) const {
  std::vector<int> heights;
  heights.reserve(bars.size());
  for (const HistoryBar& bar : bars) {
    heights.push_back(Proportion(bar.whHundredths, scaleHundredths, plotHeight));
  }
  return heights;
}

std::vector<int> HistoryChart::RunningTotalHeights(int plotHeight) const {
  std::vector<std::int64_t> running;
  std::int64_t sum = 0;
  for (const HistoryBar& bar : bars) running.push_back(sum += bar.whHundredths);
  const std::int64_t top = std::max<std::int64_t>(
      running.empty() ? 1 : *std::max_element(running.begin(), running.end()), 1);
  std::vector<int> heights;
  heights.reserve(running.size());
  for (const std::int64_t value : running) heights.push_back(Proportion(value, top, plotHeight));
  return heights;
}

HistoryChart MakeHistoryChart(const std::vector<JournalRecord>& records, std::int32_t modelCode,
                              Period period, const JournalTime& now) {
  HistoryChart chart;
  chart.period = period;
  const std::int32_t today = LocalDay(now);
  const std::int32_t current = period == Period::kDay ? today : MonthOfDay(today);
  const std::int32_t first = current - (period == Period::kDay ? kHistoryDays : kHistoryMonths) + 1;
  for (std::int32_t p = first; p <= current; ++p) chart.bars.push_back({p, 0, 0});
  for (const PeriodSum& sum : SumsByPeriod(records, period, now, first)) {
    if (sum.modelCode != modelCode) continue;
    chart.hasHistory = true;
    // Counted now by an offset east of today's, a record may fall on tomorrow: it is today's.
    HistoryBar& bar = chart.bars[static_cast<std::size_t>(std::min(sum.period, current) - first)];
    bar.whHundredths += sum.whHundredths;
    bar.co2Hundredths += sum.co2Hundredths;
  }
  std::int64_t highest = 1;
  for (const HistoryBar& bar : chart.bars) {
    highest = std::max(highest, bar.whHundredths);
    chart.totalWhHundredths += bar.whHundredths;
    chart.totalCo2Hundredths += bar.co2Hundredths;
  }
  // The first of 1, 2, 5, 10, 20, 50, ... hundredths that the highest bar does not pass.
  for (std::int64_t power = 1; chart.scaleHundredths < highest; power *= 10) {
    for (const std::int64_t step : {power, 2 * power, 5 * power}) {
      chart.scaleHundredths = step;
      if (step >= highest) break;
    }
  }
  return chart;
}

std::int64_t HistorySince(const JournalTime& now) {
  return EarliestCounting(Period::kMonth, MonthOfDay(LocalDay(now)) - kHistoryMonths + 1);
}

std::int32_t HistoryModel(const std::vector<JournalRecord>& records, std::int32_t currentModel) {
  if (currentModel != 0 || records.empty()) return currentModel;
  return records.back().reading.modelCode;
}

std::wstring HistorySummary(const HistoryChart& chart, const LanguageTexts& texts) {
  if (!chart.hasHistory) return texts.noHistoryNote;
  return Filled(chart.period == Period::kDay ? texts.daysSummary : texts.monthsSummary,
                {{L"<WH>", FormatFigure(static_cast<double>(chart.totalWhHundredths) / 100)},
                 {L"<CO2>", FormatFigure(static_cast<double>(chart.totalCo2Hundredths) / 100)}});
}

HistoryLayout LayOutHistory(int width, int height, int dpi) {
  const auto s = [dpi](int pixels) { return Scaled(pixels, dpi); };
  HistoryLayout layout;
  layout.monthsSwitch = {width - s(kMargin) - s(kSwitchWidth), s(kTop), width - s(kMargin),
                         s(kTop) + s(kSwitchHeight)};
  layout.daysSwitch = {layout.monthsSwitch.left - s(kSwitchGap) - s(kSwitchWidth), s(kTop),
                       layout.monthsSwitch.left - s(kSwitchGap), layout.monthsSwitch.bottom};
  layout.title = {s(kMargin), s(kTop), layout.daysSwitch.left - s(kSwitchGap),
                  layout.monthsSwitch.bottom};
  layout.summary = {s(kMargin), height - s(kTop) - s(kSummaryHeight), width - s(kMargin),
                    height - s(kTop)};
  layout.scaleWidth = s(kScaleWidth);
  const int plotBottom = layout.summary.top - s(kSummaryGap) - s(kAxisHeight);
  layout.plot = {s(kMargin) + layout.scaleWidth, s(kPlotTop), width - s(kMargin) - s(kTotalWidth),
                 std::max(plotBottom, s(kPlotTop))};
  layout.axis = {layout.plot.left, layout.plot.bottom, layout.plot.right,
                 layout.plot.bottom + s(kAxisHeight)};
  return layout;
}

ChartBox SmallestHistoryClient(int dpi) { return {0, 0, Scaled(400, dpi), Scaled(240, dpi)}; }
ChartBox HistoryClient(int dpi) { return {0, 0, Scaled(640, dpi), Scaled(380, dpi)}; }

ChartBox BarBox(const ChartBox& plot, int index, int count) {
  // Each bar takes the middle seven tenths of its share of the width.
  const std::int64_t width = plot.width();
  const auto at = [&](int twentieths) {
    return plot.left + static_cast<int>(width * twentieths / (20 * std::int64_t{count}));
  };
  const int left = at(20 * index + 3);
  return {left, plot.top, std::max(at(20 * index + 17), left + 1), plot.bottom};
}

}  // namespace fennow
