/*
 * Fills the program's texts from a language file and composes messages from them. One table ties
 * each file key to a member of LanguageTexts, and loading walks it, replacing only the defaults
 * the file has a text for. The messages about a failed save all pick their reason through the same
 * lookup, so the warning and the exit question agree on the cause.
 */
#include "presentation/localization.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace fennow {
namespace {

// Every other outcome of a failed save has the general reason, writeFailedReason.
constexpr std::pair<WriteOutcome, std::wstring LanguageTexts::*> kSaveFailureReasons[] = {
    {WriteOutcome::kReadOnly, &LanguageTexts::readOnlyReason},
    {WriteOutcome::kAccessDenied, &LanguageTexts::accessDeniedReason},
    {WriteOutcome::kDiskFull, &LanguageTexts::diskFullReason},
    {WriteOutcome::kUnreadable, &LanguageTexts::unreadableReason},
};

}  // namespace

// A new text needs a row here to be loadable, and kLanguageKeyCount must equal the number of rows:
// too many do not compile, too few leave empty entries at the end.
const std::array<LanguageKey, kLanguageKeyCount> kLanguageKeys = {{
    {L"A000", &LanguageTexts::minimizeTip},
    {L"A001", &LanguageTexts::closeTip},
    {L"A002", &LanguageTexts::exitItem},
    {L"A003", &LanguageTexts::aboutItem},
    {L"A004", &LanguageTexts::noDriveMessage},
    {L"A005", &LanguageTexts::aboutMaker},
    {L"A006", &LanguageTexts::aboutProduct},
    {L"A007", &LanguageTexts::aboutCopyright},
    {L"A008", &LanguageTexts::helpItem},
    {L"A009", &LanguageTexts::saveFailedTitle},
    {L"A010", &LanguageTexts::readOnlyReason},
    {L"A011", &LanguageTexts::accessDeniedReason},
    {L"A012", &LanguageTexts::diskFullReason},
    {L"A013", &LanguageTexts::writeFailedReason},
    {L"A014", &LanguageTexts::keepCountingNote},
    {L"A015", &LanguageTexts::unreadableReason},
    {L"A016", &LanguageTexts::keptAsideNote},
    {L"A017", &LanguageTexts::exitQuestion},
    {L"A018", &LanguageTexts::historyItem},
    {L"A019", &LanguageTexts::daysSwitch},
    {L"A020", &LanguageTexts::monthsSwitch},
    {L"A021", &LanguageTexts::daysSummary},
    {L"A022", &LanguageTexts::monthsSummary},
    {L"A023", &LanguageTexts::noHistoryNote},
    {L"A024", &LanguageTexts::unreadableHistoryNote},
    {L"A025", &LanguageTexts::panelTitle},
    {L"A026", &LanguageTexts::driveLabel},
    {L"A027", &LanguageTexts::currentHeading},
    {L"A028", &LanguageTexts::powerSavingLabel},
    {L"A029", &LanguageTexts::reduceCo2Label},
    {L"A030", &LanguageTexts::accumulationHeading},
    {L"A031", &LanguageTexts::accPowerSavingLabel},
    {L"A032", &LanguageTexts::accReduceCo2Label},
    {L"A033", &LanguageTexts::powerNote},
    {L"A034", &LanguageTexts::treeNote},
    {L"A035", &LanguageTexts::allDrivesItem},
    {L"A036", &LanguageTexts::copyButton},
    {L"A037", &LanguageTexts::soFarDate},
    {L"A038", &LanguageTexts::barSummary},
    {L"A039", &LanguageTexts::daysComparison},
    {L"A040", &LanguageTexts::monthsComparison},
    {L"A041", &LanguageTexts::runningTotalTitle},
}};

LanguageTexts LoadLanguageTexts(ProfileStringReader& file, const InstallInfo& info) {
  LanguageTexts texts;
  // The identifier names the section to read; without one, section 1033, US English, is used.
  const std::wstring section =
      info.languageIdentifier.empty() ? std::wstring(L"1033") : info.languageIdentifier;
  // The two parts are joined as they stand, with no separator added between them.
  const std::wstring path = info.installDirectory + kLanguageFileName;
  if (!file.CanOpen(path)) return texts;
  for (const auto& [key, text] : kLanguageKeys) {
    std::wstring value = file.Read(path, section, key);
    // An empty value keeps the default, so a partly translated file gives a mix of its own texts
    // and the defaults.
    if (!value.empty()) texts.*text = std::move(value);
  }
  return texts;
}

// The result refers into texts, so it is valid only as long as texts is; do not pass a temporary
// and keep the reference.
const std::wstring& SaveFailureReason(const LanguageTexts& texts, WriteOutcome outcome) {
  for (const auto& [failed, reason] : kSaveFailureReasons) {
    if (failed == outcome) return texts.*reason;
  }
  return texts.writeFailedReason;
}

SaveWarning SaveWarningFor(const LanguageTexts& texts, WriteOutcome outcome) {
  return {texts.saveFailedTitle,
          SaveFailureReason(texts, outcome) + L"\n" + texts.keepCountingNote};
}

// Replaces markers in one pass from left to right. Text put in is not searched again, so a file
// name that contains <MINUTES> stays as it is. Markers without a fill are copied unchanged.
std::wstring Filled(std::wstring_view text,
                    std::initializer_list<std::pair<std::wstring_view, std::wstring>> fills) {
  std::wstring filled;
  for (std::size_t at = 0; at < text.size();) {
    // At each position the first matching fill wins, so a marker that begins with another must
    // come before it. No marker may be empty: it would match everywhere without moving at forward,
    // and the loop would not end.
    const auto* fill = std::find_if(fills.begin(), fills.end(), [&](const auto& f) {
      return text.substr(at, f.first.size()) == f.first;
    });
    if (fill == fills.end()) {
      filled += text[at++];
    } else {
      filled += fill->second;
      at += fill->first.size();
    }
  }
  return filled;
}

// With the text "<FILE>: <MINUTES> min", file "a.ini" and 5 minutes, the second line reads "a.ini:
// 5 min", under the reason.
std::wstring ExitQuestionFor(const LanguageTexts& texts, WriteOutcome outcome,
                             const std::wstring& file, std::int64_t minutes) {
  return SaveFailureReason(texts, outcome) + L"\n" +
         Filled(texts.exitQuestion, {{L"<FILE>", file}, {L"<MINUTES>", std::to_wstring(minutes)}});
}

}  // namespace fennow
