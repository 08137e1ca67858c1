#pragma once
// The language's texts: read once at start from the language file in the install directory,
// behind a small interface.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "common/install.h"
#include "common/whole_file.h"

namespace fennow {

// The platform's profile-string reader, for the language file.
class ProfileStringReader {
 public:
  virtual ~ProfileStringReader() = default;
  virtual bool CanOpen(const std::wstring& path) = 0;
  // The key's text; empty when the section or the key is missing or the value is empty.
  virtual std::wstring Read(const std::wstring& path, const std::wstring& section,
                            const wchar_t* key) = 0;
};

// Every text the program itself puts on the screen, keys A000 to A041 of the language file.
struct LanguageTexts {
  std::wstring minimizeTip = L"Minimize";                          // A000
  std::wstring closeTip = L"Close";                                // A001
  std::wstring exitItem = L"Exit";                                 // A002
  std::wstring aboutItem = L"About";                               // A003
  std::wstring noDriveMessage = L"No KIVO Drive is active !";      // A004
  std::wstring aboutMaker = L"KIVO _ Optical Storage";             // A005
  std::wstring aboutProduct = L"Fennow";                           // A006
  std::wstring aboutCopyright = L"Copyright (C) 2026 KIVO Corp.";  // A007
  std::wstring helpItem = L"Help";                                 // A008
  // The warning while the accumulation file cannot be written: a title, why, and what goes on.
  std::wstring saveFailedTitle = L"The totals cannot be saved";          // A009
  std::wstring readOnlyReason = L"Fennow.ini is read-only.";             // A010
  std::wstring accessDeniedReason = L"Access to Fennow.ini is denied.";  // A011
  std::wstring diskFullReason = L"The disk is full.";                    // A012
  std::wstring writeFailedReason = L"Fennow.ini cannot be written.";     // A013
  std::wstring keepCountingNote =
      L"Counting goes on; the totals are saved once the file can be written.";  // A014
  // Fennow.ini is there but cannot be read: it may hold totals, so it is not replaced until it can.
  std::wstring unreadableReason =
      L"Fennow.ini cannot be read; another program may hold it. It is left as it is.";  // A015
  // A Fennow.ini without any totals in it was kept under another name, which follows on a line of
  // its own, before a new one was written.
  std::wstring keptAsideNote = L"Fennow.ini held no totals. It was kept as:";  // A016
  // The question of an Exit that would lose minutes; <MINUTES> and <FILE> stand for the minutes
  // and the file's full path.
  std::wstring exitQuestion =
      L"Exit anyway? The power-saving time counted since the last save, <MINUTES> min, is not in "
      L"<FILE> and will be lost.";        // A017
  std::wstring historyItem = L"History";  // A018
  // The history window's switch between its two views.
  std::wstring daysSwitch = L"Days";      // A019
  std::wstring monthsSwitch = L"Months";  // A020
  // The line under each view; <WH> and <CO2> stand for the figures with their units.
  std::wstring daysSummary = L"Last 30 days: <WH> saved, <CO2> CO2 avoided";      // A021
  std::wstring monthsSummary = L"Last 12 months: <WH> saved, <CO2> CO2 avoided";  // A022
  // The journal holds nothing of the model in the period shown.
  std::wstring noHistoryNote = L"No savings recorded in this period.";  // A023
  // The journal is there but cannot be read, so nothing can be told of the period.
  std::wstring unreadableHistoryNote =
      L"Fennow.journal cannot be read; another program may hold it.";  // A024
  // The panel's own words, drawn over its built-in pictures: its title, the drive list's label,
  // the two headings, the label above each figure and the logo's two sentences.
  std::wstring panelTitle = L"Power Saving Monitor";                        // A025
  std::wstring driveLabel = L"Drive";                                       // A026
  std::wstring currentHeading = L"Current Drive";                           // A027
  std::wstring powerSavingLabel = L"Power Saving";                          // A028
  std::wstring reduceCo2Label = L"CO2 Reduction";                           // A029
  std::wstring accumulationHeading = L"Drive Accumulation";                 // A030
  std::wstring accPowerSavingLabel = L"Accumulated Power Saving";           // A031
  std::wstring accReduceCo2Label = L"Accumulated CO2 Reduction";            // A032
  std::wstring powerNote = L"1 kWh of power produces 615 g of CO2.";        // A033
  std::wstring treeNote = L"One tree absorbs only 13.9 kg of CO2 a year.";  // A034
  // The history window's choice of the sum of every drive, beside each model's list label.
  std::wstring allDrivesItem = L"All drives";  // A035
  // Its button that puts the periods shown on the clipboard.
  std::wstring copyButton = L"Copy";  // A036
  // The date of the day or month under way.
  std::wstring soFarDate = L"<DATE> so far";  // A037
  // The summary line of one bar; <DATE> is its date, <WH> and <CO2> as in A021.
  std::wstring barSummary = L"<DATE>: <WH> saved, <CO2> CO2 avoided";  // A038
  // After A021 and A022: the change since the period before, <CHANGE> as "+12 %".
  std::wstring daysComparison = L"(<CHANGE> on the 30 days before)";      // A039
  std::wstring monthsComparison = L"(<CHANGE> on the 12 months before)";  // A040
  // Above the running total's axis.
  std::wstring runningTotalTitle = L"Total";  // A041
};

// Every key of the language file and the text it sets, A000 to A041 in order: what the program
// reads, and what the tests and the fuzz target go through. A text's default is its initialiser.
struct LanguageKey {
  const wchar_t* key;
  std::wstring LanguageTexts::*text;
};
inline constexpr std::size_t kLanguageKeyCount = 42;
extern const std::array<LanguageKey, kLanguageKeyCount> kLanguageKeys;

// The texts that the section of the language ("1033" when none is installed) sets in the language
// file in the install directory; every other text keeps its default. A text is shown as
// it stands: a percent sign in it is no format.
LanguageTexts LoadLanguageTexts(ProfileStringReader& file, const InstallInfo& info);

struct SaveWarning {
  std::wstring title;
  std::wstring text;  // why, then on a line of its own what goes on
};

// Why a save did not land (outcome other than kWritten), in the texts' language. fennowctl says it
// with the English defaults.
const std::wstring& SaveFailureReason(const LanguageTexts& texts, WriteOutcome outcome);

// The warning for a save that did not land.
SaveWarning SaveWarningFor(const LanguageTexts& texts, WriteOutcome outcome);

// The text with each placeholder of fills (a name in angle brackets) replaced by its text. What is
// put in is never searched again; anything else, percent signs too, stands as it is.
std::wstring Filled(std::wstring_view text,
                    std::initializer_list<std::pair<std::wstring_view, std::wstring>> fills);

// Why the save failed, then on a line of its own the question with the file and the minutes in
// their places. Neither placeholder can come out of a path, which has no angle brackets, and
// what is put in is never searched again.
std::wstring ExitQuestionFor(const LanguageTexts& texts, WriteOutcome outcome,
                             const std::wstring& file, std::int64_t minutes);

}  // namespace fennow
