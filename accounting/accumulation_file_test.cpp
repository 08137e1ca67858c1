/*
 * Tests the accumulation file against real files in a temporary folder: the exact bytes a save
 * writes, what a read makes of sound and damaged files, and when a file is kept, renamed or
 * refused. Most tests write or save a file, read it back through Loaded and compare records one by
 * one. Ledgers are filled with a marker record first, so an entry that a read skipped differs from
 * one it set to zero. Tests of merging call LoadAccumulation and SaveAccumulation in turn on one
 * object, because its snapshot and flags carry over between calls.
 */
#include "accounting/accumulation_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/store_cases.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

const std::string kFileName = "Fennow.ini";

// Values no file in these tests holds: a record that a load left alone shows them.
constexpr AccumulationRecord kUntouched{7, 7, 7, 7.77, 7.77};

void Fill(SavingsLedger& ledger, const AccumulationRecord& record) {
  for (LedgerEntry& e : ledger.entries) e.accumulated = record;
}

// Doubles are compared exactly. That works because a stored figure is a whole number divided by
// 100, which gives the same double as the decimal literal: 483 / 100.0 equals 4.83.
void ExpectRecord(const AccumulationRecord& actual, const AccumulationRecord& expected,
                  const std::string& context) {
  EXPECT_EQ(actual.days, expected.days) << context;
  EXPECT_EQ(actual.hours, expected.hours) << context;
  EXPECT_EQ(actual.minutes, expected.minutes) << context;
  EXPECT_EQ(actual.wh, expected.wh) << context;
  EXPECT_EQ(actual.co2, expected.co2) << context;
}

// Copies character by character, which suits ASCII text; the result only appears in a failure
// message.
std::string Utf8Of(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  // Moves on by one character after each match, so overlapping matches count too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class AccumulationFileTest : public testing::Test {
 protected:
  AccumulationFileTest() { Fill(ledger, kUntouched); }

  // Reads into a ledger that holds kUntouched everywhere.
  SavingsLedger Loaded(const AccumulationFile& file) const {
    SavingsLedger loaded;
    Fill(loaded, kUntouched);
    // Read is const and leaves the file object's snapshot and flags alone, so a test can look at
    // the file between a load and a save without changing what the save does. If nothing could be
    // read, the marker stays in every entry.
    file.Read(loaded);
    return loaded;
  }
  SavingsLedger Loaded() { return Loaded(file); }

  test::TestFolder folder;
  // Built from folder's path, so it has to be declared after folder.
  AccumulationFile file{folder.Directory()};
  SavingsLedger ledger;
};

TEST_F(AccumulationFileTest, LivesInTheInstallDirectory) {
  EXPECT_EQ(file.Path(), folder.Directory() + L"Fennow.ini");
}

TEST_F(AccumulationFileTest, WritesEveryCodeInHundredthsAndReadsItBack) {
  Fill(ledger, {});
  ledger[1].accumulated = {0, 4, 20, 4.83, 2.97};
  ledger[2].accumulated.wh = 3.72;
  // Just above 2.05: the save rounds it to 205 hundredths, and it reads back as 2.05.
  ledger[3].accumulated.wh = 2.0500000000000003;
  // The limits of a 32-bit number, and negative figures. The smallest int is written as a
  // subtraction because 2147483648 by itself does not fit one.
  ledger[4].accumulated = {-1, 2147483647, -2147483647 - 1, -0.5, 123456.78};
  ledger[0].accumulated = kUntouched;  // entry 0 is no model: never stored
  file.SaveAccumulation(ledger);

  const std::string text = folder.Read(kFileName);
  EXPECT_TRUE(text.starts_with(
      "[Accumulative Data1]\r\nPower Saving=483\r\nReduce CO2=297\r\nDay=0\r\nHour=4\r\n"
      "Minute=20\r\n[Accumulative Data2]\r\nPower Saving=372\r\nReduce CO2=0\r\nDay=0\r\n"
      "Hour=0\r\nMinute=0\r\n[Accumulative Data3]\r\nPower Saving=205\r\n"));
  EXPECT_NE(text.find("[Accumulative Data4]\r\nPower Saving=-50\r\nReduce CO2=12345678\r\n"
                      "Day=-1\r\nHour=2147483647\r\nMinute=-2147483648\r\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with(
      "[Accumulative Data999]\r\nPower Saving=0\r\nReduce CO2=0\r\nDay=0\r\nHour=0\r\n"
      "Minute=0\r\n"));
  EXPECT_EQ(Count(text, "[Accumulative Data"), 999u);
  // Equal counts mean that no line ends in a bare line feed.
  EXPECT_EQ(Count(text, "\n"), Count(text, "\r\n"));
  // Six lines per code: the section's name and its five keys.
  EXPECT_EQ(Count(text, "\r\n"), 999u * 6);

  const SavingsLedger loaded = Loaded();
  ExpectRecord(loaded[0].accumulated, kUntouched, "code 0");
  ExpectRecord(loaded[1].accumulated, ledger[1].accumulated, "code 1");
  ExpectRecord(loaded[2].accumulated, {0, 0, 0, 3.72, 0}, "code 2");
  ExpectRecord(loaded[3].accumulated, {0, 0, 0, 2.05, 0}, "code 3");
  ExpectRecord(loaded[4].accumulated, ledger[4].accumulated, "code 4");
  for (std::int32_t code = 5; code <= kLastStoredCode; ++code) {
    ExpectRecord(loaded[code].accumulated, {}, "code " + std::to_string(code));
  }
}

