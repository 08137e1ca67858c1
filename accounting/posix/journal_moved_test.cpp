// A journal moved away while the program holds it, which Linux allows and Windows refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "accounting/journal.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

FiledReading Reading(std::int32_t n) { return {88, "E:", 5000 + n, 30 + n, 167 + n, 103 + n}; }

StoredTotals StoreOf(std::int32_t count) {
  StoredTotals totals{};
  for (std::int32_t n = 0; n < count; ++n) totals[88] += Reading(n).Added();
  return totals;
}

StoredTotals SumsOf(const std::vector<JournalRecord>& records) {
  StoredTotals sums{};
  for (const JournalRecord& r : records) {
    sums[static_cast<std::size_t>(r.reading.modelCode)] += r.reading.Added();
  }
  return sums;
}

// A journal moved away while held (as logrotate's create does, or a user) is let go: the records
// after go to the file now at the path, which starts with the store's totals as carried ones.
TEST(JournalFileOnLinux, AJournalMovedAwayWhileHeldIsNoticedAndANewOneStarted) {
  test::TestFolder folder;
  std::int64_t clock = 1'797'000'000;
  JournalFile journal(folder.Directory() + L"Fennow.journal", [&clock] {
    return JournalTime{clock += 1800, 60};
  });
  journal.Keep({Reading(0)});
  ASSERT_EQ(journal.Write(StoreOf(1)), WriteOutcome::kWritten);
  std::filesystem::rename(folder.Path() / "Fennow.journal", folder.Path() / "Fennow.journal.1");
  folder.Write("Fennow.journal", "");
  journal.Keep({Reading(1)});
  ASSERT_EQ(journal.Write(StoreOf(2)), WriteOutcome::kWritten);
  EXPECT_EQ(ReadJournal(folder.Directory() + L"Fennow.journal.1").records.size(), 1u);
  const std::vector<JournalRecord> records = ReadJournal(journal.Path()).records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, JournalKind::kCarried);
  EXPECT_EQ(records[0].time.utcSeconds, 0);
  EXPECT_EQ(records[1].reading.counter, Reading(1).counter);
  EXPECT_EQ(SumsOf(records), StoreOf(2));
}

}  // namespace
}  // namespace fennow
