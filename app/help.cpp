#include "app/help.h"

#include <cwchar>

#include "common/install.h"

namespace fennow {
namespace {

// The path as one command-line argument. Windows file names cannot contain a double quote, so
// enclosing the path in quotes is enough; only a final backslash would need doubling, and the
// help page's path never ends in one.
std::wstring QuotedArgument(const std::wstring& path) { return L"\"" + path + L"\""; }

}  // namespace

std::wstring HelpPagePath(const std::wstring& installDirectory) {
  return installDirectory + kHelpPageName;
}

std::optional<std::wstring> RegisteredBrowser() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD size = static_cast<DWORD>(path.size() * sizeof(wchar_t));
  // A REG_EXPAND_SZ value comes expanded; one longer than MAX_PATH counts as none.
  if (::RegGetValueW(HKEY_LOCAL_MACHINE,
                     L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
                     nullptr, RRF_RT_REG_SZ, nullptr, path.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  path.resize(std::wcslen(path.c_str()));
  const bool absolute =
      (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') || path.starts_with(L"\\\\");
  if (!absolute) return std::nullopt;
  return path;
}

void OpenHelpPage(const std::wstring& installDirectory, ShellExecuteFn shellExecute,
                  const std::optional<std::wstring>& browser) {
  const std::wstring path = HelpPagePath(installDirectory);
  const auto started = [](HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) > 32; };
  if (browser && started(shellExecute(nullptr, L"open", browser->c_str(),
                                      QuotedArgument(path).c_str(), nullptr, SW_SHOWNORMAL))) {
    return;
  }
  shellExecute(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace fennow
