/*
 * Keeps each model's running totals in a profile-format text file and merges them back into the
 * ledger in memory. Both reading paths go through one parser; a load then merges, while a plain
 * read only copies. The object remembers in stored_ what the file held at the last load or landed
 * save, and the difference from the ledger is what has not been saved yet. A load should come
 * before the first save: it alone finds out whether the file cannot be read or has no section, and
 * the save acts on that.
 */
#include "accounting/accumulation_file.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ini_file.h"
#include "common/install.h"
#include "common/whole_file.h"

namespace fennow {
namespace {

constexpr std::array<std::string_view, 5> kKeys = {"Power Saving", "Reduce CO2", "Day", "Hour",
                                                   "Minute"};
constexpr std::wstring_view kAsideSuffix = L".unreadable";
constexpr int kAsideNames = 100;  // tried before a file with no totals is left where it is

std::string SectionName(std::int32_t code) { return "Accumulative Data" + std::to_string(code); }

std::vector<std::string> SectionNames() {
  std::vector<std::string> names;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    names.push_back(SectionName(code));
  }
  return names;
}

// Sections in code order, keys in table order.
const ProfileQuery& Query() {
  // Built once, on first use. ReadRecords relies on this order: five values per section, so code 3
  // starts at index (3 - 1) * 5 = 10.
  static const ProfileQuery query(SectionNames(), {kKeys.begin(), kKeys.end()});
  return query;
}

// The hundredths of the figure, the largest the reader takes back for one beyond its 32 bits.
std::string Hundredths(double figure) { return std::to_string(StoredHundredths(figure)); }

// The record as the file now holds it, plus what memory counted beyond what the file held before.
void Merge(AccumulationRecord& memory, const AccumulationRecord& before,
           const AccumulationRecord& now) {
  // Nothing was counted since the last load or save, so the file's record is taken exactly,
  // without rounding through hundredths.
  if (memory == before) {
    memory = now;
    return;
  }
  // If the file held 100 minutes, memory has 130 and the file now holds 500, the result is 500 +
  // 30 = 530. The difference must be taken before memory is overwritten below. A negative one
  // counts as 0 minutes.
  const std::int64_t minutes = TotalMinutes(memory) - TotalMinutes(before);
  const std::int64_t wh =
      StoredHundredths(now.wh) + StoredHundredths(memory.wh) - StoredHundredths(before.wh);
  const std::int64_t co2 =
      StoredHundredths(now.co2) + StoredHundredths(memory.co2) - StoredHundredths(before.co2);
  memory = now;
  AddMinutes(memory, static_cast<std::int32_t>(
                         std::clamp<std::int64_t>(minutes, 0, std::numeric_limits<int>::max())));
  memory.wh = static_cast<double>(wh) / 100.0;
  memory.co2 = static_cast<double>(co2) / 100.0;
}

// The UTC date, as 2026-12-19.
std::wstring Today() {
  const std::chrono::year_month_day today(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  const auto twoDigits = [](unsigned n) { return (n < 10 ? L"0" : L"") + std::to_wstring(n); };
  return std::to_wstring(static_cast<int>(today.year())) + L"-" +
         twoDigits(static_cast<unsigned>(today.month())) + L"-" +
         twoDigits(static_cast<unsigned>(today.day()));
}

}  // namespace

AccumulationFile::AccumulationFile(const std::wstring& installDirectory)
    : path_(installDirectory + kAccumulationFileName) {}

AccumulationFile AccumulationFile::AtPath(std::wstring path) {
  AccumulationFile file;
  file.path_ = std::move(path);
  return file;
}

void AccumulationFile::LoadAccumulation(SavingsLedger& ledger) {
  Records file;
  bool sections = false;
  const ReadOutcome read = ReadRecords(file, sections);
  if (read != ReadOutcome::kRead && read != ReadOutcome::kMissing) {
    // A load that fails after an earlier good one does not block saving: memory already contains
    // what the file held then. Before any good load, saves are refused.
    blind_ = !seen_;
    return;
  }
  seen_ = true;
  blind_ = false;
  keepAside_ = read == ReadOutcome::kRead && !sections;
  if (read == ReadOutcome::kMissing || keepAside_) {
    // Nothing stored: memory has the only totals there are.
    stored_ = {};
    return;
  }
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    // On the first load stored_ is all zeros, so whatever memory counted before it is added on top
    // of the file's totals.
    Merge(ledger[code].accumulated, stored_[code], file[code]);
  }
  // Updated only after the merges, which need the previous snapshot. Memory may stay ahead of it,
  // and that lead is what remains unsaved.
  stored_ = file;
}

