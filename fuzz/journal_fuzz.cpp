// The journal's decoder on any bytes: a file damaged, torn, or written by something else. The
// records it takes come back the same when written again, a read from a moment is the newest part
// of the whole read, and the sums by day are never negative.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "accounting/history.h"
#include "accounting/journal.h"
#include "fuzz/fuzz_check.h"

namespace {

bool Same(const fennow::JournalRecord& a, const fennow::JournalRecord& b) {
  const fennow::FiledReading& x = a.reading;
  const fennow::FiledReading& y = b.reading;
  return a.kind == b.kind && a.time.utcSeconds == b.time.utcSeconds &&
         a.time.offsetMinutes == b.time.offsetMinutes && x.modelCode == y.modelCode &&
         x.device == y.device && x.counter == y.counter && x.minutes == y.minutes &&
         x.whHundredths == y.whHundredths && x.co2Hundredths == y.co2Hundredths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennow;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<JournalRecord> records = DecodeJournal(bytes);
  FUZZ_CHECK(records.size() <= size / kJournalRecordSize);
  for (const JournalRecord& record : records) {
    const std::vector<JournalRecord> again = DecodeJournal(EncodeJournalRecord(record));
    FUZZ_CHECK(again.size() == 1 && Same(again[0], record));
  }
  if (!records.empty()) {
    const std::int64_t since = records[records.size() / 2].time.utcSeconds;
    const std::vector<JournalRecord> newest = DecodeJournal(bytes, since);
    FUZZ_CHECK(newest.size() <= records.size());
    for (std::size_t i = 0; i < newest.size(); ++i) {
      FUZZ_CHECK(Same(newest[i], records[records.size() - newest.size() + i]));
    }
    const JournalTime now = records.back().time;
    for (const Period period : {Period::kDay, Period::kMonth}) {
      for (const PeriodSum& sum : SumsByPeriod(records, period, now)) {
        FUZZ_CHECK(sum.minutes >= 0 && sum.whHundredths >= 0 && sum.co2Hundredths >= 0);
      }
    }
  }
  return 0;
}
