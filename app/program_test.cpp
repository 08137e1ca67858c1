// The two programs as a user starts them, each in a process of its own, watched from outside
// through their windows: single instance, the no-drive message, the demonstration drives, and the
// simulator beside an installed product.

#include <gtest/gtest.h>
#include <windows.h>
// dbt.h needs windows.h before it.
#include <dbt.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "accounting/accumulation_file.h"
#include "accounting/journal.h"
#include "common/utf8.h"
#include "discovery/model_table.h"
#include "presentation/display_rules.h"
#include "presentation/history_chart.h"
#include "presentation/win32/history_labels.h"
#include "presentation/win32/ui_font.h"
#include "presentation/win32/window.h"
#include "res/resource.h"
#include "testing/journal_matches_store.h"
#include "testing/win32/child_process.h"
#include "testing/win32/desktop.h"

namespace fennow {
namespace {

using test::ChildProcess;
using test::Eventually;
using test::InstallDirectory;
using test::InstallValue;
using test::MessageBoxOf;
using test::PanelOf;
using test::PanelPastTheNoDriveMessage;
using test::TextOf;
using test::TopLevelWindows;

constexpr DWORD kPatience = 8000;  // milliseconds a program gets to end

// For a failure's message: whether it runs, or how it ended.
std::string State(const ChildProcess& process) {
  if (!process.started()) return "not started, error " + std::to_string(process.error());
  const std::optional<DWORD> code = process.ExitCode();
  return code ? "ended with exit code " + std::to_string(*code) : "still running";
}

std::vector<std::wstring> Figures(HWND panel) {
  std::vector<std::wstring> texts;
  for (int id : {IDC_POWER_SAVING, IDC_REDUCE_CO2, IDC_ACC_POWER_SAVING, IDC_ACC_REDUCE_CO2}) {
    texts.push_back(TextOf(::GetDlgItem(panel, id)));
  }
  return texts;
}

void Click(HWND panel, int button) {
  ::PostMessageW(panel, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(panel, button)));
}

// What a user does when picking an entry of the drive list: one refresh cycle. Sent, so that it
// returns once the cycle has run and saved: a test that reads Fennow.ini after it never holds the
// file while the program replaces it.
void ChangeSelection(HWND panel) {
  ::SendMessageW(panel, WM_COMMAND, MAKEWPARAM(IDC_DRIVE_LIST, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(::GetDlgItem(panel, IDC_DRIVE_LIST)));
}

constexpr char kDemonstrationDrives[] =
    "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090,5200\n"
    "[E]\nType=cdrom\nVendor=OTHER\nProduct=DVD-RW 9000\n"
    "[F]\nType=cdrom\nVendor=KIVO\nProduct=PK-71N4KV\nCounter=300\nStep=60\n";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { install_.Write(L"SimDrives.ini", kDemonstrationDrives); }

  const std::wstring simulated_ = test::ProgramDirectory() + L"FennowSim.exe";
  const std::wstring product_ = test::ProgramDirectory() + L"Fennow.exe";
  // Named by the keys of both programs.
  InstallDirectory install_{test::kSimulatorKey};
  const InstallValue productInstall_{test::kProductKey, install_.Directory()};
};

// The two messages of a panel that cannot start keep their misspellings: scripts and support
// notes of the maker's peers look for these very texts. Spelt right, they would match nothing.
TEST(ProgramTexts, TheMessagesPeersLookForKeepTheirSpelling) {
  const std::wstring path = test::ProgramDirectory() + L"Fennow.exe";
  std::string bytes;
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  bytes.resize(::GetFileSize(file, nullptr));
  DWORD read = 0;
  ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  ::CloseHandle(file);
  ASSERT_EQ(read, bytes.size());
  for (const std::wstring_view text : {L"Unable to Set Tary Icon", L"Unabled to Load menu"}) {
    // As the program holds it: UTF-16, ended by a null.
    const std::string held(reinterpret_cast<const char*>(text.data()),
                           (text.size() + 1) * sizeof(wchar_t));
    EXPECT_NE(bytes.find(held), std::string::npos)
        << Utf8(text) << ": peers look for this text as it is spelt; keep it";
  }
}

TEST_F(ProgramTest, ASecondStartRestoresAndRaisesTheHiddenFirstCopyAndEnds) {
  ChildProcess first(simulated_);
  ASSERT_TRUE(first.started());
  HWND panel = nullptr;
  ASSERT_TRUE(Eventually([&] { return (panel = PanelOf(first.id(), L"FennowSim")) != nullptr; }))
      << State(first);
  ASSERT_TRUE(Eventually([&] { return ::IsWindowVisible(panel) != FALSE; }));
  Click(panel, IDC_MINIMIZE_BUTTON);
  ASSERT_TRUE(Eventually([&] { return !::IsWindowVisible(panel) && ::IsIconic(panel); }));

  ChildProcess second(simulated_);
  ASSERT_TRUE(second.started());
  EXPECT_TRUE(second.Ended(kPatience)) << State(second);
  EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(panel) && !::IsIconic(panel); }));
  EXPECT_TRUE(Eventually([&] { return ::GetForegroundWindow() == panel; }));
  EXPECT_TRUE(first.Running());
}

TEST_F(ProgramTest, ASecondStartBringsTheFirstCopysOpenAboutBoxToTheFront) {
  ChildProcess first(simulated_);
  HWND panel = nullptr;
  ASSERT_TRUE(Eventually([&] { return (panel = PanelOf(first.id(), L"FennowSim")) != nullptr; }))
      << State(first);
  ::PostMessageW(panel, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  HWND about = nullptr;
  ASSERT_TRUE(Eventually([&] {
    about = ::GetLastActivePopup(panel);
    return about != panel && ::IsWindowVisible(about);
  }));
  // Something else in front, as when the user has gone on working.
  HWND other = ::CreateWindowExW(0, L"Static", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                 nullptr, nullptr, nullptr, nullptr);
  ::SetForegroundWindow(other);
  ASSERT_TRUE(Eventually([&] { return ::GetForegroundWindow() == other; }));

  ChildProcess second(simulated_);
  ASSERT_TRUE(second.started());
  EXPECT_TRUE(second.Ended(kPatience)) << State(second);
  EXPECT_TRUE(Eventually([&] { return ::GetForegroundWindow() == about; }));
  ::DestroyWindow(other);
}

TEST_F(ProgramTest, ACopyUnderAnotherNameRunsBesideTheFirst) {
  const std::wstring twinPath = install_.Directory() + L"FennowTwin.exe";
  ASSERT_TRUE(::CopyFileW(simulated_.c_str(), twinPath.c_str(), FALSE));
  ChildProcess first(simulated_);
  ASSERT_TRUE(Eventually([&] { return PanelOf(first.id(), L"FennowSim") != nullptr; }))
      << State(first);
  {
    ChildProcess twin(twinPath);
    HWND twinPanel = nullptr;
    EXPECT_TRUE(Eventually([&] {
      return (twinPanel = PanelOf(twin.id(), L"FennowTwin")) != nullptr;
    })) << State(twin);
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(twinPanel) != FALSE; }));
    EXPECT_TRUE(twin.Running());
    EXPECT_TRUE(first.Running());
  }
}

