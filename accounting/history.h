#pragma once
// The savings over time: a journal's records summed per local calendar day (or month) and model.
//
// A record's day is the local date of its time, by the offset in force when it was written, so a
// day with a DST change has the 23 or 25 hours of records it had and is never merged with or split
// into another. Records keep the order they were written in: none counts on a later day than the
// records written after it (the clock was set back, or had been far ahead), nor on a day after the
// reader's today (also one written in a zone ahead of the reader's). No bar lies in the future,
// and the sums stay whole.
//
// No bar is negative either: a negative figure (a store older than the journal, recovered as a
// negative difference) is taken off the records of its model before it, the newest first.

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "accounting/journal.h"

namespace fennow {

// A local calendar day as days since 1970-01-01, or a month as months since January 1970.
struct PeriodSum {
  std::int32_t period = 0;
  std::int32_t modelCode = 0;
  std::int64_t minutes = 0;
  std::int64_t whHundredths = 0;
  std::int64_t co2Hundredths = 0;
};

enum class Period { kDay, kMonth };

// Sums of records given from the newest back: per period from first on and model.
class PeriodSummer {
 public:
  PeriodSummer(Period period, const JournalTime& now,
               std::int32_t first = std::numeric_limits<std::int32_t>::min());
  // False once the record is dated too early to count in first or later; so is every older one.
  bool Add(const JournalRecord& record);
  // One entry per period and model with any record, by period, then model code.
  std::vector<PeriodSum> Sums() const;
  // The moment before which no record counts: the records from the newest back to the first one
  // dated before it are all that the sums need.
  std::int64_t Earliest() const { return earliest_; }

 private:
  Period period_;
  std::int32_t first_;
  std::int64_t earliest_;
  std::int32_t latestDay_;  // no record counts on a later day: that of the ones written after it
  // Keyed by period and model code (1 to 999), hashed: a journal holds hundreds of thousands of
  // records but only a few thousand sums.
  std::unordered_map<std::int64_t, PeriodSum> sums_;
  // By model code: what negative figures of the records added so far still take off older ones.
  std::unordered_map<std::int32_t, StoredFigures> owed_;
};

// The sums of the records, read newest first and only as far back as one can still fall in first
// or later: a view of the last days of a long journal reads just those days' records.
std::vector<PeriodSum> SumsByPeriod(const std::vector<JournalRecord>& records, Period period,
                                    const JournalTime& now,
                                    std::int32_t first = std::numeric_limits<std::int32_t>::min());

struct JournalSums {
  ReadOutcome outcome = ReadOutcome::kMissing;
  std::vector<PeriodSum> sums;
};
// The records of the journal at path given to every summer as they are read, newest first, and
// never kept (ten years of them would take more memory, and time, than the sums); the read goes
// back as far as the summer that reaches furthest needs.
ReadOutcome SumJournalInto(const std::wstring& path, std::initializer_list<PeriodSummer*> summers);
// The sums of one view of the journal at path, as SumsByPeriod gives them of its records.
JournalSums SumJournal(const std::wstring& path, Period period, const JournalTime& now,
                       std::int32_t first = std::numeric_limits<std::int32_t>::min());

// The moment before which no record counts in period first or later, whatever its offset: the
// journal's records from the newest back to the first one dated before it are all that the sums
// from first on need (DecodeJournal's since).
std::int64_t EarliestCounting(Period period, std::int32_t first);

// The local day of a moment, as days since 1970-01-01.
std::int32_t LocalDay(const JournalTime& time);
// The month of a day, as months since January 1970.
std::int32_t MonthOfDay(std::int32_t day);
// The first day of a month, as days since 1970-01-01.
std::int32_t FirstDayOfMonth(std::int32_t month);
// A day as 2026-12-18.
std::string IsoDate(std::int32_t day);

}  // namespace fennow
