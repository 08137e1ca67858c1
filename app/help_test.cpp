#include "app/help.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fennow {
namespace {

TEST(HelpPage, LiesInTheHelpFolderOfTheInstallDirectory) {
  EXPECT_EQ(HelpPagePath(L"C:\\Prog\\"), L"C:\\Prog\\Help\\help.mht");
  EXPECT_EQ(HelpPagePath(L"\\"), L"\\Help\\help.mht");
}

struct ShellCall {
  std::wstring verb, file, parameters;
  bool hasDirectory;
  INT show;
  bool operator==(const ShellCall&) const = default;
};
std::vector<ShellCall> g_calls;
std::vector<INT_PTR> g_results;  // answers of the shell, in call order

HINSTANCE WINAPI RecordShellExecute(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                    LPCWSTR directory, INT show) {
  g_calls.push_back({verb, file, parameters ? parameters : L"(none)", directory != nullptr, show});
  const INT_PTR result = g_results.at(g_calls.size() - 1);
  return reinterpret_cast<HINSTANCE>(result);
}

TEST(HelpPage, OpensInTheBrowserOrElseWithTheAssociatedProgram) {
  const std::wstring dir = L"C:\\Program Files\\KIVO Fennow\\";
  const std::wstring page = dir + L"Help\\help.mht";
  const std::wstring iexplore = L"C:\\Program Files\\Internet Explorer\\iexplore.exe";
  // By its registered path: the bare name would be looked for in the current folder first.
  const ShellCall browser{L"open", iexplore, L"\"" + page + L"\"", false, SW_SHOWNORMAL};
  const ShellCall associated{L"open", page, L"(none)", false, SW_SHOWNORMAL};
  struct Case {
    std::vector<INT_PTR> results;
    std::vector<ShellCall> calls;
  };
  // The shell reports success with a value above 32.
  const Case cases[] = {
      {{42}, {browser}},
      {{33}, {browser}},
      {{32, 42}, {browser, associated}},
      {{SE_ERR_FNF, 42}, {browser, associated}},
      {{0, SE_ERR_NOASSOC}, {browser, associated}},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    g_results = c.results;
    OpenHelpPage(dir, RecordShellExecute, iexplore);
    EXPECT_EQ(g_calls, c.calls) << "first answer " << c.results[0];
  }
  // Where Windows registers no iexplore, the page opens in the program associated with it.
  g_calls.clear();
  g_results = {42};
  OpenHelpPage(dir, RecordShellExecute, std::nullopt);
  EXPECT_EQ(g_calls, std::vector<ShellCall>{associated});
}

}  // namespace
}  // namespace fennow
