#include "app/dll_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testing/test_folder.h"
#include "testing/win32/desktop.h"

namespace fennow {
namespace {

// A DLL planted beside the program (as in a download folder) or in the current folder loads by
// name until the search is restricted, and never after; the system's own DLLs still load.
TEST(RestrictDllSearch, PlantedDllsNoLongerLoadSystemDllsStill) {
  const test::TestFolder folder;
  const std::wstring current = folder.Directory();
  ASSERT_TRUE(::CopyFileW((test::ProgramDirectory() + L"fennow_planted.dll").c_str(),
                          (current + L"fennow_planted_here.dll").c_str(), FALSE));
  ASSERT_TRUE(::SetCurrentDirectoryW(current.c_str()));

  const wchar_t* planted[] = {L"fennow_planted.dll", L"fennow_planted_here.dll"};
  for (const wchar_t* name : planted) {
    HMODULE module = ::LoadLibraryW(name);
    ASSERT_NE(module, nullptr) << "the test cannot plant " << name;
    ::FreeLibrary(module);
  }

  RestrictDllSearch();
  for (const wchar_t* name : planted) {
    HMODULE module = ::LoadLibraryW(name);
    EXPECT_EQ(module, nullptr) << name;
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
    if (module != nullptr) ::FreeLibrary(module);
  }
  HMODULE system = ::LoadLibraryW(L"version.dll");
  EXPECT_NE(system, nullptr);
  if (system != nullptr) ::FreeLibrary(system);

  ::SetCurrentDirectoryW(test::ProgramDirectory().c_str());  // so that the folder can go
}

}  // namespace
}  // namespace fennow
