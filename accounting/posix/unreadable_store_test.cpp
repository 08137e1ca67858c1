// A store that is there but cannot be read, in a place a save could still replace it: a pipe in
// the file's place reads as nothing, yet a rename would put zeros over it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "accounting/accumulation_file.h"
#include "testing/store_cases.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

TEST(UnreadableStore, IsNeverReplacedUntilARead) {
  test::TestFolder folder;
  const std::filesystem::path path = folder.Path() / "Fennow.ini";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  AccumulationFile file(folder.Directory());
  SavingsLedger ledger;
  ledger[1].accumulated.minutes = 30;  // counted in memory meanwhile
  for (int cycle = 0; cycle < 2; ++cycle) {
    file.LoadAccumulation(ledger);
    EXPECT_EQ(file.SaveAccumulation(ledger).outcome, WriteOutcome::kUnreadable);
    EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::fifo);
  }

  // Once it reads, its totals and those counted meanwhile are saved together.
  std::filesystem::remove(path);
  folder.Write("Fennow.ini", test::cases::Section(1, 100, 62, 2, 0, 40));
  file.LoadAccumulation(ledger);
  EXPECT_EQ(file.SaveAccumulation(ledger).outcome, WriteOutcome::kWritten);
  EXPECT_TRUE(folder.Read("Fennow.ini").starts_with(test::cases::Section(1, 100, 62, 2, 1, 10)));
}

}  // namespace
}  // namespace fennow
