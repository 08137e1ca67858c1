#include "presentation/localization.h"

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
    {L"A016", &LanguageTexts::keptAsideNote},
};

}  // namespace

InstallInfo ReadInstallInfo(InstallKey& key) {
  return {FittingText(key.QueryString(L"install")),
          FittingText(key.QueryString(L"Installer Langurage"))};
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
  const std::wstring* reason = &texts.writeFailedReason;
  switch (outcome) {
    case WriteOutcome::kReadOnly:
      reason = &texts.readOnlyReason;
      break;
    case WriteOutcome::kAccessDenied:
      reason = &texts.accessDeniedReason;
      break;
    case WriteOutcome::kDiskFull:
      reason = &texts.diskFullReason;
      break;
    case WriteOutcome::kUnreadable:
      reason = &texts.unreadableReason;
      break;
    case WriteOutcome::kWritten:
    case WriteOutcome::kFailed:
      break;
  }
  return {texts.saveFailedTitle, *reason + L"\n" + texts.keepCountingNote};
}

}  // namespace fennow