TEST_F(AccumulationFileTest, WithoutAFileTheRecordsStayAndTheFirstSaveCreatesIt) {
  file.LoadAccumulation(ledger);
  for (std::int32_t code = 0; code <= kLastStoredCode; ++code) {
    ExpectRecord(ledger[code].accumulated, kUntouched, "code " + std::to_string(code));
  }
  // The load alone must not create the file.
  EXPECT_TRUE(folder.Names().empty());

  file.SaveAccumulation(ledger);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{kFileName});
  // Entry 0 holds 7.77 as well but is not written, so the count is 999 and not 1000.
  EXPECT_EQ(Count(folder.Read(kFileName), "Power Saving=777\r\n"), 999u);
}

// A load never changes the file, reads what it holds as the profile functions would, and the next
// save writes those values back in the sound form.
TEST_F(AccumulationFileTest, ReadsWhatAFileHoldsHoweverItLooks) {
  for (const test::cases::StoreCase& c : test::cases::StoreCases()) {
    SCOPED_TRACE(c.name);
    folder.Write(kFileName, c.bytes);

    const SavingsLedger loaded = Loaded();
    ExpectRecord(loaded[0].accumulated, kUntouched, "code 0");
    for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
      // Starts at zero: a code the case does not list must read as zeros, not keep the marker.
      AccumulationRecord expected;
      for (const test::cases::StoredRecord& r : c.records) {
        if (r.code == code) expected = r.record;
      }
      ExpectRecord(loaded[code].accumulated, expected, "code " + std::to_string(code));
    }
    EXPECT_EQ(folder.Read(kFileName), c.bytes);

    file.SaveAccumulation(loaded);
    const std::string saved = folder.Read(kFileName);
    // Codes just outside the stored range must not be written, even if the case's own bytes
    // contain such sections.
    EXPECT_EQ(saved.find("[Accumulative Data0]"), std::string::npos);
    EXPECT_EQ(saved.find("[Accumulative Data1000]"), std::string::npos);
    const SavingsLedger again = Loaded();
    for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
      ExpectRecord(again[code].accumulated, loaded[code].accumulated,
                   "saved, code " + std::to_string(code));
    }
  }
}

TEST_F(AccumulationFileTest, ReadsAHugeFileInOnePass) {
  const std::string line = "junk=" + std::string(59, 'x') + "\r\n";
  // Code 1 comes again at the end with Day=9, and the first section has to win. Code 2 comes only
  // after the junk, so the read must get through all of it.
  std::string bytes = test::cases::Section(1, "Day=1\r\n") + "[Junk]\r\n";
  bytes.reserve(50u << 20);
  while (bytes.size() < (50u << 20)) bytes += line;
  bytes += test::cases::Section(2, "Day=2\r\n") + test::cases::Section(1, "Day=9\r\n");
  folder.Write(kFileName, bytes);

  const SavingsLedger loaded = Loaded();
  EXPECT_EQ(loaded[1].accumulated.days, 1);
  EXPECT_EQ(loaded[2].accumulated.days, 2);
  EXPECT_EQ(loaded[3].accumulated.days, 0);
  // Compared inside EXPECT_TRUE so that a failure does not print some 50 MB of text.
  EXPECT_TRUE(folder.Read(kFileName) == bytes);

  file.SaveAccumulation(loaded);
  // The junk is not carried over. A section of zeros with a three-digit code takes 79 bytes, so
  // 999 of them stay below 79,000.
  EXPECT_LT(folder.Read(kFileName).size(), 100000u);
  EXPECT_EQ(Loaded()[2].accumulated.days, 2);
}

