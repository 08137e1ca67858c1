/*
 * Checks the language texts against a fake reader held in memory: which section and keys
 * LoadLanguageTexts asks for, when a default survives, and how the save warning and the exit
 * question are put together. Loaded texts are mostly compared as whole lists in key order, through
 * All, so that a text landing in the wrong member shows up even when the test is about another
 * key. The defaults themselves are held against section 1033 of the language file.
 */
#include "presentation/localization.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "testing/language_file.h"

namespace fennow {
namespace {

// Answers from a map and logs the section of each Read, so a test can tell both where the loader
// looked and how often. A key missing from the map and one set to an empty text give the same
// empty result, as the interface asks.
struct FakeLanguageFile final : ProfileStringReader {
  std::wstring path;
  bool opens = true;
  std::map<std::pair<std::wstring, std::wstring>, std::wstring> texts;  // (section, key)
  std::vector<std::wstring> sectionsRead;

  bool CanOpen(const std::wstring& p) override { return opens && p == path; }
  std::wstring Read(const std::wstring& p, const std::wstring& section,
                    const wchar_t* key) override {
    // A wrong path fails the test but does not end it; the lookup still gives its answer.
    EXPECT_EQ(p, path);
    sectionsRead.push_back(section);
    const auto found = texts.find({section, key});
    return found == texts.end() ? std::wstring() : found->second;
  }
};

// The texts in the order of the keys.
std::vector<std::wstring> All(const LanguageTexts& t) {
  std::vector<std::wstring> all;
  all.reserve(kLanguageKeys.size());
  // The table holds pointers to members, so its order decides the order of the list, not the order
  // of the fields in the struct.
  for (const LanguageKey& key : kLanguageKeys) all.push_back(t.*key.text);
  return all;
}

// Position i belongs to the key numbered i: kDefaults[1] is the default of A001.
const std::vector<std::wstring> kDefaults = All(LanguageTexts{});

// The English section of the language file the setup installs holds the defaults, so that an
// English install and one whose file is missing read alike.
TEST(LanguageKeys, AreA000ToA041InOrderAndTheirDefaultsTheEnglishSection) {
  std::map<std::wstring, std::wstring> english;
  for (const test::LanguageSection& section : test::SourceLanguageSections()) {
    if (section.id == L"1033") english = section.texts;
  }
  // Stops here on a key too many or too few, and also when no section 1033 was found, as english
  // is then empty.
  ASSERT_EQ(english.size(), kLanguageKeys.size());
  for (std::size_t i = 0; i < kLanguageKeys.size(); ++i) {
    wchar_t key[8];
    // Pads the index to three digits: 7 gives A007 and 41 gives A041.
    std::swprintf(key, 8, L"A%03zu", i);
    EXPECT_EQ(std::wstring(kLanguageKeys[i].key), key);
    const auto found = english.find(key);
    // Has to end the test, because found is dereferenced on the next line.
    ASSERT_NE(found, english.end()) << Utf8(key);
    EXPECT_EQ(kDefaults[i], found->second) << Utf8(key);
  }
}

class LoadLanguageTextsTest : public testing::Test {
 protected:
  // The fake opens this exact path only, so the loader must arrive at it from the install
  // directory in info.
  LoadLanguageTextsTest() { file.path = L"C:\\KIVO\\language.ini"; }
  InstallInfo info{L"C:\\KIVO\\", L"1031", L""};
  FakeLanguageFile file;
};

TEST_F(LoadLanguageTextsTest, ASectionReplacesOnlyTheTextsItSets) {
  file.texts[{L"1031", L"A001"}] = L"Schlie\u00dfen";
  file.texts[{L"1031", L"A004"}] = L"";  // an empty value keeps the default
  file.texts[{L"1033", L"A000"}] = L"not this language";
  std::vector<std::wstring> expected = kDefaults;
  expected[1] = L"Schlie\u00dfen";
  EXPECT_EQ(All(LoadLanguageTexts(file, info)), expected);
  // One read for each key, all from 1031: a text missing there falls back to the default and not
  // to section 1033.
  EXPECT_EQ(file.sectionsRead, std::vector<std::wstring>(kDefaults.size(), L"1031"));
}

TEST_F(LoadLanguageTextsTest, EveryKeyHasItsOwnText) {
  std::vector<std::wstring> expected;
  for (const LanguageKey& key : kLanguageKeys) {
    // Each text names its own key, so two keys setting the same member would show. The percent
    // signs would be mangled if a text were ever used as a format.
    file.texts[{L"1031", key.key}] = std::wstring(L"text of ") + key.key + L" 100% %s%n";
    expected.push_back(file.texts[{L"1031", key.key}]);
  }
  EXPECT_EQ(All(LoadLanguageTexts(file, info)), expected);
}

TEST_F(LoadLanguageTextsTest, WithoutALanguageTheSection1033IsRead) {
  info.languageIdentifier.clear();
  file.texts[{L"1033", L"A008"}] = L"Manual";
  EXPECT_EQ(LoadLanguageTexts(file, info).helpItem, L"Manual");
  EXPECT_EQ(file.sectionsRead, std::vector<std::wstring>(kDefaults.size(), L"1033"));
}

// A language file written before the save warning existed still gives one, in English.
TEST_F(LoadLanguageTextsTest, AnOlderFileWithoutTheSaveWarningKeepsItsDefaults) {
  const wchar_t* older[] = {L"A000", L"A001", L"A002", L"A003", L"A004",
                            L"A005", L"A006", L"A007", L"A008"};
  for (const wchar_t* key : older) file.texts[{L"1031", key}] = L"alt";
  const LanguageTexts texts = LoadLanguageTexts(file, info);
  EXPECT_EQ(texts.helpItem, L"alt");
  const SaveWarning warning = SaveWarningFor(texts, WriteOutcome::kReadOnly);
  EXPECT_EQ(warning.title, L"The totals cannot be saved");
  EXPECT_EQ(warning.text,
            L"Fennow.ini is read-only.\n"
            L"Counting goes on; the totals are saved once the file can be written.");
}

TEST(SaveWarningFor, SaysWhyAndWhatGoesOn) {
  LanguageTexts texts;
  texts.saveFailedTitle = L"T";
  texts.readOnlyReason = L"ro";
  texts.accessDeniedReason = L"denied";
  texts.diskFullReason = L"full";
  texts.writeFailedReason = L"other";
  texts.keepCountingNote = L"on";
  texts.unreadableReason = L"unread";
  // There is no row for kWritten, since a save that landed has no warning.
  const struct Case {
    WriteOutcome outcome;
    const wchar_t* text;
  } cases[] = {
      {WriteOutcome::kReadOnly, L"ro\non"},       {WriteOutcome::kAccessDenied, L"denied\non"},
      {WriteOutcome::kDiskFull, L"full\non"},     {WriteOutcome::kFailed, L"other\non"},
      {WriteOutcome::kUnreadable, L"unread\non"},
  };
  for (const Case& c : cases) {
    const SaveWarning warning = SaveWarningFor(texts, c.outcome);
    EXPECT_EQ(warning.title, L"T");
    EXPECT_EQ(warning.text, c.text);
  }
}

TEST(ExitQuestionFor, PutsTheFileAndTheMinutesInTheirPlacesAndNothingElse) {
  LanguageTexts texts;
  texts.readOnlyReason = L"ro";
  texts.writeFailedReason = L"other";
  // In the row of near misses only the last <FILE> has both its closing bracket and its capitals,
  // so it alone is replaced and the bracket after it stays.
  const struct Case {
    const char* what;
    std::wstring question;
    std::wstring file;
    std::int64_t minutes;
    WriteOutcome outcome;
    std::wstring shown;
  } cases[] = {
      {"each once", L"<MINUTES> min not in <FILE>?", L"C:\\F\\Fennow.ini", 90,
       WriteOutcome::kReadOnly, L"ro\n90 min not in C:\\F\\Fennow.ini?"},
      {"the file first, twice", L"<FILE>: <MINUTES>, <FILE>", L"C:\\a.ini", 1440,
       WriteOutcome::kFailed, L"other\nC:\\a.ini: 1440, C:\\a.ini"},
      {"what is put in is not searched again", L"<FILE> <MINUTES>", L"/x/<MINUTES>/Fennow.ini", 7,
       WriteOutcome::kReadOnly, L"ro\n/x/<MINUTES>/Fennow.ini 7"},
      {"percent signs and near misses stand", L"100% %s <FILE <MINUTES <minutes> <FILE>>", L"C:\\f",
       3, WriteOutcome::kReadOnly, L"ro\n100% %s <FILE <MINUTES <minutes> C:\\f>"},
      {"no placeholder", L"Exit?", L"C:\\f", 3, WriteOutcome::kReadOnly, L"ro\nExit?"},
      {"more minutes than 32 bits hold", L"<MINUTES>", L"f", 5'000'000'000, WriteOutcome::kReadOnly,
       L"ro\n5000000000"},
  };
  for (const Case& c : cases) {
    texts.exitQuestion = c.question;
    EXPECT_EQ(ExitQuestionFor(texts, c.outcome, c.file, c.minutes), c.shown) << c.what;
  }
}

TEST_F(LoadLanguageTextsTest, AFileThatDoesNotOpenLeavesTheDefaults) {
  file.opens = false;
  // A text is there to be found, so the defaults can only come from the failed CanOpen, after
  // which nothing may be read.
  file.texts[{L"1031", L"A001"}] = L"Schlie\u00dfen";
  EXPECT_EQ(All(LoadLanguageTexts(file, info)), kDefaults);
  EXPECT_TRUE(file.sectionsRead.empty());
}

}  // namespace
}  // namespace fennow
