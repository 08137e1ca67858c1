#include "presentation/localization.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace fennow {
namespace {

// A text fits when it and its terminator take at most kRegistryValueBytes; a longer one counts as
// missing. A terminator inside the stored units ends the text there.
std::wstring FittingText(const std::optional<std::wstring>& units) {
  if (!units) return {};
  std::wstring text = units->substr(0, units->find(L'\0'));
  if ((text.size() + 1) * sizeof(char16_t) > kRegistryValueBytes) return {};
  return text;
}

constexpr std::pair<const wchar_t*, std::wstring LanguageTexts::*> kTextKeys[] = {
    {L"A000", &LanguageTexts::minimizeTip},      {L"A001", &LanguageTexts::closeTip},
    {L"A002", &LanguageTexts::exitItem},         {L"A003", &LanguageTexts::aboutItem},
    {L"A004", &LanguageTexts::noDriveMessage},   {L"A005", &LanguageTexts::aboutMaker},
    {L"A006", &LanguageTexts::aboutProduct},     {L"A007", &LanguageTexts::aboutCopyright},
    {L"A008", &LanguageTexts::helpItem},         {L"A009", &LanguageTexts::saveFailedTitle},
    {L"A010", &LanguageTexts::readOnlyReason},   {L"A011", &LanguageTexts::accessDeniedReason},
    {L"A012", &LanguageTexts::diskFullReason},   {L"A013", &LanguageTexts::writeFailedReason},
    {L"A014", &LanguageTexts::keepCountingNote}, {L"A015", &LanguageTexts::unreadableReason},
    {L"A016", &LanguageTexts::keptAsideNote},    {L"A017", &LanguageTexts::exitQuestion},
};

const std::wstring& ReasonFor(const LanguageTexts& texts, WriteOutcome outcome) {
  switch (outcome) {
    case WriteOutcome::kReadOnly:
      return texts.readOnlyReason;
    case WriteOutcome::kAccessDenied:
      return texts.accessDeniedReason;
    case WriteOutcome::kDiskFull:
      return texts.diskFullReason;
    case WriteOutcome::kUnreadable:
      return texts.unreadableReason;
    case WriteOutcome::kWritten:
    case WriteOutcome::kFailed:
      break;
  }
  return texts.writeFailedReason;
}

}  // namespace

InstallInfo ReadInstallInfo(InstallKey& key) {
  return {FittingText(key.QueryString(L"install")),
          FittingText(key.QueryString(L"Installer Langurage")),
          FittingText(key.QueryString(L"TextfileDirectory"))};
}

std::wstring CompleteInstallDirectory(std::wstring installDirectory, CurrentDirectory& current) {
  if (installDirectory.empty()) installDirectory = current.Read().value_or(std::wstring());
  if (installDirectory.empty() || installDirectory.back() != L'\\') installDirectory += L'\\';
  return installDirectory;
}

LanguageTexts LoadLanguageTexts(ProfileStringReader& file, const InstallInfo& info) {
  LanguageTexts texts;
  const std::wstring section =
      info.languageIdentifier.empty() ? std::wstring(L"1033") : info.languageIdentifier;
  const std::wstring path = info.installDirectory + L"language.ini";
  if (!file.CanOpen(path)) return texts;
  for (const auto& [key, text] : kTextKeys) {
    std::wstring value = file.Read(path, section, key);
    if (!value.empty()) texts.*text = std::move(value);
  }
  return texts;
}

SaveWarning SaveWarningFor(const LanguageTexts& texts, WriteOutcome outcome) {
  return {texts.saveFailedTitle, ReasonFor(texts, outcome) + L"\n" + texts.keepCountingNote};
}

std::wstring ExitQuestionFor(const LanguageTexts& texts, WriteOutcome outcome,
                             const std::wstring& file, std::int64_t minutes) {
  const std::pair<std::wstring_view, std::wstring> fills[] = {
      {L"<FILE>", file}, {L"<MINUTES>", std::to_wstring(minutes)}};
  std::wstring question;
  const std::wstring_view text = texts.exitQuestion;
  for (std::size_t at = 0; at < text.size();) {
    const auto* fill = std::find_if(std::begin(fills), std::end(fills), [&](const auto& f) {
      return text.substr(at, f.first.size()) == f.first;
    });
    if (fill == std::end(fills)) {
      question += text[at++];
    } else {
      question += fill->second;
      at += fill->first.size();
    }
  }
  return ReasonFor(texts, outcome) + L"\n" + question;
}

}  // namespace fennow