// No fixed buffer anywhere: a deep install directory works as a short one does.
TEST_F(AccumulationFileTest, WorksBeyond255Characters) {
  // The three names with their separators add more than 300 characters to the test folder's own
  // path.
  const std::filesystem::path deep =
      folder.Path() / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c');
  std::filesystem::create_directories(deep);
  AccumulationFile deepFile(test::TestFolder::Directory(deep));
  ASSERT_GT(deepFile.Path().size(), 300u);

  ledger[5].accumulated = {1, 2, 3, 4.5, 6.7};
  deepFile.SaveAccumulation(ledger);
  ExpectRecord(Loaded(deepFile)[5].accumulated, ledger[5].accumulated, "deep");

  // The Windows runtime's folder walk stops at 260 characters: take the folders down one by one.
  std::filesystem::remove(deep / kFileName);
  // Goes from the innermost folder outwards, because remove only takes an empty one.
  for (std::filesystem::path p = deep; p != folder.Path(); p = p.parent_path()) {
    std::filesystem::remove(p);
  }
}

TEST_F(AccumulationFileTest, AWriteProtectedFileKeepsItsContent) {
  const std::string old = test::cases::Section(1, "Day=3\r\n");
  folder.Write(kFileName, old);
  std::filesystem::permissions(folder.Path() / kFileName,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);

  // A fresh ledger of zeros, so the load brings in exactly the file's 3 days.
  SavingsLedger counting;
  file.LoadAccumulation(counting);
  ASSERT_EQ(counting[1].accumulated.days, 3);
  counting[1].accumulated.days = 99;
  EXPECT_EQ(file.SaveAccumulation(counting).outcome, WriteOutcome::kReadOnly);
  EXPECT_EQ(folder.Read(kFileName), old);
  // The failed save must not leave another file behind either.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{kFileName});
  // The totals that could not be saved are newer than the file's: the next load keeps them, and
  // only a new run of the program reads the file's older ones.
  file.LoadAccumulation(counting);
  // The snapshot still says 3 days, so the merge gives 3 + (99 - 3) = 99.
  EXPECT_EQ(counting[1].accumulated.days, 99);
  EXPECT_EQ(file.UnsavedMinutes(counting), 96 * 1440);
  AccumulationFile nextRun(folder.Directory());
  // A new object has no memory of the failed save and sees only the file's 3 days.
  EXPECT_EQ(Loaded(nextRun)[1].accumulated.days, 3);
}

TEST_F(AccumulationFileTest, AMissingFolderGetsNoFile) {
  AccumulationFile missing(test::TestFolder::Directory(folder.Path() / "missing"));
  EXPECT_EQ(missing.SaveAccumulation(ledger).outcome, WriteOutcome::kFailed);
  EXPECT_TRUE(folder.Names().empty());
}

TEST_F(AccumulationFileTest, AFolderInTheFilesPlaceStays) {
  std::filesystem::create_directory(folder.Path() / kFileName);
  // Only says that the write did not land; which failure is reported is left open.
  EXPECT_NE(file.SaveAccumulation(ledger).outcome, WriteOutcome::kWritten);
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / kFileName));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{kFileName});
  // The read fails too, so the ledger keeps the marker instead of turning to zeros.
  ExpectRecord(Loaded()[1].accumulated, kUntouched, "code 1");
}

