#include "presentation/history_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_folder.h"

namespace fennow {
namespace {

// 2026-12-19 12:00 UTC; a day and a month as history.h counts them.
constexpr std::int64_t kNow = 1'797'681'600;
constexpr std::int64_t kDay = 86400;
constexpr std::int32_t kToday = static_cast<std::int32_t>(kNow / kDay);

JournalRecord Record(std::int64_t utc, std::int32_t model, std::int64_t wh, std::int64_t co2,
                     std::int32_t offset = 0) {
  return {{utc, offset}, {model, "E:", 0, 30, wh, co2}};
}

// Model 7 saved 0.10 Wh (0.06 g) on the oldest of the 30 days, 0.20 on the next, ... 3.00 today,
// in two records a day; beside it another model, and model 7's days before the 30.
std::vector<JournalRecord> SeededJournal() {
  std::vector<JournalRecord> records;
  for (int back = 40; back >= 0; --back) {
    const std::int64_t morning = (kToday - back) * kDay + 8 * 3600;
    const std::int64_t wh = 10 * (30 - back);
    records.push_back(Record(morning, 7, wh / 2, 3 * (30 - back)));
    records.push_back(Record(morning + 3600, 9, 999, 999));
    records.push_back(Record(morning + 7200, 7, wh - wh / 2, 3 * (30 - back)));
  }
  return records;
}

HistoryChart Chart(const std::vector<JournalRecord>& records, std::int32_t model, Period period,
                   const JournalTime& now) {
  return MakeHistoryChart(SumHistory(records, now), model, period);
}

TEST(HistoryChart, DaysHaveTheModelsSumsAndHeightsProportionalToThem) {
  const std::vector<JournalRecord> records = SeededJournal();
  const HistoryChart chart = Chart(records, 7, Period::kDay, {kNow, 0});
  ASSERT_EQ(chart.bars.size(), 30u);
  EXPECT_TRUE(chart.hasHistory);
  EXPECT_EQ(chart.bars.back().period, kToday);
  EXPECT_EQ(chart.bars.front().period, kToday - 29);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(chart.bars[static_cast<std::size_t>(i)].whHundredths, 10 * (i + 1)) << i;
  }
  // The highest bar, 3.00 Wh, under a scale of 5.00 Wh: in a plot 250 pixels high each 0.10 Wh
  // is 5 pixels.
  EXPECT_EQ(chart.scaleHundredths, 500);
  const std::vector<int> heights = chart.BarHeights(250);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(heights[static_cast<std::size_t>(i)], 5 * (i + 1)) << i;
  // To the nearest pixel in a plot of 101: 0.10 Wh is 2.02 pixels, 3.00 Wh 60.6.
  EXPECT_EQ(chart.BarHeights(101).front(), 2);
  EXPECT_EQ(chart.BarHeights(101).back(), 61);

