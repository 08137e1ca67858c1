#include "presentation/history_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(HistoryChart, DaysHaveTheModelsSumsAndHeightsProportionalToThem) {
  const std::vector<JournalRecord> records = SeededJournal();
  const HistoryChart chart = MakeHistoryChart(records, 7, Period::kDay, {kNow, 0});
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
  const std::vector<int> running = chart.RunningTotalHeights(465);
  EXPECT_EQ(running.front(), 1);  // 0.10 of 46.50
  EXPECT_EQ(running[9], 55);      // 5.50 of 46.50
  EXPECT_EQ(running.back(), 465);
  EXPECT_EQ(HistorySummary(chart, LanguageTexts{}),
            L"Last 30 days: 46.50 Wh saved, 27.90 g CO2 avoided");
}

TEST(HistoryChart, AModelWithoutRecordsHasEmptyBarsAndSaysSo) {
  const std::vector<JournalRecord> records = SeededJournal();
  for (const std::vector<JournalRecord>& journal : {records, std::vector<JournalRecord>{}}) {
    const HistoryChart chart = MakeHistoryChart(journal, 8, Period::kDay, {kNow, 0});
    EXPECT_FALSE(chart.hasHistory);
    ASSERT_EQ(chart.bars.size(), 30u);
    EXPECT_EQ(chart.scaleHundredths, 1);
    EXPECT_EQ(chart.BarHeights(200), std::vector<int>(30, 0));
    EXPECT_EQ(chart.RunningTotalHeights(200), std::vector<int>(30, 0));
    EXPECT_EQ(HistorySummary(chart, LanguageTexts{}), L"No savings recorded in this period.");
  }
  // Records older than the period shown are none of its history; a record of nothing counts.
  const HistoryChart older = MakeHistoryChart(records, 7, Period::kDay, {kNow + 60 * kDay, 0});
  EXPECT_FALSE(older.hasHistory);
  EXPECT_EQ(older.totalWhHundredths, 0);
  const HistoryChart nothing =
      MakeHistoryChart({Record(kNow, 7, 0, 0)}, 7, Period::kDay, {kNow, 0});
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
  const HistoryChart chart = MakeHistoryChart(records, 7, Period::kDay, {kNow, 0});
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
  const HistoryChart chart = MakeHistoryChart(records, 7, Period::kMonth, {kNow, 0});
  ASSERT_EQ(chart.bars.size(), 12u);
  EXPECT_EQ(chart.bars.back().period, december);
  EXPECT_EQ(chart.bars.back().whHundredths, 107);
  EXPECT_EQ(chart.bars.front().period, december - 11);
  EXPECT_EQ(chart.bars.front().whHundredths, 1200);
  EXPECT_EQ(chart.scaleHundredths, 2000);
  EXPECT_EQ(chart.BarHeights(100).front(), 60);
  EXPECT_EQ(chart.totalWhHundredths, 100 * (1 + 12) * 12 / 2 + 7);
  EXPECT_EQ(HistorySummary(chart, LanguageTexts{}),
            L"Last 12 months: 78.07 Wh saved, 1.21 g CO2 avoided");
}

TEST(HistoryChart, TheScaleIsTheFirstOneTwoOrFiveAtOrAboveTheHighestBar) {
  const struct {
    std::int64_t highest, scale;
  } cases[] = {{0, 1},      {1, 1},       {2, 2},   {3, 5},
               {5, 5},      {6, 10},      {20, 20}, {101, 200},
               {999, 1000}, {1001, 2000}, {-50, 1}, {2'000'000'001, 5'000'000'000}};
  for (const auto& c : cases) {
    const HistoryChart chart =
        MakeHistoryChart({Record(kNow, 7, c.highest, 0)}, 7, Period::kDay, {kNow, 0});
    EXPECT_EQ(chart.scaleHundredths, c.scale) << c.highest;
    EXPECT_LE(chart.BarHeights(300).back(), 300);
  }
}

// Decoded from HistorySince on, a journal of two years gives both views as the whole one does.
TEST(HistoryChart, TheRecordsSinceHistorySinceGiveTheChartsOfTheWholeJournal) {
  std::vector<JournalRecord> records;
  std::string bytes;
  for (std::int64_t t = kNow - 730 * kDay; t <= kNow; t += 5 * 3600) {
    records.push_back(Record(t, t / 3600 % 10 == 0 ? 9 : 7, t / 3600 % 17, t / 3600 % 5));
    bytes += EncodeJournalRecord(records.back());
  }
  const std::vector<JournalRecord> recent = DecodeJournal(bytes, HistorySince({kNow, 0}));
  EXPECT_LT(recent.size(), records.size() * 6 / 10);  // 13 months of 24
  for (const Period period : {Period::kDay, Period::kMonth}) {
    const HistoryChart whole = MakeHistoryChart(records, 7, period, {kNow, 0});
    const HistoryChart part = MakeHistoryChart(recent, 7, period, {kNow, 0});
    EXPECT_EQ(part.BarHeights(1000), whole.BarHeights(1000));
    EXPECT_EQ(part.totalWhHundredths, whole.totalWhHundredths);
    EXPECT_EQ(part.totalCo2Hundredths, whole.totalCo2Hundredths);
    EXPECT_GT(part.totalWhHundredths, 0);
  }
}

TEST(HistoryChart, TheCurrentDrivesModelElseTheNewestRecords) {
  const std::vector<JournalRecord> records = {Record(kNow, 7, 1, 1), Record(kNow - kDay, 9, 1, 1)};
  EXPECT_EQ(HistoryModel(records, 3), 3);
  EXPECT_EQ(HistoryModel(records, 0), 9);  // written last, whatever its date
  EXPECT_EQ(HistoryModel({}, 0), 0);
}

// At any width the bars stand side by side inside the plot, in order, none touching the next.
TEST(HistoryLayout, BarsStayInsideThePlotApartAndInOrder) {
  for (const int dpi : {96, 144, 192}) {
    for (const ChartBox client : {HistoryClient(dpi), SmallestHistoryClient(dpi)}) {
      const HistoryLayout layout = LayOutHistory(client.width(), client.height(), dpi);
      EXPECT_GT(layout.plot.height(), 0);
      EXPECT_LE(layout.axis.bottom, layout.summary.top);
      EXPECT_LE(layout.title.right, layout.daysSwitch.left);
      EXPECT_LE(layout.daysSwitch.right, layout.monthsSwitch.left);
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

}  // namespace
}  // namespace fennow
