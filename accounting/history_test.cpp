#include "accounting/history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace fennow {
namespace {

constexpr std::int64_t kHour = 3600;
// 2026-03-28 00:00 UTC
constexpr std::int64_t kMarch28 = 1'774'656'000;
// 2026-10-24 00:00 UTC
constexpr std::int64_t kOctober24 = 1'792'800'000;

JournalRecord At(JournalTime time, std::int64_t wh = 1) {
  return {time, {88, "E:", 0, 60, wh, wh}};
}

// Wh hundredths by ISO date.
std::map<std::string, std::int64_t> ByDay(const std::vector<JournalRecord>& records,
                                          std::int64_t now) {
  std::map<std::string, std::int64_t> days;
  for (const PeriodSum& sum : SumsByPeriod(records, Period::kDay, now)) {
    days[IsoDate(sum.period)] += sum.whHundredths;
  }
  return days;
}

// The system's zone for one test.
class InZone {
 public:
  explicit InZone(const char* zone) {
    if (const char* tz = std::getenv("TZ")) old_ = tz;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~InZone() {
    if (old_.empty()) {
      ::unsetenv("TZ");
    } else {
      ::setenv("TZ", old_.c_str(), 1);
    }
    ::tzset();
  }

 private:
  std::string old_;
};

// A record every hour by the system's zone: the days of a DST change have 23 and 25 of them,
// each on its own local day.
TEST(History, ADstChangeGivesA23AndA25HourDay) {
  const InZone berlin("Europe/Berlin");
  struct Case {
    std::int64_t from;  // 00:00 UTC of the day before
    std::int64_t offsetBefore;
    std::int64_t offsetAfter;
    const char* changeDay;
    std::int64_t hours;
  };
  for (const Case& c :
       {Case{kMarch28, 1, 2, "2026-03-29", 23}, Case{kOctober24, 2, 1, "2026-10-25", 25}}) {
    std::vector<JournalRecord> records;
    // From local midnight of the day before to local midnight after the day after.
    const std::int64_t end = c.from + 3 * 24 * kHour - c.offsetAfter * kHour;
    for (std::int64_t t = c.from - c.offsetBefore * kHour; t < end; t += kHour) {
      records.push_back(At(LocalJournalTime(static_cast<std::time_t>(t))));
    }
    const auto days = ByDay(records, c.from + 10 * 24 * kHour);
    ASSERT_EQ(days.count(c.changeDay), 1u) << c.changeDay;
    EXPECT_EQ(days.at(c.changeDay), c.hours) << c.changeDay;
    std::int64_t total = 0;
    for (const auto& [day, hours] : days) {
      total += hours;
      if (day != c.changeDay) {
        EXPECT_EQ(hours, 24) << day;
      }
    }
    EXPECT_EQ(total, static_cast<std::int64_t>(records.size()));
  }
}

TEST(History, TheOffsetOfTheTimeZoneIsTheOneInForceThen) {
  const InZone berlin("Europe/Berlin");
  EXPECT_EQ(LocalJournalTime(static_cast<std::time_t>(kMarch28)).offsetMinutes, 60);
  EXPECT_EQ(LocalJournalTime(static_cast<std::time_t>(kMarch28 + 3 * 24 * kHour)).offsetMinutes,
            120);
}

// The clock set back an hour at 00:30, and a clock a year ahead set right again: no amount goes
// negative or missing, no day lies after today, and a record dated after a later one counts at
// that one's time.
TEST(History, AClockSetBackOrAheadKeepsTheRecordsInOrderAndNoneInTheFuture) {
  const std::int64_t midnight = kMarch28 + 24 * kHour;  // 2026-03-29 00:00, offset 0 below
  struct Case {
    const char* what;
    std::vector<JournalRecord> records;
    std::int64_t now;
    std::map<std::string, std::int64_t> days;
  };
  const std::vector<Case> cases = {
      {"set back an hour",
       {At({midnight - 1800, 0}, 1), At({midnight + 1800, 0}, 2), At({midnight - 1800, 0}, 4),
        At({midnight + 1800, 0}, 8)},
       midnight + 2 * kHour,
       {{"2026-03-28", 7}, {"2026-03-29", 8}}},
      {"a year ahead, then set right",
       {At({midnight, 0}, 1), At({midnight + 365 * 24 * kHour, 0}, 2),
        At({midnight + kHour, 0}, 4)},
       midnight + 2 * kHour,
       {{"2026-03-29", 7}}},
      {"still a year ahead: counted today",
       {At({midnight, 0}, 1), At({midnight + 365 * 24 * kHour, 0}, 2)},
       midnight + 30 * kHour,
       {{"2026-03-29", 1}, {"2026-03-30", 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ByDay(c.records, c.now), c.days) << c.what;
}

TEST(History, MonthsAndModelsAreSummedApart) {
  const std::int64_t jan31 = 1'769'817'600;  // 2026-01-31 00:00 UTC
  std::vector<JournalRecord> records = {At({jan31, 0}, 4), At({jan31 + 23 * kHour, 0}, 1),
                                        At({jan31 + 23 * kHour, 60}, 2)};
  records[0].reading.modelCode = 7;
  const std::vector<PeriodSum> months = SumsByPeriod(records, Period::kMonth, jan31 + 90 * 86400);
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

}  // namespace
}  // namespace fennow
