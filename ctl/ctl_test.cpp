// The commands on the simulated bus, with the system's part played by the test.

#include "ctl/ctl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "driveaccess/drive_queries.h"
#include "driveaccess/simulated_bus.h"
#include "testing/store_cases.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

using test::cases::Section;

// The "system's" drives: those of a SimDrives.ini, with what only a real system does: refusing
// us, and counter commands whose call fails.
struct SystemBus final : DriveBus {
  // The drives come from the SimDrives.ini in this folder. With node and refusal empty and
  // counterCall at kCompleted, the wrapper passes everything through unchanged, so a test sets
  // just the one field it wants to differ.
  explicit SystemBus(const std::wstring& directory) : drives(directory) {}
  std::vector<std::string> Devices() override {
    std::vector<std::string> devices = drives.Devices();
    // Puts node in front of each simulated name, so "E:" with the node "/dev/sg" becomes
    // "/dev/sgE:". An empty node leaves the names as they are.
    for (std::string& device : devices) device.insert(0, node);
    return devices;
  }
  DeviceHandle Open(const std::string& device) override {
    // Undoes the prefix that Devices() added by cutting off as many characters as node now has.
    // The name must therefore come from a listing made with the same node; a name shorter than
    // node makes substr throw.
    return drives.Open(device.substr(node.size()));
  }
  CallOutcome PassThrough(DeviceHandle device, ScsiCommand& command) override {
    // Fails the counter command alone, before the simulated drive sees it. The commands that
    // identify the drive still succeed, so it stays in the listing and just its counter is
    // missing.
    if (command.cdb == kCounterCdb && counterCall != CallOutcome::kCompleted) return counterCall;
    return drives.PassThrough(device, command);
  }
  void Close(DeviceHandle device) override { drives.Close(device); }
  std::string Refusal() const override { return refusal; }

  SimulatedDriveBus drives;
  // Change it only between runs: Devices() and Open() must see the same value.
  std::string node;  // before each letter, as a system that names its drives by node
  // Empty means the system grants access. Runs with --simulate do not ask this bus, so a text left
  // here does not affect them.
  std::string refusal;
  CallOutcome counterCall = CallOutcome::kCompleted;
};

// Plays the system's part from its public fields: a test sets the answers (held, panel, cycles,
// the two hooks) before the run and reads what the command did (watched, waits, reports, printed)
// after it. The records pile up over several runs in one test unless the test clears them.
struct FakeSystem final : CtlSystem {
  explicit FakeSystem(const test::TestFolder& dir) : bus(dir.Directory()) {}

  DriveBus& Drives() override { return bus; }
  std::wstring DefaultStore() override { return defaultStore; }
  std::string StartWatch(const std::wstring& store) override {
    // The request is recorded before it is answered, so a refused store shows up here too. An
    // empty watched therefore proves that the command ended before it asked for the store at all.
    watched.push_back(store);
    return held;
  }
  std::string PanelRunning() override { return panel; }
  // Returns at once and decides by the count of waits when the watch ends. A watch runs a cycle
  // and then waits, so with cycles = 3 the first two waits return true and the third returns
  // false, after three cycles.
  bool Wait(std::chrono::milliseconds interval) override {
    waits.push_back(interval);
    // Counts all waits since the vector was last cleared. A test that runs a second watch on the
    // same system must clear waits first, or the stop comes too early.
    const bool goOn = static_cast<int>(waits.size()) < cycles;
    // Runs after the save of the cycle just done and before the next cycle. It is not called ahead
    // of the first cycle, nor at the wait that stops the watch; that one calls atStop instead.
    if (goOn && beforeCycle) beforeCycle(waits.size());
    if (!goOn && atStop) atStop();
    return goOn;
  }
  // Kept apart from the err of RunFennowCtl: trouble told while a watch runs lands here, and the
  // error it ends with lands in err.
  void Report(const std::string& line) override { reports.push_back(line); }
  void Print(const std::string& line) override { printed.push_back(line); }
  // 2026-12-19 07:05:09 in a zone an hour east of UTC.
  JournalTime Now() override { return {1'797'660'309, 60}; }
  // The clock stands still, so all progress lines of a watch carry the same stamp and can be
  // compared as whole strings.
  std::tm LocalTime() override {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    // tm counts months from 0, so 11 is December, just as tm_year counts from 1900.
    time.tm_mon = 11;
    time.tm_mday = 19;
    time.tm_hour = 7;
    time.tm_min = 5;
    time.tm_sec = 9;
    return time;
  }

  SystemBus bus;
  std::wstring defaultStore;
  std::string held;
  // May be set in the middle of a run, through beforeCycle, to play a panel that starts beside a
  // watch.
  std::string panel;
  int cycles = 1;  // how many cycles a watch runs before the stop
  std::vector<std::wstring> watched;
  std::vector<std::chrono::milliseconds> waits;
  std::function<void(std::size_t)> beforeCycle;  // between cycles, with those run so far
  std::function<void()> atStop;                  // as the stop is asked for
  std::vector<std::string> reports;
  std::vector<std::string> printed;
};

struct CtlRun {
  int code;
  std::string out;
  std::string err;
};

// Runs one command line with fresh, empty out and err. What a watch prints or reports while it
// runs is not in the result but in the system's printed and reports.
CtlRun Ctl(CtlSystem& system, const std::vector<std::wstring>& args) {
  CtlRun run{};
  run.code = RunFennowCtl(args, system, run.out, run.err);
  return run;
}

// Binary mode keeps line ends as they are on disk, so two reads can be compared byte for byte. A
// file that cannot be opened reads as an empty string, without an error.
std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  // Replaces what the file held. The stream is a temporary that closes at the end of this
  // statement, so the command that follows finds the whole text on disk. A failure to open the
  // file is silent.
  std::ofstream(file, std::ios::binary) << text;
}

// Two drives of the maker and one of another vendor; the MTX drive's counter cannot be read.
constexpr char kDrives[] =
    "[D]\nType=cdrom\nVendor=OTHER\nProduct=DVD-RW 9000\nCounter=1\n"
    "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n"
    "[G]\nType=cdrom\nVendor=KIVO\nProduct=MTX-51N4R\nCounter=fail\n";

// Must match the program's text to the letter: the help is expected to begin with it, and --help
// or --version followed by another argument is expected to answer with it as the error.
const std::string kUsage =
    "usage: fennowctl status [--json | --prom] [--store FILE] [--simulate DIR] | fennowctl watch "
    "[--interval MINUTES] [--textfile DIR] [--store FILE] [--simulate DIR] | fennowctl history "
    "[--days N] [--json | --csv] [--store FILE] | fennowctl --help | fennowctl --version";

// Gives each test two folders of its own. dir holds the simulated drives and the store, and is
// reached through Args(); other holds the drives the system itself reports, and is reached by
// leaving out --simulate. Mixing them up makes a test look at the wrong drives.
class CtlTest : public testing::Test {
 protected:
  CtlTest() {
    dir.Write("SimDrives.ini", kDrives);
    // store and storeFile name the same file, once as the wide string that the command line takes
    // and once as a path for the filesystem calls. It is also the default store, so a run without
    // --store uses it as well.
    store = dir.Directory() + L"Fennow.ini";
    storeFile = dir.Path() / "Fennow.ini";
    system.defaultStore = store;
  }

