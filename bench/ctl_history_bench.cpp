// fennowctl history over ten years of four drives' journal (701,280 records), timed as a user
// meets it: the program started, the journal read and summed, the table printed. Prints figures;
// the target is under 200 ms. Not a test.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "accounting/journal.h"
#include "testing/long_journal.h"
#include "testing/test_folder.h"

extern char** environ;

namespace fennow {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 20;
constexpr double kTargetMilliseconds = 200.0;

// One run of fennowctl with its output thrown away; the milliseconds it took, or a negative
// figure when it did not end well.
double TimedRun(std::vector<std::string> args) {
  args.insert(args.begin(), FENNOWCTL_PROGRAM);
  std::vector<char*> argv(args.size() + 1, nullptr);
  std::transform(args.begin(), args.end(), argv.begin(),
                 [](std::string& arg) { return arg.data(); });
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  int status = -1;
  const bool ran = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                   waitpid(pid, &status, 0) == pid;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

bool Row(const char* name, const std::vector<std::string>& args) {
  std::vector<double> runs;
  runs.reserve(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    const double ms = TimedRun(args);
    if (ms < 0) {
      std::printf("  %-22s fennowctl failed\n", name);
      return false;
    }
    runs.push_back(ms);
  }
  std::sort(runs.begin(), runs.end());
  const double median = runs[runs.size() / 2];
  std::printf("  %-22s %9.1f %9.1f %9.1f   %s\n", name, runs.front(), median, runs.back(),
              median < kTargetMilliseconds ? "met" : "NOT met");
  return true;
}

int Run() {
  const test::TestFolder folder("fennow-history-bench");
  const std::string journal = test::LongJournal(SystemJournalTime().utcSeconds);
  folder.Write("Fennow.journal", journal);
  const std::string store = (folder.Path() / "Fennow.ini").string();

  std::printf("fennowctl history on a journal of %zu records (%zu bytes), %d runs each\n",
              journal.size() / kJournalRecordSize, journal.size(), kRuns);
  std::printf("  %-22s %9s %9s %9s   (milliseconds; target: median under %.0f)\n", "", "min",
              "median", "max", kTargetMilliseconds);
  const bool ok =
      Row("history (30 days)", {"history", "--store", store}) &&
      Row("history --days 3653 --csv", {"history", "--days", "3653", "--csv", "--store", store}) &&
      Row("history --json", {"history", "--json", "--store", store});
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace fennow

int main() { return fennow::Run(); }
