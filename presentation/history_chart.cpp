/*
 * Turns journal records into what a history view draws: sums per day and month, then bars with
 * their scales, then texts and pixel boxes. SumHistory or ReadHistory fills both views' sums in
 * one pass; MakeHistoryChart picks a model and a period from them, and the height and summary
 * functions work from the chart it returns. Amounts are handled as whole hundredths until they are
 * formatted. The layout functions need only sizes and a DPI, and no state is kept between calls.
 */
#include "presentation/history_chart.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "presentation/display_rules.h"
#include "presentation/dpi.h"

namespace fennow {
namespace {

// 96-DPI places.
constexpr int kTop = 10;
constexpr int kModelsWidth = 170;
constexpr int kModelsListHeight = 200;  // the combo box's list, open
constexpr int kSwitchWidth = 80;
constexpr int kSwitchHeight = 26;
constexpr int kSwitchGap = 6;
constexpr int kPlotTop = 64;
constexpr int kLabelGap = 6;  // between a scale's labels and the plot
constexpr int kAxisHeight = 20;
constexpr int kSummaryHeight = 22;
constexpr int kSummaryGap = 6;

// Hundredths of Wh or g from which a figure is given in thousands.
constexpr std::int64_t kKilo = 100'000;

// Height of value against full in a plot of pixels, to the nearest pixel.
int Proportion(std::int64_t value, std::int64_t full, int pixels) {
  // Adding half of full before dividing rounds to nearest, done doubled to stay in integers: 150
  // of 200 in 101 pixels is (30300 + 200) / 400 = 76. The result is capped at pixels, and full
  // must not be zero.
  if (value <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>((2 * value * pixels + full) / (2 * full), pixels));
}

// The first of 1, 2, 5, 10, 20, 50, ... hundredths that highest does not pass.
std::int64_t ScaleTop(std::int64_t highest) {
  std::int64_t top = 1;
  // The break leaves only the inner loop; top has then reached highest, which ends the outer one
  // too. For 230 the steps run 1, 2, 5, 10, 20, 50, 100, 200 and stop at 500. A highest of 1 or
  // less gives 1, so a scale is never zero.
  for (std::int64_t power = 1; top < highest; power *= 10) {
    for (const std::int64_t step : {power, 2 * power, 5 * power}) {
      top = step;
      if (step >= highest) break;
    }
  }
  return top;
}

std::wstring FigureOf(std::int64_t hundredths) {
  return FormatFigure(static_cast<double>(hundredths) / 100);
}

std::wstring InUnit(std::int64_t hundredths, const wchar_t* unit, const wchar_t* kiloUnit) {
  // The unit is chosen before rounding and by magnitude: 99999 gives 999.99 in the small unit,
  // 100000 gives 1.00 in the large one.
  if (std::abs(hundredths) < kKilo) return FigureOf(hundredths) + L" " + unit;
  return FormatFigure(static_cast<double>(hundredths) / kKilo) + L" " + kiloUnit;
}

// The sRGB curve undone: a channel of 0 to 255 becomes linear light of 0 to 1, as the weighted sum
// in Luminance needs.
double Linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const ChartColour& c) {
  return 0.2126 * Linear(c.red) + 0.7152 * Linear(c.green) + 0.0722 * Linear(c.blue);
}

}  // namespace

// The order of the colours doesn't matter, as the lighter goes on top. Equal colours give 1, black
// and white 1.05 / 0.05 = 21.
double ContrastRatio(const ChartColour& a, const ChartColour& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// The two views' sums at now: the days and months shown, and as many before them.
struct HistorySummers {
  // With N periods shown, starting at the current one - 2N + 1 covers 2N periods, the current one
  // included.
  explicit HistorySummers(const JournalTime& now)
      : today(LocalDay(now)),
        thisMonth(MonthOfDay(today)),
        days(Period::kDay, now, today - 2 * kHistoryDays + 1),
        months(Period::kMonth, now, thisMonth - 2 * kHistoryMonths + 1) {}
  HistorySums Sums() const { return {today, thisMonth, days.Sums(), months.Sums()}; }

  // Members are initialised in the order declared here, and the later ones are computed from today
  // and thisMonth, so these two must stay first.
  std::int32_t today;
  std::int32_t thisMonth;
  PeriodSummer days;
  PeriodSummer months;
};

}  // namespace

HistorySums SumHistory(const std::vector<JournalRecord>& records, const JournalTime& now) {
  HistorySummers summers(now);
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    summers.days.Add(*it);
    summers.months.Add(*it);
  }
  return summers.Sums();
}

HistorySums ReadHistory(const std::wstring& path, const JournalTime& now, ReadOutcome& outcome) {
  HistorySummers summers(now);
  // The journal is read once for both views. Sums are returned whatever the outcome, so the caller
  // has to look at outcome to know how the reading went.
  outcome = SumJournalInto(path, {&summers.days, &summers.months});
  return summers.Sums();
}

