// fennowctl as a process of its own: its output, exit codes, the stop signals and the store's lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "accounting/journal.h"
#include "ctl/ctl.h"
#include "testing/ctl_cases.h"
#include "testing/eventually.h"
#include "testing/store_cases.h"
#include "testing/test_folder.h"

extern char** environ;

namespace fennow {
namespace {

using test::cases::Section;

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path Program() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / FENNOWCTL_PROGRAM;
}

// One started fennowctl, its output going to files in the test's folder; env adds to the
// environment.
class Process {
 public:
  Process(const test::TestFolder& dir, const std::string& name, std::vector<std::string> args,
          std::vector<std::string> env = {})
      : out_(dir.Path() / (name + ".out")), err_(dir.Path() / (name + ".err")) {
    args.insert(args.begin(), Program().string());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& entry : env) envp.push_back(entry.data());
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }

  void Signal(int signal) const { ::kill(pid_, signal); }
  // The exit code; -1 for a process that a signal ended, -2 for one still running after a minute,
  // which is then killed: a program that blocks fails its test instead of hanging it.
  int Wait() {
    int status = 0;
    const bool ended =
        test::Eventually([&] { return ::waitpid(pid_, &status, WNOHANG) != 0; }, 60000);
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    ended_ = true;
    if (!ended) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Out() const { return Read(out_); }
  std::string Err() const { return Read(err_); }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

// Until the file holds the text; a generous bound, for a slow machine.
bool Holds(const std::filesystem::path& file, const std::string& text) {
  return test::Eventually([&] { return Read(file).find(text) != std::string::npos; }, 60000);
}

// The lock a watch of the store takes, as the program names it: in the service's folder where the
// service runs and this test may write there.
std::string LockOf(const std::filesystem::path& store) {
  const std::string folder =
      ::access("/run/fennowctl", W_OK | X_OK) == 0 ? "/run/fennowctl/" : "/run/lock/";
  return folder + "fennowctl-" + PathDigest(std::filesystem::weakly_canonical(store).string()) +
         ".lock";
}

// Lines of the file; the last ends with its line end, or it is not a line yet.
std::vector<std::string> LinesOf(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  const std::string text = Read(file);
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

class CtlProgramTest : public testing::Test {
 protected:
  ~CtlProgramTest() override {
    for (const auto& watched : {store, other}) std::filesystem::remove(LockOf(watched));
  }

  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.end(), {"--store", store.string(), "--simulate", dir.Path().string()});
    return args;
  }

  test::TestFolder dir{"fennow-ctl-program"};
  std::filesystem::path store = dir.Path() / "Fennow.ini";
  std::filesystem::path other = dir.Path() / "other" / "Fennow.ini";  // a second store, if needed
};

TEST_F(CtlProgramTest, StatusPrintsTheJsonOfTheDrivesAndTheStore) {
  dir.Write("SimDrives.ini", test::cases::kStatusDrives);
  std::ofstream(store, std::ios::binary) << test::cases::kStatusStore;
  Process status(dir, "status", Args({"status", "--json"}));
  EXPECT_EQ(status.Wait(), 0);
  EXPECT_EQ(status.Err(), "");
  EXPECT_EQ(status.Out(), test::cases::kStatusJson);
}

TEST_F(CtlProgramTest, ErrorsAreOneLineOnStandardErrorWithTheirExitCodes) {
  dir.Write("SimDrives.ini", "");
  std::ofstream(store) << Section(1, 0, 0, 0, 0, 0);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {{}, 2, "fennowctl: usage: fennowctl status"},
      {{"status", "--bogus"}, 2, "fennowctl: unexpected argument for status: --bogus"},
      {{"watch", "--interval", "soon"}, 2, "fennowctl: --interval takes minutes"},
      {{"status", "--store", dir.Path().string()},
       2,
       "fennowctl: the store " + dir.Path().string() + " is a folder, not a file"},
      {{"status", "--simulate", (dir.Path() / "none").string()},
       2,
       "fennowctl: --simulate: there is no folder "},
      {Args({"status"}), 1, "fennowctl: no KIVO drive found"},
      {Args({"watch"}), 1, "fennowctl: no KIVO drive found"},
  };
  int n = 0;
  for (const Case& c : cases) {
    Process run(dir, "case" + std::to_string(n++), c.args);
    EXPECT_EQ(run.Wait(), c.code) << c.err;
    const std::string err = run.Err();
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
}

TEST_F(CtlProgramTest, WatchFilesTheReadingsAndEndsCleanlyOnEitherStopSignal) {
  for (const int signal : {SIGTERM, SIGINT}) {
    std::filesystem::remove(store);
    dir.Write("SimDrives.ini",
              "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090,5200\n");
    Process watch(dir, "watch", Args({"watch", "--interval", "0.001"}));
    // Three readings: the baseline, then 90 and 110 minutes.
    ASSERT_TRUE(Holds(store, Section(1, 372, 229, 0, 3, 20))) << Read(store);
    watch.Signal(signal);
    EXPECT_EQ(watch.Wait(), 0) << signal;
    EXPECT_EQ(watch.Err(), "");
    EXPECT_NE(Read(store).find(Section(1, 372, 229, 0, 3, 20)), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Fennow.ini.tmp"));
  }
}

// Saves that fail from a moment on: every later cycle counts 30 minutes that the store lacks, and
// a stop says how many, with exit code 3. A folder in the temporary file's place makes every save
// fail from the moment it is made, even for root, with no save under way able to undo it.
TEST_F(CtlProgramTest, AWatchStoppedWhileSavesFailSaysWhatIsLost) {
  dir.Write("SimDrives.ini",
            "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\nStep=30\n");
  Process watch(dir, "watch", Args({"watch", "--interval", "0.001"}));
  ASSERT_TRUE(Holds(store, "\r\nMinute=30\r\n")) << Read(store);
  const std::filesystem::path temporary = store.string() + ".tmp";
  // A save under way holds the temporary file for a moment.
  ASSERT_TRUE(test::Eventually([&] { return ::mkdir(temporary.c_str(), 0755) == 0; }, 60000));
  const std::string stored = Read(store);
  const std::string warned = "fennowctl: the totals cannot be saved to " + store.string() +
                             ": Fennow.ini cannot be written. Counting goes on; the totals are "
                             "saved once the file can be written.\n";
  // Told after the first failed save, whose cycle had counted 30 minutes.
  ASSERT_TRUE(test::Eventually([&] { return watch.Err() == warned; }, 60000)) << watch.Err();
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 3);
  const std::string err = watch.Err();
  ASSERT_EQ(err.rfind(warned, 0), 0u) << err;
  const std::string said = err.substr(warned.size());
  const std::string head = "fennowctl: the totals of ";
  const std::string tail =
      " minutes could not be saved to " + store.string() + ": Fennow.ini cannot be written.\n";
  ASSERT_TRUE(said.starts_with(head) && said.ends_with(tail)) << said;
  const int minutes = std::stoi(said.substr(head.size(), said.size() - head.size() - tail.size()));
  EXPECT_GE(minutes, 30);
  EXPECT_EQ(minutes % 30, 0) << minutes;
  EXPECT_EQ(Read(store), stored);
  std::filesystem::remove(temporary);
}

// A full disk in the panel's words. The temporary file, a link to /dev/full, fails one save and
// goes with it: the next save lands, and the watch ends as if nothing had failed.
TEST_F(CtlProgramTest, AWatchOnAFullDiskSaysSoInThePanelsWords) {
  dir.Write("SimDrives.ini",
            "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\nStep=30\n");
  Process watch(dir, "watch", Args({"watch", "--interval", "0.001"}));
  ASSERT_TRUE(Holds(store, "\r\nMinute=30\r\n")) << Read(store);
  const std::string temporary = store.string() + ".tmp";
  ASSERT_TRUE(
      test::Eventually([&] { return ::symlink("/dev/full", temporary.c_str()) == 0; }, 60000));
  const std::string warned = "fennowctl: the totals cannot be saved to " + store.string() +
                             ": The disk is full. Counting goes on; the totals are saved once "
                             "the file can be written.\n";
  ASSERT_TRUE(test::Eventually([&] { return watch.Err() == warned; }, 60000)) << watch.Err();
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_EQ(watch.Err(), warned);
}

TEST_F(CtlProgramTest, ASecondWatchOnTheSameStoreIsRefused) {
  dir.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n");
  Process first(dir, "first", Args({"watch", "--interval", "0.01"}));
  ASSERT_TRUE(Holds(store, "[Accumulative Data999]"));
  // The same store by another way: a link to its folder.
  std::filesystem::create_directory_symlink(dir.Path(), dir.Path() / "link");
  Process second(dir, "second",
                 {"watch", "--interval", "0.01", "--store", (dir.Path() / "link" / "Fennow.ini"),
                  "--simulate", dir.Path().string()});
  EXPECT_EQ(second.Wait(), 2);
  EXPECT_EQ(second.Err(),
            "fennowctl: another fennowctl watch holds the store (" + LockOf(store) + ")\n");
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0);

