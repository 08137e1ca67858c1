#include "accounting/history.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/history_days.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

using test::ByDay;
using test::kHour;
using test::kMarch28;

JournalRecord At(JournalTime time, std::int64_t wh = 1) {
  return {time, {88, "E:", 0, 60, wh, wh}};
}

JournalRecord Recovered(JournalTime time, std::int64_t wh) {
  return {time, {88, "", 0, 0, wh, 0}, JournalKind::kRecovered};
}

// The clock set back an hour at 00:30, and a clock a year ahead set right again: no amount goes
// negative or missing, no day lies after today, and a record dated after a later one counts on
// that one's day, by that one's offset. A negative figure takes itself off the days before it.
TEST(History, AClockSetBackOrAheadKeepsTheRecordsInOrderAndNoneInTheFuture) {
  const std::int64_t midnight = kMarch28 + 24 * kHour;  // 2026-03-29 00:00, offset 0 below
  // 2026-10-25 01:00 UTC: Berlin's clocks go back from 03:00 (+120) to 02:00 (+60).
  const std::int64_t berlinBack = 1'792'890'000;
  struct Case {
    const char* what;
    std::vector<JournalRecord> records;
    JournalTime now;
    std::map<std::string, std::int64_t> days;
  };
  const std::vector<Case> cases = {
      {"set back an hour",
       {At({midnight - 1800, 0}, 1), At({midnight + 1800, 0}, 2), At({midnight - 1800, 0}, 4),
        At({midnight + 1800, 0}, 8)},
       {midnight + 2 * kHour, 0},
       {{"2026-03-28", 7}, {"2026-03-29", 8}}},
      {"a year ahead, then set right",
       {At({midnight, 0}, 1), At({midnight + 365 * 24 * kHour, 0}, 2),
        At({midnight + kHour, 0}, 4)},
       {midnight + 2 * kHour, 0},
       {{"2026-03-29", 7}}},
      {"still a year ahead: counted today",
       {At({midnight, 0}, 1), At({midnight + 365 * 24 * kHour, 0}, 2)},
       {midnight + 30 * kHour, 0},
       {{"2026-03-29", 1}, {"2026-03-30", 2}}},
      // 02:30 +60 on the 25th, then the clock set back to 00:30 +120, the 25th as well.
      {"set back across Berlin's change",
       {At({berlinBack + 1800, 60}, 1), At({berlinBack - 2 * kHour - 1800, 120}, 2)},
       {berlinBack + 3 * kHour, 60},
       {{"2026-10-25", 3}}},
      // Lord Howe goes from +660 to +630 at 02:00 local, 2026-04-04 15:00 UTC.
      {"set back across Lord Howe's half hour",
       {At({1'775'314'800 + 600, 630}, 1), At({1'775'314'800 - 6000, 660}, 2)},
       {1'775'314'800 + kHour, 630},
       {{"2026-04-05", 3}}},
      {"written in Kiritimati, read in Honolulu the day before",
       {At({midnight - 12 * kHour, 840}, 1), At({midnight - 11 * kHour, 840}, 2)},
       {midnight - 10 * kHour, -600},
       {{"2026-03-28", 3}}},
      {"a store older than the journal: taken off the newest days before",
       {At({midnight - 48 * kHour, 0}, 5), At({midnight - 24 * kHour, 0}, 4), At({midnight, 0}, 3),
        Recovered({midnight + kHour, 0}, -6), At({midnight + 2 * kHour, 0}, 2)},
       {midnight + 3 * kHour, 0},
       {{"2026-03-27", 5}, {"2026-03-28", 1}, {"2026-03-29", 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ByDay(c.records, c.now), c.days) << c.what;
}

TEST(History, MonthsAndModelsAreSummedApart) {
  const std::int64_t jan31 = 1'769'817'600;  // 2026-01-31 00:00 UTC
  std::vector<JournalRecord> records = {At({jan31, 0}, 4), At({jan31 + 23 * kHour, 0}, 1),
                                        At({jan31 + 23 * kHour, 60}, 2)};
  records[0].reading.modelCode = 7;
  const std::vector<PeriodSum> months =
      SumsByPeriod(records, Period::kMonth, {jan31 + 90 * 86400, 0});
  ASSERT_EQ(months.size(), 3u);
  EXPECT_EQ(IsoDate(static_cast<std::int32_t>(kMarch28 / 86400)), "2026-03-28");
  const std::int32_t january = (2026 - 1970) * 12;
  EXPECT_EQ(months[0].period, january);
  EXPECT_EQ(months[0].modelCode, 7);
  EXPECT_EQ(months[0].whHundredths, 4);
  EXPECT_EQ(months[1].period, january);
  EXPECT_EQ(months[1].modelCode, 88);
  EXPECT_EQ(months[1].whHundredths, 1);
  EXPECT_EQ(months[2].period, january + 1);  // 00:00 local on February 1st
  EXPECT_EQ(months[2].modelCode, 88);
  EXPECT_EQ(months[2].whHundredths, 2);
  EXPECT_EQ(months[2].minutes, 60);
}

void ExpectSums(const std::vector<PeriodSum>& sums, const std::vector<PeriodSum>& expected,
                std::int32_t back) {
  ASSERT_EQ(sums.size(), expected.size()) << back;
  for (std::size_t i = 0; i < sums.size(); ++i) {
    EXPECT_EQ(sums[i].period, expected[i].period);
    EXPECT_EQ(sums[i].modelCode, expected[i].modelCode);
    EXPECT_EQ(sums[i].whHundredths, expected[i].whHundredths) << back << " " << i;
    EXPECT_EQ(sums[i].minutes, expected[i].minutes);
  }
}

// Reading stops where no older record can reach the first period asked for: the sums from there on
// are those of the whole journal, also for a record far east of UTC and one dated after a later
// one; summed as the file is read, they are the same, whether the file's last piece holds what
// they need or more pieces have to be read.
TEST(History, SumsFromAFirstPeriodOnEqualThoseOfTheWholeJournal) {
  std::vector<JournalRecord> records;
  const std::int64_t old = kMarch28 - 800 * 24 * kHour;
  for (std::size_t i = 0; i <= kJournalPiece / kJournalRecordSize; ++i) {
    records.push_back(At({old + static_cast<std::int64_t>(i) * 60, 0}, 1));
  }
  for (std::int64_t t = kMarch28 - 400 * 24 * kHour; t < kMarch28; t += 7 * kHour) {
    records.push_back(At({t, static_cast<std::int32_t>(t / kHour % 5 * 60)}, t / kHour % 13));
  }
  records.push_back(At({kMarch28 - 40 * 24 * kHour, 32767}, 100));  // 22 days east of UTC
  records.push_back(At({kMarch28 + 90 * 24 * kHour, 0}, 1000));     // far ahead: at the next one's
  records.push_back(At({kMarch28 - 20 * 24 * kHour, 0}, 10000));
  const test::TestFolder folder;
  std::string bytes;
  for (const JournalRecord& record : records) bytes += EncodeJournalRecord(record);
  folder.Write("Fennow.journal", bytes);
  const std::wstring path = folder.Directory() + L"Fennow.journal";
  const JournalTime now{kMarch28, 0};
  const std::int32_t today = LocalDay(now);
  for (const Period period : {Period::kDay, Period::kMonth}) {
    const std::int32_t current = period == Period::kDay ? today : MonthOfDay(today);
    for (const std::int32_t back : {0, 1, 11, 29, 400, 1000}) {
      SCOPED_TRACE(period == Period::kDay ? "days" : "months");
      std::vector<PeriodSum> expected;
      for (const PeriodSum& sum : SumsByPeriod(records, period, now)) {
        if (sum.period >= current - back) expected.push_back(sum);
      }
      ExpectSums(SumsByPeriod(records, period, now, current - back), expected, back);
      const JournalSums read = SumJournal(path, period, now, current - back);
      EXPECT_EQ(read.outcome, ReadOutcome::kRead);
      ExpectSums(read.sums, expected, back);
    }
  }
  EXPECT_EQ(SumJournal(folder.Directory() + L"none", Period::kDay, now).outcome,
            ReadOutcome::kMissing);
  EXPECT_EQ(FirstDayOfMonth(MonthOfDay(today)), today - 27);  // 2026-03-01
  EXPECT_EQ(FirstDayOfMonth(-1), -31);                        // 1969-12-01
}

}  // namespace
}  // namespace fennow