  EXPECT_EQ(chart.totalWhHundredths, 4650);
  EXPECT_EQ(chart.totalCo2Hundredths, 2 * 3 * 465);
  // The running total on its own axis, up to 50.00 Wh: in a plot of 500 each 0.10 Wh is a pixel.
  EXPECT_EQ(chart.totalScaleHundredths, 5000);
  const std::vector<int> running = chart.RunningTotalHeights(500);
  EXPECT_EQ(running.front(), 1);
  EXPECT_EQ(running[9], 55);
  EXPECT_EQ(running.back(), 465);
  // Model 7's days before the 30 saved nothing in all, so there is nothing to compare with.
  EXPECT_LE(chart.previousWhHundredths, 0);
  EXPECT_EQ(HistorySummary(chart, LanguageTexts{}),
            L"Last 30 days: 46.50 Wh saved, 27.90 g CO2 avoided");
}

TEST(HistoryChart, AModelWithoutRecordsHasEmptyBarsAndSaysSo) {
  const std::vector<JournalRecord> records = SeededJournal();
  for (const std::vector<JournalRecord>& journal : {records, std::vector<JournalRecord>{}}) {
    const HistoryChart chart = Chart(journal, 8, Period::kDay, {kNow, 0});
    EXPECT_FALSE(chart.hasHistory);
    ASSERT_EQ(chart.bars.size(), 30u);
    EXPECT_EQ(chart.scaleHundredths, 1);
    EXPECT_EQ(chart.totalScaleHundredths, 1);
    EXPECT_EQ(chart.BarHeights(200), std::vector<int>(30, 0));
    EXPECT_EQ(chart.RunningTotalHeights(200), std::vector<int>(30, 0));
    EXPECT_EQ(HistorySummary(chart, LanguageTexts{}), L"No savings recorded in this period.");
  }
  // Records older than the period shown are none of its history; a record of nothing counts.
  const HistoryChart older = Chart(records, 7, Period::kDay, {kNow + 60 * kDay, 0});
  EXPECT_FALSE(older.hasHistory);
  EXPECT_EQ(older.totalWhHundredths, 0);
  const HistoryChart nothing = Chart({Record(kNow, 7, 0, 0)}, 7, Period::kDay, {kNow, 0});
  EXPECT_TRUE(nothing.hasHistory);
  EXPECT_EQ(HistorySummary(nothing, LanguageTexts{}),
            L"Last 30 days: 0.00 Wh saved, 0.00 g CO2 avoided");
}

// As history.h has it: a record dated after now counts today, and so does one counted now by an
// offset that puts it on tomorrow.
TEST(HistoryChart, ARecordDatedAfterNowCountsToday) {
  const std::vector<JournalRecord> records = {
      Record(kNow - kDay, 7, 100, 60),
      Record(kNow + 30 * kDay, 7, 40, 24),
      Record(kNow + 2 * kDay, 7, 2, 1, 14 * 60),
  };
  const HistoryChart chart = Chart(records, 7, Period::kDay, {kNow, 0});
  EXPECT_EQ(chart.bars[28].whHundredths, 100);
  EXPECT_EQ(chart.bars[29].whHundredths, 42);
  EXPECT_EQ(chart.totalWhHundredths, 142);
  EXPECT_EQ(chart.totalCo2Hundredths, 85);
}

TEST(HistoryChart, MonthsEndWithThisMonthAndLeaveOutTheThirteenthBack) {
  // 2026-12 is month 683; records on the 15th of months back, and one at 23:30 UTC on the last of
  // November that is December 1st local time.
  const std::int32_t december = MonthOfDay(kToday);
  ASSERT_EQ(december, (2026 - 1970) * 12 + 11);
  std::vector<JournalRecord> records;
  for (int back = 13; back >= 0; --back) {
    const std::int64_t fifteenth = (FirstDayOfMonth(december - back) + 14) * kDay;
    records.push_back(Record(fifteenth, 7, 100 * (back + 1), 10));
  }
  // Written before this month's record, which would otherwise carry it back to its own time.
  records.insert(records.end() - 1, Record(FirstDayOfMonth(december) * kDay - 1800, 7, 7, 1, 60));
  const HistoryChart chart = Chart(records, 7, Period::kMonth, {kNow, 0});
  ASSERT_EQ(chart.bars.size(), 12u);
  EXPECT_EQ(chart.bars.back().period, december);
  EXPECT_EQ(chart.bars.back().whHundredths, 107);
  EXPECT_EQ(chart.bars.front().period, december - 11);
  EXPECT_EQ(chart.bars.front().whHundredths, 1200);
  EXPECT_EQ(chart.scaleHundredths, 2000);
  EXPECT_EQ(chart.BarHeights(100).front(), 60);
  EXPECT_EQ(chart.totalWhHundredths, 100 * (1 + 12) * 12 / 2 + 7);
  // The 13th and 14th months back, 13.00 and 14.00 Wh, are the period before.
  EXPECT_EQ(chart.previousWhHundredths, 2700);
  EXPECT_EQ(HistorySummary(chart, LanguageTexts{}),
            L"Last 12 months: 78.07 Wh saved, 1.21 g CO2 avoided (+189 % on the 12 months before)");
}

TEST(HistoryChart, TheScaleIsTheFirstOneTwoOrFiveAtOrAboveTheHighestBar) {
  const struct {
    std::int64_t highest, scale;
  } cases[] = {{0, 1},      {1, 1},       {2, 2},   {3, 5},
               {5, 5},      {6, 10},      {20, 20}, {101, 200},
               {999, 1000}, {1001, 2000}, {-50, 1}, {2'000'000'001, 5'000'000'000}};
  for (const auto& c : cases) {
    const HistoryChart chart = Chart({Record(kNow, 7, c.highest, 0)}, 7, Period::kDay, {kNow, 0});
    EXPECT_EQ(chart.scaleHundredths, c.scale) << c.highest;
    EXPECT_LE(chart.BarHeights(300).back(), 300);
  }
}

// Read from its file, a journal of four years gives both views, and the periods before them, as
// the whole one does, though only its last two years are read.
TEST(HistoryChart, TheJournalReadFromItsFileGivesTheChartsOfTheWholeJournal) {
  std::vector<JournalRecord> records;
  std::string bytes;
  for (std::int64_t t = kNow - 4 * 365 * kDay; t <= kNow; t += 5 * 3600) {
    records.push_back(Record(t, t / 3600 % 10 == 0 ? 9 : 7, t / 3600 % 17, t / 3600 % 5));
    bytes += EncodeJournalRecord(records.back());
  }
  const test::TestFolder folder;
  folder.Write("Fennow.journal", bytes);
  ReadOutcome read = ReadOutcome::kMissing;
  const HistorySums fromFile = ReadHistory(folder.Directory() + L"Fennow.journal", {kNow, 0}, read);
  EXPECT_EQ(read, ReadOutcome::kRead);
  const HistorySums whole = SumHistory(records, {kNow, 0});
  for (const Period period : {Period::kDay, Period::kMonth}) {
    const HistoryChart all = MakeHistoryChart(whole, 7, period);
    const HistoryChart part = MakeHistoryChart(fromFile, 7, period);
    EXPECT_EQ(part.BarHeights(1000), all.BarHeights(1000));
    EXPECT_EQ(part.totalWhHundredths, all.totalWhHundredths);
    EXPECT_EQ(part.totalCo2Hundredths, all.totalCo2Hundredths);
    EXPECT_EQ(part.previousWhHundredths, all.previousWhHundredths);
    EXPECT_GT(part.totalWhHundredths, 0);
    EXPECT_GT(part.previousWhHundredths, 0);
  }
  ReadHistory(folder.Directory() + L"none", {kNow, 0}, read);
  EXPECT_EQ(read, ReadOutcome::kMissing);
}

// All drives: every model's sums added, bar by bar, in both views; the models are those of any sum.
TEST(HistoryChart, AllDrivesIsTheSumOfEveryModel) {
  std::vector<JournalRecord> records = SeededJournal();
  // In the months only; written first, as a record older than the next ones is.
  records.insert(records.begin(), Record(kNow - 200 * kDay, 3, 500, 300));
  const HistorySums sums = SumHistory(records, {kNow, 0});
  EXPECT_EQ(HistoryModels(sums), (std::vector<std::int32_t>{3, 7, 9}));
  EXPECT_EQ(HistoryModels(SumHistory({}, {kNow, 0})), std::vector<std::int32_t>{});
  for (const Period period : {Period::kDay, Period::kMonth}) {
    const HistoryChart all = MakeHistoryChart(sums, kAllModels, period);
    EXPECT_TRUE(all.hasHistory);
    std::int64_t total = 0;
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < all.bars.size(); ++i) {
      std::int64_t wh = 0;
      std::int64_t co2 = 0;
      for (const std::int32_t model : HistoryModels(sums)) {
        const HistoryChart one = MakeHistoryChart(sums, model, period);
        wh += one.bars[i].whHundredths;
        co2 += one.bars[i].co2Hundredths;
        if (i == 0) previous += one.previousWhHundredths;
      }
      EXPECT_EQ(all.bars[i].whHundredths, wh) << i;
      EXPECT_EQ(all.bars[i].co2Hundredths, co2) << i;
      total += wh;
    }
    EXPECT_EQ(all.totalWhHundredths, total);
    EXPECT_EQ(all.previousWhHundredths, previous);
  }
  // Today: 3.00 Wh of model 7 and 9.99 of model 9.
  EXPECT_EQ(MakeHistoryChart(sums, kAllModels, Period::kDay).bars.back().whHundredths, 300 + 999);
  EXPECT_EQ(MakeHistoryChart(sums, kAllModels, Period::kMonth).bars[5].whHundredths, 500);
  EXPECT_EQ(MakeHistoryChart(sums, 3, Period::kDay).hasHistory, false);
}

