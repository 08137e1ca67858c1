// Replacing a file that another program holds open, as an exporter holds the metrics file while
// it serves it.

#include "common/whole_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_folder.h"

namespace fennow {
namespace {

// Opened as a reader that allows others to read and write, not to delete or rename: what a Go
// program's os.Open does, and so windows_exporter.
HANDLE OpenAsReader(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(ReplaceWholeFile, WaitsBrieflyForAReaderThatHoldsTheFile) {
  test::TestFolder dir;
  dir.Write("fennow.prom", "old\n");
  const std::wstring path = dir.Directory() + L"fennow.prom";
  const HANDLE reader = OpenAsReader(path);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  auto closed = std::async(std::launch::async, [reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    CloseHandle(reader);
  });
  EXPECT_EQ(ReplaceWholeFile(path, "new\n"), WriteOutcome::kWritten);
  closed.get();
  EXPECT_EQ(dir.Read("fennow.prom"), "new\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"fennow.prom"});
}

TEST(ReplaceWholeFile, AReaderThatKeepsTheFileOpenLeavesItAsItWas) {
  test::TestFolder dir;
  dir.Write("fennow.prom", "old\n");
  const std::wstring path = dir.Directory() + L"fennow.prom";
  const HANDLE reader = OpenAsReader(path);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReplaceWholeFile(path, "new\n"), WriteOutcome::kAccessDenied);
  CloseHandle(reader);
  EXPECT_EQ(dir.Read("fennow.prom"), "old\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"fennow.prom"}) << "no temporary file stays";
}

// Held between appends, the file is open to readers only; it is given back by Close, and a
// read-only attribute set while it is held stops the appends.
TEST(RecordAppender, HoldsTheFileAgainstAllButReaders) {
  test::TestFolder dir;
  const std::wstring path = dir.Directory() + L"j";
  RecordAppender appender(path, 4);
  ASSERT_EQ(appender.Append("aaaa").outcome, WriteOutcome::kWritten);
  EXPECT_EQ(ReadWholeFile(path).bytes, "aaaa");
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReplaceWholeFile(path, "zzzz"), WriteOutcome::kAccessDenied);

  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(appender.Append("bbbb").outcome, WriteOutcome::kReadOnly);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(appender.Append("cccc").size, 8u);
  appender.Close();
  EXPECT_EQ(ReplaceWholeFile(path, "zzzzzz"), WriteOutcome::kWritten);
  EXPECT_EQ(appender.Append("dddd").size, 8u);  // the torn end cut
  EXPECT_EQ(dir.Read("j"), "zzzzdddd");
}

}  // namespace
}  // namespace fennow
