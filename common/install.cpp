#include "common/install.h"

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

}  // namespace fennow
