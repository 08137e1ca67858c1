#include "app/dll_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace fennow {
namespace {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.erase(folder.find_last_of(L'\\') + 1);
}

// A DLL planted beside the program (as in a download folder) or in the current folder loads by
// name until the search is restricted, and never after; the system's own DLLs still load.
TEST(RestrictDllSearch, PlantedDllsNoLongerLoadSystemDllsStill) {
  wchar_t temp[MAX_PATH];
  ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring current =
      std::wstring(temp) + L"fennow-planted-" + std::to_wstring(::GetCurrentProcessId());
  ASSERT_TRUE(::CreateDirectoryW(current.c_str(), nullptr));
  ASSERT_TRUE(::CopyFileW((ProgramFolder() + L"fennow_planted.dll").c_str(),
                          (current + L"\\fennow_planted_here.dll").c_str(), FALSE));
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

  ::SetCurrentDirectoryW(ProgramFolder().c_str());
  ::DeleteFileW((current + L"\\fennow_planted_here.dll").c_str());
  ::RemoveDirectoryW(current.c_str());
}

}  // namespace
}  // namespace fennow
