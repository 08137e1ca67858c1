#include "accounting/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accounting/accumulation_file.h"
#include "common/ini_file.h"
#include "testing/journal_matches_store.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

bool operator==(const FiledReading& a, const FiledReading& b) {
  return a.modelCode == b.modelCode && a.device == b.device && a.counter == b.counter &&
         a.minutes == b.minutes && a.whHundredths == b.whHundredths &&
         a.co2Hundredths == b.co2Hundredths;
}

FiledReading Reading(std::size_t n) {
  const auto i = static_cast<std::int32_t>(n);
  return {88, "E:", 5000 + i, 30 + i, 167 + i, 103 + i};
}

JournalRecord Record(std::size_t n) {
  return {{1'797'000'000 + 1800 * static_cast<std::int64_t>(n), 60}, Reading(n)};
}

std::string Journal(std::size_t records) {
  std::string bytes;
  for (std::size_t n = 0; n < records; ++n) bytes += EncodeJournalRecord(Record(n));
  return bytes;
}

void ExpectRecords(const std::vector<JournalRecord>& records, std::size_t count,
                   const std::string& what) {
  ASSERT_EQ(records.size(), count) << what;
  for (std::size_t n = 0; n < count; ++n) {
    EXPECT_EQ(records[n].time.utcSeconds, Record(n).time.utcSeconds) << what << ", record " << n;
    EXPECT_TRUE(records[n].reading == Reading(n)) << what << ", record " << n;
  }
}

// The store's figures once it holds the readings 0 to count - 1 (all under code 88).
StoredTotals StoreOf(std::size_t count) {
  StoredTotals totals{};
  for (std::size_t n = 0; n < count; ++n) totals[88] += Reading(n).Added();
  return totals;
}

JournalFile FileAt(const test::TestFolder& folder, std::int64_t& clock) {
  return JournalFile(folder.Directory() + L"Fennow.journal", [&clock] {
    return JournalTime{clock += 1800, 60};
  });
}

TEST(JournalFormat, EveryFieldComesBackAndTheLayoutIsTheDocumentedOne) {
  const JournalRecord record{{-1, -570}, {999, "/dev/sg1234567890", 65535, -5, -2147483648LL, 7}};
  const std::string bytes = EncodeJournalRecord(record);
  ASSERT_EQ(bytes.size(), kJournalRecordSize);
  EXPECT_EQ(bytes.substr(0, 4), "FNJ1");
  EXPECT_EQ(bytes.substr(16, 14), "/dev/sg1234567");  // cut to its field
  // The checksum is zip's CRC-32 of the first 44 bytes, as zlib.crc32 gives it for this record.
  EXPECT_EQ(bytes.substr(44), std::string("\x94\xad\xba\x78", 4));
  const std::vector<JournalRecord> back = DecodeJournal(bytes);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].time.utcSeconds, -1);
  EXPECT_EQ(back[0].time.offsetMinutes, -570);
  FiledReading expected = record.reading;
  expected.device = "/dev/sg1234567";
  EXPECT_TRUE(back[0].reading == expected);
  // A figure beyond the field's 32 bits is held to it rather than wrapped.
  EXPECT_EQ(
      DecodeJournal(EncodeJournalRecord({{}, {1, "", 0, 1LL << 40, 0, 0}}))[0].reading.minutes,
      2147483647);
}

// A journal cut at every byte gives the records wholly before the cut, and nothing of the torn one.
TEST(JournalFormat, AJournalCutAtEveryByteGivesTheWholeRecordsBeforeTheCut) {
  const std::string whole = Journal(3);
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    ExpectRecords(DecodeJournal(std::string_view(whole).substr(0, length)),
                  length / kJournalRecordSize, "cut at " + std::to_string(length));
  }
}

