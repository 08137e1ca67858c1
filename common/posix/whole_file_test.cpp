#include "common/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_folder.h"

namespace fennow {
namespace {

const std::string kFileName = "Fennow.ini";

TEST(WholeFileReplacement, AKillAtAnyMomentLeavesTheOldOrTheNewFileComplete) {
  test::TestFolder folder;
  const std::wstring path = folder.Directory() + L"Fennow.ini";
  // Large enough that a kill lands inside the writing, the flushing or the rename.
  const std::string a(1 << 20, 'a');
  const std::string b(1 << 20, 'b');
  ASSERT_EQ(ReplaceWholeFile(path, a), WriteOutcome::kWritten);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ReplaceWholeFile(path, b), WriteOutcome::kWritten);
  ASSERT_EQ(ReplaceWholeFile(path, a), WriteOutcome::kWritten);
  const auto onePair = std::chrono::steady_clock::now() - start;

  int sawB = 0;
  for (int round = 0; round < 40; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        ReplaceWholeFile(path, b);
        ReplaceWholeFile(path, a);
      }
    }
    std::this_thread::sleep_for(onePair * (round % 10) / 4);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = folder.Read(kFileName);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    if (now == b) ++sawB;
  }
  EXPECT_GT(sawB, 0) << "no kill landed after a completed replacement";

  // A temporary file a kill left behind goes with the next replacement.
  ASSERT_EQ(ReplaceWholeFile(path, b), WriteOutcome::kWritten);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{kFileName});
  EXPECT_TRUE(folder.Read(kFileName) == b);
}

TEST(WholeFileReplacement, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  test::TestFolder folder;
  const std::wstring path = folder.Directory() + L"Fennow.ini";
  ASSERT_EQ(ReplaceWholeFile(path, "old"), WriteOutcome::kWritten);

  // A file size limit makes the write fail halfway, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit small{4096, saved.rlim_max};
  const sighandler_t savedHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const WriteOutcome replaced = ReplaceWholeFile(path, std::string(100000, 'n'));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);

  EXPECT_EQ(replaced, WriteOutcome::kFailed);  // too large a file, which is no full disk
  EXPECT_EQ(folder.Read(kFileName), "old");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{kFileName});
}

// What the user is told rests on these. Root writes through missing write permissions, so only
// what stops root is set up here.
TEST(WholeFileReplacement, AFailureTellsWhy) {
  const struct Case {
    const char* what;
    void (*setUp)(const std::filesystem::path& file);
    WriteOutcome outcome;
  } cases[] = {
      {"a file nobody may write",
       [](const std::filesystem::path& file) {
         std::filesystem::permissions(file, std::filesystem::perms::all,
                                      std::filesystem::perm_options::remove);
       },
       WriteOutcome::kReadOnly},
      {"a full disk",
       [](const std::filesystem::path& file) {
         std::filesystem::create_symlink("/dev/full", file.string() + ".tmp");
       },
       WriteOutcome::kDiskFull},
      {"a folder in the file's place",
       [](const std::filesystem::path& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       },
       WriteOutcome::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestFolder folder;
    const std::wstring path = folder.Directory() + L"Fennow.ini";
    ASSERT_EQ(ReplaceWholeFile(path, "old"), WriteOutcome::kWritten);
    c.setUp(folder.Path() / kFileName);
    EXPECT_EQ(ReplaceWholeFile(path, "new"), c.outcome);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{kFileName});
    if (std::filesystem::is_regular_file(folder.Path() / kFileName)) {
      EXPECT_EQ(folder.Read(kFileName), "old");
    }
  }
}

