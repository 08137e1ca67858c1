#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "accounting/history.h"
#include "testing/history_days.h"

namespace fennow {
namespace {

using test::ByDay;
using test::kHour;
using test::kMarch28;
// 2026-10-24 00:00 UTC
constexpr std::int64_t kOctober24 = 1'792'800'000;

JournalRecord At(JournalTime time) { return {time, {88, "E:", 0, 60, 1, 1}}; }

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
    const auto days =
        ByDay(records, LocalJournalTime(static_cast<std::time_t>(c.from + 10 * 24 * kHour)));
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

}  // namespace
}  // namespace fennow
