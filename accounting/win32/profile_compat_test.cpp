// The profile functions themselves, under the same files our reader and writer handle: what they
// read is what we read, what we write is what they would have written.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "accounting/accumulation_file.h"
#include "testing/profile_cases.h"
#include "testing/store_cases.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

// The order is shared with Stored, whose array is compared with these keys position by position.
// It is also the order in which the last test writes keys, so it decides the layout compared
// there.
constexpr std::array<std::wstring_view, 5> kKeys = {L"Power Saving", L"Reduce CO2", L"Day", L"Hour",
                                                    L"Minute"};

// Widens byte by byte, which is right only for ASCII; names, keys and paths passed here must keep
// to it.
std::wstring Wide(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The number follows the word directly and without padding, so code 14 becomes "Accumulative
// Data14".
std::wstring SectionName(std::int32_t code) { return L"Accumulative Data" + std::to_wstring(code); }

// The Windows call returns an unsigned value, so a stored -17 arrives as 4294967279 and the cast
// turns it back. A missing file, section or key gives the default 0. The key is copied into a
// string because a view need not end in a null.
std::int32_t ProfileInt(const std::wstring& section, std::wstring_view key,
                        const std::wstring& path) {
  return static_cast<std::int32_t>(
      GetPrivateProfileIntW(section.c_str(), std::wstring(key).c_str(), 0, path.c_str()));
}

// The five values as the file holds them: the figures in hundredths.
std::array<std::int32_t, 5> Stored(const AccumulationRecord& r) {
  // Rounds instead of casting because a product can fall just short of a whole number: 0.29 * 100
  // is 28.999999999999996 and a plain cast would give 28. Figures must fit 32 bits once multiplied
  // by 100.
  return {static_cast<std::int32_t>(std::llround(r.wh * 100)),
          static_cast<std::int32_t>(std::llround(r.co2 * 100)), r.days, r.hours, r.minutes};
}

// A section that isn't there yields five zeros, the same as Stored gives for an empty record.
std::array<std::int32_t, 5> ReadByProfileFunctions(std::int32_t code, const std::wstring& path) {
  std::array<std::int32_t, 5> values;
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    values[k] = ProfileInt(SectionName(code), kKeys[k], path);
  }
  return values;
}

class ProfileFunctions : public testing::Test {
 protected:
  // A file name per file: the profile functions keep what they read of a file by its name.
  std::wstring Write(const std::string& bytes) {
    // The number starts at 0 in each test, since gtest builds a new fixture for each, so the first
    // file written is case0.ini.
    const std::string name = "case" + std::to_string(serial_++) + ".ini";
    folder.Write(name, bytes);
    return Wide((folder.Path() / name).string());
  }

  test::TestFolder folder;
  int serial_ = 0;
};

// Compares the profile functions with the values written in the case tables and doesn't call our
// reader, so the tables must state what Windows really returns.
TEST_F(ProfileFunctions, ReadTheLayoutAndValueCasesAsOurReaderDoes) {
  for (const test::cases::LayoutCase& c : test::cases::LayoutCases()) {
    const std::wstring path = Write(c.bytes);
    for (const test::cases::Query& q : c.queries) {
      EXPECT_EQ(ProfileInt(Wide(q.section), Wide(q.key), path), q.value)
          << c.name << ": [" << q.section << "] " << q.key;
    }
  }
  for (const test::cases::ValueCase& c : test::cases::ValueCases()) {
    EXPECT_EQ(ProfileInt(L"S", L"k", Write(test::cases::ValueFile(c))), c.value)
        << "k=" << c.written;
  }
}

TEST_F(ProfileFunctions, ReadTheStoreCasesAsOurStoreDoes) {
  for (const test::cases::StoreCase& c : test::cases::StoreCases()) {
    const std::wstring path = Write(c.bytes);
    for (const test::cases::StoredRecord& r : c.records) {
      EXPECT_EQ(ReadByProfileFunctions(r.code, path), Stored(r.record))
          << c.name << ", code " << r.code;
    }
    // Code 14 has to read as all zeros in every case, so a new case must not store anything else
    // under it.
    EXPECT_EQ(ReadByProfileFunctions(14, path), Stored({})) << c.name;
  }
}