  // Nobody else may open the lock: a read descriptor would be enough to hold it.
  struct stat st {};
  ASSERT_EQ(::stat(LockOf(store).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (::geteuid() == 0) {
    const pid_t other = ::fork();
    if (other == 0) {
      const bool refused = ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                           ::open(LockOf(store).c_str(), O_RDONLY) < 0 && errno == EACCES;
      ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_EQ(status, 0) << "the user nobody opened the lock";
  }

  // Any process that holds the lock keeps a watch off.
  const int lock = ::open(LockOf(store).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << "the first watch let go of it";
  Process third(dir, "third", Args({"watch"}));
  EXPECT_EQ(third.Wait(), 2);
  // Status only reads: the lock does not keep it off.
  Process status(dir, "status", Args({"status"}));
  EXPECT_EQ(status.Wait(), 0) << status.Err();
  ::close(lock);
}

TEST_F(CtlProgramTest, WhatIsNoFileIsRefusedAtOnceWithoutWaitingOnIt) {
  dir.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n");
  const std::filesystem::path folder = dir.Path() / "folder";
  const std::filesystem::path fifo = dir.Path() / "fifo";
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A store whose lock is a pipe, and drives described by one: both would block a plain open.
  const std::filesystem::path lockedByPipe = dir.Path() / "piped.ini";
  ASSERT_EQ(::mkfifo(LockOf(lockedByPipe).c_str(), 0600), 0);
  const std::filesystem::path pipedDrives = dir.Path() / "piped-drives";
  std::filesystem::create_directory(pipedDrives);
  ASSERT_EQ(::mkfifo((pipedDrives / "SimDrives.ini").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  std::vector<Case> cases;
  for (const std::string command : {"status", "watch"}) {
    const std::string simulate = dir.Path().string();
    cases.push_back({{command, "--store", folder, "--simulate", simulate},
                     "the store " + folder.string() + " is a folder, not a file"});
    cases.push_back({{command, "--store", fifo, "--simulate", simulate},
                     "the store " + fifo.string() + " is not a regular file"});
    cases.push_back({{command, "--store", "/dev/null", "--simulate", simulate},
                     "the store /dev/null is not a regular file"});
    cases.push_back({{command, "--store", store, "--simulate", pipedDrives},
                     "--simulate: there is no SimDrives.ini in " + pipedDrives.string()});
  }
  cases.push_back({{"watch", "--store", lockedByPipe, "--simulate", dir.Path()},
                   "cannot lock the store: " + LockOf(lockedByPipe) + ": not a regular file"});
  int n = 0;
  for (const Case& c : cases) {
    Process run(dir, "case" + std::to_string(n++), c.args);
    EXPECT_EQ(run.Wait(), 2) << c.err;
    EXPECT_EQ(run.Err(), "fennowctl: " + c.err + "\n");
    EXPECT_EQ(run.Out(), "");
  }
  std::filesystem::remove(LockOf(lockedByPipe));
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_FALSE(std::filesystem::exists(lockedByPipe));
}

TEST_F(CtlProgramTest, HelpAndVersionGoToStandardOutput) {
  Process help(dir, "help", {"--help"});
  EXPECT_EQ(help.Wait(), 0);
  EXPECT_EQ(help.Out().rfind("usage: fennowctl status ", 0), 0u) << help.Out();
  EXPECT_NE(help.Out().find("/var/lib/fennow/Fennow.ini"), std::string::npos) << help.Out();
  EXPECT_EQ(help.Err(), "");

  // The project's version as the About box shows it, the minor number in two digits: 1.1.55 is
  // 1.01.55.
  const std::string cmake = Read(std::filesystem::path(FENNOW_SOURCE_DIR) / "CMakeLists.txt");
  std::smatch project;
  ASSERT_TRUE(std::regex_search(cmake, project,
                                std::regex(R"(project\(Fennow VERSION (\d+)\.(\d+)\.(\d+))")));
  const std::string minor = project[2].str();
  const std::string shown =
      project[1].str() + "." + (minor.size() == 1 ? "0" : "") + minor + "." + project[3].str();
  Process version(dir, "version", {"--version"});
  EXPECT_EQ(version.Wait(), 0);
  EXPECT_EQ(version.Out(), "fennowctl " + shown + "\n");
  EXPECT_EQ(version.Err(), "");
}

// Arguments are UTF-8: a file name in other bytes would name a file other than the one meant.
TEST_F(CtlProgramTest, AnArgumentThatIsNoUtf8IsRefusedBeforeAnythingRuns) {
  const std::string latin1 = (dir.Path() / "Gr\xFCn.ini").string();
  Process run(dir, "latin1", {"watch", "--store", latin1, "--simulate", dir.Path().string()});
  EXPECT_EQ(run.Wait(), 2);
  EXPECT_EQ(run.Err(), "fennowctl: argument 3 is not UTF-8\n");
  EXPECT_EQ(run.Out(), "");
  EXPECT_FALSE(std::filesystem::exists(latin1));
}

TEST_F(CtlProgramTest, AWatchTellsEachCycleAsItEnds) {
  dir.Write("SimDrives.ini",
            "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090,5200\n");
  // Nine hours east of UTC, and no summer time: the lines show the time there.
  Process watch(dir, "watch", Args({"watch", "--interval", "0.001"}), {"TZ=FNW-9"});
  // Read while the watch runs: each line is out as its cycle ends.
  ASSERT_TRUE(
      test::Eventually([&] { return LinesOf(dir.Path() / "watch.out").size() >= 4; }, 60000))
      << watch.Out();
  const std::time_t seen = std::time(nullptr);
  const std::vector<std::string> lines = LinesOf(dir.Path() / "watch.out");
  const std::vector<std::string> expected = {
      "1 drive read, 0.00 Wh added", "1 drive read, 1.67 Wh added", "1 drive read, 2.05 Wh added",
      "1 drive read, 0.00 Wh added"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_GT(lines[i].size(), 20u);
    EXPECT_EQ(lines[i].substr(20), expected[i]) << lines[i];
    std::tm time{};
    ASSERT_NE(::strptime(lines[i].c_str(), "%Y-%m-%dT%H:%M:%S ", &time), nullptr) << lines[i];
    const std::time_t shown = ::timegm(&time) - 9 * 3600;
    EXPECT_LE(shown, seen) << lines[i];
    EXPECT_GE(shown, seen - 60) << lines[i];
  }
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_EQ(watch.Err(), "");
}

TEST_F(CtlProgramTest, AWatchWhoseFolderTakesNoFileCountsInMemoryAndKeepsASecondOneOff) {
  dir.Write("SimDrives.ini",
            "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090,5200\n");
  // The store's folder is not there yet: nothing can be made in it, neither a lock nor a save.
  store = dir.Path() / "later" / "Fennow.ini";
  Process first(dir, "first", Args({"watch", "--interval", "0.001"}));
  ASSERT_TRUE(
      test::Eventually([&] { return LinesOf(dir.Path() / "first.out").size() >= 3; }, 60000))
      << first.Err();
  Process second(dir, "second", Args({"watch"}));
  EXPECT_EQ(second.Wait(), 2);
  EXPECT_EQ(second.Err(),
            "fennowctl: another fennowctl watch holds the store (" + LockOf(store) + ")\n");
  // The first save that lands holds every reading.
  std::filesystem::create_directory(store.parent_path());
  EXPECT_TRUE(Holds(store, Section(1, 372, 229, 0, 3, 20))) << Read(store);
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(first.Err(), "fennowctl: the totals cannot be saved to " + store.string() +
                             ": Fennow.ini cannot be written. Counting goes on; the totals are "
                             "saved once the file can be written.\n");
}

TEST_F(CtlProgramTest, AStoreHeldUnreadableForSomeCyclesLosesNoTotals) {
  // The same readings for two watches, one of which finds a folder in its store's place for a
  // few cycles; both end with the same totals.
  const std::string drives =
      "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5030,5090,5150,5200,5260,"
      "5330,5400,5480,5500\n[G]\nType=cdrom\nVendor=KIVO\nProduct=MTX-51N4R\nCounter=100,130,"
      "160,190,220,250,280,310,340,370\n";
  const std::filesystem::path plain = other.parent_path();
  std::filesystem::create_directory(plain);
  std::ofstream(plain / "SimDrives.ini", std::ios::binary) << drives;
  dir.Write("SimDrives.ini", drives);
  std::ofstream(store, std::ios::binary) << Section(1, 1000, 615, 1, 23, 50);
  std::filesystem::copy_file(store, other);
  const std::filesystem::path held = dir.Path() / "held";
  std::filesystem::create_directory(held);
  const auto cycles = [&](const char* name, std::size_t n) {
    return test::Eventually([&] { return LinesOf(dir.Path() / name).size() >= n; }, 60000);
  };
  // Swapped in one step each way: the watch never sees the path empty.
  const auto swap = [&] {
    return ::renameat2(AT_FDCWD, store.c_str(), AT_FDCWD, held.c_str(), RENAME_EXCHANGE) == 0;
  };

  Process reference(dir, "reference",
                    {"watch", "--interval", "0.002", "--store", other, "--simulate", plain});
  Process watch(dir, "watch", Args({"watch", "--interval", "0.002"}));
  ASSERT_TRUE(cycles("watch.out", 2));
  ASSERT_TRUE(swap());
  const std::size_t heldFrom = LinesOf(dir.Path() / "watch.out").size();
  ASSERT_TRUE(cycles("watch.out", heldFrom + 3));
  ASSERT_TRUE(swap());
  ASSERT_TRUE(std::filesystem::is_regular_file(store));
  // Past the last reading, then a save more.
  ASSERT_TRUE(cycles("watch.out", 12));
  ASSERT_TRUE(cycles("reference.out", 12));
  watch.Signal(SIGTERM);
  reference.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_EQ(reference.Wait(), 0);
  const std::string totals = Read(other);
  EXPECT_EQ(totals.find(Section(1, 1000, 615, 1, 23, 50)), std::string::npos)
      << "readings were filed";
  EXPECT_EQ(Read(store), totals);
  EXPECT_NE(watch.Err().find("cannot be saved"), std::string::npos) << watch.Err();
}

// Minutes, hundredths of Wh and of g by model code, from the JSON of history or of status.
using Figures = std::map<int, std::array<long long, 3>>;

long long Hundredths(const std::string& decimal) { return std::llround(std::stod(decimal) * 100); }

Figures HistorySums(const std::string& json) {
  Figures sums;
  static const std::regex kRow(
      R"re("modelCode": (\d+), "label": "[^"]*", "minutes": (-?\d+), "powerSavingWh": (-?[\d.]+), "reduceCo2g": (-?[\d.]+))re");
  for (std::sregex_iterator it(json.begin(), json.end(), kRow), end; it != end; ++it) {
    std::array<long long, 3>& sum = sums[std::stoi((*it)[1])];
    sum[0] += std::stoll((*it)[2]);
    sum[1] += Hundredths((*it)[3]);
    sum[2] += Hundredths((*it)[4]);
  }
  return sums;
}

Figures StatusTotals(const std::string& json) {
  Figures totals;
  static const std::regex kTotal(
      R"re("modelCode": (\d+), "powerSavingWh": ([\d.]+), "reduceCo2g": ([\d.]+), "days": (\d+), "hours": (\d+), "minutes": (\d+))re");
  for (std::sregex_iterator it(json.begin(), json.end(), kTotal), end; it != end; ++it) {
    totals[std::stoi((*it)[1])] = {
        std::stoll((*it)[4]) * 1440 + std::stoll((*it)[5]) * 60 + std::stoll((*it)[6]),
        Hundredths((*it)[2]), Hundredths((*it)[3])};
  }
  return totals;
}

class JournalAddsUpTest : public CtlProgramTest {
 protected:
  // history of every day there is, summed per model, against the stored totals.
  void ExpectHistoryEqualsStatus() {
    Process history(dir, "history", {"history", "--days", "36600", "--json", "--store", store});
    Process status(dir, "status", Args({"status", "--json"}));
    ASSERT_EQ(history.Wait(), 0) << history.Err();
    ASSERT_EQ(status.Wait(), 0) << status.Err();
    const Figures stored = StatusTotals(status.Out());
    EXPECT_FALSE(stored.empty()) << status.Out();
    EXPECT_EQ(HistorySums(history.Out()), stored) << history.Out() << status.Out();
  }
  // A watch of one drive that counts 30 minutes a read; Saved30 tells when its first 30 are saved.
  Process StartCountingWatch(std::vector<std::string> more = {}) {
    dir.Write("SimDrives.ini",
              "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\nStep=30\n");
    std::vector<std::string> args = {"watch", "--interval", "0.002"};
    args.insert(args.end(), more.begin(), more.end());
    return Process(dir, "watch", Args(args));
  }
  bool Saved30() const { return Holds(store, "\r\nMinute=30\r\n"); }
  // A watch of its own for a few cycles, stopped.
  void RunAWatch(const char* name, std::size_t cycles) {
    Process watch(dir, name, Args({"watch", "--interval", "0.002"}));
    ASSERT_TRUE(test::Eventually(
        [&] { return LinesOf(dir.Path() / (std::string(name) + ".out")).size() >= cycles; },
        60000));
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0) << watch.Err();
  }
};

// Two drives of one model, the first of which is taken out and put back: the second takes its
// model code meanwhile. Each reading adds at most its own drive's 10 minutes, and no stored
// figure falls.
TEST_F(JournalAddsUpTest, DrivesOfOneModelTakenOutAndPutBackCountOnlyTheirOwnMinutes) {
  const std::string d = "[D]\nType=cdrom\nVendor=KIVO\nProduct=MTX-57N4KV\nCounter=1000\nStep=10\n";
  const std::string e = "[E]\nType=cdrom\nVendor=KIVO\nProduct=MTX-57N4KV\nCounter=5000\nStep=10\n";
  dir.Write("SimDrives.ini", d + e);
  Process watch(dir, "watch", Args({"watch", "--interval", "0.002", "--textfile", dir.Path()}));
  const auto cycles = [&](std::size_t n) {
    return test::Eventually([&] { return LinesOf(dir.Path() / "watch.out").size() >= n; }, 60000);
  };
  ASSERT_TRUE(cycles(4));
  dir.Write("SimDrives.ini", e);
  ASSERT_TRUE(cycles(LinesOf(dir.Path() / "watch.out").size() + 4));
  dir.Write("SimDrives.ini", d + e);
  ASSERT_TRUE(cycles(LinesOf(dir.Path() / "watch.out").size() + 4));
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 0) << watch.Err();
  for (const std::string& line : LinesOf(dir.Path() / "watch.out")) {
    static const std::regex kAdded(R"re(drives? read, (-?[\d.]+) Wh added$)re");
    std::smatch added;
    ASSERT_TRUE(std::regex_search(line, added, kAdded)) << line;
    // Two drives' 10 minutes at 0.15255 W are at most 0.06 Wh.
    EXPECT_GE(std::stod(added[1]), 0) << line;
    EXPECT_LE(std::stod(added[1]), 0.06) << line;
  }
  for (const JournalRecord& r : ReadJournal((dir.Path() / "Fennow.journal").wstring()).records) {
    EXPECT_GE(r.reading.minutes, 0);
    EXPECT_LE(r.reading.minutes, 10) << r.reading.device << " under " << r.reading.modelCode;
  }
  ExpectHistoryEqualsStatus();
}

// A watch stopped while the journal cannot be written says so; nothing is lost: the next
// watch's first cycle records what the journal lacks, and the history adds up to the store.
TEST_F(JournalAddsUpTest, AStopWithRecordsThatCouldNotBeWrittenLosesNothing) {
  const std::filesystem::path journal = dir.Path() / "Fennow.journal";
  Process watch = StartCountingWatch();
  ASSERT_TRUE(Saved30()) << Read(store);
  std::filesystem::permissions(journal,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  ASSERT_TRUE(test::Eventually(
      [&] { return watch.Err().find("the history cannot be saved") != std::string::npos; }, 60000))
      << watch.Err();
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_NE(watch.Err().find(" readings could not be written to the history " + journal.string() +
                             "; the next watch or panel records their figures on the day it "
                             "starts\n"),
            std::string::npos)
      << watch.Err();
  std::filesystem::permissions(journal, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  RunAWatch("next", 2);
  ExpectHistoryEqualsStatus();
}

// While saves fail the metrics keep the totals the store holds, not the ones memory counts on,
// and say why: a restart that loses the unsaved minutes shows Prometheus no counter going back.
TEST_F(JournalAddsUpTest, WhileSavesFailTheMetricsAreTheStoresAndSayWhy) {
  Process watch = StartCountingWatch({"--textfile", dir.Path().string()});
  ASSERT_TRUE(Saved30()) << Read(store);
  std::filesystem::permissions(store,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  ASSERT_TRUE(test::Eventually(
      [&] { return watch.Err().find("the totals cannot be saved") != std::string::npos; }, 60000))
      << watch.Err();
  const std::size_t failing = LinesOf(dir.Path() / "watch.out").size();
  ASSERT_TRUE(test::Eventually(
      [&] { return LinesOf(dir.Path() / "watch.out").size() >= failing + 3; }, 60000));
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 3) << "minutes were counted that the store lacks";
  std::filesystem::permissions(store, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);

  std::smatch stored;
  const std::string totals = Read(store);
  ASSERT_TRUE(std::regex_search(totals, stored, std::regex(R"(Power Saving=(\d+))")));
  const std::string metrics = Read(dir.Path() / "fennow.prom");
  std::smatch exported;
  ASSERT_TRUE(std::regex_search(
      metrics, exported,
      std::regex(R"re(fennow_saved_energy_joules_total\{model_code="1"[^}]*\} (\d+))re")))
      << metrics;
  EXPECT_EQ(std::stoll(exported[1]), std::stoll(stored[1]) * 36);
  EXPECT_NE(metrics.find("fennow_save_failing{reason=\"read_only\"} 1\n"), std::string::npos)
      << metrics;
}

// A journal moved away while a watch holds it, as logrotate's create does: the watch notices
// and starts a new one, which adds up to the store on its own.
TEST_F(JournalAddsUpTest, AJournalMovedAwayWhileAWatchRunsIsNoticed) {
  const std::filesystem::path journal = dir.Path() / "Fennow.journal";
  Process watch = StartCountingWatch();
  ASSERT_TRUE(Saved30()) << Read(store);
  std::filesystem::rename(journal, dir.Path() / "Fennow.journal.1");
  std::ofstream(journal).close();
  ASSERT_TRUE(test::Eventually([&] { return std::filesystem::file_size(journal) > 0; }, 60000));
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 0) << watch.Err();
  ExpectHistoryEqualsStatus();
}

}  // namespace
}  // namespace fennow
