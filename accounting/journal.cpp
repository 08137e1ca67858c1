#include "accounting/journal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <optional>
#include <utility>

#include "common/install.h"

namespace fennow {
namespace {

constexpr std::string_view kReadingTag = "FNJ1";
constexpr std::string_view kRecoveredTag = "FNJR";
constexpr std::string_view kCarriedTag = "FNJC";
constexpr std::size_t kTagSize = 4;
constexpr std::size_t kDeviceOffset = 16;
constexpr std::size_t kDeviceSize = 14;
constexpr std::size_t kChecked = 44;

// CRC-32 eight bytes at a step ("slicing by eight"): a read of a long journal is mostly this.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

const CrcTables& CrcTable() {
  static const CrcTables tables = [] {
    CrcTables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][n] = c;
    }
    for (std::size_t k = 1; k < t.size(); ++k) {
      for (std::uint32_t n = 0; n < 256; ++n)
        t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
    return t;
  }();
  return tables;
}

std::uint32_t Crc32(std::string_view bytes) {
  const CrcTables& t = CrcTable();
  const auto byte = [&](std::size_t i) -> std::uint32_t {
    return static_cast<unsigned char>(bytes[i]);
  };
  std::uint32_t c = 0xFFFFFFFFu;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    const std::uint32_t low =
        c ^ (byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24);
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
        t[3][byte(i + 4)] ^ t[2][byte(i + 5)] ^ t[1][byte(i + 6)] ^ t[0][byte(i + 7)];
  }
  for (; i < bytes.size(); ++i) c = t[0][(c ^ byte(i)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Put(std::string& out, std::size_t at, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::uint64_t Get(std::string_view in, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= std::uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  }
  return value;
}

// Held to what the field's 32 bits take.
std::uint32_t Field32(std::int64_t value) {
  return static_cast<std::uint32_t>(
      static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)));
}

std::int64_t Signed32(std::uint64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

// Not std::time: the C library under Wine asks for the time zone on every call, which took longer
// than the append of the record itself.
JournalTime SystemJournalTime() {
  return LocalJournalTime(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

JournalTime LocalJournalTime(std::time_t now) {
  // The local calendar fields read as if they were UTC, less the UTC time, give the offset.
  const std::tm local = *std::localtime(&now);
  const std::chrono::sys_days day = std::chrono::year{local.tm_year + 1900} /
                                    std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
                                    std::chrono::day{static_cast<unsigned>(local.tm_mday)};
  const std::int64_t localSeconds = std::int64_t{day.time_since_epoch().count()} * 86400 +
                                    local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return {static_cast<std::int64_t>(now),
          static_cast<std::int32_t>((localSeconds - static_cast<std::int64_t>(now)) / 60)};
}

std::string EncodeJournalRecord(const JournalRecord& record) {
  std::string out(kJournalRecordSize, '\0');
  const std::string_view tag = record.kind == JournalKind::kReading     ? kReadingTag
                               : record.kind == JournalKind::kRecovered ? kRecoveredTag
                                                                        : kCarriedTag;
  out.replace(0, kTagSize, tag);
  const FiledReading& r = record.reading;
  Put(out, 4, static_cast<std::uint64_t>(record.time.utcSeconds), 8);
  Put(out, 12, static_cast<std::uint16_t>(record.time.offsetMinutes), 2);
  Put(out, 14, static_cast<std::uint16_t>(r.modelCode), 2);
  out.replace(kDeviceOffset, std::min(r.device.size(), kDeviceSize), r.device, 0, kDeviceSize);
  Put(out, 30, static_cast<std::uint16_t>(r.counter), 2);
  Put(out, 32, Field32(r.minutes), 4);
  Put(out, 36, Field32(r.whHundredths), 4);
  Put(out, 40, Field32(r.co2Hundredths), 4);
  Put(out, kChecked, Crc32(std::string_view(out).substr(0, kChecked)), 4);
  return out;
}

namespace {

std::optional<JournalKind> KindOfTag(std::string_view in) {
  const std::string_view tag = in.substr(0, kTagSize);
  if (tag == kReadingTag) return JournalKind::kReading;
  if (tag == kRecoveredTag) return JournalKind::kRecovered;
  if (tag == kCarriedTag) return JournalKind::kCarried;
  return std::nullopt;
}

bool IsSound(std::string_view in) {
  return KindOfTag(in) && Get(in, kChecked, 4) == Crc32(in.substr(0, kChecked));
}

std::int64_t TimeOf(std::string_view in) { return static_cast<std::int64_t>(Get(in, 4, 8)); }

// The fields of a sound record.
JournalRecord DecodeSound(std::string_view in) {
  JournalRecord record;
  record.kind = *KindOfTag(in);
  record.time.utcSeconds = TimeOf(in);
  record.time.offsetMinutes = static_cast<std::int16_t>(Get(in, 12, 2));
  FiledReading& r = record.reading;
  r.modelCode = static_cast<std::int32_t>(Get(in, 14, 2));
  const std::string_view device = in.substr(kDeviceOffset, kDeviceSize);
  r.device = device.substr(0, device.find('\0'));
  r.counter = static_cast<std::int32_t>(Get(in, 30, 2));
  r.minutes = Signed32(Get(in, 32, 4));
  r.whHundredths = Signed32(Get(in, 36, 4));
  r.co2Hundredths = Signed32(Get(in, 40, 4));
  return record;
}

// Gives take each sound record of bytes from the newest back, until one dated before since: true
// when one did.
template <typename Take>
bool TakeNewestFirst(std::string_view bytes, std::int64_t since, Take& take) {
  for (std::size_t i = bytes.size() / kJournalRecordSize; i-- > 0;) {
    const std::string_view record = bytes.substr(i * kJournalRecordSize, kJournalRecordSize);
    if (!IsSound(record)) continue;
    if (TimeOf(record) < since) return true;
    take(record);
  }
  return false;
}

// The file read from its end, a piece at a time into the same buffer: the records wanted are the
// newest, a long journal is mostly older ones, and ten years of it need not be in memory at once.
template <typename Take>
ReadOutcome ReadNewestFirst(FileReader& file, std::int64_t since, Take take) {
  if (file.outcome() != ReadOutcome::kRead) return file.outcome();
  // Records stand at multiples of their size from the file's start; a torn one at its end is not
  // read.
  std::uint64_t end = file.size() / kJournalRecordSize * kJournalRecordSize;
  std::string piece;
  while (end > 0) {
    const std::uint64_t begin = end - std::min<std::uint64_t>(end, kJournalPiece);
    piece.clear();
    if (file.ReadAt(begin, static_cast<std::size_t>(end - begin), piece) < 0) {
      return ReadOutcome::kUnreadable;
    }
    if (TakeNewestFirst(piece, since, take)) break;
    end = begin;
  }
  return ReadOutcome::kRead;
}

}  // namespace

std::vector<JournalRecord> DecodeJournal(std::string_view bytes, std::int64_t since) {
  std::vector<JournalRecord> records;
  auto take = [&](std::string_view record) { records.push_back(DecodeSound(record)); };
  TakeNewestFirst(bytes, since, take);
  std::reverse(records.begin(), records.end());
  return records;
}

JournalContents ReadJournal(const std::wstring& path, std::int64_t since) {
  FileReader file(path);
  JournalContents contents;
  // Room for a piece's records, what a view takes: growing the vector would copy them all.
  contents.records.reserve(
      static_cast<std::size_t>(std::min(file.size(), kJournalPiece) / kJournalRecordSize));
  contents.outcome = ReadNewestFirst(file, since, [&](std::string_view record) {
    contents.records.push_back(DecodeSound(record));
  });
  std::reverse(contents.records.begin(), contents.records.end());
  return contents;
}

ReadOutcome ReadJournalNewestFirst(const std::wstring& path, std::int64_t since,
                                   const std::function<void(const JournalRecord&)>& take) {
  FileReader file(path);
  return ReadNewestFirst(file, since, [&](std::string_view record) { take(DecodeSound(record)); });
}

std::wstring JournalPathBeside(const std::wstring& storePath) {
  const std::size_t slash = storePath.find_last_of(L"/\\");
  return storePath.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + kJournalFileName;
}

namespace {

std::int64_t Held32(std::int64_t value) {
  return std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
}

// Records of the kind for figures under code, as many as the fields' 32 bits need: their sum is
// figures.
void EncodeFigures(std::string& out, const JournalTime& time, JournalKind kind, std::int32_t code,
                   StoredFigures figures) {
  while (!figures.IsZero()) {
    const StoredFigures part{Held32(figures.minutes), Held32(figures.whHundredths),
                             Held32(figures.co2Hundredths)};
    out += EncodeJournalRecord(
        {time, {code, {}, 0, part.minutes, part.whHundredths, part.co2Hundredths}, kind});
    figures = figures - part;
  }
}

bool IsStoredCode(std::int32_t code) { return code >= kFirstStoredCode && code <= kLastStoredCode; }

// Gives take each record of the file from begin to end (multiples of the record size), oldest
// first, a piece at a time; false when a read fails.
template <typename Take>
bool ReadOldestFirst(FileReader& file, std::uint64_t begin, std::uint64_t end, Take take) {
  std::string piece;
  for (std::uint64_t at = begin; at < end;) {
    piece.clear();
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kJournalPiece));
    if (file.ReadAt(at, want, piece) != static_cast<std::int64_t>(want)) return false;
    for (std::size_t i = 0; i < want; i += kJournalRecordSize) {
      take(std::string_view(piece).substr(i, kJournalRecordSize));
    }
    at += want;
  }
  return true;
}

}  // namespace

JournalFile::JournalFile(std::wstring path, std::function<JournalTime()> clock)
    : path_(std::move(path)), clock_(std::move(clock)), appender_(path_, kJournalRecordSize) {}

void JournalFile::Keep(const std::vector<FiledReading>& readings) {
  if (readings.empty()) return;
  const JournalTime now = clock_();
  for (const FiledReading& reading : readings) {
    waiting_ += EncodeJournalRecord({now, reading});
    if (IsStoredCode(reading.modelCode)) {
      waitingSums_[static_cast<std::size_t>(reading.modelCode)] += reading.Added();
    }
  }
}

ReadOutcome JournalFile::ReadSums() {
  StoredTotals sums{};
  bool any = false;
  FileReader file(path_);
  // The fields summed straight from the bytes: a start reads the whole journal this way.
  const ReadOutcome read =
      ReadNewestFirst(file, std::numeric_limits<std::int64_t>::min(), [&](std::string_view record) {
        any = true;
        const auto code = static_cast<std::int32_t>(Get(record, 14, 2));
        if (!IsStoredCode(code)) return;
        sums[static_cast<std::size_t>(code)] +=
            {Signed32(Get(record, 32, 4)), Signed32(Get(record, 36, 4)),
             Signed32(Get(record, 40, 4))};
      });
  if (read != ReadOutcome::kRead && read != ReadOutcome::kMissing) return read;
  sums_ = sums;
  holdsRecords_ = any;
  return ReadOutcome::kRead;
}

void JournalFile::KeepDifference(const StoredTotals& stored) {
  // What came before a journal that holds nothing yet is no day's savings.
  const bool carried = !holdsRecords_;
  std::optional<JournalTime> at;  // the clock is asked only when something is missing
  std::string difference;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    const auto i = static_cast<std::size_t>(code);
    StoredFigures known = (*sums_)[i];
    known += waitingSums_[i];
    const StoredFigures missing = stored[i] - known;
    if (missing.IsZero()) continue;
    if (!at) at = carried ? JournalTime{} : clock_();
    EncodeFigures(difference, *at, carried ? JournalKind::kCarried : JournalKind::kRecovered, code,
                  missing);
    waitingSums_[i] += missing;
  }
  // Before the readings waiting: it was missing before they came.
  waiting_.insert(0, difference);
}

WriteOutcome JournalFile::Write(const StoredTotals& stored) {
  if (appender_.Lost()) {  // a new file starts at the path
    appender_.Close();
    sums_.reset();
  }
  if (!sums_) {
    const ReadOutcome read = ReadSums();
    if (read != ReadOutcome::kRead) {
      return read == ReadOutcome::kNotAFile ? WriteOutcome::kFailed : WriteOutcome::kUnreadable;
    }
  }
  KeepDifference(stored);
  if (waiting_.empty()) return WriteOutcome::kWritten;
  const Appended appended = appender_.Append(waiting_);
  if (appended.outcome != WriteOutcome::kWritten) return appended.outcome;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    (*sums_)[static_cast<std::size_t>(code)] += waitingSums_[static_cast<std::size_t>(code)];
  }
  holdsRecords_ = true;
  waiting_.clear();
  waitingSums_ = {};
  const std::uint64_t records = appended.size / kJournalRecordSize;
  if (records > kJournalLimit && records >= nextCut_) {
    const WriteOutcome cut = CutBack();
    nextCut_ = cut == WriteOutcome::kWritten ? 0 : records + kJournalCutRetry;
    if (cut != WriteOutcome::kWritten) cutFailure_ = cut;
  }
  return WriteOutcome::kWritten;
}

