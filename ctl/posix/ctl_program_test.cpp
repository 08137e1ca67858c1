// fennowctl as a process of its own: its output, exit codes, the stop signals and the store's lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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

// One started fennowctl, its output going to files in the test's folder.
class Process {
 public:
  Process(const test::TestFolder& dir, const std::string& name, std::vector<std::string> args)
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
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ > 0 && code_ < 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }

  void Signal(int signal) const { ::kill(pid_, signal); }
  // The exit code; -1 for a process that a signal ended.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code_;
  }
  std::string Out() const { return Read(out_); }
  std::string Err() const { return Read(err_); }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  int code_ = -1;
};

// Until the file holds the text; a generous bound, for a slow machine.
bool Holds(const std::filesystem::path& file, const std::string& text) {
  return test::Eventually([&] { return Read(file).find(text) != std::string::npos; }, 60000);
}

class CtlProgramTest : public testing::Test {
 protected:
  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.end(), {"--store", store.string(), "--simulate", dir.Path().string()});
    return args;
  }

  test::TestFolder dir{"fennow-ctl-program"};
  std::filesystem::path store = dir.Path() / "Fennow.ini";
};

TEST_F(CtlProgramTest, StatusPrintsTheJsonOfTheDrivesAndTheStore) {
  dir.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5200\n");
  std::ofstream(store, std::ios::binary) << Section(1, 372, 229, 0, 3, 20);
  Process status(dir, "status", Args({"status", "--json"}));
  EXPECT_EQ(status.Wait(), 0);
  EXPECT_EQ(status.Err(), "");
  EXPECT_EQ(status.Out(),
            "{\n"
            "  \"drives\": [\n"
            "    {\"device\": \"E:\", \"vendor\": \"KIVO    \", \"product\": \"QOR-T407H7      \", "
            "\"modelCode\": 1, \"label\": \"DVD\", \"counter\": 5200, \"status\": 0}\n"
            "  ],\n"
            "  \"totals\": [\n"
            "    {\"modelCode\": 1, \"powerSavingWh\": 3.72, \"reduceCo2g\": 2.29, \"days\": 0, "
            "\"hours\": 3, \"minutes\": 20, \"stage\": 2}\n"
            "  ]\n"
            "}\n");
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
      {{"status", "--store", (dir.Path() / "missing.ini").string()},
       2,
       "fennowctl: cannot read the store "},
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

TEST_F(CtlProgramTest, ASecondWatchOnTheSameStoreIsRefused) {
  dir.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n");
  Process first(dir, "first", Args({"watch", "--interval", "0.01"}));
  ASSERT_TRUE(Holds(store, "[Accumulative Data999]"));
  Process second(dir, "second", Args({"watch", "--interval", "0.01"}));
  EXPECT_EQ(second.Wait(), 2);
  EXPECT_EQ(second.Err(),
            "fennowctl: another fennowctl watch holds the store (" + store.string() + ".lock)\n");
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0);

  // Any process that holds the lock keeps a watch off.
  const int lock = ::open((store.string() + ".lock").c_str(), O_RDWR);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << "the first watch let go of it";
  Process third(dir, "third", Args({"watch"}));
  EXPECT_EQ(third.Wait(), 2);
  // Status only reads: the lock does not keep it off.
  Process status(dir, "status", Args({"status"}));
  EXPECT_EQ(status.Wait(), 0) << status.Err();
  ::close(lock);
}

}  // namespace
}  // namespace fennow