// Any byte of a record changed makes it no record; its neighbours stay.
TEST(JournalFormat, ARecordWithAnyByteChangedIsSkippedAndTheOthersKept) {
  const std::string whole = Journal(3);
  for (std::size_t at = kJournalRecordSize; at < 2 * kJournalRecordSize; ++at) {
    std::string bytes = whole;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    const std::vector<JournalRecord> records = DecodeJournal(bytes);
    ASSERT_EQ(records.size(), 2u) << "byte " << at;
    EXPECT_TRUE(records[0].reading == Reading(0)) << "byte " << at;
    EXPECT_TRUE(records[1].reading == Reading(2)) << "byte " << at;
  }
}

// Read with since, the records come from the end back to the last sound one dated before since:
// a damaged record or a torn end does not stop the read, and the order stays the file's.
TEST(JournalFormat, SinceKeepsTheNewestRecordsBackToTheFirstOneDatedBefore) {
  const std::int64_t since = Record(5).time.utcSeconds;
  std::string bytes = Journal(9);
  bytes[7 * kJournalRecordSize + 20] ^= 0x01;  // record 7 damaged
  // Then one dated long before, written last: the clock was set back.
  bytes += EncodeJournalRecord({{since - 86400, 60}, Reading(9)});
  std::string torn = bytes + EncodeJournalRecord(Record(10)).substr(0, 20);
  EXPECT_TRUE(DecodeJournal(torn, since).empty()) << "the newest record is before since";
  bytes.resize(bytes.size() - kJournalRecordSize);
  torn = bytes + EncodeJournalRecord(Record(10)).substr(0, 20);
  const std::vector<JournalRecord> records = DecodeJournal(torn, since);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[0].reading == Reading(5));
  EXPECT_TRUE(records[1].reading == Reading(6));
  EXPECT_TRUE(records[2].reading == Reading(8));
  EXPECT_EQ(DecodeJournal(bytes, Record(0).time.utcSeconds).size(), 8u);
}

// Read with since, the file's end is read first, then more of it: the records are those of the
// whole file decoded with since, also across a torn end and a damaged record.
TEST(JournalFile, AReadSinceAMomentGivesTheRecordsOfTheWholeFile) {
  const test::TestFolder folder;
  const std::size_t count = kJournalPiece / kJournalRecordSize * 3;
  std::string bytes = Journal(count);
  bytes[(count - 5) * kJournalRecordSize + 9] ^= 0x01;
  bytes += EncodeJournalRecord(Record(count)).substr(0, 29);
  folder.Write("Fennow.journal", bytes);
  const std::wstring path = folder.Directory() + L"Fennow.journal";
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, count / 2, count - 100, count - 3}) {
    const std::int64_t since = Record(n).time.utcSeconds;
    const JournalContents read = ReadJournal(path, since);
    const std::vector<JournalRecord> expected = DecodeJournal(bytes, since);
    EXPECT_EQ(read.outcome, ReadOutcome::kRead);
    ASSERT_EQ(read.records.size(), expected.size()) << n;
    ASSERT_EQ(read.records.size(), count - n - (n <= count - 5 ? 1 : 0)) << n;  // less the damaged
    EXPECT_EQ(read.records.front().time.utcSeconds, since) << n;
    EXPECT_EQ(read.records.back().time.utcSeconds, Record(count - 1).time.utcSeconds) << n;
  }
  EXPECT_EQ(ReadJournal(folder.Directory() + L"none", 0).outcome, ReadOutcome::kMissing);
}

// An append killed after any byte of its record leaves a torn record: the next open cuts it and
// the next append lands whole behind the records that were there.
TEST(JournalFile, AnAppendKilledAtEveryByteLosesOnlyThatRecord) {
  const std::string before = Journal(2);
  const std::string torn = EncodeJournalRecord(Record(2));
  for (std::size_t written = 0; written < kJournalRecordSize; ++written) {
    test::TestFolder folder;
    folder.Write("Fennow.journal", before + torn.substr(0, written));
    std::int64_t clock = Record(2).time.utcSeconds - 1800;
    JournalFile journal = FileAt(folder, clock);
    journal.Keep({Reading(2)});
    ASSERT_EQ(journal.Write(StoreOf(3)), WriteOutcome::kWritten) << written;
    EXPECT_EQ(folder.Read("Fennow.journal"), before + torn) << "killed after byte " << written;
  }
}