// The instance marker as a copy going down leaves it: held, while its panel is already gone.
class HeldMarker {
 public:
  explicit HeldMarker(const wchar_t* name) : handle_(::CreateSemaphoreW(nullptr, 1, 1, name)) {}
  ~HeldMarker() { Release(); }
  HeldMarker(const HeldMarker&) = delete;
  HeldMarker& operator=(const HeldMarker&) = delete;
  bool held() const { return handle_ != nullptr; }
  void Release() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

constexpr DWORD kComesToTheMarker = 1000;  // milliseconds a start takes to reach the marker

// Fennow.exe finds no drive of the maker here: its start ends in the message that says so.
TEST_F(ProgramTest, AStartWhileAGoingDownCopyStillHoldsTheMarkerRunsOnceTheMarkerGoes) {
  struct Case {
    const std::wstring& program;
    const wchar_t* name;
    bool message;
  } cases[] = {{product_, L"Fennow", true}, {simulated_, L"FennowSim", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name);
    HeldMarker marker(c.name);
    ASSERT_TRUE(marker.held());
    ChildProcess copy(c.program);
    ASSERT_TRUE(copy.started()) << State(copy);
    EXPECT_FALSE(copy.Ended(kComesToTheMarker)) << "it gave up while the marker was there";
    marker.Release();
    HWND panel = nullptr;
    EXPECT_TRUE(Eventually([&] { return (panel = PanelOf(copy.id(), c.name)) != nullptr; }))
        << State(copy);
    if (c.message) {
      EXPECT_TRUE(Eventually([&] { return MessageBoxOf(copy.id(), c.name) != nullptr; }));
    } else {
      EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(panel) != FALSE; }));
    }
    EXPECT_TRUE(copy.Running());
  }
}

// Two starts meet the marker of a copy going down: once it goes, one of them runs the panel and
// the other raises it and ends.
TEST_F(ProgramTest, TwoStartsWhileAGoingDownCopyStillHoldsTheMarkerEndInOnePanel) {
  HeldMarker marker(L"FennowSim");
  ASSERT_TRUE(marker.held());
  ChildProcess one(simulated_);
  ChildProcess other(simulated_);
  ASSERT_TRUE(one.started() && other.started());
  EXPECT_FALSE(one.Ended(kComesToTheMarker)) << "it gave up while the marker was there";
  EXPECT_FALSE(other.Ended(0)) << "it gave up while the marker was there";
  marker.Release();

  ASSERT_TRUE(Eventually([&] { return one.Ended(0) || other.Ended(0); }))
      << State(one) << ", " << State(other);
  const ChildProcess& running = one.Ended(0) ? other : one;
  EXPECT_TRUE(running.Running());
  HWND panel = nullptr;
  ASSERT_TRUE(Eventually([&] { return (panel = PanelOf(running.id(), L"FennowSim")) != nullptr; }))
      << State(running);
  EXPECT_TRUE(Eventually([&] { return ::GetForegroundWindow() == panel; }));
}

// A killed copy's panel as it stays until the system has taken the process down: marked, and
// never answering, since its thread no longer runs.
class DeadPanel {
 public:
  explicit DeadPanel(const wchar_t* name)
      : wake_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this, name] {
          HWND window = ::CreateWindowExW(0, L"Static", name, WS_POPUP, 0, 0, 50, 50, nullptr,
                                          nullptr, nullptr, nullptr);
          ::SetPropW(window, name, reinterpret_cast<HANDLE>(1));
          window_ = window;
          ::WaitForSingleObject(wake_, INFINITE);  // no message is taken meanwhile
          ::DestroyWindow(window);
        }) {}
  ~DeadPanel() { Remove(); }
  DeadPanel(const DeadPanel&) = delete;
  DeadPanel& operator=(const DeadPanel&) = delete;
  bool there() const {
    return Eventually([&] { return window_.load() != nullptr; });
  }
  void Remove() {
    ::SetEvent(wake_);
    if (thread_.joinable()) thread_.join();
    ::CloseHandle(wake_);
    wake_ = nullptr;
  }

 private:
  HANDLE wake_;
  std::atomic<HWND> window_{nullptr};
  std::thread thread_;
};

TEST_F(ProgramTest, AStartRunsOnceAKilledCopysPanelThatNoLongerAnswersHasGoneWithItsMarker) {
  HeldMarker marker(L"FennowSim");
  DeadPanel dead(L"FennowSim");
  ASSERT_TRUE(marker.held() && dead.there());
  ChildProcess copy(simulated_);
  ASSERT_TRUE(copy.started());
  EXPECT_FALSE(copy.Ended(kComesToTheMarker)) << "it took the dead panel for a running copy";
  dead.Remove();
  marker.Release();
  HWND panel = nullptr;
  EXPECT_TRUE(Eventually([&] { return (panel = PanelOf(copy.id(), L"FennowSim")) != nullptr; }))
      << State(copy);
  EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(panel) != FALSE; }));
}

// A marker that stays without a panel ends the start after a while, with no panel of its own.
TEST_F(ProgramTest, AStartEndsWhenTheMarkerStaysWithoutAPanel) {
  HeldMarker marker(L"FennowSim");
  ASSERT_TRUE(marker.held());
  ChildProcess copy(simulated_);
  ASSERT_TRUE(copy.started());
  EXPECT_TRUE(copy.Ended(kPatience)) << State(copy);
}

TEST_F(ProgramTest, FennowWithoutTheMakersDrivesSaysSoOnceAndKeepsItsPanel) {
  ChildProcess fennow(product_);
  ASSERT_TRUE(fennow.started());
  HWND box = nullptr;
  ASSERT_TRUE(Eventually([&] { return (box = MessageBoxOf(fennow.id(), L"Fennow")) != nullptr; }));
  EXPECT_EQ(TextOf(::GetDlgItem(box, 0xFFFF)), L"No KIVO Drive is active !");
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(Eventually([&] { return !::IsWindow(box); }));

  HWND panel = nullptr;
  ASSERT_TRUE(Eventually([&] { return (panel = PanelOf(fennow.id(), L"Fennow")) != nullptr; }))
      << State(fennow);
  EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(panel) != FALSE; }));
  EXPECT_FALSE(Eventually([&] { return MessageBoxOf(fennow.id(), L"Fennow") != nullptr; }, 1500))
      << "the message came again";
  EXPECT_EQ(::SendMessageW(::GetDlgItem(panel, IDC_DRIVE_LIST), CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Figures(panel), (std::vector<std::wstring>(4, L"0.00")));
  EXPECT_TRUE(fennow.Running());
}

