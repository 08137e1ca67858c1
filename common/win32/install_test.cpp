/*
 * Checks the registry reader and the current-directory reader against the real Windows calls. The
 * fixture creates a key named after the process id and holds it open; the tests store raw values
 * through that handle, then read them back through a RegistryInstallKey opened on the same path.
 * The fixture's destructor deletes the key with all below it.
 */
#include "common/win32/install.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_folder.h"

namespace fennow {
namespace {

// A key of our own under HKEY_CURRENT_USER, so the install key of the prefix stays as it is.
class RegistryInstallKeyTest : public testing::Test {
 protected:
  // EXPECT and not ASSERT: a failed ASSERT returns from the function, which a constructor does not
  // allow.
  RegistryInstallKeyTest() {
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  ~RegistryInstallKeyTest() override {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kPath.c_str());
  }

  void Set(const wchar_t* name, DWORD type, const void* data, std::size_t bytes) {
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data),
                             static_cast<DWORD>(bytes)),
              ERROR_SUCCESS);
  }
  // The byte count covers the given units alone, so a value is stored without a terminator unless
  // the text brings its own.
  void SetText(const wchar_t* name, DWORD type, const std::wstring& units) {
    Set(name, type, units.data(), units.size() * sizeof(wchar_t));
  }

  const std::wstring kPath = L"Software\\Fennow Test " + std::to_wstring(GetCurrentProcessId());
  HKEY key_ = nullptr;
};

TEST_F(RegistryInstallKeyTest, ReadsStringsThatFitAndNeverPastTheirData) {
  const std::wstring x255(255, L'x');
  const DWORD five = 5;
  // The longest text read is 255 units, with or without a terminator; one unit more reads as empty
  // either way.
  const struct Case {
    const char* what;
    DWORD type;
    std::wstring units;  // stored as they are, a terminator only where one is written
    std::wstring read;
  } cases[] = {
      {"a folder", REG_SZ, std::wstring(L"C:\\KIVO\\Fennow\0", 15), L"C:\\KIVO\\Fennow"},
      {"255 units and the terminator", REG_SZ, x255 + L'\0', x255},
      {"256 units and the terminator", REG_SZ, x255 + L"x" + L'\0', L""},
      {"256 units without a terminator", REG_SZ, x255 + L"x", L""},
      {"255 units without a terminator", REG_SZ, x255, x255},
      {"a terminator inside", REG_SZ, std::wstring(L"C:\\A\0junk\0", 10), L"C:\\A"},
      {"a path to expand", REG_EXPAND_SZ, std::wstring(L"%ProgramFiles%\\KIVO\0", 20), L""},
  };
  for (const Case& c : cases) {
    SetText(L"install", c.type, c.units);
    // Stored beside each folder to show that a refused folder leaves the other value readable.
    SetText(L"Installer Langurage", REG_SZ, std::wstring(L"1031\0", 5));
    RegistryInstallKey key(HKEY_CURRENT_USER, kPath.c_str());
    const InstallInfo info = ReadInstallInfo(key);
    EXPECT_EQ(info.installDirectory, c.read) << c.what;
    EXPECT_EQ(info.languageIdentifier, L"1031") << c.what;
  }
  // Same name, but a number: any type other than REG_SZ reads as missing.
  Set(L"install", REG_DWORD, &five, sizeof five);
  RegistryInstallKey key(HKEY_CURRENT_USER, kPath.c_str());
  EXPECT_EQ(ReadInstallInfo(key).installDirectory, L"") << "a number";
}

TEST_F(RegistryInstallKeyTest, AMissingKeyGivesNothing) {
  SetText(L"install", REG_SZ, std::wstring(L"C:\\KIVO\0", 8));
  // The parent key does hold a folder, so an empty result shows that a failed open gives nothing.
  RegistryInstallKey key(HKEY_CURRENT_USER, (kPath + L"\\missing").c_str());
  const InstallInfo info = ReadInstallInfo(key);
  EXPECT_EQ(info.installDirectory, L"");
  EXPECT_EQ(info.languageIdentifier, L"");
}

TEST(SystemCurrentDirectory, ReadsTheProcessCurrentDirectory) {
  test::TestFolder folder;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  SystemCurrentDirectory current;
  const std::optional<std::wstring> read = current.Read();
  // Put back before the check and before the test folder goes out of scope: Windows does not
  // remove a folder that is a process's current directory.
  std::filesystem::current_path(before);
  EXPECT_EQ(read, folder.Path().wstring());
}

}  // namespace
}  // namespace fennow
