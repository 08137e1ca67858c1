// Refresh cycles killed at random moments, hundreds of times: a child process runs cycles on one
// drive, saving the totals and appending the journal, until SIGKILL stops it anywhere, also
// between the save and the append. After every kill a new run's first cycle must leave the
// journal adding up to the store again.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "accounting/accumulation_file.h"
#include "accounting/journal.h"
#include "accounting/refresh_cycle.h"
#include "testing/journal_matches_store.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

constexpr int kKills = 200;

// D:, model 88, whose counter goes on by 7 minutes at every read.
struct OneCountingDrive final : DriveSelection, CounterReader, Display {
  std::uint16_t counter = 1000;
  DeviceHandle ScanDrives() override { return 0x10; }
  void SelectDrive(CurrentDrive&) override {}
  std::vector<KeptDrive> KeptDrives() const override { return {{0x10, 88, "D:"}}; }
  void CloseDriveHandles(const CurrentDrive&) override {}
  std::int32_t ReadPowerSavingCounter(DeviceHandle, CounterReply& reply) override {
    counter = static_cast<std::uint16_t>(counter + 7);
    reply[6] = static_cast<std::uint8_t>(counter >> 8);
    reply[7] = static_cast<std::uint8_t>(counter & 0xFF);
    return 0;
  }
  void UpdateDisplay(std::int32_t, const LedgerEntry&) override {}
};

// The journal of a process killed at the start of its n-th write: after that cycle's save.
struct KilledBeforeAppend final : Journal {
  JournalFile& file;
  int writes;
  KilledBeforeAppend(JournalFile& journal, int n) : file(journal), writes(n) {}
  void Keep(const std::vector<FiledReading>& readings) override { file.Keep(readings); }
  WriteOutcome Write(const StoredTotals& stored) override {
    if (--writes == 0) ::raise(SIGKILL);
    return file.Write(stored);
  }
};

// One run of the program on the folder: a start, then cycles.
struct ProgramRun {
  explicit ProgramRun(const std::wstring& directory)
      : store(directory), journal(directory + L"Fennow.journal") {
    ledger.SetFirstReadingFlags(true);
  }
  CycleResult Cycle(Journal* through = nullptr) {
    return RunRefreshCycle({drive, drive, store, drive, CycleReads::kEveryKeptDrive,
                            through != nullptr ? through : &journal},
                           ledger, current);
  }
  OneCountingDrive drive;
  SavingsLedger ledger;
  CurrentDrive current;
  AccumulationFile store;
  JournalFile journal;
};

TEST(RefreshCycleKilled, AfterEveryKillTheNextRunsFirstCycleMakesTheJournalAddUp) {
  test::TestFolder folder;
  const std::wstring directory = folder.Directory();
  std::chrono::steady_clock::duration oneCycle;
  {
    ProgramRun timed(directory);
    const auto start = std::chrono::steady_clock::now();
    constexpr int kTimed = 10;
    for (int i = 0; i < kTimed; ++i) timed.Cycle();
    oneCycle = (std::chrono::steady_clock::now() - start) / kTimed;
  }
  std::mt19937 random(20261219);
  std::uniform_int_distribution<long long> moment(0, 3 * oneCycle.count());
  int behind = 0;  // kills after which the journal lacked what the store held
  for (int kill = 0; kill < kKills; ++kill) {
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
      ProgramRun run(directory);
      // Every fourth kill falls between a save and its append for sure; the others anywhere.
      KilledBeforeAppend killed(run.journal, 2 + kill % 3);  // never the first, which adds nothing
      const char go = 1;
      if (write(started[1], &go, 1) != 1) _exit(1);
      for (;;) run.Cycle(kill % 4 == 0 ? &killed : nullptr);
    }
    char go = 0;
    ASSERT_EQ(read(started[0], &go, 1), 1);
    close(started[0]);
    close(started[1]);
    const auto wait = std::chrono::steady_clock::duration(moment(random));
    if (kill % 4 != 0) {
      std::this_thread::sleep_for(wait);
      ::kill(child, SIGKILL);
    }
    ASSERT_EQ(waitpid(child, nullptr, 0), child);

    if (!test::JournalAgainstStore(directory).empty()) ++behind;
    ProgramRun next(directory);
    ASSERT_EQ(next.Cycle().Outcome(), WriteOutcome::kWritten) << "kill " << kill;
    ASSERT_EQ(test::JournalAgainstStore(directory), "") << "after kill " << kill;
  }
  // Each kill between a save and its append left the journal behind, or the test proved nothing.
  EXPECT_GE(behind, kKills / 4);
  std::printf("%d kills during cycles: %d left the journal behind the store until the next run\n",
              kKills, behind);
}

}  // namespace
}  // namespace fennow