std::vector<std::int32_t> HistoryModels(const HistorySums& sums) {
  // The set drops duplicates and gives the codes in ascending order. Periods aren't looked at, so
  // a model whose sums all lie before the bars is listed too.
  std::set<std::int32_t> models;
  for (const std::vector<PeriodSum>* list : {&sums.days, &sums.months}) {
    for (const PeriodSum& sum : *list) models.insert(sum.modelCode);
  }
  return {models.begin(), models.end()};
}

std::vector<int> HistoryChart::BarHeights(int plotHeight) const {
  std::vector<int> heights;
  heights.reserve(bars.size());
  for (const HistoryBar& bar : bars) {
    heights.push_back(Proportion(bar.whHundredths, scaleHundredths, plotHeight));
  }
  return heights;
}

std::vector<int> HistoryChart::RunningTotalHeights(int plotHeight) const {
  std::vector<int> heights;
  heights.reserve(bars.size());
  std::int64_t sum = 0;
  for (const HistoryBar& bar : bars) {
    // The sum grows inside the argument, so a bar's own energy is already in its height. The scale
    // is the one for totals, not the one BarHeights uses.
    heights.push_back(Proportion(sum += bar.whHundredths, totalScaleHundredths, plotHeight));
  }
  return heights;
}

HistoryChart MakeHistoryChart(const HistorySums& sums, std::int32_t model, Period period) {
  HistoryChart chart;
  chart.period = period;
  const bool days = period == Period::kDay;
  const std::int32_t current = days ? sums.today : sums.thisMonth;
  const int count = days ? kHistoryDays : kHistoryMonths;
  const std::int32_t first = current - count + 1;
  // Periods without records get an empty bar too, which is what lets a bar be found below by its
  // period minus first.
  for (std::int32_t p = first; p <= current; ++p) chart.bars.push_back({p, 0, 0});
  for (const PeriodSum& sum : days ? sums.days : sums.months) {
    if (model != kAllModels && sum.modelCode != model) continue;
    if (sum.period < first) {
      // The equally long stretch just before the bars goes into one figure for the comparison;
      // anything older is dropped. Neither sets hasHistory, so a chart with only earlier records
      // counts as empty.
      if (sum.period >= first - count) chart.previousWhHundredths += sum.whHundredths;
      continue;
    }
    chart.hasHistory = true;
    // Counted now by an offset east of today's, a record may fall on tomorrow: it is today's.
    HistoryBar& bar = chart.bars[static_cast<std::size_t>(std::min(sum.period, current) - first)];
    bar.whHundredths += sum.whHundredths;
    bar.co2Hundredths += sum.co2Hundredths;
  }
  // Starting at 1 keeps both scales positive when all the bars are empty, as Proportion divides by
  // them.
  std::int64_t highest = 1;
  std::int64_t running = 1;
  for (const HistoryBar& bar : chart.bars) {
    highest = std::max(highest, bar.whHundredths);
    chart.totalWhHundredths += bar.whHundredths;
    chart.totalCo2Hundredths += bar.co2Hundredths;
    running = std::max(running, chart.totalWhHundredths);
  }
  chart.scaleHundredths = ScaleTop(highest);
  chart.totalScaleHundredths = ScaleTop(running);
  return chart;
}

std::wstring EnergyText(std::int64_t whHundredths) { return InUnit(whHundredths, L"Wh", L"kWh"); }
std::wstring MassText(std::int64_t gHundredths) { return InUnit(gHundredths, L"g", L"kg"); }

std::vector<std::wstring> AxisLabels(std::int64_t topHundredths) {
  // The top alone picks the unit for all the labels, so they stay comparable: 100000 gives 1.00
  // kWh, 0.50 and 0, while 5 gives 0.05 Wh, an empty text and 0.
  const bool kilo = topHundredths >= kKilo;
  const std::int64_t unit = kilo ? kKilo : 100;
  const auto figure = [unit](std::int64_t value) {
    return FormatFigure(static_cast<double>(value) / static_cast<double>(unit));
  };
  // Half of an odd number of hundredths has no figure of two decimals.
  return {figure(topHundredths) + (kilo ? L" kWh" : L" Wh"),
          topHundredths % 2 == 0 ? figure(topHundredths / 2) : L"", L"0"};
}

// before must not be zero; HistorySummary asks only when it is positive. The sign follows the
// rounded figure, so 1000 to 1004 reads as plus-minus 0 and 200 to 150 as minus 25.
std::wstring PercentChange(std::int64_t before, std::int64_t now) {
  const double change = 100.0 * static_cast<double>(now - before) / static_cast<double>(before);
  const long long whole = std::llround(change);
  return (whole > 0   ? L"+"
          : whole < 0 ? L"\u2212"
                      : L"\u00B1") +
         std::to_wstring(std::llabs(whole)) + L" %";
}

std::wstring HistorySummary(const HistoryChart& chart, const LanguageTexts& texts) {
  if (!chart.hasHistory) return texts.noHistoryNote;
  const bool days = chart.period == Period::kDay;
  std::wstring line = Filled(days ? texts.daysSummary : texts.monthsSummary,
                             {{L"<WH>", EnergyText(chart.totalWhHundredths)},
                              {L"<CO2>", MassText(chart.totalCo2Hundredths)}});
  // Without earlier energy there is nothing to take a percentage of, so the comparison is left
  // out.
  if (chart.previousWhHundredths <= 0) return line;
  return line + L" " +
         Filled(
             days ? texts.daysComparison : texts.monthsComparison,
             {{L"<CHANGE>", PercentChange(chart.previousWhHundredths, chart.totalWhHundredths)}});
}