TEST_F(ProfileFunctions, ReadOurSavedFileBackIdentically) {
  SavingsLedger ledger;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    // Days run from -2993 to 3993 and CO2 is below zero throughout, so signs are covered too.
    // Quarters and halves are exact in binary and come to whole hundredths, which leaves no
    // rounding in doubt.
    ledger[code].accumulated = {code * 7 - 3000, code % 24, code * 13 % 60, code + 0.25,
                                code * -0.5};
  }
  AccumulationFile file(folder.Directory());
  file.SaveAccumulation(ledger);
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    ASSERT_EQ(ReadByProfileFunctions(code, file.Path()), Stored(ledger[code].accumulated))
        << "code " << code;
  }
}

TEST_F(ProfileFunctions, WriteFilesOurStoreLoadsWithTheSameValues) {
  SavingsLedger ledger;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    ledger[code].accumulated = {code, 1, 2, code * 0.01, 0.5};
  }
  AccumulationFile file(folder.Directory());
  // Saving first gives the edits below existing keys to change and remove.
  file.SaveAccumulation(ledger);
  // Edits in place, keys and sections they add, odd values, in no particular order.
  const struct Edit {
    std::int32_t code;
    const wchar_t* key;
    const wchar_t* value;
  } edits[] = {
      {997, L"Hour", L"23"},
      {3, L"power saving", L"-17"},
      {500, L"Minute", L"  59"},
      {1, L"Day", L"99999999999"},
      {0, L"Day", L"5"},
      {1000, L"Day", L"6"},
      {42, L"Comment", L"none"},
      {42, L"Reduce CO2", L"12abc"},
      {999, L"Power Saving", L"0x10"},
      {7, L"Day", L""},
  };
  // The key "power saving" changes the existing entry, as the profile functions ignore case. Codes
  // 0 and 1000 add sections outside the stored range, which must not disturb the others.
  for (const Edit& e : edits) {
    ASSERT_TRUE(WritePrivateProfileStringW(SectionName(e.code).c_str(), e.key, e.value,
                                           file.Path().c_str()));
  }
  // Removed keys and sections: the profile functions' way to delete.
  ASSERT_TRUE(
      WritePrivateProfileStringW(SectionName(8).c_str(), L"Minute", nullptr, file.Path().c_str()));
  // A null value removed one key above; a null key removes the whole section.
  ASSERT_TRUE(
      WritePrivateProfileStringW(SectionName(9).c_str(), nullptr, nullptr, file.Path().c_str()));

  SavingsLedger loaded;
  file.Read(loaded);
  // For odd values such as 99999999999 or "12abc" only agreement between both readers is asked,
  // not a particular number.
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    ASSERT_EQ(Stored(loaded[code].accumulated), ReadByProfileFunctions(code, file.Path()))
        << "code " << code;
  }
  // Fixed results, so that the two readers can't merely agree on a wrong one. Before the edits
  // code 8 had 2 minutes and code 9 had 9 days, so the zeros show that the removals took effect.
  EXPECT_EQ(loaded[3].accumulated.wh, -0.17);
  EXPECT_EQ(loaded[8].accumulated.minutes, 0);
  EXPECT_EQ(loaded[9].accumulated.days, 0);
}

TEST_F(ProfileFunctions, LayAFreshFileOutAsOurWriterDoes) {
  constexpr std::int32_t kCodes = 20;
  SavingsLedger ledger;
  for (std::int32_t code = kFirstStoredCode; code <= kCodes; ++code) {
    ledger[code].accumulated = {code, -code, 59, code * 1.5, 0.01};
  }
  AccumulationFile ours(folder.Directory());
  ours.SaveAccumulation(ledger);
  const std::string saved = folder.Read("Fennow.ini");

  const std::wstring path = Write("");
  // The profile functions append new sections and keys at the end, so writing in rising code order
  // and key order is what makes the two texts comparable.
  for (std::int32_t code = kFirstStoredCode; code <= kCodes; ++code) {
    const std::array<std::int32_t, 5> values = Stored(ledger[code].accumulated);
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      ASSERT_TRUE(WritePrivateProfileStringW(SectionName(code).c_str(),
                                             std::wstring(kKeys[k]).c_str(),
                                             std::to_wstring(values[k]).c_str(), path.c_str()));
    }
  }
  // Our file is cut where section 21 begins, because only 20 codes were written here. The closing
  // bracket keeps the search to that exact section name.
  EXPECT_EQ(folder.Read("case0.ini"), saved.substr(0, saved.find("[Accumulative Data21]")));
}

}  // namespace
}  // namespace fennow
