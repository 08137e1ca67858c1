#include "presentation/localization.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace fennow {
namespace {

struct FakeLanguageFile final : ProfileStringReader {
  std::wstring path;
  bool opens = true;
  std::map<std::pair<std::wstring, std::wstring>, std::wstring> texts;  // (section, key)
  std::vector<std::wstring> sectionsRead;

  bool CanOpen(const std::wstring& p) override { return opens && p == path; }
  std::wstring Read(const std::wstring& p, const std::wstring& section,
                    const wchar_t* key) override {
    EXPECT_EQ(p, path);
    sectionsRead.push_back(section);
    const auto found = texts.find({section, key});
    return found == texts.end() ? std::wstring() : found->second;
  }
};

std::vector<std::wstring> All(const LanguageTexts& t) {
  return {t.minimizeTip,
          t.closeTip,
          t.exitItem,
          t.aboutItem,
          t.noDriveMessage,
          t.aboutMaker,
          t.aboutProduct,
          t.aboutCopyright,
          t.helpItem,
          t.saveFailedTitle,
          t.readOnlyReason,
          t.accessDeniedReason,
          t.diskFullReason,
          t.writeFailedReason,
          t.keepCountingNote,
          t.unreadableReason,
          t.keptAsideNote,
          t.exitQuestion,
          t.historyItem,
          t.daysSwitch,
          t.monthsSwitch,
          t.daysSummary,
          t.monthsSummary,
          t.noHistoryNote,
          t.unreadableHistoryNote,
          t.panelTitle,
          t.driveLabel,
          t.currentHeading,
          t.powerSavingLabel,
          t.reduceCo2Label,
          t.accumulationHeading,
          t.accPowerSavingLabel,
          t.accReduceCo2Label,
          t.powerNote,
          t.treeNote};
}

const std::vector<std::wstring> kDefaults = {
    L"Minimize",
    L"Close",
    L"Exit",
    L"About",
    L"No KIVO Drive is active !",
    L"KIVO _ Optical Storage",
    L"Fennow",
    L"Copyright (C) 2026 KIVO Corp.",
    L"Help",
    L"The totals cannot be saved",
    L"Fennow.ini is read-only.",
    L"Access to Fennow.ini is denied.",
    L"The disk is full.",
    L"Fennow.ini cannot be written.",
    L"Counting goes on; the totals are saved once the file can be written.",
    L"Fennow.ini cannot be read; another program may hold it. It is left as it is.",
    L"Fennow.ini held no totals. It was kept as:",
    (L"Exit anyway? The power-saving time counted since the last save, <MINUTES> min, is not in "
     L"<FILE> and will be lost."),
    L"History",
    L"Days",
    L"Months",
    L"Last 30 days: <WH> Wh saved, <CO2> g CO2 avoided",
    L"Last 12 months: <WH> Wh saved, <CO2> g CO2 avoided",
    L"No savings recorded in this period.",
    L"Fennow.journal cannot be read; another program may hold it.",
    L"Power Saving Monitor",
    L"Drive",
    L"Current Drive",
    L"Power Saving",
    L"CO2 Reduction",
    L"Drive Accumulation",
    L"Accumulated Power Saving",
    L"Accumulated CO2 Reduction",
    L"1 kWh of power produces 615 g of CO2.",
    L"One tree absorbs only 13.9 kg of CO2 a year.",
};

class LoadLanguageTextsTest : public testing::Test {
 protected:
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
  EXPECT_EQ(file.sectionsRead, std::vector<std::wstring>(kDefaults.size(), L"1031"));
}

TEST_F(LoadLanguageTextsTest, EveryKeyHasItsOwnText) {
  const wchar_t* keys[] = {L"A000", L"A001", L"A002", L"A003", L"A004", L"A005", L"A006",
                           L"A007", L"A008", L"A009", L"A010", L"A011", L"A012", L"A013",
                           L"A014", L"A015", L"A016", L"A017", L"A018", L"A019", L"A020",
                           L"A021", L"A022", L"A023", L"A024", L"A025", L"A026", L"A027",
                           L"A028", L"A029", L"A030", L"A031", L"A032", L"A033", L"A034"};
  std::vector<std::wstring> expected;
  for (const wchar_t* key : keys) {
    file.texts[{L"1031", key}] = std::wstring(L"text of ") + key + L" 100% %s%n";
    expected.push_back(file.texts[{L"1031", key}]);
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
  file.texts[{L"1031", L"A001"}] = L"Schlie\u00dfen";
  EXPECT_EQ(All(LoadLanguageTexts(file, info)), kDefaults);
  EXPECT_TRUE(file.sectionsRead.empty());
}

}  // namespace
}  // namespace fennow
