/*
 * Turns journal records into sums per day or month and model. Records must arrive newest first,
 * because two things are carried back from newer records to older ones: the latest day an older
 * record may count on, and the negative amounts still to be taken off. Both the in-memory and the
 * file version feed the same PeriodSummer and differ in where the records come from. The date
 * functions work on plain day and month numbers and also handle those before 1970.
 */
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

// Rounds down where plain division rounds towards zero, for a positive b: -1 second falls on day
// -1, not day 0.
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
  // Month -1 gives year -1 and month number -1 + 12 + 1 = 12, which is December 1969.
  const std::int64_t year = FloorDiv(month, 12);
  const std::chrono::sys_days day =
      std::chrono::year{static_cast<int>(1970 + year)} /
      std::chrono::month{static_cast<unsigned>(month - year * 12 + 1)} / std::chrono::day{1};
  return day.time_since_epoch().count();
}

std::int64_t EarliestCounting(Period period, std::int32_t first) {
  const std::int32_t firstDay = period == Period::kDay ? first : FirstDayOfMonth(first);
  // An offset of 32767 minutes is about 22.75 days, so a record can have a UTC time that much
  // before the local day it counts on.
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

// The default first means no lower limit. It skips EarliestCounting, since as a month it would
// give a year far beyond what std::chrono::year can hold.
PeriodSummer::PeriodSummer(Period period, const JournalTime& now, std::int32_t first)
    : period_(period),
      first_(first),
      earliest_(first == std::numeric_limits<std::int32_t>::min()
                    ? std::numeric_limits<std::int64_t>::min()
                    : EarliestCounting(period, first)),
      latestDay_(LocalDay(now)) {}

namespace {

// Takes what is owed off a figure of an older record, or adds a negative one to what is owed.
void Settle(std::int64_t& figure, std::int64_t& owed) {
  if (figure < 0) {
    owed -= figure;
    figure = 0;
    return;
  }
  const std::int64_t paid = std::min(figure, owed);
  figure -= paid;
  owed -= paid;
}

}  // namespace

bool PeriodSummer::Add(const JournalRecord& record) {
  // Only ever moves back, so a record dated after a newer one counts on the newer one's day.
  latestDay_ = std::min(latestDay_, LocalDay(record.time));
  const std::int32_t key = period_ == Period::kDay ? latestDay_ : MonthOfDay(latestDay_);
  if (key < first_) return false;  // so is every older record's
  const FiledReading& r = record.reading;
  StoredFigures added = r.Added();
  StoredFigures& owed = owed_[r.modelCode];
  Settle(added.minutes, owed.minutes);
  Settle(added.whHundredths, owed.whHundredths);
  Settle(added.co2Hundredths, owed.co2Hundredths);
  // Model codes are below 65536, so no two pairs share a key: day 5 and model 88 give 327768.
  PeriodSum& sum = sums_[std::int64_t{key} * 65536 + r.modelCode];
  sum.period = key;
  sum.modelCode = r.modelCode;
  sum.minutes += added.minutes;
  sum.whHundredths += added.whHundredths;
  sum.co2Hundredths += added.co2Hundredths;
  return true;
}

std::vector<PeriodSum> PeriodSummer::Sums() const {
  std::vector<PeriodSum> list;
  list.reserve(sums_.size());
  for (const auto& [key, sum] : sums_) list.push_back(sum);
  // The map has no order of its own.
  std::sort(list.begin(), list.end(), [](const PeriodSum& a, const PeriodSum& b) {
    return std::pair(a.period, a.modelCode) < std::pair(b.period, b.modelCode);
  });
  return list;
}

std::vector<PeriodSum> SumsByPeriod(const std::vector<JournalRecord>& records, Period period,
                                    const JournalTime& now, std::int32_t first) {
  PeriodSummer summer(period, now, first);
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (!summer.Add(*it)) break;
  }
  return summer.Sums();
}

ReadOutcome SumJournalInto(const std::wstring& path, std::initializer_list<PeriodSummer*> summers) {
  std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
  for (const PeriodSummer* summer : summers) earliest = std::min(earliest, summer->Earliest());
  return ReadJournalNewestFirst(path, earliest, [&](const JournalRecord& record) {
    // Add's result is ignored: one summer may be finished while another still needs older records,
    // and a finished one refuses them by itself.
    for (PeriodSummer* summer : summers) summer->Add(record);
  });
}

JournalSums SumJournal(const std::wstring& path, Period period, const JournalTime& now,
                       std::int32_t first) {
  PeriodSummer summer(period, now, first);
  const ReadOutcome outcome = SumJournalInto(path, {&summer});
  return {outcome, summer.Sums()};
}

}  // namespace fennow
