// Stands in for the browser in the tests of the help page: writes the command line it was started
// with to the file that FENNOW_TEST_BROWSER_LOG names.

#include <windows.h>

#include <cstdio>

int wmain() {
  wchar_t log[MAX_PATH];
  if (::GetEnvironmentVariableW(L"FENNOW_TEST_BROWSER_LOG", log, MAX_PATH) == 0) return 1;
  FILE* file = _wfopen(log, L"wb");
  if (file == nullptr) return 1;
  const wchar_t* commandLine = ::GetCommandLineW();
  std::fwrite(commandLine, sizeof(wchar_t), wcslen(commandLine), file);
  std::fclose(file);
  return 0;
}
