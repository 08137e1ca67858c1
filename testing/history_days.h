#pragma once
// The history's daily sums as the tests compare them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "accounting/history.h"

namespace fennow::test {

// 2026-03-28 00:00 UTC, the Saturday before Europe's clocks go forward.
inline constexpr std::int64_t kMarch28 = 1'774'656'000;
inline constexpr std::int64_t kHour = 3600;

// Wh hundredths by ISO date.
inline std::map<std::string, std::int64_t> ByDay(const std::vector<JournalRecord>& records,
                                                 const JournalTime& now) {
  std::map<std::string, std::int64_t> days;
  for (const PeriodSum& sum : SumsByPeriod(records, Period::kDay, now)) {
    days[IsoDate(sum.period)] += sum.whHundredths;
  }
  return days;
}

}  // namespace fennow::test
