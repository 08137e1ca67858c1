// fennowctl.exe as a process of its own: its output and exit codes, the readings a watch files, and
// the panel's marker and a second watch keeping it off the store. (Ctrl+C reaches a program under
// Wine only as SIGINT from outside: ctrl_c_test.sh stops a watch that way.)

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testing/ctl_cases.h"
#include "testing/eventually.h"
#include "testing/store_cases.h"
#include "testing/test_folder.h"
#include "testing/win32/child_process.h"
#include "testing/win32/desktop.h"

namespace fennow {
namespace {

using test::cases::Section;

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text as a program reads it, line ends as Windows writes them made plain.
std::string Lines(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::wstring Program() {
  wchar_t self[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (std::filesystem::path(std::wstring(self, n)).parent_path() / FENNOWCTL_PROGRAM).wstring();
}

// One started fennowctl.exe, its output going to files; ended at the latest with the test.
class Process {
 public:
  Process(const test::TestFolder& dir, const std::wstring& name,
          const std::vector<std::wstring>& args)
      : out_(dir.Path() / (name + L".out")),
        err_(dir.Path() / (name + L".err")),
        process_(Program(), args, out_, err_) {
    EXPECT_TRUE(process_.started()) << process_.error();
  }

  // The exit code, or 99 when it has not ended within a minute.
  DWORD Wait() const {
    process_.Ended(60'000);
    return process_.ExitCode().value_or(99);
  }
  std::string Out() const { return Lines(Read(out_)); }
  std::string Err() const { return Lines(Read(err_)); }

 private:
  std::filesystem::path out_, err_;
  test::ChildProcess process_;
};

// Until the file holds the text; a generous bound, for a slow machine.
bool Holds(const std::filesystem::path& file, const std::string& text) {
  return test::Eventually([&] { return Read(file).find(text) != std::string::npos; }, 60000);
}

class CtlProgramTest : public testing::Test {
 protected:
  std::vector<std::wstring> Args(std::vector<std::wstring> args) const {
    args.insert(args.end(), {L"--store", store.wstring(), L"--simulate", dir.Path().wstring()});
    return args;
  }

  test::TestFolder dir{"fennow-ctl-program"};
  std::filesystem::path store = dir.Path() / "Fennow.ini";
};

TEST_F(CtlProgramTest, StatusPrintsTheJsonOfTheDrivesAndTheStore) {
  dir.Write("SimDrives.ini", test::cases::kStatusDrives);
  std::ofstream(store, std::ios::binary) << test::cases::kStatusStore;
  const Process status(dir, L"status", Args({L"status", L"--json"}));
  EXPECT_EQ(status.Wait(), 0u);
  EXPECT_EQ(status.Err(), "");
  EXPECT_EQ(status.Out(), test::cases::kStatusJson);
}

// Every line ends in exactly CR LF on Windows, the CSV's own too, as a spreadsheet reads it.
TEST_F(CtlProgramTest, LinesEndInOneCrLfTheCsvsAsWell) {
  dir.Write("SimDrives.ini", test::cases::kStatusDrives);
  std::ofstream(store, std::ios::binary) << test::cases::kStatusStore;
  const Process status(dir, L"status", Args({L"status"}));
  const Process csv(dir, L"csv", {L"history", L"--csv", L"--store", store.wstring()});
  EXPECT_EQ(status.Wait(), 0u);
  EXPECT_EQ(csv.Wait(), 0u);
  const std::string statusOut = Read(dir.Path() / "status.out");
  const std::string csvOut = Read(dir.Path() / "csv.out");
  EXPECT_EQ(csvOut, "date,modelCode,label,minutes,powerSavingWh,reduceCo2g\r\n");
  EXPECT_EQ(statusOut,
            "E:  KIVO     QOR-T407H7        model 1 (DVD)  counter 5200 min\r\n"
            "model 1: 3.72 Wh, 2.29 g CO2, 0 d 3 h 20 min, stage 2\r\n");
}

TEST_F(CtlProgramTest, WithoutStoreTheStoreIsTheOneInThePanelsInstallFolder) {
  dir.Write("SimDrives.ini", "[F]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=1\n");
  std::ofstream(store, std::ios::binary) << Section(2, 111, 68, 0, 1, 0);
  // No final backslash: the panel adds it.
  const test::InstallValue install(test::kProductKey, dir.Path().wstring());
  const Process status(dir, L"status", {L"status", L"--simulate", dir.Path().wstring()});
  EXPECT_EQ(status.Wait(), 0u) << status.Err();
  EXPECT_EQ(status.Out(),
            "F:  KIVO     QOR-T407H7        model 1 (DVD)  counter 1 min\n"
            "model 2: 1.11 Wh, 0.68 g CO2, 0 d 1 h 0 min, stage 2\n");
}

TEST_F(CtlProgramTest, ErrorsAreOneLineOnStandardErrorWithTheirExitCodes) {
  dir.Write("SimDrives.ini", "");
  std::ofstream(store) << "";
  struct Case {
    std::vector<std::wstring> args;
    DWORD code;
    std::string err;
  };
  const Case cases[] = {
      {{}, 2, "fennowctl: usage: fennowctl status"},
      {{L"watch", L"--bogus"}, 2, "fennowctl: unexpected argument for watch: --bogus"},
      {{L"status", L"--store", dir.Path().wstring()},
       2,
       "fennowctl: the store " + dir.Path().string() + " is a folder, not a file"},
      {Args({L"status"}), 1, "fennowctl: no KIVO drive found"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const Process run(dir, L"case" + std::to_wstring(n++), c.args);
    EXPECT_EQ(run.Wait(), c.code) << c.err;
    const std::string err = run.Err();
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
}

TEST_F(CtlProgramTest, AWatchFilesTheReadingsAndKeepsASecondOneOffTheStore) {
  dir.Write("SimDrives.ini",
            "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090,5200\n");
  {
    const Process first(dir, L"first", Args({L"watch", L"--interval", L"0.001"}));
    // Three readings: the baseline, then 90 and 110 minutes.
    ASSERT_TRUE(Holds(store, Section(1, 372, 229, 0, 3, 20))) << Read(store);
    const Process second(dir, L"second", Args({L"watch"}));
    EXPECT_EQ(second.Wait(), 2u);
    EXPECT_EQ(second.Err(),
              "fennowctl: another fennowctl watch holds the store " + store.string() + "\n");
    // The same store by another spelling.
    std::wstring upper = store.wstring();
    ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    const Process third(dir, L"third",
                        {L"watch", L"--store", upper, L"--simulate", dir.Path().wstring()});
    EXPECT_EQ(third.Wait(), 2u);
    // Status only reads: a watch does not keep it off.
    const Process status(dir, L"status", Args({L"status"}));
    EXPECT_EQ(status.Wait(), 0u) << status.Err();
  }
}

TEST_F(CtlProgramTest, AStoreHeldByAnotherProgramCannotBeRead) {
  dir.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n");
  std::ofstream(store, std::ios::binary) << Section(1, 372, 229, 0, 3, 20);
  const HANDLE holder = ::CreateFileW(store.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const Process status(dir, L"status", Args({L"status"}));
  EXPECT_EQ(status.Wait(), 2u);
  EXPECT_EQ(status.Err(), "fennowctl: cannot read the store " + store.string() + "\n");
  EXPECT_EQ(status.Out(), "");
  ::CloseHandle(holder);
}

TEST_F(CtlProgramTest, AWatchWhoseFolderTakesNoFileCountsInMemoryAndTellsEachCycle) {
  dir.Write("SimDrives.ini",
            "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090,5200\n");
  // No folder yet: neither a lock file nor a save can be made there.
  store = dir.Path() / "later" / "Fennow.ini";
  const Process watch(dir, L"watch", Args({L"watch", L"--interval", L"0.001"}));
  // Out as each cycle ends, while the watch runs.
  ASSERT_TRUE(Holds(dir.Path() / "watch.out", " 1 drive read, 2.05 Wh added")) << watch.Err();
  const std::string out = Lines(Read(dir.Path() / "watch.out"));
  EXPECT_NE(out.find(" 1 drive read, 0.00 Wh added\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 1 drive read, 1.67 Wh added\n"), std::string::npos) << out;
  std::filesystem::create_directory(store.parent_path());
  EXPECT_TRUE(Holds(store, Section(1, 372, 229, 0, 3, 20))) << Read(store);
  EXPECT_EQ(watch.Err().rfind("fennowctl: the totals cannot be saved to " + store.string(), 0), 0u)
      << watch.Err();
}

TEST_F(CtlProgramTest, AWatchIsRefusedWhileThePanelRuns) {
  dir.Write("SimDrives.ini", "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n");
  std::ofstream(store, std::ios::binary) << Section(1, 372, 229, 0, 3, 20);
  // The panel marks its run with the semaphore named by its instance name.
  const HANDLE panel = ::CreateSemaphoreW(nullptr, 1, 1, L"Fennow");
  ASSERT_NE(panel, nullptr);
  const std::string before = Read(store);
  const Process watch(dir, L"beside-panel", Args({L"watch"}));
  EXPECT_EQ(watch.Wait(), 2u);
  EXPECT_EQ(watch.Err(),
            "fennowctl: the Fennow panel is running and keeps the totals itself; close it first\n");
  EXPECT_EQ(Read(store), before);
  ::CloseHandle(panel);
}

}  // namespace
}  // namespace fennow