ReadOutcome AccumulationFile::Read(SavingsLedger& ledger) const {
  Records file;
  bool sections = false;
  const ReadOutcome read = ReadRecords(file, sections);
  if (read != ReadOutcome::kRead) return read;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    ledger[code].accumulated = file[code];
  }
  return read;
}

ReadOutcome AccumulationFile::ReadRecords(Records& records, bool& sections) const {
  std::string text;
  std::vector<std::string_view> values;
  // A file too large for memory cannot be read.
  try {
    // The try covers the file's bytes, the converted text and the list of values, since each of
    // them grows with the file or needs memory of its own.
    FileContents file = ReadWholeFile(path_);
    if (!file.read()) return file.outcome;
    text = ProfileText(std::move(file.bytes));
    values = Query().Find(text);
  } catch (const std::bad_alloc&) {
    return ReadOutcome::kUnreadable;
  }
  sections = HasSection(text);
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    const std::string_view* v =
        &values[static_cast<std::size_t>(code - kFirstStoredCode) * kKeys.size()];
    AccumulationRecord& record = records[static_cast<std::size_t>(code)];
    // The file holds whole hundredths: 483 becomes 4.83. A key that is not in the file gives 0.
    record.wh = ProfileInt(v[0]) / 100.0;
    record.co2 = ProfileInt(v[1]) / 100.0;
    record.days = ProfileInt(v[2]);
    record.hours = ProfileInt(v[3]);
    record.minutes = ProfileInt(v[4]);
  }
  return ReadOutcome::kRead;
}

std::optional<StoredTotals> AccumulationFile::Stored() const {
  // Empty until a load or save has succeeded. A missing file counts as a successful load and gives
  // zeros.
  if (!seen_) return std::nullopt;
  StoredTotals totals{};
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    totals[static_cast<std::size_t>(code)] =
        StoredFiguresOf(stored_[static_cast<std::size_t>(code)]);
  }
  return totals;
}

std::int64_t AccumulationFile::UnsavedMinutes(const SavingsLedger& ledger) const {
  std::int64_t minutes = 0;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    // Each code is cut off at 0 by itself, so one that is behind the file cannot hide another's
    // gain: +30 and -10 give 30, not 20.
    minutes += std::max<std::int64_t>(
        0, TotalMinutes(ledger[code].accumulated) - TotalMinutes(stored_[code]));
  }
  return minutes;
}

// The file's name with ".unreadable", dated when that name is taken, numbered after that.
std::wstring AccumulationFile::NameAside() const {
  std::wstring name = path_ + std::wstring(kAsideSuffix);
  // A successful rename has already moved the file, so the name returned is where it now lies. An
  // empty name means no attempt worked and the file is still in place.
  if (RenameFile(path_, name)) return name;
  const std::wstring dated = path_ + L"." + Today() + std::wstring(kAsideSuffix);
  for (int n = 1; n <= kAsideNames; ++n) {
    name = n == 1 ? dated : dated + L"." + std::to_wstring(n);
    if (RenameFile(path_, name)) return name;
  }
  return {};
}

StoreSave AccumulationFile::SaveAccumulation(const SavingsLedger& ledger) {
  if (blind_) return {WriteOutcome::kUnreadable, {}};
  StoreSave save;
  if (keepAside_) {
    save.keptAside = NameAside();
    // The flag stays set here, so the next save tries again to move the file before writing.
    if (save.keptAside.empty()) return {WriteOutcome::kFailed, {}};
    // Cleared as soon as the file is moved, not after the write: if the write fails, the next save
    // has nothing left to move.
    keepAside_ = false;
  }
  ProfileWriter file;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    const AccumulationRecord& record = ledger[code].accumulated;
    file.Section(SectionName(code));
    file.Key(kKeys[0], Hundredths(record.wh));
    file.Key(kKeys[1], Hundredths(record.co2));
    file.Key(kKeys[2], std::to_string(record.days));
    file.Key(kKeys[3], std::to_string(record.hours));
    file.Key(kKeys[4], std::to_string(record.minutes));
  }
  save.outcome = ReplaceWholeFile(path_, file.Text());
  // After a failed write stored_ keeps the old figures, so UnsavedMinutes still counts the
  // difference and the next load carries it over.
  if (save.outcome == WriteOutcome::kWritten) {
    seen_ = true;
    for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
      // The exact doubles are copied, not the rounded hundredths, so Merge finds memory equal to
      // the snapshot until something new is counted.
      stored_[static_cast<std::size_t>(code)] = ledger[code].accumulated;
    }
  }
  return save;
}

}  // namespace fennow