void SetWritable(const std::filesystem::path& file, bool writable) {
  std::filesystem::permissions(
      file,
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
          std::filesystem::perms::others_write,
      writable ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
}

// While the journal cannot be written the records wait, and the first write that lands takes
// them all, in their order.
TEST(JournalFile, RecordsWaitWhileTheJournalCannotBeWritten) {
  test::TestFolder folder;
  std::int64_t clock = Record(0).time.utcSeconds - 1800;
  JournalFile journal = FileAt(folder, clock);
  journal.Keep({Reading(0)});
  ASSERT_EQ(journal.Write(StoreOf(1)), WriteOutcome::kWritten);
  SetWritable(folder.Path() / "Fennow.journal", false);
  for (std::size_t n = 1; n <= 3; ++n) {
    journal.Keep({Reading(n)});
    EXPECT_EQ(journal.Write(StoreOf(n + 1)), WriteOutcome::kReadOnly);
    EXPECT_EQ(journal.Waiting(), n);
  }
  EXPECT_EQ(folder.Read("Fennow.journal"), Journal(1));
  SetWritable(folder.Path() / "Fennow.journal", true);
  journal.Keep({Reading(4)});
  EXPECT_EQ(journal.Write(StoreOf(5)), WriteOutcome::kWritten);
  EXPECT_EQ(journal.Waiting(), 0u);
  EXPECT_EQ(folder.Read("Fennow.journal"), Journal(5));
}

TEST(JournalFile, AJournalThatIsAFolderIsNoJournalAndNoRecordIsLost) {
  test::TestFolder folder;
  std::filesystem::create_directory(folder.Path() / "Fennow.journal");
  std::int64_t clock = 0;
  JournalFile journal = FileAt(folder, clock);
  journal.Keep({Reading(0), Reading(1)});
  EXPECT_NE(journal.Write(StoreOf(2)), WriteOutcome::kWritten);
  EXPECT_EQ(journal.Waiting(), 2u);
  EXPECT_EQ(ReadJournal(journal.Path()).outcome, ReadOutcome::kNotAFile);
}

// The sums of a journal's records per model, whatever their kind.
StoredTotals SumsOf(const std::vector<JournalRecord>& records) {
  StoredTotals sums{};
  for (const JournalRecord& r : records)
    sums[static_cast<std::size_t>(r.reading.modelCode)] += r.reading.Added();
  return sums;
}

// A full journal: the bound's worth of records, 1024 different ones over and over.
std::string FullJournal() {
  const std::string block = Journal(1024);  // the bound is a multiple of it
  std::string full;
  full.reserve(kJournalLimit * kJournalRecordSize);
  while (full.size() < kJournalLimit * kJournalRecordSize) full += block;
  return full;
}

StoredTotals FullJournalStore() {
  StoredTotals totals = StoreOf(1024);
  totals[88].minutes *= kJournalLimit / 1024;
  totals[88].whHundredths *= kJournalLimit / 1024;
  totals[88].co2Hundredths *= kJournalLimit / 1024;
  return totals;
}

// The write that passes the bound cuts the journal to the newest records, the new ones last, and
// keeps what it cut as one carried record before them, dated at the newest record cut: the whole
// still adds up to the store.
TEST(JournalFile, TheWriteThatPassesTheBoundKeepsTheNewestRecordsAndTheSumOfTheOthers) {
  test::TestFolder folder;
  folder.Write("Fennow.journal", FullJournal());
  std::int64_t clock = 0;
  JournalFile journal = FileAt(folder, clock);
  journal.Keep({Reading(7)});
  StoredTotals store = FullJournalStore();
  store[88] += Reading(7).Added();
  ASSERT_EQ(journal.Write(store), WriteOutcome::kWritten);
  EXPECT_EQ(journal.TakeCutFailure(), WriteOutcome::kWritten);
  const JournalContents read = ReadJournal(journal.Path());
  ASSERT_EQ(read.records.size(), 1 + kJournalKept);
  EXPECT_TRUE(read.records.back().reading == Reading(7));
  const std::size_t firstKept = kJournalLimit + 1 - kJournalKept;
  EXPECT_EQ(read.records[1].time.utcSeconds, Record(firstKept % 1024).time.utcSeconds);
  const JournalRecord& carried = read.records.front();
  EXPECT_EQ(carried.kind, JournalKind::kCarried);
  EXPECT_EQ(carried.reading.modelCode, 88);
  EXPECT_EQ(carried.time.utcSeconds, Record((firstKept - 1) % 1024).time.utcSeconds);
  EXPECT_EQ(SumsOf(read.records), store);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"Fennow.journal"});
}

