#include "accounting/history.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

namespace fennow {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// The furthest east of UTC a record's offset field reaches, in seconds.
constexpr std::int64_t kLargestOffsetSeconds =
    std::int64_t{std::numeric_limits<std::int16_t>::max()} * 60;

}  // namespace

std::int32_t LocalDay(const JournalTime& time) {
  return static_cast<std::int32_t>(
      FloorDiv(time.utcSeconds + std::int64_t{time.offsetMinutes} * 60, 86400));
}

std::int32_t MonthOfDay(std::int32_t day) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
  return (static_cast<int>(date.year()) - 1970) * 12 +
         static_cast<int>(static_cast<unsigned>(date.month())) - 1;
}

std::int32_t FirstDayOfMonth(std::int32_t month) {
  const std::int64_t year = FloorDiv(month, 12);
  const std::chrono::sys_days day =
      std::chrono::year{static_cast<int>(1970 + year)} /
      std::chrono::month{static_cast<unsigned>(month - year * 12 + 1)} / std::chrono::day{1};
  return day.time_since_epoch().count();
}

std::int64_t EarliestCounting(Period period, std::int32_t first) {
  const std::int32_t firstDay = period == Period::kDay ? first : FirstDayOfMonth(first);
  return std::int64_t{firstDay} * 86400 - kLargestOffsetSeconds;
}

std::string IsoDate(std::int32_t day) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
  char text[16];
  const int n =
      std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                    static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return std::string(text, static_cast<std::size_t>(std::max(n, 0)));
}

std::vector<PeriodSum> SumsByPeriod(const std::vector<JournalRecord>& records, Period period,
                                    std::int64_t nowUtcSeconds, std::int32_t first) {
  // Keyed by period and model code (1 to 999), hashed: a journal holds hundreds of thousands of
  // records but only a few thousand sums.
  std::unordered_map<std::int64_t, PeriodSum> sums;
  const std::int64_t earliest = first == std::numeric_limits<std::int32_t>::min()
                                    ? std::numeric_limits<std::int64_t>::min()
                                    : EarliestCounting(period, first);
  std::int64_t latest = nowUtcSeconds;  // no record counts after the ones written after it
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    latest = std::min(latest, it->time.utcSeconds);
    if (latest < earliest) break;
    const std::int32_t day = LocalDay({latest, it->time.offsetMinutes});
    const std::int32_t key = period == Period::kDay ? day : MonthOfDay(day);
    if (key < first) continue;
    PeriodSum& sum = sums[std::int64_t{key} * 65536 + it->reading.modelCode];
    sum.period = key;
    sum.modelCode = it->reading.modelCode;
    sum.minutes += it->reading.minutes;
    sum.whHundredths += it->reading.whHundredths;
    sum.co2Hundredths += it->reading.co2Hundredths;
  }
  std::vector<PeriodSum> list;
  list.reserve(sums.size());
  for (const auto& [key, sum] : sums) list.push_back(sum);
  std::sort(list.begin(), list.end(), [](const PeriodSum& a, const PeriodSum& b) {
    return std::pair(a.period, a.modelCode) < std::pair(b.period, b.modelCode);
  });
  return list;
}

}  // namespace fennow
