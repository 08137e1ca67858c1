#pragma once
// The help page: a web archive in the install directory, opened in the browser.

#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <optional>
#include <string>

namespace fennow {

// installDirectory ends with a backslash.
std::wstring HelpPagePath(const std::wstring& installDirectory);

using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// Where Windows keeps "iexplore": the full path it registers under HKEY_LOCAL_MACHINE (App
// Paths), or none. The program runs elevated, and the shell would look the bare name up in the
// current folder and beside the program first, where anybody may have left an iexplore.exe.
std::optional<std::wstring> RegisteredBrowser();

// Opens the help page in "iexplore" as Windows registers it, or where there is none or it cannot
// be started in the program associated with the file. Nothing is reported when neither works.
void OpenHelpPage(const std::wstring& installDirectory,
                  ShellExecuteFn shellExecute = ::ShellExecuteW,
                  const std::optional<std::wstring>& browser = RegisteredBrowser());

}  // namespace fennow
