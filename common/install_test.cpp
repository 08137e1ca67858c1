#include "common/install.h"

#include <gtest/gtest.h>

#include <map>

namespace fennow {
namespace {

// Hands back the stored units unchanged, embedded terminators included, and applies no size limit
// itself, so the cutting and the limit under test are those of ReadInstallInfo.
struct FakeKey final : InstallKey {
  std::map<std::wstring, std::wstring> values;
  std::optional<std::wstring> QueryString(const wchar_t* name) override {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
};

TEST(ReadInstallInfo, TakesTextsThatFitWithTheirTerminator) {
  // With the terminator, 255 units take 256 * 2 = 512 bytes and just fit; 256 units would take 514
  // and count as missing, even when stored without a terminator. The explicit lengths in the table
  // keep the NULs, at which a plain literal would end.
  const std::wstring fits(255, L'x');
  const struct Case {
    const char* what;
    std::optional<std::wstring> stored;
    std::wstring read;
  } cases[] = {
      {"a folder", std::wstring(L"C:\\KIVO\\Fennow\0", 15), L"C:\\KIVO\\Fennow"},
      {"missing", std::nullopt, L""},
      {"empty", std::wstring(L"\0", 1), L""},
      {"255 units and the terminator", fits + L'\0', fits},
      {"255 units without a terminator", fits, fits},
      {"256 units without a terminator", fits + L'x', L""},
      {"a terminator inside", std::wstring(L"C:\\A\0junk\0", 10), L"C:\\A"},
  };
  for (const Case& c : cases) {
    FakeKey key;
    if (c.stored) key.values[L"install"] = *c.stored;
    if (c.stored) key.values[L"Installer Langurage"] = *c.stored;
    if (c.stored) key.values[L"TextfileDirectory"] = *c.stored;
    const InstallInfo info = ReadInstallInfo(key);
    EXPECT_EQ(info.installDirectory, c.read) << c.what;
    EXPECT_EQ(info.languageIdentifier, c.read) << c.what;
    EXPECT_EQ(info.textfileDirectory, c.read) << c.what;
  }
}

// One missing value must not empty the others, and a text stored without a terminator is read just
// like one that has it.
TEST(ReadInstallInfo, ReadsEachValueOnItsOwn) {
  FakeKey key;
  key.values[L"Installer Langurage"] = std::wstring(L"1031\0", 5);
  key.values[L"TextfileDirectory"] = L"C:\\metrics";
  const InstallInfo info = ReadInstallInfo(key);
  EXPECT_EQ(info.installDirectory, L"");
  EXPECT_EQ(info.languageIdentifier, L"1031");
  EXPECT_EQ(info.textfileDirectory, L"C:\\metrics");
}

struct FakeCurrentDirectory final : CurrentDirectory {
  std::optional<std::wstring> directory;
  // Counts the calls, so that the test can tell a fallback that was not needed from one that was
  // read and then dropped.
  int reads = 0;
  std::optional<std::wstring> Read() override {
    ++reads;
    return directory;
  }
};

TEST(CompleteInstallDirectory, EndsInOneBackslashAndFallsBackToTheCurrentDirectory) {
  const struct Case {
    std::wstring fromRegistry;
    std::optional<std::wstring> current;
    std::wstring completed;
    int currentReads;
  } cases[] = {
      {L"C:\\KIVO\\Fennow", L"D:\\cwd", L"C:\\KIVO\\Fennow\\", 0},
      {L"C:\\KIVO\\Fennow\\", L"D:\\cwd", L"C:\\KIVO\\Fennow\\", 0},
      {L"", L"D:\\cwd", L"D:\\cwd\\", 1},
      {L"", L"D:\\", L"D:\\", 1},
      {L"", std::nullopt, L"\\", 1},
  };
  for (const Case& c : cases) {
    FakeCurrentDirectory current;
    current.directory = c.current;
    EXPECT_EQ(CompleteInstallDirectory(c.fromRegistry, current), c.completed) << c.fromRegistry;
    EXPECT_EQ(current.reads, c.currentReads) << c.fromRegistry;
  }
}

}  // namespace
}  // namespace fennow
