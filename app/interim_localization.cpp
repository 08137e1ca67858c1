#include "app/interim_localization.h"

#include <windows.h>

namespace fennow {

long ReadInstallInfo(std::wstring& installDirectory, std::wstring& languageId) {
  installDirectory.clear();
  languageId.clear();
  wchar_t buffer[256];
  DWORD size = sizeof buffer;
  const LSTATUS status = ::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KIVO Fennow", L"install",
                                        RRF_RT_REG_SZ, nullptr, buffer, &size);
  if (status == ERROR_SUCCESS) installDirectory = buffer;
  return status;
}

std::wstring CompleteInstallDirectory(std::wstring installDirectory) {
  if (installDirectory.empty()) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, buffer);
    if (length > 0 && length < MAX_PATH) installDirectory.assign(buffer, length);
  }
  if (installDirectory.empty() || installDirectory.back() != L'\\') installDirectory += L'\\';
  return installDirectory;
}

LanguageTexts LoadLanguageTexts(const std::wstring&, std::wstring& languageId) {
  if (languageId.empty()) languageId = L"1033";
  return LanguageTexts{};
}

}  // namespace fennow
