// The accumulation file under saves killed at random moments, hundreds of times: a child process
// saves totals that grow with every save until SIGKILL stops it mid-way; after every kill the file
// must load completely, all 999 codes from one save, never from an older one than before, and
// at most the killed save's temporary file may lie beside it.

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
#include <vector>

#include "accounting/accumulation_file.h"
#include "testing/same_records.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

constexpr int kKills = 320;

// The totals of the k-th save: every code's record tells k, each in its own way.
SavingsLedger Generation(std::int32_t k) {
  SavingsLedger ledger;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    ledger[code].accumulated = {k, code % 24, (k + code) % 60, (k * 1000 + code) / 100.0,
                                (k * 7 + code) / 100.0};
  }
  return ledger;
}

// Tells the parent through started when its first save begins.
[[noreturn]] void SaveForever(AccumulationFile& file, std::int32_t from, int started) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
  const char go = 1;
  if (write(started, &go, 1) != 1) _exit(1);
  for (std::int32_t k = from;; ++k) file.SaveAccumulation(Generation(k));
}

TEST(AccumulationFileKilled, EveryKillLeavesTheTotalsOfOneWholeSave) {
  test::TestFolder folder;
  AccumulationFile file(folder.Directory());
  file.SaveAccumulation(Generation(0));
  const auto start = std::chrono::steady_clock::now();
  constexpr int kTimedSaves = 10;
  for (int k = 0; k < kTimedSaves; ++k) file.SaveAccumulation(Generation(0));
  const auto oneSave = (std::chrono::steady_clock::now() - start) / kTimedSaves;

  std::mt19937 random(20261218);
  // Within the first two saves, so kills land in every step of a save, and sometimes after one.
  std::uniform_int_distribution<long long> moment(0, 2 * oneSave.count());
  std::int32_t last = 0;
  int lost = 0, leftTemporary = 0, advanced = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveForever(file, last + 1, started[1]);
    char go = 0;
    ASSERT_EQ(read(started[0], &go, 1), 1);
    close(started[0]);
    close(started[1]);
    std::this_thread::sleep_for(std::chrono::steady_clock::duration(moment(random)));
    ::kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);

    SavingsLedger loaded;
    file.Read(loaded);
    const std::int32_t k = loaded[kFirstStoredCode].accumulated.days;
    if (k < last || !test::SameRecords(loaded, Generation(k))) {
      ++lost;
      ADD_FAILURE() << "kill " << kill << ": the file holds no whole save at or after save " << last
                    << " (code 1 says " << k << ")";
      continue;
    }
    if (k > last) ++advanced;
    last = k;
    const std::vector<std::string> names = folder.Names();
    if (names.size() == 2) ++leftTemporary;
    EXPECT_TRUE(names == std::vector<std::string>{"Fennow.ini"} ||
                names == (std::vector<std::string>{"Fennow.ini", "Fennow.ini.tmp"}))
        << "kill " << kill << ": " << names.size() << " files";
  }
  EXPECT_EQ(lost, 0);
  // Both sides of the rename were hit, or the test proved nothing.
  EXPECT_GT(advanced, 0);
  EXPECT_GT(leftTemporary, 0);
  std::printf(
      "%d kills during saves: %d left a whole newer save, %d a temporary file, %d lost totals\n",
      kKills, advanced, leftTemporary, lost);
}

}  // namespace
}  // namespace fennow