WriteOutcome JournalFile::TakeCutFailure() {
  return std::exchange(cutFailure_, WriteOutcome::kWritten);
}

WriteOutcome JournalFile::CutBack() {
  appender_.Close();  // Windows replaces no file held open
  FileReplacement replacement(path_);
  {
    FileReader file(path_);
    if (file.outcome() != ReadOutcome::kRead) return WriteOutcome::kFailed;
    const std::uint64_t records = file.size() / kJournalRecordSize;
    if (records <= kJournalLimit) return WriteOutcome::kWritten;
    const std::uint64_t end = records * kJournalRecordSize;
    const std::uint64_t cut = (records - kJournalKept) * kJournalRecordSize;

    StoredTotals carried{};
    JournalTime newest;
    const bool readDropped = ReadOldestFirst(file, 0, cut, [&](std::string_view record) {
      if (!IsSound(record)) return;
      const JournalRecord r = DecodeSound(record);
      newest = r.time;
      if (IsStoredCode(r.reading.modelCode)) {
        carried[static_cast<std::size_t>(r.reading.modelCode)] += r.reading.Added();
      }
    });
    if (!readDropped) return WriteOutcome::kFailed;

    std::string out;
    for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
      EncodeFigures(out, newest, JournalKind::kCarried, code,
                    carried[static_cast<std::size_t>(code)]);
    }
    // The records kept, sound ones only, written a piece at a time.
    const bool readKept = ReadOldestFirst(file, cut, end, [&](std::string_view record) {
      if (IsSound(record)) out += record;
      if (out.size() >= kJournalPiece) {
        replacement.Write(out);
        out.clear();
      }
    });
    if (!readKept) return WriteOutcome::kFailed;
    replacement.Write(out);
  }  // the file let go: Windows moves nothing over a file open here
  return replacement.Commit();
}

}  // namespace fennow
