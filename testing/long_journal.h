#pragma once
// A journal as ten years of four drives leave it: one record per drive every 30 minutes, up to a
// given moment. What the history's benchmarks read and append to.

#include <cstdint>
#include <string>

#include "accounting/journal.h"

namespace fennow::test {

inline constexpr int kLongJournalDrives = 4;
inline constexpr std::int64_t kLongJournalStep = 30 * 60;
inline constexpr std::int64_t kLongJournalSpan = 3653LL * 24 * 3600;  // ten years, leap days in
inline constexpr std::int32_t kLongJournalModels[kLongJournalDrives] = {88, 88, 91, 94};

// The journal's bytes, ending at endUtcSeconds, in a zone one hour east of UTC.
inline std::string LongJournal(std::int64_t endUtcSeconds) {
  static const char* const kDevices[kLongJournalDrives] = {"D:", "E:", "F:", "G:"};
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(kLongJournalSpan / kLongJournalStep * kLongJournalDrives) *
                kJournalRecordSize);
  std::int32_t counter = 0;
  for (std::int64_t t = endUtcSeconds - kLongJournalSpan; t < endUtcSeconds;
       t += kLongJournalStep) {
    counter = (counter + 30) % 65536;
    for (int d = 0; d < kLongJournalDrives; ++d) {
      JournalRecord record;
      record.time = {t, 60};
      record.reading = {kLongJournalModels[d], kDevices[d], counter, 30, 56 + d, 34 + d};
      bytes += EncodeJournalRecord(record);
    }
  }
  return bytes;
}

}  // namespace fennow::test