TEST(HistoryFigures, WhAndGramsTurnIntoKilosAtAThousand) {
  const struct {
    std::int64_t hundredths;
    const wchar_t* energy;
    const wchar_t* mass;
  } cases[] = {
      {0, L"0.00 Wh", L"0.00 g"},
      {4650, L"46.50 Wh", L"46.50 g"},
      {99'999, L"999.99 Wh", L"999.99 g"},
      {100'000, L"1.00 kWh", L"1.00 kg"},
      {314'374, L"3.14 kWh", L"3.14 kg"},
      {193'340, L"1.93 kWh", L"1.93 kg"},
      {99'999'999, L"1000.00 kWh", L"1000.00 kg"},
      {-250'000, L"-2.50 kWh", L"-2.50 kg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EnergyText(c.hundredths), c.energy) << c.hundredths;
    EXPECT_EQ(MassText(c.hundredths), c.mass) << c.hundredths;
  }
}

TEST(HistoryFigures, AnAxisIsLabelledInTheUnitOfItsTop) {
  const struct {
    std::int64_t top;
    std::vector<std::wstring> labels;
  } cases[] = {
      {1, {L"0.01 Wh", L"", L"0"}},
      {5, {L"0.05 Wh", L"", L"0"}},
      {1000, {L"10.00 Wh", L"5.00", L"0"}},
      {50'000, {L"500.00 Wh", L"250.00", L"0"}},
      {100'000, {L"1.00 kWh", L"0.50", L"0"}},
      {500'000, {L"5.00 kWh", L"2.50", L"0"}},
      {5'000'000'000, {L"50000.00 kWh", L"25000.00", L"0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(AxisLabels(c.top), c.labels) << c.top;
}

// The 353 days of a drive saving 8.61 Wh a day from January 1st: the months' bars and the running
// total each on an axis that holds them, in kWh once they pass 1,000 Wh.
TEST(HistoryChart, TheRunningTotalHasAnAxisOfItsOwn) {
  std::vector<JournalRecord> records;
  const std::int32_t january = FirstDayOfMonth(MonthOfDay(kToday) - 11);
  ASSERT_EQ(kToday - january + 1, 353);
  for (std::int32_t day = january; day <= kToday; ++day) {
    records.push_back(Record(day * kDay + 10 * 3600, 7, 861, 530));
  }
  const HistoryChart months = Chart(records, 7, Period::kMonth, {kNow, 0});
  EXPECT_EQ(months.totalWhHundredths, 353 * 861);
  EXPECT_EQ(months.scaleHundredths, 50'000);  // no month passes 31 x 8.61 = 266.91 Wh
  EXPECT_EQ(months.totalScaleHundredths, 500'000);
  EXPECT_EQ(AxisLabels(months.totalScaleHundredths).front(), L"5.00 kWh");
  EXPECT_EQ(months.RunningTotalHeights(500).back(), 304);  // 3039.33 Wh of 5000
  EXPECT_EQ(HistorySummary(months, LanguageTexts{}),
            L"Last 12 months: 3.04 kWh saved, 1.87 kg CO2 avoided");
}

TEST(HistorySummary, ComparesWithThePeriodBeforeWhenItSavedAnything) {
  const struct {
    std::int64_t before, now;
    const wchar_t* change;
  } cases[] = {{100, 112, L"+12 %"},  {100, 88, L"\u221212 %"},   {100, 100, L"\u00B10 %"},
               {3, 4, L"+33 %"},      {200, 201, L"+1 %"},        {200, 1, L"\u2212100 %"},
               {1000, 1005, L"+1 %"}, {1000, 1004, L"\u00B10 %"}, {1, 5000, L"+499900 %"}};
  for (const auto& c : cases) EXPECT_EQ(PercentChange(c.before, c.now), c.change) << c.before;

  // 10.00 Wh in the 30 days before, 11.20 Wh in the last 30.
  const std::vector<JournalRecord> records = {Record(kNow - 45 * kDay, 7, 1000, 600),
                                              Record(kNow - 2 * kDay, 7, 1120, 672)};
  const HistoryChart days = Chart(records, 7, Period::kDay, {kNow, 0});
  EXPECT_EQ(days.previousWhHundredths, 1000);
  EXPECT_EQ(HistorySummary(days, LanguageTexts{}),
            L"Last 30 days: 11.20 Wh saved, 6.72 g CO2 avoided (+12 % on the 30 days before)");
  LanguageTexts texts;
  texts.daysSummary = L"<WH>";
  texts.daysComparison = L"[<CHANGE>]";
  EXPECT_EQ(HistorySummary(days, texts), L"11.20 Wh [+12 %]");
  // The months: both records in the last 12; 13 to 24 months back had nothing.
  const HistoryChart months = Chart(records, 7, Period::kMonth, {kNow, 0});
  EXPECT_EQ(months.previousWhHundredths, 0);
  EXPECT_EQ(HistorySummary(months, LanguageTexts{}),
            L"Last 12 months: 21.20 Wh saved, 12.72 g CO2 avoided");
}

TEST(HistorySummary, ABarSaysItsDateAndFiguresAndTheOneUnderWaySaysSoFar) {
  const HistoryChart chart = Chart(SeededJournal(), 7, Period::kDay, {kNow, 0});
  EXPECT_EQ(BarSummary(chart, 0, L"20/11/2026", LanguageTexts{}),
            L"20/11/2026: 0.10 Wh saved, 0.06 g CO2 avoided");
  EXPECT_EQ(BarSummary(chart, 29, L"19/12/2026", LanguageTexts{}),
            L"19/12/2026 so far: 3.00 Wh saved, 1.80 g CO2 avoided");
}

// The line against the bars and each against the plot's field, and the labels against the
// ground, at 3:1 or more.
TEST(HistoryColours, TheLineAndTheBarsStandOutAtAContrastOfThreeOrMore) {
  EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio({119, 119, 119}, {255, 255, 255}), 4.48, 0.01);
  EXPECT_DOUBLE_EQ(ContrastRatio(kHistoryBar, kHistoryPlot),
                   ContrastRatio(kHistoryPlot, kHistoryBar));
  const struct {
    ChartColour a, b;
    const char* what;
  } pairs[] = {{kHistoryRunningTotal, kHistoryBar, "line on bars"},
               {kHistoryRunningTotal, kHistoryBarSoFar, "line on the bar under way"},
               {kHistoryRunningTotal, kHistoryPlot, "line on the field"},
               {kHistoryBar, kHistoryPlot, "bars and the edge of the one under way on the field"},
               {kHistoryRunningTotal, kHistoryGround, "the running total's labels"},
               {kHistoryInk, kHistoryGround, "the bars' labels"}};
  for (const auto& p : pairs) EXPECT_GE(ContrastRatio(p.a, p.b), 3.0) << p.what;
  // Lighter, as a period still under way.
  EXPECT_GT(ContrastRatio(kHistoryBarSoFar, kHistoryRunningTotal),
            ContrastRatio(kHistoryBar, kHistoryRunningTotal));
}

// At any width and DPI the bars stand side by side inside the plot, in order, none touching the
// next, and the scales' columns hold their widest labels inside the margins.
TEST(HistoryLayout, BarsStayInsideThePlotAndTheScalesHoldTheirLabels) {
  for (const int dpi : {96, 120, 144, 168, 192}) {
    const int margin = (kHistoryMargin * dpi + 48) / 96;
    for (const ChartBox client : {HistoryClient(dpi), SmallestHistoryClient(dpi)}) {
      for (const int labels : {0, 40, 3 * dpi / 4}) {
        const HistoryLayout layout =
            LayOutHistory(client.width(), client.height(), dpi, labels, labels + 7);
        EXPECT_GT(layout.plot.height(), 0);
        EXPECT_LE(layout.axis.bottom, layout.summary.top);
        EXPECT_LT(layout.models.right, layout.daysSwitch.left);
        EXPECT_LE(layout.daysSwitch.right, layout.monthsSwitch.left);
        EXPECT_LE(layout.monthsSwitch.right, layout.copy.left);
        EXPECT_LE(layout.copy.right, client.width() - margin);
        EXPECT_EQ(layout.barScale.left, margin);
        EXPECT_GE(layout.barScale.width(), labels);
        EXPECT_LT(layout.barScale.right, layout.plot.left);
        EXPECT_GT(layout.totalScale.left, layout.plot.right);
        EXPECT_GE(layout.totalScale.width(), labels + 7);
        EXPECT_EQ(layout.totalScale.right, client.width() - margin);
        EXPECT_GE(layout.barScale.top, layout.copy.bottom);
        EXPECT_GE(layout.totalTitle.top, layout.copy.bottom);
        EXPECT_LE(layout.totalTitle.bottom, layout.totalScale.top);
        for (const int count : {kHistoryDays, kHistoryMonths}) {
          int right = layout.plot.left;
          for (int i = 0; i < count; ++i) {
            const ChartBox bar = BarBox(layout.plot, i, count);
            EXPECT_GT(bar.left, right) << dpi << " " << count << " " << i;
            EXPECT_GT(bar.right, bar.left);
            right = bar.right;
          }
          EXPECT_LT(right, layout.plot.right);
        }
      }
    }
  }
}

// The bar under the mouse: each bar's whole share of the plot, none outside it.
TEST(HistoryLayout, BarAtFindsTheBarWhoseShareHoldsAPoint) {
  const ChartBox plot{50, 40, 650, 300};
  for (const int count : {kHistoryDays, kHistoryMonths}) {
    int previous = -1;
    for (int x = plot.left; x < plot.right; ++x) {
      const int bar = BarAt(plot, x, count);
      ASSERT_TRUE(bar == previous || bar == previous + 1) << x;
      previous = bar;
    }
    EXPECT_EQ(previous, count - 1);
    for (int i = 0; i < count; ++i) {
      const ChartBox box = BarBox(plot, i, count);
      EXPECT_EQ(BarAt(plot, box.left, count), i);
      EXPECT_EQ(BarAt(plot, box.right - 1, count), i);
    }
    for (const int x : {plot.left - 1, plot.right, -5}) EXPECT_EQ(BarAt(plot, x, count), -1);
  }
}

}  // namespace
}  // namespace fennow