// The system tells every top-level window of a volume that comes or goes; each such notice runs
// one refresh cycle, which rewrites the accumulation file even without a drive.
TEST_F(ProgramTest, FennowRunsACycleWhenTheSystemTellsOfAVolumeComingOrGoing) {
  ChildProcess fennow(product_);
  const HWND panel = PanelPastTheNoDriveMessage(fennow.id());
  ASSERT_NE(panel, nullptr) << State(fennow);
  const std::wstring file = install_.Directory() + L"Fennow.ini";
  ASSERT_TRUE(
      Eventually([&] { return ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; }));

  struct Notice {
    WPARAM event;
    DWORD deviceType;
    bool cycle;
  } notices[] = {
      {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, true},
      {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, true},
      {DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, false},
      {DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_VOLUME, false},
  };
  for (const Notice& n : notices) {
    SCOPED_TRACE(testing::Message() << n.event << " " << n.deviceType);
    ::DeleteFileW(file.c_str());
    ASSERT_EQ(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    DEV_BROADCAST_VOLUME volume{sizeof volume, n.deviceType, 0, 1u << ('D' - 'A'), 0};
    ::SendMessageW(panel, WM_DEVICECHANGE, n.event, reinterpret_cast<LPARAM>(&volume));
    EXPECT_EQ(::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES, n.cycle);
  }
  EXPECT_EQ(MessageBoxOf(fennow.id(), L"Fennow"), nullptr) << "the no-drive message came again";
}

TEST_F(ProgramTest, FennowSimListsTheMakersDrivesAndItsFiguresFollowTheirCounters) {
  ChildProcess sim(simulated_);
  HWND panel = nullptr;
  ASSERT_TRUE(Eventually([&] { return (panel = PanelOf(sim.id(), L"FennowSim")) != nullptr; }))
      << State(sim);
  ASSERT_TRUE(Eventually([&] { return ::IsWindowVisible(panel) != FALSE; }));
  HWND list = ::GetDlgItem(panel, IDC_DRIVE_LIST);
  EXPECT_EQ(::SendMessageW(list, CB_GETCOUNT, 0, 0), 2) << "D: and F:, not the other maker's E:";
  EXPECT_EQ(::SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Figures(panel), (std::vector<std::wstring>(4, L"0.00")));

  using Row = std::vector<std::wstring>;
  ChangeSelection(panel);
  EXPECT_TRUE(Eventually([&] {
    return Figures(panel) == Row{L"1.67", L"1.03", L"1.67", L"1.03"};
  })) << "cycle 2";
  ChangeSelection(panel);
  EXPECT_TRUE(Eventually([&] {
    return Figures(panel) == Row{L"3.72", L"2.29", L"3.72", L"2.29"};
  })) << "cycle 3";
  EXPECT_NE(install_.Read(L"Fennow.ini")
                .find("[Accumulative Data1]\r\nPower Saving=372\r\nReduce CO2=229\r\n"
                      "Day=0\r\nHour=3\r\nMinute=20\r\n"),
            std::string::npos);
}

TEST_F(ProgramTest, FennowSimStartedWithoutDrivesListsThemAsTheyComeAndGo) {
  install_.Write(L"SimDrives.ini", "");
  ChildProcess sim(simulated_);
  HWND box = nullptr;
  ASSERT_TRUE(Eventually([&] { return (box = MessageBoxOf(sim.id(), L"FennowSim")) != nullptr; }));
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  HWND panel = nullptr;
  ASSERT_TRUE(Eventually([&] { return (panel = PanelOf(sim.id(), L"FennowSim")) != nullptr; }));
  HWND list = ::GetDlgItem(panel, IDC_DRIVE_LIST);

  install_.Write(L"SimDrives.ini",
                 "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\nStep=30\n");
  EXPECT_TRUE(Eventually([&] { return ::SendMessageW(list, CB_GETCOUNT, 0, 0) == 1; }));
  EXPECT_EQ(::SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
  using Row = std::vector<std::wstring>;
  ChangeSelection(panel);
  EXPECT_TRUE(Eventually([&] {
    return Figures(panel) == Row{L"0.56", L"0.34", L"0.56", L"0.34"};
  })) << "its first reading was the baseline, the next one counts 30 minutes";

  install_.Write(L"SimDrives.ini", "[E]\nType=none\n");
  EXPECT_TRUE(Eventually([&] { return ::SendMessageW(list, CB_GETCOUNT, 0, 0) == 0; }));
  EXPECT_TRUE(Eventually([&] { return Figures(panel) == Row(4, L"0.00"); }));
  EXPECT_EQ(MessageBoxOf(sim.id(), L"FennowSim"), nullptr) << "the no-drive message came again";
  EXPECT_TRUE(sim.Running());
}

TEST_F(ProgramTest, FennowSimStartsWithTheTotalsOfItsFileAndTheirTree) {
  install_.Write(L"Fennow.ini",
                 "[Accumulative Data1]\r\nPower Saving=11150\r\nReduce CO2=6857\r\nDay=4\r\n"
                 "Hour=4\r\nMinute=0\r\n");
  ChildProcess sim(simulated_);
  HWND panel = nullptr;
  ASSERT_TRUE(Eventually([&] { return (panel = PanelOf(sim.id(), L"FennowSim")) != nullptr; }))
      << State(sim);
  ASSERT_TRUE(Eventually([&] { return ::IsWindowVisible(panel) != FALSE; }));
  EXPECT_EQ(Figures(panel), (std::vector<std::wstring>{L"0.00", L"0.00", L"111.50", L"68.57"}));
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(panel, IDC_GROWTH_PICTURE)));
}

// Another program (here the test itself) holds Fennow.ini while the panel starts and for its
// first cycles: the panel replaces nothing it could not read, and once the file is free its
// totals are those of the same readings with nobody holding the file.
TEST_F(ProgramTest, FennowSimLosesNoTotalOfAFileHeldByAnotherProgram) {
  const std::string seeded =
      "[Accumulative Data1]\r\nPower Saving=12345\r\nReduce CO2=7592\r\nDay=1\r\nHour=2\r\n"
      "Minute=3\r\n[Accumulative Data2]\r\nPower Saving=500\r\nReduce CO2=308\r\n";
  install_.Write(L"SimDrives.ini",
                 "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\nStep=45\n");
  const std::wstring path = install_.Directory() + L"Fennow.ini";
  constexpr int kCycles = 6;  // the start's, then one for each drive-list change
  constexpr int kHeldCycles = 3;
  // The file after the cycles; held with share for the first ones unless share is none.
  const auto run = [&](std::optional<DWORD> share) {
    install_.Write(L"Fennow.ini", seeded);
    HANDLE hold = INVALID_HANDLE_VALUE;
    if (share) {
      hold = ::CreateFileW(path.c_str(), GENERIC_READ, *share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_NE(hold, INVALID_HANDLE_VALUE);
    }
    ChildProcess sim(simulated_);
    HWND panel = nullptr;
    EXPECT_TRUE(Eventually([&] { return (panel = PanelOf(sim.id(), L"FennowSim")) != nullptr; }))
        << State(sim);
    // Shown once its first cycle has run.
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(panel) != FALSE; }));
    for (int cycle = 1; cycle < kCycles && panel != nullptr; ++cycle) {
      if (cycle == kHeldCycles && hold != INVALID_HANDLE_VALUE) {
        ::CloseHandle(hold);
        hold = INVALID_HANDLE_VALUE;
        EXPECT_EQ(install_.Read(L"Fennow.ini"), seeded) << "replaced while it was held";
      }
      ChangeSelection(panel);
    }
    if (hold != INVALID_HANDLE_VALUE) ::CloseHandle(hold);
    return install_.Read(L"Fennow.ini");
  };
  const std::string free = run(std::nullopt);
  ASSERT_NE(free.find("[Accumulative Data1]\r\nPower Saving=12763\r\nReduce CO2=7849\r\n"
                      "Day=1\r\nHour=5\r\nMinute=48\r\n"),
            std::string::npos)
      << free.substr(0, 200);
  for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_DELETE}}) {
    EXPECT_EQ(run(share), free) << "share mode " << share;
  }
}

