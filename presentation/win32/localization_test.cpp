#include "presentation/win32/localization.h"

#include <gtest/gtest.h>

#include "testing/profile_cases.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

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