std::wstring BarSummary(const HistoryChart& chart, std::size_t bar, const std::wstring& date,
                        const LanguageTexts& texts) {
  const HistoryBar& b = chart.bars[bar];
  // The last bar is the current day or month, which is still filling up, so its date is worded as
  // so far. bar must be a valid index, as it isn't checked.
  const std::wstring when =
      bar + 1 == chart.bars.size() ? Filled(texts.soFarDate, {{L"<DATE>", date}}) : date;
  return Filled(texts.barSummary, {{L"<DATE>", when},
                                   {L"<WH>", EnergyText(b.whHundredths)},
                                   {L"<CO2>", MassText(b.co2Hundredths)}});
}

HistoryLayout LayOutHistory(int width, int height, int dpi, int barLabelWidth,
                            int totalLabelWidth) {
  const auto s = [dpi](int pixels) { return Scaled(pixels, dpi); };
  HistoryLayout layout;
  const int margin = s(kHistoryMargin);
  const int row = s(kTop) + s(kSwitchHeight);
  // The top row is placed from the right edge leftwards, so the copy button comes first and the
  // switches are measured from it.
  layout.copy = {width - margin - s(kSwitchWidth), s(kTop), width - margin, row};
  layout.monthsSwitch = {layout.copy.left - 2 * s(kSwitchGap) - s(kSwitchWidth), s(kTop),
                         layout.copy.left - 2 * s(kSwitchGap), row};
  layout.daysSwitch = {layout.monthsSwitch.left - s(kSwitchGap) - s(kSwitchWidth), s(kTop),
                       layout.monthsSwitch.left - s(kSwitchGap), row};
  // The models box gives way when the window is narrow, down to one pixel, to keep clear of the
  // switches. Its height includes the opened list, so it reaches below the row.
  layout.models = {margin, s(kTop),
                   std::max(margin + 1, std::min(margin + s(kModelsWidth),
                                                 layout.daysSwitch.left - 2 * s(kSwitchGap))),
                   s(kTop) + s(kModelsListHeight)};
  layout.summary = {margin, height - s(kTop) - s(kSummaryHeight), width - margin, height - s(kTop)};
  // In a low window the plot shrinks to no height rather than a negative one; below, its width is
  // held to at least one pixel.
  const int plotBottom =
      std::max(layout.summary.top - s(kSummaryGap) - s(kAxisHeight), s(kPlotTop));
  const int left = margin + barLabelWidth + s(kLabelGap);
  const int right = std::max(width - margin - totalLabelWidth - s(kLabelGap), left + 1);
  layout.plot = {left, s(kPlotTop), right, plotBottom};
  layout.axis = {left, plotBottom, right, plotBottom + s(kAxisHeight)};
  // The labels centre on their marks: the top's and the bottom's half lie beyond the plot.
  layout.barScale = {margin, layout.plot.top - s(kHistoryHalfLabel), left - s(kLabelGap),
                     plotBottom + s(kHistoryHalfLabel)};
  layout.totalScale = {right + s(kLabelGap), layout.barScale.top, width - margin,
                       layout.barScale.bottom};
  layout.totalTitle = {layout.totalScale.left, row, layout.totalScale.right, layout.barScale.top};
  return layout;
}

ChartBox SmallestHistoryClient(int dpi) { return {0, 0, Scaled(480, dpi), Scaled(260, dpi)}; }
ChartBox HistoryClient(int dpi) { return {0, 0, Scaled(680, dpi), Scaled(400, dpi)}; }

ChartBox BarBox(const ChartBox& plot, int index, int count) {
  // Each bar takes the middle seven tenths of its share of the width.
  const std::int64_t width = plot.width();
  // Edges are computed from the plot's left in 64 bits, so rounding doesn't add up from bar to
  // bar. With 30 bars in 300 pixels, bar 1 runs from 300 * 23 / 600 = 11 to 300 * 37 / 600 = 18. A
  // very narrow bar still gets one pixel.
  const auto at = [&](int twentieths) {
    return plot.left + static_cast<int>(width * twentieths / (20 * std::int64_t{count}));
  };
  const int left = at(20 * index + 3);
  return {left, plot.top, std::max(at(20 * index + 17), left + 1), plot.bottom};
}

// The whole share of a bar counts, gaps included, unlike the box BarBox gives. The right edge is
// outside, which keeps the result below count: in 300 pixels with 30 bars, offset 299 gives 29.
// Outside the plot the answer is -1.
int BarAt(const ChartBox& plot, int x, int count) {
  if (x < plot.left || x >= plot.right || count <= 0) return -1;
  return static_cast<int>(std::int64_t{x - plot.left} * count / plot.width());
}

}  // namespace fennow
