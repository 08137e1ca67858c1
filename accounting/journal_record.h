#pragma once
// What the journal keeps of the savings over time, and the interface the refresh cycle files its
// readings through. The file's format is in accounting/journal.h.

#include <cstdint>
#include <string>
#include <vector>

#include "accounting/savings.h"
#include "common/outcome.h"

namespace fennow {

// A moment as the journal keeps it.
struct JournalTime {
  std::int64_t utcSeconds = 0;
  std::int32_t offsetMinutes = 0;  // east of UTC, then in force
};

// What one filed reading added to its model's record as the store keeps it: the difference of
// the stored minutes and hundredths before and after, so that the sums are the store's figures.
struct FiledReading {
  std::int32_t modelCode = 0;
  std::string device = {};
  std::int32_t counter = 0;
  std::int64_t minutes = 0;
  std::int64_t whHundredths = 0;
  std::int64_t co2Hundredths = 0;

  StoredFigures Added() const { return {minutes, whHundredths, co2Hundredths}; }
};

enum class JournalKind {
  kReading,    // a counter reading a cycle filed
  kRecovered,  // what the store held beyond the journal's sums, found when a write landed
  kCarried,    // the sums of what came before the journal's first record
};

struct JournalRecord {
  JournalTime time;
  FiledReading reading;
  JournalKind kind = JournalKind::kReading;
};

// Where every filed reading is recorded, in the order the cycles filed them.
class Journal {
 public:
  virtual ~Journal() = default;
  // Keeps the readings of one cycle, stamped with its time, until a write lands.
  virtual void Keep(const std::vector<FiledReading>& readings) = 0;
  // Writes whatever it keeps, and records whatever the store's figures hold beyond the journal's
  // sums, so that the journal adds up to them again. Called only once the store holds the totals
  // those readings are in: the journal never tells of more than the store has.
  virtual WriteOutcome Write(const StoredTotals& stored) = 0;
};

}  // namespace fennow