// Whatever the locale: the program's wide paths reach the file system as UTF-8.
// Readable by everyone whatever the umask, as an exporter of another user reads the metrics
// file; a file replaced in pieces is the same file.
TEST(WholeFileReplacement, TheFileIsReadableByEveryoneWhateverTheUmask) {
  test::TestFolder folder;
  const mode_t old = ::umask(077);
  const std::wstring whole = folder.Directory() + L"fennow.prom";
  const std::wstring pieces = folder.Directory() + L"Fennow.journal";
  const WriteOutcome wrote = ReplaceWholeFile(whole, "a\n");
  FileReplacement replacement(pieces);
  replacement.Write("b");
  replacement.Write("c");
  const WriteOutcome committed = replacement.Commit();
  ::umask(old);
  ASSERT_EQ(wrote, WriteOutcome::kWritten);
  ASSERT_EQ(committed, WriteOutcome::kWritten);
  EXPECT_EQ(folder.Read("Fennow.journal"), "bc");
  for (const char* name : {"fennow.prom", "Fennow.journal"}) {
    struct stat st {};
    ASSERT_EQ(::stat((folder.Path() / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << name;
  }
}

// A replacement dropped before it was committed leaves the old file, and no temporary one.
TEST(WholeFileReplacement, OneDroppedUncommittedLeavesTheOldFile) {
  test::TestFolder folder;
  folder.Write("Fennow.journal", "old");
  {
    FileReplacement replacement(folder.Directory() + L"Fennow.journal");
    replacement.Write("new");
  }
  EXPECT_EQ(folder.Read("Fennow.journal"), "old");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"Fennow.journal"});
}

TEST(WholeFileReplacement, AFolderWithAnyName) {
  test::TestFolder folder;
  const std::filesystem::path named = folder.Path() / u8"\u6E2C\u8A66-\u00DCn\u00EF";
  std::filesystem::create_directory(named);
  const std::u32string units = (named / u8"Fennow.ini").u32string();
  const std::wstring path(units.begin(), units.end());
  ASSERT_EQ(ReplaceWholeFile(path, "totals"), WriteOutcome::kWritten);
  EXPECT_EQ(ReadWholeFile(path).bytes, "totals");
  EXPECT_TRUE(std::filesystem::exists(named / "Fennow.ini"));
}

// What is at the path decides the outcome; a pipe nobody writes is refused at once, never waited
// on.
TEST(WholeFileRead, TellsAMissingFileFromOneThatCannotBeRead) {
  test::TestFolder folder;
  folder.Write("file", "totals");
  std::filesystem::create_directory(folder.Path() / "folder");
  ASSERT_EQ(::mkfifo((folder.Path() / "pipe").c_str(), 0600), 0);
  const struct Case {
    const char* name;
    ReadOutcome outcome;
    const char* bytes;
  } cases[] = {
      {"file", ReadOutcome::kRead, "totals"},       {"missing", ReadOutcome::kMissing, ""},
      {"missing/below", ReadOutcome::kMissing, ""}, {"file/below", ReadOutcome::kMissing, ""},
      {"folder", ReadOutcome::kNotAFile, ""},       {"pipe", ReadOutcome::kNotAFile, ""},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    const FileContents read =
        ReadWholeFile(folder.Directory() + std::wstring(name.begin(), name.end()));
    EXPECT_EQ(read.outcome, c.outcome) << c.name;
    EXPECT_EQ(read.bytes, c.bytes) << c.name;
  }
  EXPECT_EQ(ReadWholeFile(L"/dev/null").outcome, ReadOutcome::kNotAFile);
}

// The new name never replaces a file, and the old one goes only when the new one stands.
TEST(WholeFileRename, NeverReplacesAnExistingName) {
  test::TestFolder folder;
  folder.Write("a", "first");
  folder.Write("b", "second");
  EXPECT_FALSE(RenameFile(folder.Directory() + L"a", folder.Directory() + L"b"));
  EXPECT_EQ(folder.Read("a"), "first");
  EXPECT_EQ(folder.Read("b"), "second");
  EXPECT_TRUE(RenameFile(folder.Directory() + L"a", folder.Directory() + L"c"));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(folder.Read("c"), "first");
  EXPECT_FALSE(RenameFile(folder.Directory() + L"a", folder.Directory() + L"d"));
}

// The appender holds the file between appends: a file deleted or renamed over meanwhile is the
// path's new file from the next append on, and an append that fails midway is cut back.
TEST(RecordAppender, FollowsThePathAndCutsBackAFailedAppend) {
  test::TestFolder folder;
  RecordAppender appender(folder.Directory() + L"j", 4);
  ASSERT_EQ(appender.Append("aaaa").outcome, WriteOutcome::kWritten);
  std::filesystem::remove(folder.Path() / "j");
  EXPECT_EQ(appender.Append("bbbb").size, 4u);
  EXPECT_EQ(folder.Read("j"), "bbbb");
  folder.Write("other", "xxxxyy");  // with a torn record at its end
  std::filesystem::rename(folder.Path() / "other", folder.Path() / "j");
  EXPECT_EQ(appender.Append("cccc").size, 8u);
  EXPECT_EQ(folder.Read("j"), "xxxxcccc");

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit small{10, saved.rlim_max};
  const sighandler_t savedHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Appended failed = appender.Append("dddd");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);
  EXPECT_EQ(failed.outcome, WriteOutcome::kFailed);
  EXPECT_EQ(folder.Read("j"), "xxxxcccc");
  EXPECT_EQ(appender.Append("eeee").size, 12u);
  EXPECT_EQ(folder.Read("j"), "xxxxcccceeee");
}

}  // namespace
}  // namespace fennow
