#include "app/help.h"

namespace fennow {

std::wstring HelpPagePath(const std::wstring& installDirectory) {
  return installDirectory + L"Help\\help.mht";
}

std::wstring QuotedArgument(const std::wstring& path) { return L"\"" + path + L"\""; }

void OpenHelpPage(const std::wstring& installDirectory, ShellExecuteFn shellExecute) {
  const std::wstring path = HelpPagePath(installDirectory);
  const auto started = [](HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) > 32; };
  if (started(shellExecute(nullptr, L"open", L"iexplore", QuotedArgument(path).c_str(), nullptr,
                           SW_SHOWNORMAL))) {
    return;
  }
  shellExecute(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace fennow