// A cut that fails is told once and not tried again before kJournalCutRetry more records; the
// appends go on meanwhile, and nothing is lost.
TEST(JournalFile, ACutThatFailsIsToldOnceAndRetriedSparingly) {
  test::TestFolder folder;
  folder.Write("Fennow.journal", FullJournal());
  // The replacement's temporary name taken by a folder: the cut cannot write, the appends can.
  std::filesystem::create_directory(folder.Path() / "Fennow.journal.tmp");
  std::int64_t clock = 0;
  JournalFile journal = FileAt(folder, clock);
  StoredTotals store = FullJournalStore();
  const auto write = [&](std::size_t readings) {
    std::vector<FiledReading> kept(readings, Reading(1));
    for (std::size_t n = 0; n < readings; ++n) store[88] += Reading(1).Added();
    journal.Keep(kept);
    return journal.Write(store);
  };
  ASSERT_EQ(write(1), WriteOutcome::kWritten);
  EXPECT_NE(journal.TakeCutFailure(), WriteOutcome::kWritten);
  EXPECT_EQ(journal.TakeCutFailure(), WriteOutcome::kWritten);  // told once
  std::filesystem::remove(folder.Path() / "Fennow.journal.tmp");
  ASSERT_EQ(write(kJournalCutRetry - 1), WriteOutcome::kWritten);
  EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Fennow.journal"),
            (kJournalLimit + kJournalCutRetry) * kJournalRecordSize)
      << "not tried again yet";
  ASSERT_EQ(write(1), WriteOutcome::kWritten);
  const JournalContents read = ReadJournal(journal.Path());
  EXPECT_EQ(read.records.size(), 1 + kJournalKept);
  EXPECT_EQ(SumsOf(read.records), store);
}