// Starts FennowSim.exe in currentFolder on the demonstration drives, lets it run its second
// refresh cycle and ends it as the tray menu's Exit does.
void RunTwoCyclesOfTheSimulator(const std::wstring& currentFolder) {
  ChildProcess sim(test::ProgramDirectory() + L"FennowSim.exe", {}, currentFolder);
  HWND panel = nullptr;
  ASSERT_TRUE(Eventually([&] {
    return (panel = PanelOf(sim.id(), L"FennowSim")) != nullptr && ::IsWindowVisible(panel);
  })) << State(sim);
  ChangeSelection(panel);
  EXPECT_TRUE(Eventually([&] {
    return Figures(panel) == std::vector<std::wstring>{L"1.67", L"1.03", L"1.67", L"1.03"};
  })) << "no second cycle";
  ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
  EXPECT_TRUE(sim.Ended(kPatience)) << State(sim);
}

// The product installed with its totals, and the simulator run as a developer runs it, from a
// folder of its own: named in the simulator's key and started elsewhere, or started there without
// that key. The product's key names a folder without SimDrives.ini, where the simulator would find
// no drive and rewrite the totals. The files are read once the simulator has ended: a read while it
// saves would make the save fail.
TEST(FennowSimBesideTheProduct, CountsInItsOwnFolderAndLeavesTheProductsTotalsAsTheyAre) {
  const std::string productTotals =
      "[Accumulative Data1]\r\nPower Saving=11150\r\nReduce CO2=6857\r\nDay=4\r\nHour=4\r\n"
      "Minute=0\r\n[Accumulative Data7]\r\nPower Saving=90\r\nReduce CO2=55\r\nDay=0\r\nHour=0\r\n"
      "Minute=27\r\n";
  const InstallDirectory product(test::kProductKey);
  product.Write(L"Fennow.ini", productTotals);
  const test::TestFolder elsewhere;

  for (const bool simulatorKey : {true, false}) {
    SCOPED_TRACE(simulatorKey ? "named in the simulator's key" : "without the simulator's key");
    const test::TestFolder own;
    own.Write(L"SimDrives.ini", kDemonstrationDrives);
    const InstallValue value(test::kSimulatorKey,
                             simulatorKey ? std::optional(own.Directory()) : std::nullopt);
    RunTwoCyclesOfTheSimulator(simulatorKey ? elsewhere.Directory() : own.Directory());

    EXPECT_NE(own.Read(L"Fennow.ini").find("[Accumulative Data1]\r\nPower Saving=167\r\n"),
              std::string::npos);
    EXPECT_TRUE(product.Read(L"Fennow.ini") == productTotals) << "the product's totals changed";
    EXPECT_EQ(elsewhere.Names(), std::vector<std::string>{});
  }
}

// The setup ends a running copy with the tray menu's Exit, sent from its own process, and waits a
// few seconds for it. While saves fail, that Exit saves once more and asks nothing: no question
// may hold an unattended update.
void SendExitAsTheSetupDoes(HWND panel) {
  DWORD_PTR result = 0;
  EXPECT_NE(::SendMessageTimeoutW(panel, WM_COMMAND, IDM_EXIT, 0, SMTO_NORMAL, 5000, &result), 0)
      << "the Exit did not return within the setup's patience";
}

TEST_F(ProgramTest, FennowEndedByTheSetupWhileSavesFailSavesOnceMore) {
  const std::string stored =
      "[Accumulative Data1]\r\nPower Saving=11150\r\nReduce CO2=6857\r\nDay=4\r\nHour=4\r\n"
      "Minute=0\r\n";
  install_.Write(L"Fennow.ini", stored);
  const std::wstring file = install_.Directory() + L"Fennow.ini";
  ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  ChildProcess fennow(product_);
  // The no-drive message comes after the first cycle, whose save failed.
  const HWND panel = PanelPastTheNoDriveMessage(fennow.id());
  ASSERT_NE(panel, nullptr) << State(fennow);
  EXPECT_EQ(install_.Read(L"Fennow.ini"), stored);

  ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  SendExitAsTheSetupDoes(panel);
  EXPECT_TRUE(fennow.Ended(kPatience)) << State(fennow);
  const std::string saved = install_.Read(L"Fennow.ini");
  EXPECT_TRUE(saved.starts_with(stored)) << saved;
  EXPECT_NE(saved.find("[Accumulative Data999]"), std::string::npos) << "not the program's save";
}

