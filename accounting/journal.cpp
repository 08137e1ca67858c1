#include "accounting/journal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <utility>

#include "common/install.h"

namespace fennow {
namespace {

constexpr std::string_view kTag = "FNJ1";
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
  out.replace(0, kTag.size(), kTag);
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

bool IsSound(std::string_view in) {
  return in.substr(0, kTag.size()) == kTag && Get(in, kChecked, 4) == Crc32(in.substr(0, kChecked));
}

std::int64_t TimeOf(std::string_view in) { return static_cast<std::int64_t>(Get(in, 4, 8)); }

// The fields of a sound record.
JournalRecord DecodeSound(std::string_view in) {
  JournalRecord record;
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

JournalFile::JournalFile(std::wstring path, std::function<JournalTime()> clock)
    : path_(std::move(path)), clock_(std::move(clock)), appender_(path_, kJournalRecordSize) {}

void JournalFile::Keep(const std::vector<FiledReading>& readings) {
  if (readings.empty()) return;
  const JournalTime now = clock_();
  for (const FiledReading& reading : readings) waiting_ += EncodeJournalRecord({now, reading});
}

WriteOutcome JournalFile::Write() {
  if (waiting_.empty()) return WriteOutcome::kWritten;
  const Appended appended = appender_.Append(waiting_);
  if (appended.outcome != WriteOutcome::kWritten) return appended.outcome;
  waiting_.clear();
  if (appended.size <= kJournalLimit * kJournalRecordSize) return WriteOutcome::kWritten;
  // Past the bound: the oldest records go, all in one replacement. Should that fail, the next
  // write tries again.
  appender_.Close();
  const FileContents file = ReadWholeFile(path_);
  if (!file.read()) return WriteOutcome::kWritten;
  const std::size_t whole = file.bytes.size() / kJournalRecordSize * kJournalRecordSize;
  const std::size_t kept = kJournalKept * kJournalRecordSize;
  if (whole > kept) {
    ReplaceWholeFile(path_, std::string_view(file.bytes).substr(whole - kept, kept));
  }
  return WriteOutcome::kWritten;
}

}  // namespace fennow
