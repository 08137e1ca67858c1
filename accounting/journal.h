#pragma once
// The journal: every counter reading a cycle filed, with what it added to its model's record, in
// "Fennow.journal" beside the accumulation file, for the savings over time.
//
// The file is records of 48 bytes one after the other, with no header; numbers little-endian:
//   offset size
//        0    4  the kind: "FNJ1" a counter reading, "FNJR" recovered, "FNJC" carried (below)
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
// The journal adds up to the accumulation file: its sums per model are the file's figures.
// Whenever a write lands (so also the first one after a start) the difference of the store's
// figures from the journal's sums is recorded first: a "FNJR" record dated then, with no device
// and counter 0, for what a kill between the save and the append, a stop with records that could
// not be written, or a file changed by hand left out. Negative, it tells of a store older than the
// journal (a restored backup): the sums by day take it off the days before it. A journal that
// holds no record yet (new, emptied, or moved away while held) gets "FNJC" records dated
// 1970-01-01 00:00 UTC instead: the totals from before it began.
//
// Bound: kJournalLimit records (48 MiB; ten years of four drives read every 30 minutes are
// 701,280). The write that takes the file past it cuts it to the newest kJournalKept records,
// reading and writing it in pieces (memory stays within a few pieces whatever the file's size),
// replacing the file whole. The records cut away are kept as their sums, one "FNJC" record per
// model (more where a sum passes a field's 32 bits) at the file's start, dated at the newest of
// them: the days kept stay exact, and the whole still adds up. Should the cut fail, it is tried
// again once kJournalCutRetry more records have come.
//
// Programs before the kinds took only "FNJ1" records and skip the others as unsound.

#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/journal_record.h"
#include "common/whole_file.h"

namespace fennow {

inline constexpr std::size_t kJournalRecordSize = 48;
inline constexpr std::size_t kJournalLimit = std::size_t{1} << 20;
inline constexpr std::size_t kJournalKept = kJournalLimit / 8 * 7;
inline constexpr std::size_t kJournalCutRetry = kJournalLimit / 16;
// A read takes the file from its end in pieces of this size (a year and three months of four
// drives), as far back as the records it wants.
inline constexpr std::uint64_t kJournalPiece =
    (std::uint64_t{1} << 22) / kJournalRecordSize * kJournalRecordSize;

// Now, by the system's clock and time zone.
JournalTime SystemJournalTime();
// A moment with the offset the system's time zone gives it.
JournalTime LocalJournalTime(std::time_t utc);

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
  // Appends every record kept since the last write that landed, and with them what the store
  // holds beyond those and the journal's sums; on failure they all wait for the next write.
  WriteOutcome Write(const StoredTotals& stored) override;
  // Records kept that no write has landed yet.
  std::size_t Waiting() const { return waiting_.size() / kJournalRecordSize; }
  // How the last cut back to the bound failed, told once: kWritten when none failed since.
  WriteOutcome TakeCutFailure();

 private:
  // The sums of the file's sound records per model, read once and then kept up by the appends.
  ReadOutcome ReadSums();
  void KeepDifference(const StoredTotals& stored);
  WriteOutcome CutBack();

  std::wstring path_;
  std::function<JournalTime()> clock_;
  std::string waiting_;  // encoded
  StoredTotals waitingSums_{};
  std::optional<StoredTotals> sums_;  // of what the file holds; none until read
  bool holdsRecords_ = false;         // the file holds a sound record
  RecordAppender appender_;
  std::uint64_t nextCut_ = 0;  // no cut is tried below this many records
  WriteOutcome cutFailure_ = WriteOutcome::kWritten;
};

}  // namespace fennow