// What the store holds beyond the journal's sums is recorded when a write lands: recovered, dated
// then, in a journal with records; carried, dated 1970, in one that holds none yet. A store older
// than the journal gives a negative difference, and one beyond a field's 32 bits several records.
TEST(JournalFile, AWriteRecordsWhatTheStoreHoldsBeyondTheJournal) {
  struct Case {
    const char* what;
    std::size_t inJournal;  // records 0 to n - 1 already in the file
    StoredFigures store;    // code 88's figures in the store
    std::vector<JournalKind> appended;
    std::int64_t appendedTime;  // of the appended records
  };
  const std::int64_t now = Record(0).time.utcSeconds;
  const StoredFigures three = StoreOf(3)[88];
  const Case cases[] = {
      {"the store a cycle ahead: a kill between save and append",
       2,
       three,
       {JournalKind::kRecovered},
       now},
      {"as many as the journal: nothing", 3, three, {}, 0},
      {"a restored backup, one cycle behind", 3, StoreOf(2)[88], {JournalKind::kRecovered}, now},
      {"a journal that holds nothing yet", 0, three, {JournalKind::kCarried}, 0},
      {"beyond 32 bits",
       0,
       {1LL << 32, 5, 0},
       {JournalKind::kCarried, JournalKind::kCarried, JournalKind::kCarried},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestFolder folder;
    folder.Write("Fennow.journal", Journal(c.inJournal));
    std::int64_t clock = now - 1800;
    JournalFile journal = FileAt(folder, clock);
    StoredTotals store{};
    store[88] = c.store;
    ASSERT_EQ(journal.Write(store), WriteOutcome::kWritten);
    const std::vector<JournalRecord> records = ReadJournal(journal.Path()).records;
    ASSERT_EQ(records.size(), c.inJournal + c.appended.size());
    for (std::size_t i = 0; i < c.appended.size(); ++i) {
      const JournalRecord& r = records[c.inJournal + i];
      EXPECT_EQ(r.kind, c.appended[i]);
      EXPECT_EQ(r.time.utcSeconds, c.appendedTime);
      EXPECT_EQ(r.reading.modelCode, 88);
      EXPECT_EQ(r.reading.device, "");
    }
    EXPECT_EQ(SumsOf(records), store);
    journal.Keep({Reading(9)});  // the sums are kept up: no second difference
    store[88] += Reading(9).Added();
    ASSERT_EQ(journal.Write(store), WriteOutcome::kWritten);
    EXPECT_EQ(ReadJournal(journal.Path()).records.size(), records.size() + 1);
  }
}

TEST(JournalFile, LivesBesideTheAccumulationFile) {
  EXPECT_EQ(JournalPathBeside(L"/var/lib/fennow/Fennow.ini"), L"/var/lib/fennow/Fennow.journal");
  EXPECT_EQ(JournalPathBeside(L"C:\\Program Files\\KIVO Fennow\\Fennow.ini"),
            L"C:\\Program Files\\KIVO Fennow\\Fennow.journal");
  EXPECT_EQ(JournalPathBeside(L"Fennow.ini"), L"Fennow.journal");
}

}  // namespace
}  // namespace fennow

namespace fennow {
namespace {

// Drives on letters that a script changes between cycles: counters move on, reset, and a drive
// is swapped for another model on the same letter.
struct ScriptedDrives final : DriveSelection, CounterReader, Display {
  struct Drive {
    KeptDrive kept;
    std::uint16_t counter = 0;
  };
  std::vector<Drive> drives;

