#include "accounting/accumulation_file.h"

#include <array>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fixed_decimal.h"
#include "common/ini_file.h"
#include "common/whole_file.h"

namespace fennow {
namespace {

constexpr std::array<std::string_view, 5> kKeys = {"Power Saving", "Reduce CO2", "Day", "Hour",
                                                   "Minute"};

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
  static const ProfileQuery query(SectionNames(), {kKeys.begin(), kKeys.end()});
  return query;
}

// "%0.0f" of the figure in hundredths; the conversion is exact and the same on every platform.
std::string Hundredths(double figure) { return FormatFixed(figure * 100.0, 0); }

}  // namespace

AccumulationFile::AccumulationFile(const std::wstring& installDirectory)
    : path_(installDirectory + L"Fennow.ini") {}

AccumulationFile AccumulationFile::AtPath(std::wstring path) {
  AccumulationFile file;
  file.path_ = std::move(path);
  return file;
}

void AccumulationFile::LoadAccumulation(SavingsLedger& ledger) {
  if (!unsaved_) Read(ledger);
}

bool AccumulationFile::Read(SavingsLedger& ledger) const {
  std::string text;
  std::vector<std::string_view> values;
  // A file too large for memory cannot be read; the records stay as they are.
  try {
    std::optional<std::string> bytes = ReadWholeFile(path_);
    if (!bytes) return false;
    text = ProfileText(std::move(*bytes));
    values = Query().Find(text);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    const std::string_view* v =
        &values[static_cast<std::size_t>(code - kFirstStoredCode) * kKeys.size()];
    AccumulationRecord& record = ledger[code].accumulated;
    record.wh = ProfileInt(v[0]) / 100.0;
    record.co2 = ProfileInt(v[1]) / 100.0;
    record.days = ProfileInt(v[2]);
    record.hours = ProfileInt(v[3]);
    record.minutes = ProfileInt(v[4]);
  }
  return true;
}

WriteOutcome AccumulationFile::SaveAccumulation(const SavingsLedger& ledger) {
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
  const WriteOutcome outcome = ReplaceWholeFile(path_, file.Text());
  unsaved_ = outcome != WriteOutcome::kWritten;
  return outcome;
}

}  // namespace fennow
