#pragma once
// The journal: every counter reading a cycle filed, with what it added to its model's record, in
// "Fennow.journal" beside the accumulation file, for the savings over time.
//
// The file is records of 48 bytes one after the other, with no header; numbers little-endian:
//   offset size
//        0    4  "FNJ1"
//        4    8  signed seconds since 1970-01-01 00:00 UTC, the time of the cycle
//       12    2  signed minutes east of UTC in force then: local time = UTC + offset
//       14    2  the model code, 1 to 999
//       16   14  the device ("E:", "/dev/sg1") in ASCII, NUL-padded; a longer name is cut
//       30    2  the counter read, 0 to 65535
//       32    4  signed minutes added to the model's record
//       36    4  signed hundredths of Wh added: the stored hundredths after minus before
//       40    4  signed hundredths of g CO2 added, likewise
//       44    4  CRC-32 (the one of zip and PNG) of bytes 0 to 43
// Records stand in the order the cycles filed them, whatever the clock said. A record whose tag or
// checksum is wrong is never taken as data: a read skips it. A length that is not a multiple of 48
// ends in a record that a killed append tore: a read ignores it and the next append cuts it off,
// so a kill at any moment loses at most the record being written.
//
// Bound: kJournalLimit records (48 MiB; ten years of four drives read every 30 minutes are
// 701,280). The write that takes the file past it (by the records of that one write) cuts it to
// the newest kJournalKept records in the same step, replacing the file whole.

#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/refresh_cycle.h"
#include "common/whole_file.h"

namespace fennow {

inline constexpr std::size_t kJournalRecordSize = 48;
inline constexpr std::size_t kJournalLimit = std::size_t{1} << 20;
inline constexpr std::size_t kJournalKept = kJournalLimit / 8 * 7;
// A read takes the file from its end in pieces of this size (a year and three months of four
// drives), as far back as the records it wants.
inline constexpr std::uint64_t kJournalPiece =
    (std::uint64_t{1} << 22) / kJournalRecordSize * kJournalRecordSize;

// A moment as the journal keeps it.
struct JournalTime {
  std::int64_t utcSeconds = 0;
  std::int32_t offsetMinutes = 0;  // east of UTC, then in force
};

// Now, by the system's clock and time zone.
JournalTime SystemJournalTime();
// A moment with the offset the system's time zone gives it.
JournalTime LocalJournalTime(std::time_t utc);

struct JournalRecord {
  JournalTime time;
  FiledReading reading;
};

std::string EncodeJournalRecord(const JournalRecord& record);
// The sound records of a journal's bytes, in order. With since, only the newest ones: those after
// the last sound record dated before since, which with everything before it is not decoded.
std::vector<JournalRecord> DecodeJournal(
    std::string_view bytes, std::int64_t since = std::numeric_limits<std::int64_t>::min());

struct JournalContents {
  ReadOutcome outcome = ReadOutcome::kMissing;
  std::vector<JournalRecord> records;
};
// The file's records as DecodeJournal gives them, read from the file's end only as far back as
// the records wanted.
JournalContents ReadJournal(const std::wstring& path,
                            std::int64_t since = std::numeric_limits<std::int64_t>::min());
// The same records, each given to take from the newest back, none of them kept: what a view of a
// whole long journal reads.
ReadOutcome ReadJournalNewestFirst(const std::wstring& path, std::int64_t since,
                                   const std::function<void(const JournalRecord&)>& take);

// The journal's path beside the accumulation file at storePath.
std::wstring JournalPathBeside(const std::wstring& storePath);

class JournalFile final : public Journal {
 public:
  explicit JournalFile(std::wstring path, std::function<JournalTime()> clock = SystemJournalTime);

  const std::wstring& Path() const { return path_; }

  void Keep(const std::vector<FiledReading>& readings) override;
  // Appends every record kept since the last write that landed; on failure they wait for the
  // next one.
  WriteOutcome Write() override;
  // Records kept that no write has landed yet.
  std::size_t Waiting() const { return waiting_.size() / kJournalRecordSize; }

 private:
  std::wstring path_;
  std::function<JournalTime()> clock_;
  std::string waiting_;  // encoded
  RecordAppender appender_;
};

}  // namespace fennow