  DeviceHandle ScanDrives() override { return drives.empty() ? 0 : drives.back().kept.handle; }
  void SelectDrive(CurrentDrive&) override {}
  std::vector<KeptDrive> KeptDrives() const override {
    std::vector<KeptDrive> kept;
    for (const Drive& d : drives) kept.push_back(d.kept);
    return kept;
  }
  void CloseDriveHandles(const CurrentDrive&) override {}
  std::int32_t ReadPowerSavingCounter(DeviceHandle device, CounterReply& reply) override {
    for (const Drive& d : drives) {
      if (d.kept.handle != device) continue;
      reply[6] = static_cast<std::uint8_t>(d.counter >> 8);
      reply[7] = static_cast<std::uint8_t>(d.counter & 0xFF);
      return 0;
    }
    return -1;
  }
  void UpdateDisplay(std::int32_t, const LedgerEntry&) override {}
};

// One run of the program: its ledger, store and journal, as a start makes them.
struct ProgramRun {
  explicit ProgramRun(const test::TestFolder& folder, std::int64_t& clock)
      : store(folder.Directory()), journal(FileAt(folder, clock)) {
    ledger.SetFirstReadingFlags(true);
  }
  SavingsLedger ledger;
  CurrentDrive current;
  AccumulationFile store;
  JournalFile journal;
};

// The journal's sums per model equal the store's figures, whatever happened on the way.
void ExpectJournalMatchesStore(const test::TestFolder& folder, int cycle) {
  EXPECT_EQ(test::JournalAgainstStore(folder.Directory()), "") << "cycle " << cycle;
}

TEST(JournalConsistency, OverALongRunTheJournalSumsToTheStoreExactly) {
  test::TestFolder folder;
  const std::filesystem::path storePath = folder.Path() / "Fennow.ini";
  const std::filesystem::path journalPath = folder.Path() / "Fennow.journal";
  std::mt19937 random(20261218);
  const auto chance = [&random](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  const std::vector<std::int32_t> models = {1, 7, 88, 150, 279, 344};
  ScriptedDrives bus;
  DeviceHandle nextHandle = 0x10;
  for (const char* letter : {"D:", "E:", "F:"}) {
    bus.drives.push_back({{nextHandle++, models[bus.drives.size()], letter}, 1000});
  }
  std::int64_t clock = 1'797'000'000;
  auto run = std::make_unique<ProgramRun>(folder, clock);
  bool storeWritable = true;
  bool journalWritable = true;
  int restarts = 0;
  int failedSaves = 0;
  int failedJournalWrites = 0;
  constexpr int kCycles = 400;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    for (ScriptedDrives::Drive& d : bus.drives) {
      if (chance(3)) {
        d.counter = static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 20)(random));
      } else {
        d.counter = static_cast<std::uint16_t>(d.counter +
                                               std::uniform_int_distribution<int>(0, 45)(random));
      }
    }
    if (chance(2)) {
      ScriptedDrives::Drive& swapped = bus.drives[random() % bus.drives.size()];
      swapped.kept.handle = nextHandle++;
      // A scan gives each drive a code of its own.
      const auto taken = [&](std::int32_t code) {
        return std::any_of(
            bus.drives.begin(), bus.drives.end(),
            [&](const ScriptedDrives::Drive& d) { return d.kept.modelCode == code; });
      };
      std::int32_t code = 0;
      do code = models[random() % models.size()];
      while (taken(code) && code != swapped.kept.modelCode);
      swapped.kept.modelCode = code;
      swapped.counter = static_cast<std::uint16_t>(random() % 60000);
    }
    if (chance(4) && std::filesystem::exists(storePath)) {
      storeWritable = !storeWritable;
      SetWritable(storePath, storeWritable);
    }
    if (chance(3) && std::filesystem::exists(journalPath)) {
      journalWritable = !journalWritable;
      SetWritable(journalPath, journalWritable);
    }
    // A kill between the save and the journal's append: the cycle's records never reach it.
    const bool killedAfterSave = chance(2);
    const CycleResult result =
        RunRefreshCycle({bus, bus, run->store, bus, CycleReads::kEveryKeptDrive,
                         killedAfterSave ? nullptr : &run->journal},
                        run->ledger, run->current);
    failedSaves += result.saved.outcome != WriteOutcome::kWritten;
    failedJournalWrites += result.saved.outcome == WriteOutcome::kWritten &&
                           result.journaled != WriteOutcome::kWritten;
    // Every write that lands leaves the journal adding up to the store.
    if (!killedAfterSave && result.Outcome() == WriteOutcome::kWritten) {
      ExpectJournalMatchesStore(folder, cycle);
    }
    // A restart loses what waits in memory, the totals and the records alike.
    if (killedAfterSave || chance(4)) {
      run = std::make_unique<ProgramRun>(folder, clock);
      ++restarts;
    }
  }
  SetWritable(storePath, true);
  SetWritable(journalPath, true);
  const CycleResult last =
      RunRefreshCycle({bus, bus, run->store, bus, CycleReads::kEveryKeptDrive, &run->journal},
                      run->ledger, run->current);
  ASSERT_EQ(last.Outcome(), WriteOutcome::kWritten);
  ExpectJournalMatchesStore(folder, kCycles);
  // The script did what it is for.
  EXPECT_GT(restarts, 5);
  EXPECT_GT(failedSaves, 20);
  EXPECT_GT(failedJournalWrites, 20);
  SavingsLedger stored;
  AccumulationFile(folder.Directory()).Read(stored);
  for (const std::int32_t code : models) EXPECT_GT(stored[code].accumulated.wh, 0) << code;
}

}  // namespace
}  // namespace fennow