// A file with no section in it holds no totals of ours, nor anybody's profile: it is kept under
// another name before the first save replaces it, and told once.
TEST_F(AccumulationFileTest, AFileWithoutSectionsIsKeptAsideBeforeItIsReplaced) {
  using namespace std::string_literals;
  // The s suffix keeps the full length of the third text, which contains null bytes. The second
  // has a known key but no section above it, so its 483 is no total.
  for (const std::string& bytes :
       {""s, "garbage\r\nPower Saving=483\r\n"s, "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s}) {
    SCOPED_TRACE(bytes);
    // A new folder for each text: a file kept aside by the previous one would already hold the
    // plain name.
    test::TestFolder here;
    AccumulationFile store(here.Directory());
    here.Write(kFileName, bytes);
    SavingsLedger counted;
    counted[3].accumulated = {0, 1, 2, 3.04, 1.87};
    store.LoadAccumulation(counted);
    // With no totals in the file, memory's own must survive the load.
    ExpectRecord(counted[3].accumulated, {0, 1, 2, 3.04, 1.87}, "after the load");

    const StoreSave first = store.SaveAccumulation(counted);
    EXPECT_EQ(first.outcome, WriteOutcome::kWritten);
    EXPECT_EQ(first.keptAside, store.Path() + L".unreadable");
    EXPECT_EQ(here.Read("Fennow.ini.unreadable"), bytes);
    EXPECT_EQ(Count(here.Read(kFileName), "[Accumulative Data"), 999u);
    EXPECT_EQ(store.SaveAccumulation(counted).keptAside, L"") << "told once";
    EXPECT_EQ(here.Names(), (std::vector<std::string>{kFileName, "Fennow.ini.unreadable"}));
  }
}

// An older one keeps its name: the next one is dated, and numbered after that.
TEST_F(AccumulationFileTest, AFileKeptAsideNeverReplacesAnEarlierOne) {
  folder.Write("Fennow.ini.unreadable", "first");
  std::vector<std::wstring> names;
  for (const char* bytes : {"second", "third"}) {
    folder.Write(kFileName, bytes);
    // Each load finds a file without sections and marks it again; without this call the second
    // save would replace "third" directly.
    file.LoadAccumulation(ledger);
    names.push_back(file.SaveAccumulation(ledger).keptAside);
  }
  ASSERT_EQ(names.size(), 2u);
  const std::wstring dated = names[0];
  ASSERT_TRUE(dated.starts_with(file.Path() + L".20")) << Utf8Of(dated);
  ASSERT_TRUE(dated.ends_with(L".unreadable"));
  // The date depends on the day the test runs, so only its length is checked.
  EXPECT_EQ(dated.size(), file.Path().size() + std::wstring(L".2026-12-19.unreadable").size());
  EXPECT_EQ(names[1], dated + L".2");
  EXPECT_EQ(folder.Read("Fennow.ini.unreadable"), "first");
  // The new totals, the earliest file kept aside, the dated one and the numbered one.
  EXPECT_EQ(folder.Names().size(), 4u);
}

// A file with sections is the user's, whatever else it holds: read as it stands, never kept aside.
TEST_F(AccumulationFileTest, AFileWithAnySectionIsReadAsItStands) {
  folder.Write(kFileName, "junk\r\n[Something else]\r\nDay=4\r\n");
  SavingsLedger counted;
  counted[1].accumulated.minutes = 5;
  file.LoadAccumulation(counted);
  // Day=4 belongs to another section and is not counted. The file gives zeros, and the 5 minutes
  // in memory are added to them.
  ExpectRecord(counted[1].accumulated, {0, 0, 5, 0, 0}, "code 1");
  EXPECT_EQ(file.SaveAccumulation(counted).keptAside, L"");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{kFileName});
}

// The reader takes 32-bit numbers back: a total beyond them is written as the largest one, never
// as a number that reads back negative.
TEST_F(AccumulationFileTest, TotalsBeyondWhatTheFileHoldsStayAtItsLargestValue) {
  Fill(ledger, {});
  // 21474836.47 is exactly INT32_MAX hundredths; 21474836.48 is one more and is cut back to it.
  ledger[1].accumulated = {INT32_MAX, 0, 0, 21474836.47, 21474836.48};
  ledger[2].accumulated = {0, 0, 0, 1e12, -1e12};
  file.SaveAccumulation(ledger);
  const std::string text = folder.Read(kFileName);
  // Section takes the figures in the file's order, power and CO2 first, while the record lists
  // days, hours and minutes first.
  EXPECT_TRUE(text.starts_with(test::cases::Section(1, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0) +
                               test::cases::Section(2, INT32_MAX, INT32_MIN, 0, 0, 0)))
      << text.substr(0, 200);
  const SavingsLedger loaded = Loaded();
  ExpectRecord(loaded[1].accumulated, {INT32_MAX, 0, 0, 21474836.47, 21474836.47}, "code 1");
  ExpectRecord(loaded[2].accumulated, {0, 0, 0, 21474836.47, -21474836.48}, "code 2");
}

}  // namespace
}  // namespace fennow
