#include "presentation/win32/localization.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/profile_cases.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

// A key of our own under HKEY_CURRENT_USER, so the install key of the prefix stays as it is.
class RegistryInstallKeyTest : public testing::Test {
 protected:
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
  void SetText(const wchar_t* name, DWORD type, const std::wstring& units) {
    Set(name, type, units.data(), units.size() * sizeof(wchar_t));
  }

  const std::wstring kPath = L"Software\\Fennow Test " + std::to_wstring(GetCurrentProcessId());
  HKEY key_ = nullptr;
};

TEST_F(RegistryInstallKeyTest, ReadsStringsThatFitAndNeverPastTheirData) {
  const std::wstring x255(255, L'x');
  const DWORD five = 5;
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
    SetText(L"Installer Langurage", REG_SZ, std::wstring(L"1031\0", 5));
    RegistryInstallKey key(HKEY_CURRENT_USER, kPath.c_str());
    const InstallInfo info = ReadInstallInfo(key);
    EXPECT_EQ(info.installDirectory, c.read) << c.what;
    EXPECT_EQ(info.languageIdentifier, L"1031") << c.what;
  }
  Set(L"install", REG_DWORD, &five, sizeof five);
  RegistryInstallKey key(HKEY_CURRENT_USER, kPath.c_str());
  EXPECT_EQ(ReadInstallInfo(key).installDirectory, L"") << "a number";
}

TEST_F(RegistryInstallKeyTest, AMissingKeyGivesNothing) {
  SetText(L"install", REG_SZ, std::wstring(L"C:\\KIVO\0", 8));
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
  std::filesystem::current_path(before);
  EXPECT_EQ(read, folder.Path().wstring());
}

class PrivateProfileReaderTest : public testing::Test {
 protected:
  test::TestFolder folder;
  PrivateProfileReader reader;
  InstallInfo info{folder.Directory(), L"1031", L""};
};

TEST_F(PrivateProfileReaderTest, ReadsAUtf16LanguageFileLiterally) {
  folder.Write(
      "language.ini",
      test::cases::Utf16(u"[1033]\r\nA001=Close it\r\n[1031]\r\nA001=Schlie\u00dfen\r\nA004=\r\n"
                         u"A005=100% %s sicher\r\nA007=\u00a9 2026 KIVO\r\n",
                         false));
  const LanguageTexts texts = LoadLanguageTexts(reader, info);
  EXPECT_EQ(texts.closeTip, L"Schlie\u00dfen");
  EXPECT_EQ(texts.aboutMaker, L"100% %s sicher");
  EXPECT_EQ(texts.aboutCopyright, L"\u00a9 2026 KIVO");
  EXPECT_EQ(texts.noDriveMessage, L"No KIVO Drive is active !");
  EXPECT_EQ(texts.minimizeTip, L"Minimize");
}

TEST_F(PrivateProfileReaderTest, ReadsAnAnsiLanguageFile) {
  folder.Write("language.ini", "[1033]\r\nA008=Manual\r\nA002=\"Quit\"\r\n");
  info.languageIdentifier.clear();
  const LanguageTexts texts = LoadLanguageTexts(reader, info);
  EXPECT_EQ(texts.helpItem, L"Manual");
  EXPECT_EQ(texts.exitItem, L"Quit");  // the reader drops the quotes
  EXPECT_EQ(texts.aboutItem, L"About");
}

TEST_F(PrivateProfileReaderTest, WithoutAFileEveryTextKeepsItsDefault) {
  EXPECT_FALSE(reader.CanOpen(info.installDirectory + L"language.ini"));
  EXPECT_EQ(LoadLanguageTexts(reader, info).closeTip, L"Close");
}

}  // namespace
}  // namespace fennow