TEST_F(ProgramTest, FennowSimEndedByTheSetupWhileSavesFailAsksNothing) {
  const std::string stored = "[Accumulative Data1]\r\nDay=0\r\n";
  install_.Write(L"Fennow.ini", stored);
  const std::wstring file = install_.Directory() + L"Fennow.ini";
  ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  ChildProcess sim(simulated_);
  HWND panel = nullptr;
  ASSERT_TRUE(Eventually([&] { return (panel = PanelOf(sim.id(), L"FennowSim")) != nullptr; }))
      << State(sim);
  // Shown once its first cycle has run; then 90 and 200 minutes counted on D:, none saved.
  ASSERT_TRUE(Eventually([&] { return ::IsWindowVisible(panel) != FALSE; }));
  ChangeSelection(panel);
  ChangeSelection(panel);
  ASSERT_TRUE(
      Eventually([&] { return TextOf(::GetDlgItem(panel, IDC_ACC_POWER_SAVING)) == L"3.72"; }));
  SendExitAsTheSetupDoes(panel);
  EXPECT_TRUE(sim.Ended(kPatience)) << State(sim);
  EXPECT_EQ(install_.Read(L"Fennow.ini"), stored);
  ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The history window of Fennow.exe: a journal of two models seeded with known days, opened as the
// tray menu's item opens it.
class HistoryTest : public ProgramTest {
 protected:
  // The mouse away from where the window opens: hovered, a bar would be selected.
  void SetUp() override {
    ProgramTest::SetUp();
    ::SetCursorPos(10, 1070);
  }

  static constexpr std::int32_t kModel = 1;
  static constexpr std::int32_t kOtherModel = 7;
  static constexpr std::int64_t kDaySeconds = 86400;
  // All drives over the last 30 days: kOtherModel's 30 x 99.99 Wh and kModel's 46.50; the 30
  // days before, kModel's 50.00.
  static constexpr wchar_t kAllDays[] =
      L"Last 30 days: 3.05 kWh saved, 3.03 kg CO2 avoided (+5992 % on the 30 days before)";
  static constexpr wchar_t kModelDays[] =
      L"Last 30 days: 46.50 Wh saved, 27.90 g CO2 avoided (\u22127 % on the 30 days before)";

  // Noon of the local day so many days back, with the offset then in force.
  static JournalTime NoonDaysBack(int back) {
    const JournalTime now = SystemJournalTime();
    const std::int64_t noon =
        (LocalDay(now) - back) * kDaySeconds + 12 * 3600 - std::int64_t{now.offsetMinutes} * 60;
    return LocalJournalTime(static_cast<std::time_t>(noon));
  }

  // Model kModel saved 0.10 Wh and 0.06 g on the oldest of the last 30 days, 0.20 and 0.12 on the
  // next, ... 3.00 and 1.80 today, and 50.00 Wh 40 days ago; kOtherModel 99.99 Wh and g a day.
  void SeedJournal() {
    JournalTime at;
    JournalFile journal(install_.Directory() + L"Fennow.journal", [&] { return at; });
    StoredTotals totals{};
    const auto keep = [&](int back, std::int32_t model, std::int64_t wh, std::int64_t co2) {
      at = NoonDaysBack(back);
      const FiledReading reading{model, "E:", 5000, 30, wh, co2};
      journal.Keep({reading});
      totals[static_cast<std::size_t>(model)] += reading.Added();
    };
    keep(40, kModel, 5000, 5000);
    for (int back = 29; back >= 0; --back) {
      keep(back, kOtherModel, 9999, 9999);
      keep(back, kModel, 10 * (30 - back), 6 * (30 - back));
    }
    ASSERT_EQ(journal.Write(totals), WriteOutcome::kWritten);
    // The store holds what the journal tells of, as after the cycles that wrote both.
    SavingsLedger ledger;
    for (const std::int32_t model : {kModel, kOtherModel}) {
      const StoredFigures& f = totals[static_cast<std::size_t>(model)];
      AddMinutes(ledger[model].accumulated, static_cast<std::int32_t>(f.minutes));
      ledger[model].accumulated.wh = static_cast<double>(f.whHundredths) / 100.0;
      ledger[model].accumulated.co2 = static_cast<double>(f.co2Hundredths) / 100.0;
    }
    ASSERT_EQ(AccumulationFile(install_.Directory()).SaveAccumulation(ledger).outcome,
              WriteOutcome::kWritten);
    records_ = ReadJournal(install_.Directory() + L"Fennow.journal").records;
    ASSERT_EQ(records_.size(), 61u);
  }

  HistoryChart ChartOf(std::int32_t model, Period period) const {
    return MakeHistoryChart(SumHistory(records_, SystemJournalTime()), model, period);
  }

  // The history windows of the process.
  static std::vector<HWND> HistoryWindows(const ChildProcess& fennow) {
    std::vector<HWND> found;
    for (HWND window : TopLevelWindows(fennow.id())) {
      if (test::ClassName(window) == L"FennowHistory") found.push_back(window);
    }
    return found;
  }

  // The tray menu's History, as the panel gets it; returns once the window has painted.
  static void ChooseHistory(HWND panel) { ::SendMessageW(panel, WM_COMMAND, IDM_HISTORY, 0); }

  // History chosen on a started Fennow's panel: its one history window, or none after a failure.
  static HWND OpenHistory(const ChildProcess& fennow) {
    const HWND panel = PanelPastTheNoDriveMessage(fennow.id());
    if (panel == nullptr) {
      ADD_FAILURE() << State(fennow);
      return nullptr;
    }
    ChooseHistory(panel);
    const std::vector<HWND> windows = HistoryWindows(fennow);
    if (windows.size() != 1) {
      ADD_FAILURE() << windows.size() << " history windows";
      return nullptr;
    }
    return windows.front();
  }

  // The choice of the window's list of models at index, as a user makes it.
  static void ChooseModel(HWND history, int index) {
    const HWND models = ::GetDlgItem(history, IDC_HISTORY_MODELS);
    ::SendMessageW(models, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(history, WM_COMMAND, MAKEWPARAM(IDC_HISTORY_MODELS, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(models));
  }

  static void Press(WORD key) {
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = key;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, keys, sizeof(INPUT));
  }

  // The control that has the keyboard focus in the window's thread.
  static HWND Focus(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
  }

  static std::wstring Summary(HWND history) {
    return TextOf(::GetDlgItem(history, IDC_HISTORY_SUMMARY));
  }

  // The client area on the screen, painted.
  static test::ScreenGrab Grab(HWND history) {
    ::UpdateWindow(history);
    RECT client;
    ::GetClientRect(history, &client);
    ::MapWindowPoints(history, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return test::ScreenGrab(client);
  }

  // The window's layout as it lays it out: the labels measured in the system's font at dpi.
  static HistoryLayout LayoutOf(const HistoryChart& chart, const test::ScreenGrab& grab, int dpi) {
    const HFONT font = win::CreateUiFont(static_cast<UINT>(dpi));
    const HistoryLayout layout = win::MeasuredHistoryLayout(
        font, chart, LanguageTexts{}.runningTotalTitle, grab.width(), grab.height(), dpi);
    ::DeleteObject(font);
    return layout;
  }

  // The pixels of colour that text leaves drawn in font on ground, none of it cut.
  static int InkOf(const std::wstring& text, HFONT font, COLORREF colour, COLORREF ground) {
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    const HGDIOBJ oldFont = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    const HBITMAP picture = ::CreateCompatibleBitmap(screen, size.cx + 8, size.cy + 8);
    const HGDIOBJ oldPicture = ::SelectObject(dc, picture);
    const HBRUSH brush = ::CreateSolidBrush(ground);
    const RECT all{0, 0, size.cx + 8, size.cy + 8};
    ::FillRect(dc, &all, brush);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colour);
    ::TextOutW(dc, 4, 4, text.c_str(), static_cast<int>(text.size()));
    int ink = 0;
    for (int y = 0; y < all.bottom; ++y) {
      for (int x = 0; x < all.right; ++x) ink += ::GetPixel(dc, x, y) == colour;
    }
    ::SelectObject(dc, oldPicture);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(brush);
    ::DeleteObject(picture);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return ink;
  }

  // The widest of texts in font.
  static int Widest(const std::vector<std::wstring>& texts, HFONT font) {
    const HDC dc = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(dc, font);
    int widest = 0;
    for (const std::wstring& text : texts) {
      SIZE size{};
      ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return widest;
  }

  std::vector<JournalRecord> records_;
};

TEST_F(HistoryTest, ShowsAllDrivesOnceThenAModelWithItsSumsAndBarsAndClosesWithEscape) {
  SeedJournal();
  ChildProcess fennow(product_);
  const HWND panel = PanelPastTheNoDriveMessage(fennow.id());
  ASSERT_NE(panel, nullptr) << State(fennow);
  ChooseHistory(panel);
  std::vector<HWND> windows = HistoryWindows(fennow);
  ASSERT_EQ(windows.size(), 1u);
  const HWND history = windows.front();
  EXPECT_TRUE(::IsWindowVisible(history));
  EXPECT_EQ(TextOf(history), L"History - All drives");
  EXPECT_EQ(Summary(history), kAllDays);
  EXPECT_EQ(Summary(history), HistorySummary(ChartOf(kAllModels, Period::kDay), LanguageTexts{}));
  // All drives, then each model by its list label.
  const HWND models = ::GetDlgItem(history, IDC_HISTORY_MODELS);
  ASSERT_EQ(::SendMessageW(models, CB_GETCOUNT, 0, 0), 3);
  const auto item = [models](int i) {
    wchar_t text[100] = L"";
    ::SendMessageW(models, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    return std::wstring(text);
  };
  EXPECT_EQ(item(0), L"All drives");
  EXPECT_EQ(item(1), ModelLabel(kModel));
  EXPECT_EQ(item(2), ModelLabel(kOtherModel));

  // A second choice raises the same window.
  ::SetForegroundWindow(panel);
  ChooseHistory(panel);
  EXPECT_EQ(HistoryWindows(fennow), windows);
  EXPECT_TRUE(Eventually([&] { return ::GetForegroundWindow() == history; }));

  ChooseModel(history, 1);
  EXPECT_EQ(TextOf(history), L"History - " + std::wstring(ModelLabel(kModel)));
  EXPECT_EQ(Summary(history), kModelDays);

  // The bars on screen, each column at the middle of its place of the bars' colours, against the
  // chart's heights for the plot the window lays out; the running total crosses them in its own
  // colour. Today's is lighter inside its edge.
  const test::ScreenGrab grab = Grab(history);
  const std::wstring shots = test::ProgramDirectory() + L"..\\screenshots";
  ::CreateDirectoryW(shots.c_str(), nullptr);
  test::WriteBmp(Utf8(shots) + "\\history-days.bmp", grab.width(), grab.height(), grab.Pixels());
  const int dpi = win::DpiOf(history);
  const HistoryChart chart = ChartOf(kModel, Period::kDay);
  const HistoryLayout layout = LayoutOf(chart, grab, dpi);
  const std::vector<int> heights = chart.BarHeights(layout.plot.height());
  const COLORREF bar = RGB(kHistoryBar.red, kHistoryBar.green, kHistoryBar.blue);
  const COLORREF soFar = RGB(kHistoryBarSoFar.red, kHistoryBarSoFar.green, kHistoryBarSoFar.blue);
  const COLORREF line =
      RGB(kHistoryRunningTotal.red, kHistoryRunningTotal.green, kHistoryRunningTotal.blue);
  const int pen = std::max(::MulDiv(2, dpi, 96), 1);
  int lineOnBars = 0;
  for (int i = 0; i < kHistoryDays; ++i) {
    const ChartBox place = BarBox(layout.plot, i, kHistoryDays);
    const int x = (place.left + place.right) / 2;
    int shown = 0;
    int lighter = 0;
    int crossing = 0;
    for (int y = layout.plot.top; y < layout.plot.bottom; ++y) {
      const COLORREF c = grab.At(x, y);
      shown += c == bar || c == soFar;
      lighter += c == soFar;
      crossing += c == line && y >= layout.plot.bottom - heights[static_cast<std::size_t>(i)];
    }
    EXPECT_NEAR(shown + crossing, heights[static_cast<std::size_t>(i)], 1) << "bar " << i;
    EXPECT_LE(crossing, pen + 1) << "bar " << i;
    EXPECT_EQ(lighter > 0, i == kHistoryDays - 1) << "bar " << i;
    lineOnBars += crossing;
  }
  EXPECT_GT(lineOnBars, 0) << "the running total is hidden behind the bars";
  // Proportional: today's 3.00 Wh thirty times the oldest day's 0.10.
  EXPECT_NEAR(heights.back(), 30 * heights.front(), 15);
  EXPECT_GT(heights.front(), 0);

  // The months: this one holds the days of this month; the summary follows the switch.
  ::SendMessageW(history, WM_COMMAND, MAKEWPARAM(IDC_HISTORY_MONTHS, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(history, IDC_HISTORY_MONTHS)));
  const HistoryChart months = ChartOf(kModel, Period::kMonth);
  EXPECT_EQ(months.totalWhHundredths, 4650 + 5000);
  EXPECT_EQ(Summary(history), L"Last 12 months: 96.50 Wh saved, 77.90 g CO2 avoided");
  ChooseModel(history, 0);
  EXPECT_EQ(Summary(history), HistorySummary(ChartOf(kAllModels, Period::kMonth), LanguageTexts{}));

  ::SetForegroundWindow(history);
  ASSERT_TRUE(Eventually([&] { return ::GetForegroundWindow() == history; }));
  Press(VK_ESCAPE);
  EXPECT_TRUE(Eventually([&] { return HistoryWindows(fennow).empty(); })) << "Escape left it open";
  EXPECT_TRUE(fennow.Running());
}

// Tab visits every control; on the summary line Left and Right select a day, which the line then
// reads, with a tooltip beside the bar; the day under way says so. The mouse over a bar selects
// it too.
TEST_F(HistoryTest, TabReachesEveryControlAndTheKeysOrTheMouseSelectADayThatTheSummaryReads) {
  SeedJournal();
  ChildProcess fennow(product_);
  const HWND history = OpenHistory(fennow);
  ASSERT_NE(history, nullptr);
  ChooseModel(history, 1);
  ::SetForegroundWindow(history);
  ASSERT_TRUE(Eventually([&] { return ::GetForegroundWindow() == history; }));
  ASSERT_TRUE(Eventually([&] { return Focus(history) != nullptr; }));

  std::vector<int> visited;
  for (int i = 0; i < 5; ++i) {
    const HWND before = Focus(history);
    Press(VK_TAB);
    ASSERT_TRUE(Eventually([&] { return Focus(history) != before; })) << "Tab stayed at " << i;
    visited.push_back(::GetDlgCtrlID(Focus(history)));
  }
  for (const int id :
       {IDC_HISTORY_MODELS, IDC_HISTORY_DAYS, IDC_HISTORY_COPY, IDC_HISTORY_SUMMARY}) {
    EXPECT_NE(std::find(visited.begin(), visited.end(), id), visited.end()) << id;
  }
  while (::GetDlgCtrlID(Focus(history)) != IDC_HISTORY_SUMMARY) {
    const HWND before = Focus(history);
    Press(VK_TAB);
    ASSERT_TRUE(Eventually([&] { return Focus(history) != before; }));
  }

  const HistoryChart chart = ChartOf(kModel, Period::kDay);
  const auto line = [&](int bar) {
    const std::size_t i = static_cast<std::size_t>(bar);
    return BarSummary(chart, i, win::HistoryDate(chart.bars[i], Period::kDay, true),
                      LanguageTexts{});
  };
  EXPECT_EQ(Summary(history), kModelDays);
  Press(VK_LEFT);  // the first key selects today
  EXPECT_TRUE(Eventually([&] { return Summary(history) == line(29); })) << Utf8(Summary(history));
  EXPECT_NE(Summary(history).find(L" so far: 3.00 Wh saved, 1.80 g CO2 avoided"),
            std::wstring::npos);
  HWND tip = nullptr;
  for (HWND window : TopLevelWindows(fennow.id())) {
    if (test::ClassName(window) == TOOLTIPS_CLASSW && ::IsWindowVisible(window)) tip = window;
  }
  EXPECT_NE(tip, nullptr) << "no tooltip beside the bar";
  Press(VK_LEFT);
  Press(VK_LEFT);
  EXPECT_TRUE(Eventually([&] { return Summary(history) == line(27); })) << Utf8(Summary(history));
  EXPECT_NE(Summary(history).find(L": 2.80 Wh saved, 1.68 g CO2 avoided"), std::wstring::npos);
  for (int i = 0; i < 4; ++i) Press(VK_RIGHT);  // no further than today
  EXPECT_TRUE(Eventually([&] { return Summary(history) == line(29); })) << Utf8(Summary(history));

  // Hovered, a bar is selected as by the keys; the mouse gone, the line reads the period again.
  const HistoryLayout layout = LayoutOf(chart, Grab(history), win::DpiOf(history));
  const ChartBox place = BarBox(layout.plot, 10, kHistoryDays);
  POINT over{(place.left + place.right) / 2, (layout.plot.top + layout.plot.bottom) / 2};
  ::ClientToScreen(history, &over);
  ::SetCursorPos(over.x, over.y);
  EXPECT_TRUE(Eventually([&] { return Summary(history) == line(10); })) << Utf8(Summary(history));
  ::SetCursorPos(10, 1070);
  EXPECT_TRUE(Eventually([&] { return Summary(history) == kModelDays; })) << Utf8(Summary(history));

  // Another view forgets the selection.
  ::SendMessageW(history, WM_COMMAND, MAKEWPARAM(IDC_HISTORY_MONTHS, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(history, IDC_HISTORY_MONTHS)));
  EXPECT_EQ(Summary(history), L"Last 12 months: 96.50 Wh saved, 77.90 g CO2 avoided");
}

// A kill between a save and the journal's append leaves the store ahead of the journal: the
// product's first cycle records what the journal lacks, dated today, and the two add up again.
TEST_F(HistoryTest, AStartRecordsWhatTheJournalLacksOfTheStoredTotals) {
  SeedJournal();
  // The store of a cycle whose records never reached the journal: 30 minutes, 0.50 Wh, 0.31 g more.
  AccumulationFile store(install_.Directory());
  SavingsLedger stored;
  ASSERT_EQ(store.Read(stored), ReadOutcome::kRead);
  AddMinutes(stored[kModel].accumulated, 30);
  stored[kModel].accumulated.wh += 0.5;
  stored[kModel].accumulated.co2 += 0.31;
  ASSERT_EQ(store.SaveAccumulation(stored).outcome, WriteOutcome::kWritten);

  ChildProcess fennow(product_);
  const HWND panel = PanelPastTheNoDriveMessage(fennow.id());
  ASSERT_NE(panel, nullptr) << State(fennow);
  ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
  ASSERT_TRUE(fennow.Ended(kPatience)) << State(fennow);

  EXPECT_EQ(test::JournalAgainstStore(install_.Directory()), "");
  const std::vector<JournalRecord> records =
      ReadJournal(install_.Directory() + L"Fennow.journal").records;
  ASSERT_EQ(records.size(), records_.size() + 1);
  const JournalRecord& recovered = records.back();
  EXPECT_EQ(recovered.kind, JournalKind::kRecovered);
  EXPECT_EQ(recovered.reading.modelCode, kModel);
  EXPECT_EQ(recovered.reading.Added(), (StoredFigures{30, 50, 31}));
  EXPECT_EQ(LocalDay(recovered.time), LocalDay(SystemJournalTime()));
}

// Copy puts on the clipboard the days shown as fennowctl history --csv prints them, and the same
// as tab-separated text.
TEST_F(HistoryTest, CopyGivesTheCsvOfFennowctlForTheSameDays) {
  SeedJournal();
  ChildProcess fennow(product_);
  const HWND history = OpenHistory(fennow);
  ASSERT_NE(history, nullptr);
  ::SendMessageW(history, WM_COMMAND, MAKEWPARAM(IDC_HISTORY_COPY, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(history, IDC_HISTORY_COPY)));

  const std::wstring out = install_.Directory() + L"history.csv";
  const ChildProcess ctl(test::ProgramDirectory() + L"fennowctl.exe",
                         {L"history", L"--csv", L"--store", install_.Directory() + L"Fennow.ini"},
                         std::filesystem::path(out), std::filesystem::path(out + L".err"));
  ASSERT_TRUE(ctl.Ended(60'000));
  ASSERT_EQ(ctl.ExitCode(), 0u);
  // Byte for byte: each line ends in one CR LF.
  const std::string printed = install_.Read(L"history.csv");
  EXPECT_EQ(printed.find("\r\r"), std::string::npos);
  // The header and a row of each model on each of the 30 days, 40 days ago left out.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 61);

  ASSERT_TRUE(::OpenClipboard(nullptr));
  const auto held = [](UINT format) {
    const HGLOBAL block = ::GetClipboardData(format);
    if (block == nullptr) return std::string();
    std::string bytes(static_cast<const char*>(::GlobalLock(block)), ::GlobalSize(block));
    ::GlobalUnlock(block);
    return bytes;
  };
  const std::string csv = held(::RegisterClipboardFormatW(L"CSV"));
  const std::string text = held(CF_UNICODETEXT);
  ::CloseClipboard();
  EXPECT_EQ(csv.c_str(), printed);
  std::string tabbed = printed;
  std::replace(tabbed.begin(), tabbed.end(), ',', '\t');
  EXPECT_EQ(Utf8(reinterpret_cast<const wchar_t*>(text.c_str())), tabbed);
}

// At each scale the labels of both axes, the dates and the running total's title lie inside the
// window and outside every other part: nothing but the window's ground lies beyond the places the
// layout gives them, each scale's column is as wide as its widest label, and each label shows
// every pixel of its text.
TEST_F(HistoryTest, TheAxesLabelsStayInsideTheWindowAtEveryScale) {
  SeedJournal();
  ChildProcess fennow(product_);
  const HWND history = OpenHistory(fennow);
  ASSERT_NE(history, nullptr);
  // The window's new rectangle, as the system would suggest it, in the program's own memory.
  RECT* const remote = static_cast<RECT*>(
      ::VirtualAllocEx(fennow.handle(), nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(remote, nullptr);
  const COLORREF ground = RGB(kHistoryGround.red, kHistoryGround.green, kHistoryGround.blue);
  const COLORREF ink = RGB(kHistoryInk.red, kHistoryInk.green, kHistoryInk.blue);
  const COLORREF line =
      RGB(kHistoryRunningTotal.red, kHistoryRunningTotal.green, kHistoryRunningTotal.blue);
  for (const bool months : {false, true}) {
    const int id = months ? IDC_HISTORY_MONTHS : IDC_HISTORY_DAYS;
    ::SendMessageW(history, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(history, id)));
    const HistoryChart chart = ChartOf(kAllModels, months ? Period::kMonth : Period::kDay);
    for (const int dpi : {96, 120, 144, 168, 192}) {
      const ChartBox client = HistoryClient(dpi);
      RECT frame{0, 0, client.width(), client.height()};
      ::AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_APPWINDOW);
      const RECT suggested{20, 20, 20 + frame.right - frame.left, 20 + frame.bottom - frame.top};
      ASSERT_TRUE(
          ::WriteProcessMemory(fennow.handle(), remote, &suggested, sizeof suggested, nullptr));
      ::SendMessageW(history, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(remote));
      const test::ScreenGrab grab = Grab(history);
      test::WriteBmp(Utf8(test::ProgramDirectory()) + "..\\screenshots\\history-" +
                         (months ? "months-" : "days-") + std::to_string(dpi) + "dpi.bmp",
                     grab.width(), grab.height(), grab.Pixels());
      const HistoryLayout layout = LayoutOf(chart, grab, dpi);
      std::vector<ChartBox> places = {layout.plot, layout.axis, layout.barScale, layout.totalScale,
                                      layout.totalTitle};
      for (const int control : {IDC_HISTORY_MODELS, IDC_HISTORY_DAYS, IDC_HISTORY_MONTHS,
                                IDC_HISTORY_COPY, IDC_HISTORY_SUMMARY}) {
        RECT r;
        ::GetWindowRect(::GetDlgItem(history, control), &r);
        ::MapWindowPoints(nullptr, history, reinterpret_cast<POINT*>(&r), 2);
        places.push_back({r.left, r.top, r.right, r.bottom});
      }
      int stray = 0;
      POINT first{-1, -1};
      for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
          if (grab.At(x, y) == ground) continue;
          if (std::none_of(places.begin(), places.end(),
                           [&](const ChartBox& box) { return box.contains(x, y); })) {
            if (stray++ == 0) first = {x, y};
          }
        }
      }
      EXPECT_EQ(stray, 0) << "pixels drawn outside their places at " << dpi << " DPI, the first at "
                          << first.x << ", " << first.y;
      const int margin = ::MulDiv(kHistoryMargin, dpi, 96);
      EXPECT_GE(layout.barScale.left, margin - 1);
      EXPECT_LE(layout.totalScale.right, grab.width() - margin + 1);

      const HFONT font = win::CreateUiFont(static_cast<UINT>(dpi));
      std::vector<std::wstring> totals = AxisLabels(chart.totalScaleHundredths);
      totals.push_back(LanguageTexts{}.runningTotalTitle);
      EXPECT_GE(layout.barScale.width(), Widest(AxisLabels(chart.scaleHundredths), font)) << dpi;
      EXPECT_GE(layout.totalScale.width(), Widest(totals, font)) << dpi;
      const int marks[] = {layout.plot.top, (layout.plot.top + layout.plot.bottom) / 2,
                           layout.plot.bottom - 1};
      const int half = ::MulDiv(kHistoryHalfLabel, dpi, 96);
      const struct {
        std::vector<std::wstring> labels;
        ChartBox column;
        COLORREF colour;
      } scales[] = {{AxisLabels(chart.scaleHundredths), layout.barScale, ink},
                    {AxisLabels(chart.totalScaleHundredths), layout.totalScale, line}};
      for (const auto& scale : scales) {
        for (std::size_t i = 0; i < std::size(marks); ++i) {
          int shown = 0;
          for (int y = marks[i] - half; y < marks[i] + half; ++y) {
            for (int x = scale.column.left; x < scale.column.right; ++x) {
              shown += grab.At(x, y) == scale.colour;
            }
          }
          EXPECT_EQ(shown, InkOf(scale.labels[i], font, scale.colour, ground))
              << Utf8(scale.labels[i]) << " at " << dpi << " DPI";
        }
      }
      ::DeleteObject(font);
    }
  }
  ::VirtualFreeEx(fennow.handle(), remote, 0, MEM_RELEASE);
}

TEST_F(HistoryTest, WithoutAJournalSaysThereIsNoHistory) {
  ChildProcess fennow(product_);
  const HWND panel = PanelPastTheNoDriveMessage(fennow.id());
  ASSERT_NE(panel, nullptr) << State(fennow);
  ChooseHistory(panel);
  const std::vector<HWND> windows = HistoryWindows(fennow);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(Summary(windows.front()), L"No savings recorded in this period.");
  EXPECT_EQ(::SendMessageW(::GetDlgItem(windows.front(), IDC_HISTORY_MODELS), CB_GETCOUNT, 0, 0),
            1);
  // Closed and chosen again, it reads the journal again.
  ::SendMessageW(windows.front(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(HistoryWindows(fennow).empty());
  SeedJournal();
  ChooseHistory(panel);
  ASSERT_EQ(HistoryWindows(fennow).size(), 1u);
  EXPECT_EQ(Summary(HistoryWindows(fennow).front()), kAllDays);
}

// A journal that another program holds is not an empty one: the window says it cannot be read,
// and reads it once it is let go.
TEST_F(HistoryTest, AJournalThatCannotBeReadIsToldApartFromNoHistory) {
  SeedJournal();
  const std::wstring path = install_.Directory() + L"Fennow.journal";
  const HANDLE holder = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  ChildProcess fennow(product_);
  const HWND panel = PanelPastTheNoDriveMessage(fennow.id());
  ASSERT_NE(panel, nullptr) << State(fennow);
  ChooseHistory(panel);
  ASSERT_EQ(HistoryWindows(fennow).size(), 1u);
  const HWND history = HistoryWindows(fennow).front();
  EXPECT_EQ(Summary(history), L"Fennow.journal cannot be read; another program may hold it.");
  ::SendMessageW(history, WM_COMMAND, MAKEWPARAM(IDC_HISTORY_MONTHS, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(history, IDC_HISTORY_MONTHS)));
  EXPECT_EQ(Summary(history), L"Fennow.journal cannot be read; another program may hold it.");
  ::SendMessageW(history, WM_CLOSE, 0, 0);
  ::CloseHandle(holder);
  ChooseHistory(panel);
  ASSERT_EQ(HistoryWindows(fennow).size(), 1u);
  EXPECT_EQ(Summary(HistoryWindows(fennow).front()), kAllDays);
}

}  // namespace
}  // namespace fennow