  // Adds the store and the simulated drives behind the given arguments, which keeps the command in
  // first place, where the program looks for it. Tests of the defaults or of the system's own
  // drives must pass their arguments without it.
  std::vector<std::wstring> Args(std::vector<std::wstring> args) const {
    args.insert(args.end(), {L"--store", store, L"--simulate", dir.Directory()});
    return args;
  }

  test::TestFolder dir{"fennow-ctl"};
  test::TestFolder other{
      "fennow-ctl-system"};  // the system's drives: none unless a test writes some
  // Has to stay below other: members are built in the order of their declaration, and the bus
  // takes its folder from other.
  FakeSystem system{other};
  std::wstring store;
  std::filesystem::path storeFile;
};

// The figures in a Section are hundredths: 483 is shown as 4.83 Wh and -150 as -1.50. Minutes
// alone make a total worth listing, as code 999 shows. The drive of the other vendor is left out,
// and a counter that cannot be read gives null and a status but still exit code 0.
TEST_F(CtlTest, StatusJsonListsTheKeptDrivesAndEveryNonZeroTotal) {
  // Code 1 after the readings 5000, 5090, 5200; code 5 with a negative figure; code 9 all zero,
  // left out.
  WriteFile(storeFile, Section(1, 483, 297, 0, 4, 20) + Section(5, -150, 12, 1, 0, 0) +
                           Section(9, 0, 0, 0, 0, 0) + Section(999, 0, 0, 0, 0, 26));
  const std::string before = Read(storeFile);
  // Taken as well as the content, because a save that wrote the same bytes again would pass a
  // comparison of the text.
  const auto modified = std::filesystem::last_write_time(storeFile);

  const CtlRun run = Ctl(system, Args({L"status", L"--json"}));

  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  // JSON keeps the blanks that pad the vendor to 8 and the product to 16 characters, as a SCSI
  // drive returns them.
  EXPECT_EQ(run.out,
            "{\n"
            "  \"drives\": [\n"
            "    {\"device\": \"E:\", \"vendor\": \"KIVO    \", \"product\": \"QOR-T407H7      \", "
            "\"modelCode\": 1, \"label\": \"DVD\", \"counter\": 5000, \"status\": 0},\n"
            "    {\"device\": \"G:\", \"vendor\": \"KIVO    \", \"product\": \"MTX-51N4R       \", "
            "\"modelCode\": 7, \"label\": \"MTX\", \"counter\": null, \"status\": 335872}\n"
            "  ],\n"
            "  \"totals\": [\n"
            "    {\"modelCode\": 1, \"powerSavingWh\": 4.83, \"reduceCo2g\": 2.97, \"days\": 0, "
            "\"hours\": 4, \"minutes\": 20, \"stage\": 2},\n"
            "    {\"modelCode\": 5, \"powerSavingWh\": -1.50, \"reduceCo2g\": 0.12, \"days\": 1, "
            "\"hours\": 0, \"minutes\": 0, \"stage\": 2},\n"
            "    {\"modelCode\": 999, \"powerSavingWh\": 0.00, \"reduceCo2g\": 0.00, \"days\": 0, "
            "\"hours\": 0, \"minutes\": 26, \"stage\": 1}\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(Read(storeFile), before) << "status never writes the store";
  EXPECT_EQ(std::filesystem::last_write_time(storeFile), modified);
}

// The text form tells a failed read in words where JSON has null, and it needs no heading: drive
// lines come first, then one line for each total.
TEST_F(CtlTest, StatusTextShowsTheSameInLines) {
  WriteFile(storeFile, Section(1, 483, 297, 0, 4, 20));
  const CtlRun run = Ctl(system, Args({L"status"}));
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out,
            "E:  KIVO     QOR-T407H7        model 1 (DVD)  counter 5000 min\n"
            "G:  KIVO     MTX-51N4R         model 7 (MTX)  counter not read, status 335872\n"
            "model 1: 4.83 Wh, 2.97 g CO2, 0 d 4 h 20 min, stage 2\n");
}

// The real clock in whole seconds. The stamp in the metrics is compared with it and not with
// FakeSystem's fixed time, so the test brackets the run between two calls.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The one sample of family with these labels in metrics, or "" when there is none.
std::string SampleValue(const std::string& metrics, const std::string& series) {
  // The line break in front and the blank behind make this match a whole series at the start of a
  // line, not a longer name that contains it. A sample on the very first line of the text would
  // not be found.
  const std::size_t at = metrics.find("\n" + series + " ");
  if (at == std::string::npos) return {};
  // Skips the line break, the series and the blank. For the series "a" in "\na 5\n" the match is
  // at 0, so the value starts at 0 + 1 + 2 = 3 and runs up to the next line break.
  const std::size_t start = at + series.size() + 2;
  return metrics.substr(start, metrics.find('\n', start) - start);
}

// Metrics use base units: 4.83 Wh times 3600 is 17388 joules, and 4 h 20 min is 15600 seconds.
// Grams stay as they are.
TEST_F(CtlTest, StatusPromGivesTheStoredTotalsTheDrivesAndTheirReads) {
  WriteFile(storeFile, Section(1, 483, 297, 0, 4, 20) + Section(9, 0, 0, 0, 0, 0));
  const std::int64_t before = Now();
  const CtlRun run = Ctl(system, Args({L"status", L"--prom"}));
  const std::int64_t after = Now();
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  // An empty value means that the series must be absent, as for code 9, whose totals are all zero.
  // The labels carry vendor and product without the padding that JSON keeps.
  const std::pair<std::string, std::string> samples[] = {
      {R"(fennow_saved_energy_joules_total{model_code="1",model="DVD"})", "17388"},
      {R"(fennow_avoided_co2_grams_total{model_code="1",model="DVD"})", "2.97"},
      {R"(fennow_power_saving_seconds_total{model_code="1",model="DVD"})", "15600"},
      {R"(fennow_saved_energy_joules_total{model_code="9",model="MTX"})", ""},
      {R"(fennow_drive_info{device="E:",vendor="KIVO",product="QOR-T407H7",model_code="1",)"
       R"(model="DVD"})",
       "1"},
      {R"(fennow_drive_info{device="G:",vendor="KIVO",product="MTX-51N4R",model_code="7",)"
       R"(model="MTX"})",
       "1"},
      {R"(fennow_drive_read_status{device="E:"})", "0"},
      {R"(fennow_drive_read_status{device="G:"})", "335872"},
  };
  for (const auto& [series, value] : samples) {
    EXPECT_EQ(SampleValue(run.out, series), value) << series << "\n" << run.out;
  }
  const std::string stamp = SampleValue(run.out, "fennow_last_cycle_timestamp_seconds");
  // Has to end the test here, because stoll throws on an empty string.
  ASSERT_FALSE(stamp.empty()) << run.out;
  EXPECT_GE(std::stoll(stamp), before);
  EXPECT_LE(std::stoll(stamp), after);

  // Without a store, the sentence that the text form prints would be no valid metric, so the
  // output must hold the drives' samples alone and still end with 0.
  std::filesystem::remove(storeFile);
  const CtlRun fresh = Ctl(system, Args({L"status", L"--prom"}));
  EXPECT_EQ(fresh.code, 0);
  EXPECT_EQ(fresh.out.find("no totals yet"), std::string::npos) << "nothing but metrics";
  EXPECT_EQ(fresh.out.find("fennow_saved_energy_joules_total{"), std::string::npos);
}

// The counter rises by 60 minutes twice. The metrics go to other and the store to dir, so the
// listing of other at the end shows that each replacement leaves one file and no temporary behind.
TEST_F(CtlTest, WatchTextfileReplacesTheMetricsAfterEveryCycleSave) {
  dir.Write("SimDrives.ini",
            "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5060,5120\n");
  const std::filesystem::path metrics = other.Path() / "fennow.prom";
  system.cycles = 3;
  std::vector<std::string> seen;  // the file as each cycle left it, beside the store's totals
  // Called between cycles, this sees the file as the cycle before left it.
  system.beforeCycle = [&](std::size_t) {
    seen.push_back(SampleValue(Read(metrics), R"(fennow_saved_energy_joules_total{model_code="1",)"
                                              R"(model="DVD"})"));
  };
  // The last wait calls atStop and not beforeCycle, so the third cycle's file would go unseen
  // without this. The argument is ignored.
  system.atStop = [&] { system.beforeCycle(0); };
  const CtlRun run = Ctl(system, Args({L"watch", L"--textfile", other.Directory()}));
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(system.reports.empty());
  // Nothing after the baseline, then the 1.11 and 2.23 Wh that the store holds after each save.
  EXPECT_EQ(seen, (std::vector<std::string>{"", "3996", "8028"}));
  EXPECT_NE(Read(storeFile).find(Section(1, 223, 137, 0, 2, 0)), std::string::npos)
      << Read(storeFile);
  EXPECT_EQ(SampleValue(Read(metrics), R"(fennow_drive_read_status{device="E:"})"), "0");
  EXPECT_EQ(other.Names(), (std::vector<std::string>{"fennow.prom"}));
}

// Failing metrics are a side matter: three cycles run, each prints its line and the store is
// saved, so the exit code stays 0. The folder is not created for the user.
TEST_F(CtlTest, AWatchWhoseMetricsFolderTakesNoFileSaysSoOnceAndCountsOn) {
  system.cycles = 3;
  const std::wstring missing = other.Directory() + L"none";
  const CtlRun run = Ctl(system, Args({L"watch", L"--textfile=" + missing}));
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(system.reports,
            std::vector<std::string>{"fennowctl: the metrics cannot be written to the folder " +
                                     Utf8(missing) + "; each cycle tries again"});
  EXPECT_EQ(system.printed.size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(storeFile));
}

// A Linux node may be named with any bytes: JSON gets every control byte, DEL (0x7F) and every
// byte above it as \u00XX, a quote and a backslash escaped, and the rest as it is.
TEST_F(CtlTest, StatusJsonEscapesEveryByteOfADeviceNameThatIsNoPrintableAscii) {
  // An empty file counts as a store without totals, which keeps these cases about the device's
  // name alone.
  WriteFile(storeFile, "");
  other.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n");
  // The cases sit on the borders of printable ASCII: 0x1F is escaped while "~" (0x7E) passes, and
  // 0x7F and 0x80 are escaped again.
  const std::pair<std::string, std::string> cases[] = {
      {"sg\x7f", R"(sg\u007f)"},
      {"sg\x1f~", R"(sg\u001f~)"},
      {"sg\x80", R"(sg\u0080)"},
      {"sg\"\\", R"(sg\"\\)"},
  };
  for (const auto& [node, json] : cases) {
    // Only the system's bus can carry such a name, so this test leaves out --simulate and relies
    // on the default store.
    system.bus.node = "/dev/" + node;
    const CtlRun run = Ctl(system, {L"status", L"--json"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("{\"device\": \"/dev/" + json + "E:\", \"vendor\""), std::string::npos)
        << run.out;
  }
}

TEST_F(CtlTest, StatusWithoutADriveStillShowsTheTotalsAndEndsWithOne) {
  WriteFile(storeFile, Section(3, 100, 62, 0, 1, 0));
  // The product is one the maker's drive has elsewhere in these tests, but the vendor differs: the
  // vendor is enough to rule a drive out.
  dir.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=OTHER\nProduct=QOR-T407H7\n");
  const CtlRun run = Ctl(system, Args({L"status", L"--json"}));
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "fennowctl: no KIVO drive found\n");
  // The error goes to err alone, so out is still complete JSON that a script can read in spite of
  // exit code 1.
  EXPECT_NE(run.out.find("\"drives\": [],\n  \"totals\": [\n    {\"modelCode\": 3,"),
            std::string::npos)
      << run.out;
}

TEST_F(CtlTest, StatusReadsTheSystemsDrivesAndTheDefaultStoreWithoutOptions) {
  WriteFile(storeFile, Section(1, 483, 297, 0, 4, 20));
  // 65535 is the highest value of 16 bits. It must come out as a plain positive reading, neither
  // as -1 nor as a failed read.
  other.Write("SimDrives.ini", "[Z]\nType=cdrom\nVendor=KIVO\nProduct=MTX-51N4R\nCounter=65535\n");
  const CtlRun run = Ctl(system, {L"status", L"--json"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("{\"device\": \"Z:\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"counter\": 65535, \"status\": 0}"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"powerSavingWh\": 4.83"), std::string::npos) << run.out;
}

TEST_F(CtlTest, ARefusalForWantOfRightsIsSaidInsteadOfAFailedRead) {
  WriteFile(storeFile, "");
  other.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=fail\n");
  system.bus.refusal = "/dev/sg0: needs CAP_SYS_RAWIO (run as root)";
  const CtlRun refused = Ctl(system, {L"status", L"--json"});
  EXPECT_EQ(refused.code, 2);
  // A refusal ends the command before it prints anything, so no caller takes an empty or failed
  // listing for the state of the drives.
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "fennowctl: /dev/sg0: needs CAP_SYS_RAWIO (run as root)\n");

  // The simulated drives are no system's: nothing refuses them.
  const CtlRun simulated = Ctl(system, Args({L"status"}));
  EXPECT_EQ(simulated.code, 0) << simulated.err;
}

// Separates the two things that may be missing. No store is normal and keeps code 0; no drive
// gives code 1. The sentence about missing totals belongs to the text form, while JSON says the
// same with an empty array.
TEST_F(CtlTest, StatusOnANewMachineListsTheDrivesAndSaysThereAreNoTotalsYet) {
  struct Case {
    std::vector<std::wstring> args;
    const char* drives;
    int code;
    std::string out;
    std::string err;
  };
  const char* kept = "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n";
  const std::string drive = "E:  KIVO     QOR-T407H7        model 1 (DVD)  counter 5000 min\n";
  const std::string none = "no totals yet in " + Utf8(store) + "\n";
  const Case cases[] = {
      {{L"status"}, kept, 0, drive + none, ""},
      {{L"status", L"--json"},
       kept,
       0,
       "{\n  \"drives\": [\n    {\"device\": \"E:\", \"vendor\": \"KIVO    \", \"product\": "
       "\"QOR-T407H7      \", \"modelCode\": 1, \"label\": \"DVD\", \"counter\": 5000, "
       "\"status\": 0}\n  ],\n  \"totals\": []\n}\n",
       ""},
      {{L"status"}, "", 1, none, "fennowctl: no KIVO drive found\n"},
      {{L"status", L"--json"},
       "",
       1,
       "{\n  \"drives\": [],\n  \"totals\": []\n}\n",
       "fennowctl: no KIVO drive found\n"},
  };
  for (const Case& c : cases) {
    // Rewrites the drives for each case; the store stays absent throughout, since a run that
    // created it would change the expected output of the next.
    dir.Write("SimDrives.ini", c.drives);
    const CtlRun run = Ctl(system, Args(c.args));
    EXPECT_EQ(run.code, c.code) << c.out;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_FALSE(std::filesystem::exists(storeFile)) << "status never makes the store";
}

// Whatever the system told of a call that failed: in words beside the number, which JSON keeps.
TEST_F(CtlTest, AFailedCallShowsItsCauseInWordsAndItsNumberInJson) {
  // With the file present, even empty, the text form leaves out its line about missing totals, so
  // the output compared below is the drive's line alone.
  WriteFile(storeFile, "");
  other.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n");
  const struct {
    CallOutcome call;
    std::string status;  // as the text shows it
  } cases[] = {
      {CallOutcome::kFailed, "-1"},
      {CallOutcome::kNoRights, "-3 (refused for want of administrator or root rights)"},
      {CallOutcome::kNoPassThrough, "-4 (the drive's driver takes no pass-through commands)"},
      {CallOutcome::kDeviceError, "-5 (the adapter or the drive failed the transfer)"},
      {CallOutcome::kTimedOut, "-6 (the command timed out)"},
      {CallOutcome::kNotReady, "-7 (the drive is not ready)"},
  };
  for (const auto& c : cases) {
    // Only the counter command fails, so the drive is still identified and listed, and the exit
    // code stays 0. Even kNoRights does not end the command here, because the bus's refusal is
    // empty.
    system.bus.counterCall = c.call;
    const CtlRun text = Ctl(system, {L"status"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out, "E:  KIVO     QOR-T407H7        model 1 (DVD)  counter not read, status " +
                            c.status + "\n");
    const CtlRun json = Ctl(system, {L"status", L"--json"});
    // Takes the sign and one digit, "-3" from "-3 (refused ...", which is enough as long as the
    // codes in the table have a single digit.
    const std::string number = c.status.substr(0, 2);
    EXPECT_NE(json.out.find("\"counter\": null, \"status\": " + number + "}"), std::string::npos)
        << json.out;
  }
}

// Both commands must check this before they do anything else: the watch has not asked for the
// store, and nothing, such as a temporary file, was put into the folder.
TEST_F(CtlTest, AStoreThatIsAFolderIsRefusedByStatusAndWatch) {
  std::filesystem::create_directory(storeFile);
  for (const auto& command : {L"status", L"watch"}) {
    const CtlRun run = Ctl(system, Args({command}));
    EXPECT_EQ(run.code, 2) << Utf8(command);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "fennowctl: the store " + Utf8(store) + " is a folder, not a file\n");
  }
  EXPECT_TRUE(system.watched.empty()) << "the store was not taken";
  EXPECT_TRUE(std::filesystem::is_empty(storeFile));
}

TEST_F(CtlTest, HelpGoesToStandardOutput) {
  // Help is accepted on its own or behind a command and its other options. It is not accepted in
  // front of a command, nor in place of an option's value; the table of wrong values covers both.
  for (const std::vector<std::wstring>& args : std::vector<std::vector<std::wstring>>{
           {L"--help"}, {L"-h"}, {L"status", L"--json", L"--help"}, {L"watch", L"-h"}}) {
    const CtlRun run = Ctl(system, args);
    EXPECT_EQ(run.code, 0) << Utf8(args.back());
    EXPECT_EQ(run.err, "");
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the usage line.
    EXPECT_EQ(run.out.rfind(kUsage + "\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("  --interval MINUTES "), std::string::npos) << run.out;
  }
  EXPECT_TRUE(system.watched.empty()) << "watch --help runs no watch";
}

// Both spellings, "--store FILE" and "--store=FILE", must lead to the same run. The second is the
// way to pass a value that itself begins with a dash.
TEST_F(CtlTest, AnOptionsValueMayFollowAnEqualsSign) {
  WriteFile(storeFile, Section(1, 483, 297, 0, 4, 20));
  const CtlRun run =
      Ctl(system, {L"status", L"--store=" + store, L"--simulate=" + dir.Directory(), L"--json"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("\"counter\": 5000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"powerSavingWh\": 4.83"), std::string::npos) << run.out;

  system.cycles = 2;
  const CtlRun watch = Ctl(
      system, {L"watch", L"--interval=0.5", L"--store=" + store, L"--simulate=" + dir.Directory()});
  EXPECT_EQ(watch.code, 0) << watch.err;
  EXPECT_EQ(system.watched, std::vector<std::wstring>{store});
  // Half a minute is 30,000 ms, once for each of the two waits.
  EXPECT_EQ(system.waits,
            std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(30'000)));
}

// Compares whole messages, so a changed wording in the program has to be changed here too. An
// option in the place of a value is refused, not swallowed: "--store --json" would otherwise name
// a file "--json" and drop the JSON output without a word.
TEST_F(CtlTest, WrongValuesAndFoldersAreSaidClearly) {
  const std::wstring noFolder = dir.Directory() + L"none";
  // A folder that exists but has no SimDrives.ini gets a message of its own, unlike the folder
  // that does not exist. An empty SimDrives.ini is neither: it means a machine without drives.
  std::filesystem::create_directory(dir.Path() / "empty");
  const std::wstring empty = dir.Directory() + L"empty";
  const std::vector<std::pair<std::vector<std::wstring>, std::string>> cases = {
      {{L"status", L"--store", L"--json"},
       "--store needs a value, not the option --json (--store=--json if that is the value)"},
      {{L"watch", L"--simulate", L"-h"},
       "--simulate needs a value, not the option -h (--simulate=-h if that is the value)"},
      {{L"status", L"--json=yes"}, "unexpected argument for status: --json=yes"},
      {{L"status", L"--store="}, "--store needs a file name"},
      {{L"watch", L"--simulate="}, "--simulate needs a folder"},
      {{L"watch", L"--textfile="}, "--textfile needs a folder"},
      {{L"status", L"--json", L"--prom"}, "unexpected argument for status: --prom"},
      {{L"status", L"--textfile", L"x"}, "unexpected argument for status: --textfile"},
      {{L"watch", L"--prom"}, "unexpected argument for watch: --prom"},
      {{L"watch", L"--interval", L"-1"},
       "--interval takes minutes, from a millisecond's worth up to a year, such as 30 or 0.5"},
      {{L"--version", L"status"}, kUsage},
      {{L"bogus", L"--json"},
       "unknown command 'bogus': the commands are status, watch and history (fennowctl --help)"},
      {{L"--help", L"status"}, kUsage},
      {{L"status", L"--simulate", noFolder}, "--simulate: there is no folder " + Utf8(noFolder)},
      {{L"watch", L"--simulate", empty}, "--simulate: there is no SimDrives.ini in " + Utf8(empty)},
  };
  for (const auto& [args, err] : cases) {
    const CtlRun run = Ctl(system, args);
    EXPECT_EQ(run.code, 2) << err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "fennowctl: " + err + "\n");
  }
  // Wrong usage must be found before the watch takes its store.
  EXPECT_TRUE(system.watched.empty());
}

// Covers the form of the answer and not its words: code 2, nothing on out and exactly one line on
// err. The intervals lie on both sides of the limits: 0.00001 minutes is 0.6 ms, less than the
// millisecond needed, and 1e9 minutes is far more than a year.
TEST_F(CtlTest, BadArgumentsAreOneLineAndTwo) {
  const std::vector<std::vector<std::wstring>> cases = {
      {},
      {L"statuss"},
      {L"--json", L"status"},
      {L"status", L"--bogus"},
      {L"status", L"--json", L"--json"},
      {L"status", L"--interval", L"5"},
      {L"status", L"--store"},
      {L"status", L"--store", L""},
      {L"watch", L"--json"},
      {L"watch", L"--simulate"},
      {L"watch", L"--interval"},
      {L"watch", L"--interval", L"0"},
      {L"watch", L"--interval", L"-1"},
      {L"watch", L"--interval", L"0.00001"},
      {L"watch", L"--interval", L"1e9"},
      {L"watch", L"--interval", L"nan"},
      {L"watch", L"--interval", L"5min"},
      {L"watch", L"--interval", L"1", L"--interval", L"2"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& arg : args) shown.append(1, '[').append(Utf8(arg)).append(1, ']');
    const CtlRun run = Ctl(system, args);
    EXPECT_EQ(run.code, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err.rfind("fennowctl: ", 0), 0u) << shown << run.err;
    // The first line break must be the last character, so there is one line. The check of the
    // prefix above is needed with it: for an empty err both sides here would be the same huge
    // number and the comparison would pass.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << run.err;
  }
  EXPECT_TRUE(system.watched.empty());
}

// Follows the savings through baselines, a failed read and a counter that falls. On E: the first
// reading counts nothing, then 90 and 110 minutes follow, then none; the fall from 5200 to 100
// sets a new baseline, and 60 more make 260 minutes. On G: the failed read keeps the baseline of
// 100, so 130 adds 30 minutes.
TEST_F(CtlTest, WatchFilesEveryDrivesReadingsUnderItsCodeFromABaseline) {
  // The readings 5000, 5090, 5200 on E: (code 1), and a second model counting on G: (code 7,
  // 1.2277500000000001 W); code 1 starts from stored totals, which the readings add to.
  dir.Write(
      "SimDrives.ini",
      "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090,5200,5200,100,160\n"
      "[G]\nType=cdrom\nVendor=KIVO\nProduct=MTX-51N4R\nCounter=100,fail,130\n");
  WriteFile(storeFile, Section(1, 1000, 615, 1, 23, 50));
  system.cycles = 6;

  const CtlRun run = Ctl(system, Args({L"watch", L"--interval", L"0.5"}));

  EXPECT_EQ(run.code, 0) << run.err;
  // Progress goes through Print as it happens. In out it would appear only after the watch had
  // ended.
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(system.watched, std::vector<std::wstring>{store});
  // Six waits for six cycles: the wait that brings the stop counts too.
  EXPECT_EQ(system.waits,
            std::vector<std::chrono::milliseconds>(6, std::chrono::milliseconds(30'000)));
  const std::string saved = Read(storeFile);
  // 10 + 4.83 Wh, 6.15 + 2.97 g; 1 d 23 h 50 min + 4 h 20 min.
  EXPECT_NE(saved.find(Section(1, 1483, 912, 2, 4, 10)), std::string::npos) << saved;
  // 30 minutes at 1.2277500000000001 W: 0.61 Wh, 0.38 g.
  EXPECT_NE(saved.find(Section(7, 61, 38, 0, 0, 30)), std::string::npos) << saved;
  EXPECT_NE(saved.find(Section(8, 0, 0, 0, 0, 0)), std::string::npos) << "all 999 sections";
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Fennow.ini.tmp"));
  // One line a cycle, which together add the 4.83 and 0.61 Wh above: G: fails in cycle 2, and E:
  // starts a new baseline in cycle 5.
  EXPECT_EQ(system.printed, (std::vector<std::string>{
                                "2026-12-19T07:05:09 2 drives read, 0.00 Wh added",
                                "2026-12-19T07:05:09 1 drive read, 1.67 Wh added",
                                "2026-12-19T07:05:09 2 drives read, 2.66 Wh added",
                                "2026-12-19T07:05:09 2 drives read, 0.00 Wh added",
                                "2026-12-19T07:05:09 2 drives read, 0.00 Wh added",
                                "2026-12-19T07:05:09 2 drives read, 1.11 Wh added",
                            }));
}

TEST_F(CtlTest, WatchRunsEveryThirtyMinutesUnlessToldOtherwise) {
  system.cycles = 2;
  const CtlRun run = Ctl(system, Args({L"watch"}));
  EXPECT_EQ(run.code, 0) << run.err;
  // Thirty minutes are 1,800,000 ms.
  EXPECT_EQ(system.waits,
            std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(1'800'000)));
  EXPECT_TRUE(std::filesystem::exists(storeFile)) << "the first save creates the store";
}

TEST_F(CtlTest, AWatchTellsOfFailingSavesOnceAndSavesEveryMinuteWhenItCan) {
  dir.Write("SimDrives.ini",
            "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5060,5120,5180\n");
  // Switches the owner's right to write. The call throws when the file does not exist, which is
  // why it is first used after cycle 1 has created the store.
  const auto writable = [&](bool yes) {
    std::filesystem::permissions(
        storeFile, std::filesystem::perms::owner_write,
        yes ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
  };
  system.cycles = 4;
  // Cycle 1 saves; cycles 2 and 3 cannot; cycle 4 saves the three hours of all of them.
  system.beforeCycle = [&](std::size_t waited) { writable(waited == 3); };
  const CtlRun run = Ctl(system, Args({L"watch"}));
  EXPECT_EQ(run.code, 0) << run.err;
  // Two saves fail but one report is expected, or a long watch would repeat itself in each cycle.
  // The assertion ends the test when it fails, since the next line reads the first element.
  ASSERT_EQ(system.reports.size(), 1u);
  // In the words of the panel's warning, with the English texts of the language file.
  EXPECT_EQ(system.reports[0], "fennowctl: the totals cannot be saved to " + Utf8(store) +
                                   ": Fennow.ini is read-only. Counting goes on; the totals are "
                                   "saved once the file can be written.");
  // From 5000 to 5180 are 180 minutes: 3.34 Wh, 2.05 g and 3 h.
  EXPECT_NE(Read(storeFile).find(Section(1, 334, 205, 0, 3, 0)), std::string::npos)
      << Read(storeFile);
}

// Stopped while saves fail, a watch tries once more; what still cannot be saved is said, with an
// exit code of its own, unless no minute of it is lost.
TEST_F(CtlTest, AWatchStoppedWhileSavesFailTriesOnceMoreAndTellsWhatIsLost) {
  const auto writable = [&](bool yes) {
    std::filesystem::permissions(
        storeFile, std::filesystem::perms::owner_write,
        yes ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
  };
  // The exit code depends on lost minutes and not on failed saves. In the third case all saves
  // fail too, but the counter stands still, so nothing is lost and the watch ends with 0.
  const struct Case {
    const char* what;
    const char* counters;
    bool writableAtStop;
    int code;
    std::string err;
  } cases[] = {
      {"still read-only", "5000,5060,5090", false, 3,
       "fennowctl: the totals of 90 minutes could not be saved to " + Utf8(store) +
           ": Fennow.ini is read-only.\n"},
      {"writable again at the stop", "5000,5060,5090", true, 0, ""},
      {"nothing counted since the last save", "5000,5000,5000", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("SimDrives.ini", std::string("[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\n"
                                           "Counter=") +
                                   c.counters + "\n");
    WriteFile(storeFile, Section(1, 100, 62, 0, 1, 0));
    // Read-only from the start, so even the save of the baseline fails. The 90 minutes of the
    // first two cases are the whole count, 5000 to 5090.
    writable(false);
    system.cycles = 3;
    // Wait() compares the number of waits with cycles, so the three left from the last case would
    // stop this watch after its first cycle.
    system.waits.clear();
    system.reports.clear();
    // Runs inside the last wait, before the watch tries its final save, so it decides whether that
    // save succeeds.
    system.atStop = [&] { writable(c.writableAtStop); };

    const CtlRun run = Ctl(system, Args({L"watch"}));

    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(system.reports.size(), 1u) << "the failing saves were told once";
    // The stored hour, plus 90 minutes when the last try landed.
    const std::string stored = Read(storeFile);
    const bool saved = c.writableAtStop;
    // Two checks that must agree: the file holds either the new sum, 1.00 + 1.67 Wh, 0.62 + 1.03 g
    // and 2 h 30 min, or exactly the bytes from before. A half-written store would fail the second
    // one.
    EXPECT_EQ(stored.find(Section(1, 100 + 167, 62 + 103, 0, 2, 30)) != std::string::npos, saved)
        << stored;
    EXPECT_EQ(stored == Section(1, 100, 62, 0, 1, 0), !saved) << stored;
    // The next case writes the store afresh, and WriteFile would not tell if a read-only file kept
    // it from doing so.
    writable(true);
  }
}

// Taking the store comes before the first cycle. When that fails, no drive's minutes are counted,
// nothing is saved and the watch does not wait.
TEST_F(CtlTest, WatchRefusesAHeldStoreBeforeTouchingIt) {
  system.held = "another fennowctl watch holds the store";
  const CtlRun run = Ctl(system, Args({L"watch"}));
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "fennowctl: another fennowctl watch holds the store\n");
  EXPECT_FALSE(std::filesystem::exists(storeFile));
  EXPECT_TRUE(system.waits.empty());
}

// The watch asks for the panel again before each new cycle and not just at its start. Both count
// the same drives into the same file, so going on would count the minutes twice.
TEST_F(CtlTest, WatchGivesWayToAPanelStartedBesideIt) {
  dir.Write("SimDrives.ini",
            "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090\n");
  system.cycles = 3;
  // Sets the panel after the first save. The reading 5090 of the second cycle must then not be
  // filed, although the drive has it ready.
  system.beforeCycle = [&](std::size_t) { system.panel = "the panel is running"; };
  const CtlRun run = Ctl(system, Args({L"watch"}));
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "fennowctl: the panel is running\n");
  EXPECT_EQ(system.waits.size(), 1u) << "the second cycle never ran";
  // Only the first cycle's save, which set the baseline: the panel counts from here.
  EXPECT_NE(Read(storeFile).find(Section(1, 0, 0, 0, 0, 0)), std::string::npos) << Read(storeFile);
}

// An empty SimDrives.ini is a valid setup without drives. The watch ends with 1 before its first
// wait, so a wrong setup shows at once and not after half an hour of silence.
TEST_F(CtlTest, WatchWithoutADriveEndsAfterItsFirstCycle) {
  dir.Write("SimDrives.ini", "");
  const CtlRun run = Ctl(system, Args({L"watch"}));
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "fennowctl: no KIVO drive found\n");
  EXPECT_TRUE(system.waits.empty());
}

// Only a first cycle without a drive ends the watch: drives that go later may come again, and
// the watch waits for them.
TEST_F(CtlTest, AWatchGoesOnWhenItsDrivesVanishAfterTheFirstCycle) {
  dir.Write("SimDrives.ini",
            "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090\n");
  system.cycles = 3;
  system.beforeCycle = [&](std::size_t waited) {
    // Takes the drive away after its baseline was set. The change reaches the running watch
    // because the drives are looked up afresh in each cycle.
    if (waited == 1) dir.Write("SimDrives.ini", "");
  };
  const CtlRun run = Ctl(system, Args({L"watch"}));
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(system.waits.size(), 3u);
  // A cycle without drives still prints its line, so the output shows that the watch is alive.
  EXPECT_EQ(system.printed, (std::vector<std::string>{
                                "2026-12-19T07:05:09 1 drive read, 0.00 Wh added",
                                "2026-12-19T07:05:09 0 drives read, 0.00 Wh added",
                                "2026-12-19T07:05:09 0 drives read, 0.00 Wh added",
                            }));
}

TEST_F(CtlTest, WatchStopsWhenTheSystemRefusesTheCounterCommand) {
  other.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=fail\n");
  system.bus.refusal = "/dev/sg0: needs CAP_SYS_RAWIO (run as root)";
  // Leaves room for five cycles, so the missing wait below shows that the refusal ended the watch
  // and not the stop.
  system.cycles = 5;
  const CtlRun run = Ctl(system, {L"watch"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "fennowctl: /dev/sg0: needs CAP_SYS_RAWIO (run as root)\n");
  EXPECT_TRUE(system.waits.empty());
}

}  // namespace
}  // namespace fennow

namespace fennow {
namespace {

// Puts a journal with known records beside the store. The command is given only --store and finds
// Fennow.journal in the same folder. Today is the fake 2026-12-19, and --days counts back from it
// with today included.
class CtlHistoryTest : public CtlTest {
 protected:
  // Two models over three days; the first record lies 31 days back, where only --days 32 or
  // more reaches. Midday of 2026-12-18 UTC is the reference.
  CtlHistoryTest() {
    constexpr std::int64_t kDecember18 = 1'797'595'200;
    constexpr std::int64_t kDay = 86400;
    std::string journal;
    const auto add = [&journal](std::int64_t time, std::int32_t code, std::int64_t minutes,
                                std::int64_t wh, std::int64_t co2) {
      // The 60 is the offset of the zone in minutes. It travels with each record and decides to
      // which local day the record belongs.
      journal += EncodeJournalRecord({{time, 60}, {code, "E:", 0, minutes, wh, co2}});
    };
    // This is 2026-11-18. Counting 13 days in November and 19 in December, it is day 32 of the
    // span, so the default of 30 leaves it out.
    add(kDecember18 - 30 * kDay, 7, 30, 61, 38);
    add(kDecember18, 88, 0, 0, 0);  // a baseline: no savings, still a day with a record
    add(kDecember18 + 1800, 88, 60, 111, 68);
    // With the hour before it this makes the day's row for code 88: 60 + 30 = 90 minutes, 1.11 +
    // 0.56 = 1.67 Wh and 0.68 + 0.35 = 1.03 g.
    add(kDecember18 + 3600, 88, 30, 56, 35);
    add(kDecember18 + 3600, 1, 30, 5, 3);
    // 23:30 UTC is 00:30 of the next local day.
    add(kDecember18 + 41400, 1, 30, 5, 3);
    // The journal ends in bytes that form no whole record, as after a write that was cut off. The
    // records in front of them must still be read.
    dir.Write("Fennow.journal", journal + "torn");
  }
};

// Rows are sorted by day and then by model code, not by the order of the records: code 88 was
// written before code 1 but comes after it. The two records of code 1 fall on different local days
// and stay apart.
TEST_F(CtlHistoryTest, JsonGivesOneEntryPerDayAndModelWithRecords) {
  const CtlRun run = Ctl(system, {L"history", L"--json", L"--store", store});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "{\n  \"days\": [\n"
      "    {\"date\": \"2026-12-18\", \"modelCode\": 1, \"label\": \"DVD\", \"minutes\": 30, "
      "\"powerSavingWh\": 0.05, \"reduceCo2g\": 0.03},\n"
      "    {\"date\": \"2026-12-18\", \"modelCode\": 88, \"label\": \"MTX\", \"minutes\": 90, "
      "\"powerSavingWh\": 1.67, \"reduceCo2g\": 1.03},\n"
      "    {\"date\": \"2026-12-19\", \"modelCode\": 1, \"label\": \"DVD\", \"minutes\": 30, "
      "\"powerSavingWh\": 0.05, \"reduceCo2g\": 0.03}\n"
      "  ]\n}\n");
}

TEST_F(CtlHistoryTest, CsvAndTextGiveTheSameRowsAndDaysReachesFurtherBack) {
  const CtlRun csv = Ctl(system, {L"history", L"--csv", L"--days=32", L"--store", store});
  EXPECT_EQ(csv.code, 0) << csv.err;
  // CSV lines end with a carriage return and a line feed on all systems, unlike the text form with
  // its plain line feed.
  EXPECT_EQ(csv.out,
            "date,modelCode,label,minutes,powerSavingWh,reduceCo2g\r\n"
            "2026-11-18,7,MTX,30,0.61,0.38\r\n"
            "2026-12-18,1,DVD,30,0.05,0.03\r\n"
            "2026-12-18,88,MTX,90,1.67,1.03\r\n"
            "2026-12-19,1,DVD,30,0.05,0.03\r\n");
  // One day means today alone, so just the record that local time moves past midnight is left.
  const CtlRun text = Ctl(system, {L"history", L"--days", L"1", L"--store", store});
  EXPECT_EQ(text.out, "2026-12-19  model 1 (DVD)  30 min, 0.05 Wh, 0.03 g CO2\n");
}

TEST_F(CtlHistoryTest, NoJournalIsNoHistoryAndWrongOptionsAreRefused) {
  // A missing journal is an empty history with code 0 and not an error, as a missing store is for
  // status. The text form names the span and the file it looked for.
  std::filesystem::remove(dir.Path() / "Fennow.journal");
  const CtlRun json = Ctl(system, {L"history", L"--json", L"--store", store});
  EXPECT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(json.out, "{\n  \"days\": []\n}\n");
  const CtlRun text = Ctl(system, {L"history", L"--store", store});
  EXPECT_EQ(text.out,
            "no history in the last 30 days in " + Utf8(dir.Directory()) + "Fennow.journal\n");
  // json and csv exclude each other, days must be a whole number from 1 and may be given once, and
  // an option that another command knows is still refused, in both directions.
  for (const std::vector<std::wstring>& args :
       {std::vector<std::wstring>{L"history", L"--json", L"--csv"},
        {L"history", L"--days", L"0"},
        {L"history", L"--days", L"1.5"},
        {L"history", L"--days", L"2", L"--days", L"3"},
        {L"history", L"--interval", L"5"},
        {L"status", L"--csv"}}) {
    const CtlRun run = Ctl(system, args);
    EXPECT_EQ(run.code, 2) << Utf8(args[1]);
    EXPECT_EQ(run.out, "") << Utf8(args[1]);
  }
}

// What a watch files, its history sums up to what it added to the store.
TEST_F(CtlTest, AWatchJournalsEveryReadingAndItsHistorySumsToWhatItAdded) {
  dir.Write(
      "SimDrives.ini",
      "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090,5200,5200,100,160\n"
      "[G]\nType=cdrom\nVendor=KIVO\nProduct=MTX-51N4R\nCounter=100,fail,130\n");
  system.cycles = 6;
  // Ends the test if the watch failed, since the checks below need its journal.
  ASSERT_EQ(Ctl(system, Args({L"watch"})).code, 0);
  const JournalContents journal = ReadJournal(dir.Directory() + L"Fennow.journal");
  // Six readings of E: and five of G:. A reading that adds nothing, such as a baseline or an
  // unchanged counter, is written as well; a failed one is not.
  ASSERT_EQ(journal.records.size(), 11u) << "one record per reading, G: failing once";
  EXPECT_EQ(journal.records[0].reading.device, "E:");
  EXPECT_EQ(journal.records[1].reading.device, "G:");
  // In cycle 2 G: fails, so the record after the first two is the second reading of E:.
  EXPECT_EQ(journal.records[2].reading.counter, 5090);
  // Any day of the watch is today or earlier than the fake now: all of it is in reach.
  const CtlRun run = Ctl(system, {L"history", L"--csv", L"--days", L"36500", L"--store", store});
  // The rows are compared without their date. They must match the store's gain: 90 + 110 + 60 =
  // 260 minutes for E:, and the 30 minutes of G: that span its failed read.
  EXPECT_NE(run.out.find(",1,DVD,260,4.83,2.97\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(",7,MTX,30,0.61,0.38\r\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace fennow
