// The panel in this test's own process, on the simulated drive bus: place, controls, figures,
// growth picture, keyboard and the no-drive path.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/power_saving_dlg.h"
#include "app/program.h"
#include "driveaccess/simulated_bus.h"
#include "res/panel_layout.h"
#include "res/resource.h"
#include "testing/win32/desktop.h"
#include "testing/win32/tray.h"

namespace fennow {
namespace {

using test::InstallDirectory;
using test::Pump;

// One drive of model code 1 whose counter reads 5000, 5090, 5200, 5200, then starts again at 100.
constexpr char kDriveCounting5000To160[] =
    "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090,5200,5200,100,160\n";
constexpr char kNoMakersDrive[] = "[D]\nType=cdrom\nVendor=OTHER\nProduct=DVD-RW 9000\n";

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr int kFigureIds[] = {IDC_POWER_SAVING, IDC_REDUCE_CO2, IDC_ACC_POWER_SAVING,
                              IDC_ACC_REDUCE_CO2};

// Runs callback on this thread's timer while a modal loop (a message box, the about box) waits.
class ThreadTimer {
 public:
  ThreadTimer(UINT milliseconds, TIMERPROC callback)
      : id_(::SetTimer(nullptr, 0, milliseconds, callback)) {}
  ~ThreadTimer() { ::KillTimer(nullptr, id_); }

 private:
  UINT_PTR id_;
};

// The picture a static shows.
HBITMAP Shown(HWND picture) {
  return reinterpret_cast<HBITMAP>(::SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

// The panel's bitmap loaded from a resource: the tree's stages as the resources number them.
HBITMAP LoadedFrom(int resource) {
  const auto& resources = BitmapSet::kResources;
  const auto slot = std::find(resources.begin(), resources.end(), resource) - resources.begin();
  return TheProgram().bitmaps[static_cast<int>(slot)];
}

std::vector<HWND> ThreadDialogs() {
  std::vector<HWND> found;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM list) -> BOOL {
        if (test::ClassName(window) == L"#32770" && ::IsWindowVisible(window)) {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheProgram().ledger = SavingsLedger{};
    TheProgram().current = CurrentDrive{};
    ::SetCursorPos(10, 1070);
  }
  void TearDown() override {
    if (!panel_.IsWindow()) return;
    panel_.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CLOSE_BUTTON, BN_CLICKED),
                       reinterpret_cast<LPARAM>(Item(IDC_CLOSE_BUTTON)));
    panel_.DestroyWindow();
  }
  void Start(const std::string& simulatedDrives) {
    install_.Write(L"SimDrives.ini", simulatedDrives);
    ASSERT_TRUE(panel_.Create(nullptr));
    Pump(100);
  }
  HWND Item(int id) const { return panel_.GetDlgItem(id); }
  // Where the panel's top left corner sits on this screen.
  static POINT Origin() {
    return {::GetSystemMetrics(SM_CXSCREEN) - panel::kFromScreenRight,
            ::GetSystemMetrics(SM_CYSCREEN) / 2 - panel::kAboveScreenMiddle};
  }
  RECT ClientRectOf(int id) const {
    RECT r;
    ::GetWindowRect(Item(id), &r);
    ::MapWindowPoints(nullptr, panel_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  std::vector<std::wstring> Figures() const {
    std::vector<std::wstring> texts;
    for (int id : kFigureIds) texts.push_back(win::CWindow(Item(id)).GetWindowText());
    return texts;
  }
  void Cycle() { panel_.SendMessage(WM_TIMER, 0); }
  // Pumps this thread's messages until condition holds; false when it has not within 5 s.
  static bool PumpUntil(const std::function<bool()>& condition) {
    for (const DWORD start = ::GetTickCount(); !condition(); Pump(20)) {
      if (::GetTickCount() - start > 5000) return false;
    }
    return true;
  }
  std::vector<std::wstring> ListEntries() const {
    std::vector<std::wstring> entries;
    const int count = static_cast<int>(::SendMessageW(Item(IDC_DRIVE_LIST), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[64] = L"";
      ::SendMessageW(Item(IDC_DRIVE_LIST), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      entries.push_back(text);
    }
    return entries;
  }
  int Selection() const {
    return static_cast<int>(::SendMessageW(Item(IDC_DRIVE_LIST), CB_GETCURSEL, 0, 0));
  }
  // The drive side as FennowSim.exe has it.
  static const SimulatedDriveBus& Bus() {
    return static_cast<const SimulatedDriveBus&>(*TheProgram().bus);
  }

  InstallDirectory install_{test::kSimulatorKey};
  CPowerSavingDlg panel_;
};

TEST_F(PanelTest, Sits300FromTheRightAbove181TheMiddleWith256By431NoCaptionAndTheColourKey) {
  Start(kDriveCounting5000To160);
  RECT r;
  panel_.GetWindowRect(&r);
  const POINT origin = Origin();
  EXPECT_EQ(r.left, origin.x);
  EXPECT_EQ(r.top, origin.y);
  EXPECT_EQ(r.right - r.left, 256);
  EXPECT_EQ(r.bottom - r.top, 431);
  EXPECT_TRUE(panel_.IsVisible());
  EXPECT_FALSE(panel_.GetStyle() & WS_CAPTION);
  EXPECT_EQ(test::ColourKey(panel_), RGB(201, 202, 202));
  // Off the controls the whole panel answers as its caption, so a press there drags it.
  EXPECT_EQ(panel_.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(origin.x + 10, origin.y + 170)),
            HTCAPTION);
}

TEST_F(PanelTest, ControlsSitAtTheirPixelRectangles) {
  Start(kDriveCounting5000To160);
  struct Place {
    int id;
    panel::Rect rect;
  };
  const Place places[] = {
      {IDC_BACKGROUND, panel::kBackground},
      {IDC_MINIMIZE_BUTTON, panel::kMinimizeButton},
      {IDC_CLOSE_BUTTON, panel::kCloseButton},
      {IDC_LOGO, panel::kLogo},  // the size of its picture
      {IDC_GROWTH_PICTURE, panel::kGrowthPicture},
      {IDC_POWER_SAVING, panel::kPowerSaving},
      {IDC_REDUCE_CO2, panel::kReduceCo2},
      {IDC_ACC_POWER_SAVING, panel::kAccPowerSaving},
      {IDC_ACC_REDUCE_CO2, panel::kAccReduceCo2},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.id);
    const RECT r = ClientRectOf(p.id);
    EXPECT_EQ(r.left, p.rect.left);
    EXPECT_EQ(r.top, p.rect.top);
    EXPECT_EQ(r.right, p.rect.right);
    EXPECT_EQ(r.bottom, p.rect.bottom);
  }
  // A closed drop-down list reports the height of its selection field only, which the system
  // chooses.
  const RECT list = ClientRectOf(IDC_DRIVE_LIST);
  EXPECT_EQ(list.left, panel::kDriveList.left);
  EXPECT_EQ(list.top, panel::kDriveList.top);
  EXPECT_EQ(list.right, panel::kDriveList.right);
  EXPECT_FALSE(::IsWindowEnabled(Item(IDC_LOGO)));
}

TEST_F(PanelTest, FiguresAreBlueBoldArial22EndingAtX170) {
  Start(kDriveCounting5000To160);
  for (int id : kFigureIds) {
    SCOPED_TRACE(id);
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(Item(id), WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    EXPECT_STREQ(font.lfFaceName, L"Arial");
    EXPECT_EQ(font.lfHeight, 22);
    EXPECT_EQ(font.lfWeight, 900);
    RECT field;
    ::GetWindowRect(Item(id), &field);
    const auto [first, last] = test::InkColumns(field, kBlue);
    ASSERT_GE(first, 0) << "no blue on screen";
    POINT end{last, 0};
    ::ScreenToClient(panel_, &end);
    EXPECT_GE(end.x, 163);
    EXPECT_LT(end.x, 170);
    EXPECT_GT(first - field.left, 20);  // "0.00" is right-aligned, well clear of the left edge
  }
}

TEST_F(PanelTest, FiguresFollowTheCounterCycleByCycleWhileTimerZeroRuns) {
  Start(kDriveCounting5000To160);
  ASSERT_EQ(::SendMessageW(Item(IDC_DRIVE_LIST), CB_GETCOUNT, 0, 0), 1);
  using Row = std::vector<std::wstring>;
  const Row rows[] = {
      {L"0.00", L"0.00", L"0.00", L"0.00"},  // 5000: the first reading sets the baseline
      {L"1.67", L"1.03", L"1.67", L"1.03"},  // 5090
      {L"3.72", L"2.29", L"3.72", L"2.29"},  // 5200
      {L"3.72", L"2.29", L"3.72", L"2.29"},  // 5200
      {L"0.00", L"0.00", L"3.72", L"2.29"},  // 100: the baseline resets
      {L"1.11", L"0.68", L"4.83", L"2.97"},  // 160
  };
  for (std::size_t cycle = 0; cycle < std::size(rows); ++cycle) {
    SCOPED_TRACE(cycle + 1);
    if (cycle > 0) Cycle();
    EXPECT_EQ(Figures(), rows[cycle]);
    // Another timer's tick is no refresh: it would take the next counter reading.
    panel_.SendMessage(WM_TIMER, 7);
  }
  // 4 h 20 min accumulated: the second stage.
  EXPECT_TRUE(::IsWindowVisible(Item(IDC_GROWTH_PICTURE)));
  EXPECT_EQ(Shown(Item(IDC_GROWTH_PICTURE)), LoadedFrom(IDB_STAGE2));
  EXPECT_TRUE(panel_.KillTimer(0)) << "the refresh timer runs with a drive";
}

// Figures are formatted by the display rule; here, that each field shows its own value.
TEST_F(PanelTest, EveryFigureShowsItsOwnValue) {
  Start(kDriveCounting5000To160);
  LedgerEntry entry;
  entry.currentWh = 0.5;
  entry.currentCo2 = 7;
  entry.accumulated.wh = 1234567.891;
  entry.accumulated.co2 = 0.004;
  panel_.UpdateDisplay(1, entry);
  EXPECT_EQ(Figures(), (std::vector<std::wstring>{L"0.50", L"7.00", L"1234567.89", L"0.00"}));
}

// Where the windows it watches were painted: the bounds of their update regions, in client
// pixels of the panel (empty for a window not painted).
std::map<HWND, RECT> g_painted;
LRESULT CALLBACK RecordPaints(HWND window, UINT msg, WPARAM wparam, LPARAM lparam, UINT_PTR,
                              DWORD_PTR) {
  RECT update;
  if (msg == WM_PAINT && ::GetUpdateRect(window, &update, FALSE)) {
    ::MapWindowPoints(window, ::GetAncestor(window, GA_ROOT), reinterpret_cast<POINT*>(&update), 2);
    RECT& painted = g_painted[window];
    ::UnionRect(&painted, &painted, &update);
  }
  return ::DefSubclassProc(window, msg, wparam, lparam);
}

// What the screen shows of a control.
test::ScreenGrab OnScreen(HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  return test::ScreenGrab(r);
}

TEST_F(PanelTest, EveryFigureIsRepaintedOnScreenWithItsNewTextWhenTheSelectionChanges) {
  Start(kDriveCounting5000To160);
  // The list opened and closed once, as a user looks through it.
  ::SendMessageW(Item(IDC_DRIVE_LIST), CB_SHOWDROPDOWN, TRUE, 0);
  Pump(100);
  ::SendMessageW(Item(IDC_DRIVE_LIST), CB_SHOWDROPDOWN, FALSE, 0);
  Pump(100);
  std::vector<test::ScreenGrab> before;
  for (int id : kFigureIds) before.push_back(OnScreen(Item(id)));
  panel_.PostMessage(WM_COMMAND, MAKEWPARAM(IDC_DRIVE_LIST, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Item(IDC_DRIVE_LIST)));
  Pump(200);
  ASSERT_EQ(Figures(), (std::vector<std::wstring>{L"1.67", L"1.03", L"1.67", L"1.03"}));
  for (std::size_t i = 0; i < std::size(kFigureIds); ++i) {
    EXPECT_NE(OnScreen(Item(kFigureIds[i])), before[i]) << kFigureIds[i] << " still shows 0.00";
  }
}

// The stages themselves are the display rule's; here, that the picture follows it.
TEST_F(PanelTest, GrowthPictureShowsTheStageOfTheAccumulatedTimeAndHidesAtNone) {
  Start(kDriveCounting5000To160);
  struct Case {
    int days, hours, minutes;
    int bitmap;  // 0: hidden
  };
  const Case cases[] = {
      {0, 30, 1, IDB_STAGE3},
      {0, 0, 25, 0},
      {10, 0, 1, IDB_STAGE10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.days << " d " << c.hours << " h " << c.minutes << " min");
    LedgerEntry entry;
    entry.accumulated = {c.days, c.hours, c.minutes, 0.0, 0.0};
    panel_.UpdateDisplay(1, entry);
    HWND picture = Item(IDC_GROWTH_PICTURE);
    EXPECT_EQ(::IsWindowVisible(picture) != FALSE, c.bitmap != 0);
    if (c.bitmap != 0) {
      EXPECT_EQ(Shown(picture), LoadedFrom(c.bitmap));
    }
  }
}

// The figures are painted by the panel's picture beneath them, which also paints over the logo
// and the tree where they lie on it.
TEST_F(PanelTest, UpdateDisplayRepaintsWhatChangedAndNothingElse) {
  Start(kDriveCounting5000To160);
  const int watched[] = {
      IDC_BACKGROUND, IDC_GROWTH_PICTURE, IDC_LOGO,       IDC_MINIMIZE_BUTTON,  IDC_CLOSE_BUTTON,
      IDC_DRIVE_LIST, IDC_POWER_SAVING,   IDC_REDUCE_CO2, IDC_ACC_POWER_SAVING, IDC_ACC_REDUCE_CO2};
  ::SetWindowSubclass(panel_, RecordPaints, 1, 0);
  for (int id : watched) ::SetWindowSubclass(Item(id), RecordPaints, 1, 0);
  const auto painted = [&](int id) -> const RECT* { return &g_painted[Item(id)]; };
  std::vector<test::ScreenGrab> before;
  const auto update = [&](const LedgerEntry& entry) {
    before.clear();
    for (int id : kFigureIds) before.push_back(OnScreen(Item(id)));
    g_painted.clear();
    panel_.UpdateDisplay(1, entry);  // repaints at once, before returning
    Pump(100);                       // Wine shows a window's new pixels once its thread is idle
  };
  const auto changedOnScreen = [&](std::size_t figure) {
    return !(OnScreen(Item(kFigureIds[figure])) == before[figure]);
  };

  LedgerEntry entry;
  entry.currentWh = 1.0;
  entry.currentCo2 = 2.0;
  entry.accumulated = {0, 0, 100, 3.0, 4.0};
  update(entry);
  for (std::size_t i = 0; i < std::size(kFigureIds); ++i) {
    EXPECT_TRUE(changedOnScreen(i)) << kFigureIds[i];
    const RECT place = ClientRectOf(kFigureIds[i]);
    RECT covered;
    ::UnionRect(&covered, &place, painted(IDC_BACKGROUND));
    EXPECT_TRUE(::EqualRect(&covered, painted(IDC_BACKGROUND))) << kFigureIds[i];
  }
  EXPECT_FALSE(::IsRectEmpty(painted(IDC_GROWTH_PICTURE)));
  for (int id : {IDC_MINIMIZE_BUTTON, IDC_CLOSE_BUTTON, IDC_DRIVE_LIST}) {
    EXPECT_TRUE(::IsRectEmpty(painted(id))) << id;
  }

  // One figure changes and the tree keeps its stage: just that figure's place is painted.
  entry.accumulated.minutes = 101;
  entry.currentCo2 = 2.5;
  update(entry);
  const RECT co2 = ClientRectOf(IDC_REDUCE_CO2);
  EXPECT_TRUE(::EqualRect(painted(IDC_BACKGROUND), &co2));
  EXPECT_TRUE(changedOnScreen(1));
  for (std::size_t i : {0u, 2u, 3u}) EXPECT_FALSE(changedOnScreen(i)) << kFigureIds[i];
  EXPECT_TRUE(::IsRectEmpty(&g_painted[panel_])) << "the panel under its picture";
  for (int id : watched) {
    if (id == IDC_BACKGROUND) continue;
    EXPECT_TRUE(::IsRectEmpty(painted(id))) << id;
  }
  EXPECT_EQ(Figures(), (std::vector<std::wstring>{L"1.00", L"2.50", L"3.00", L"4.00"}));

  // Nothing that shows has changed: nothing is painted.
  entry.accumulated.minutes = 102;
  entry.currentWh = 1.001;
  update(entry);
  for (const auto& [window, area] : g_painted) EXPECT_TRUE(::IsRectEmpty(&area)) << window;
  ::RemoveWindowSubclass(panel_, RecordPaints, 1);
  for (int id : watched) ::RemoveWindowSubclass(Item(id), RecordPaints, 1);
}

CPowerSavingDlg* g_panel = nullptr;

TEST_F(PanelTest, EnterAndEscapeDoNotEndThePanel) {
  Start(kDriveCounting5000To160);
  ::SetFocus(Item(IDC_DRIVE_LIST));
  for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, key, 1);
    ::PostMessageW(::GetFocus(), WM_KEYUP, key, 0xC0000001);
  }
  g_panel = &panel_;
  ThreadTimer ending(300, [](HWND, UINT, UINT_PTR, DWORD) { g_panel->EndDialog(4242); });
  EXPECT_EQ(panel_.RunModalLoop(), 4242) << "the keys ended the panel";
  EXPECT_EQ(Figures()[0], L"0.00");
}

struct SeenBox {
  HWND owner;
  std::wstring caption, text;
  bool ownerEnabled;
};
std::vector<SeenBox> g_boxes;

TEST_F(PanelTest, WithoutADriveTheMessageShowsOnceAndNoTimerRuns) {
  g_boxes.clear();
  {
    // The message comes while the panel initialises: answer it from inside its own loop.
    ThreadTimer answer(50, [](HWND, UINT, UINT_PTR, DWORD) {
      for (HWND box : ThreadDialogs()) {
        if (win::CWindow(box).GetWindowText() == L"KIVO Fennow") continue;  // the panel
        g_boxes.push_back({::GetWindow(box, GW_OWNER), win::CWindow(box).GetWindowText(),
                           win::CWindow(::GetDlgItem(box, 0xFFFF)).GetWindowText(),
                           ::IsWindowEnabled(::GetWindow(box, GW_OWNER)) != FALSE});
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
    });
    Start(kNoMakersDrive);
    Pump(300);
  }
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, L"No KIVO Drive is active !");
  EXPECT_EQ(g_boxes[0].caption, L"panel_test");  // the executable's base name
  EXPECT_EQ(g_boxes[0].owner, static_cast<HWND>(panel_));

  EXPECT_FALSE(panel_.KillTimer(0)) << "a refresh timer was started";
  EXPECT_EQ(::SendMessageW(Item(IDC_DRIVE_LIST), CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Figures(), (std::vector<std::wstring>(4, L"0.00")));
  EXPECT_FALSE(::IsWindowVisible(Item(IDC_GROWTH_PICTURE)));
  EXPECT_TRUE(TheProgram().ledger[1].firstReading)
      << "a later drive's first reading is its baseline";
  EXPECT_TRUE(panel_.IsVisible());
}

int g_noDriveMessages = 0;

// The first drive of a run that started without one is listed within a second or so, its first
// reading is its baseline, and from then on the refresh timer runs.
TEST_F(PanelTest, ARunWithoutADriveGetsItsFirstDriveAndStartsCounting) {
  g_noDriveMessages = 0;
  const auto answer = [](HWND, UINT, UINT_PTR, DWORD) {
    for (HWND box : ThreadDialogs()) {
      if (win::CWindow(box).GetWindowText() == L"KIVO Fennow") continue;  // the panel
      ++g_noDriveMessages;
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  };
  ThreadTimer answering(50, answer);
  Start(kNoMakersDrive);
  Pump(300);
  ASSERT_EQ(g_noDriveMessages, 1);
  EXPECT_FALSE(panel_.KillTimer(0));

  install_.Write(L"SimDrives.ini", std::string(kNoMakersDrive) +
                                       "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\n"
                                       "Counter=5000\nStep=30\n");
  ASSERT_TRUE(PumpUntil([&] { return ListEntries() == std::vector<std::wstring>{L"DVD (E:)"}; }));
  EXPECT_EQ(Selection(), 0);
  EXPECT_EQ(Figures(), (std::vector<std::wstring>(4, L"0.00"))) << "the baseline, not 5000 min";
  Cycle();
  EXPECT_EQ(Figures(), (std::vector<std::wstring>{L"0.56", L"0.34", L"0.56", L"0.34"}));
  Pump(300);
  EXPECT_EQ(g_noDriveMessages, 1) << "the message came again";
  EXPECT_TRUE(panel_.KillTimer(0)) << "no refresh timer";
  EXPECT_EQ(Bus().openHandles(), 0u);
}

// Totals that tell the models apart on the panel: code c holds c.25 Wh and c.50 g.
std::string TotalsOf(const std::vector<int>& codes) {
  std::string file;
  for (int code : codes) {
    file += "[Accumulative Data" + std::to_string(code) +
            "]\r\nPower Saving=" + std::to_string(code * 100 + 25) +
            "\r\nReduce CO2=" + std::to_string(code * 100 + 50) +
            "\r\nDay=0\r\nHour=0\r\nMinute=0\r\n";
  }
  return file;
}

std::vector<std::wstring> FiguresOfCode(int code) {
  return {L"0.00", L"0.00", std::to_wstring(code) + L".25", std::to_wstring(code) + L".50"};
}

std::string Kivo(char letter, const char* product) {
  return std::string("[") + letter + "]\nType=cdrom\nVendor=KIVO\nProduct=" + product +
         "\nCounter=700\n";
}

TEST_F(PanelTest, TheDriveListFollowsDrivesThatComeAndGoAndEachEntryShowsItsOwnDrive) {
  install_.Write(L"Fennow.ini", TotalsOf({1, 88, 136}));
  const std::string d = Kivo('D', "QOR-T407H7");  // DVD, code 1 when first
  const std::string f = Kivo('F', "PK-71N4KV");   // BD, code 136
  const std::string g = Kivo('G', "MTX-57N4KV");  // MTX, code 88
  Start(d + f);
  using Entries = std::vector<std::wstring>;
  struct Step {
    const char* what;
    std::string file;  // SimDrives.ini from now on; empty: unchanged
    int pick;          // the entry the user picks; -1: none
    Entries entries;
    int selected;
    int code;  // whose totals the panel shows
  } steps[] = {
      {"at start", "", -1, {L"DVD (D:)", L"BD (F:)"}, 0, 1},
      {"G: added", d + f + g, -1, {L"DVD (D:)", L"BD (F:)", L"MTX (G:)"}, 0, 1},
      {"F: picked", "", 1, {L"DVD (D:)", L"BD (F:)", L"MTX (G:)"}, 1, 136},
      {"D: removed", f + g, -1, {L"BD (F:)", L"MTX (G:)"}, 0, 136},
      {"another model on F:", Kivo('F', "QOR-T407H7") + g, -1, {L"DVD (F:)", L"MTX (G:)"}, 0, 1},
      {"the selected F: removed", g, -1, {L"MTX (G:)"}, 0, 88},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (!step.file.empty()) {
      install_.Write(L"SimDrives.ini", step.file);
      EXPECT_TRUE(PumpUntil([&] { return ListEntries() == step.entries; }));
    }
    if (step.pick >= 0) {
      ::SendMessageW(Item(IDC_DRIVE_LIST), CB_SETCURSEL, step.pick, 0);
      panel_.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DRIVE_LIST, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(Item(IDC_DRIVE_LIST)));
    }
    EXPECT_EQ(ListEntries(), step.entries);
    EXPECT_EQ(Selection(), step.selected);
    EXPECT_EQ(Figures(), FiguresOfCode(step.code));
    EXPECT_EQ(Bus().openHandles(), 0u);
    EXPECT_EQ(Bus().strayCloses(), 0);
    EXPECT_EQ(Bus().opens(), Bus().closes());
  }
  const std::string totals = install_.Read(L"Fennow.ini");
  for (int code : {1, 88, 136}) {
    const std::string single = TotalsOf({code});
    EXPECT_NE(totals.find(single), std::string::npos) << "the totals of code " << code << " moved";
  }
}

// The text of each tool, by the window it belongs to, over all tooltips of this thread.
std::map<HWND, std::wstring> ToolTexts() {
  std::map<HWND, std::wstring> texts;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM param) -> BOOL {
        if (test::ClassName(window) != TOOLTIPS_CLASSW) return TRUE;
        auto& found = *reinterpret_cast<std::map<HWND, std::wstring>*>(param);
        const int tools = static_cast<int>(::SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0));
        for (int i = 0; i < tools; ++i) {
          wchar_t text[256] = L"";
          TOOLINFOW tool{};
          tool.cbSize = TTTOOLINFOW_V2_SIZE;
          tool.lpszText = text;
          ::SendMessageW(window, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&tool));
          found[reinterpret_cast<HWND>(tool.uId)] = text;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// A language file as the platform's profile reader takes non-ASCII text: UTF-16 with its mark.
std::string Utf16File(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST_F(PanelTest, TextsOfTheInstalledLanguageReachTheTooltipsAndTheNoDriveMessage) {
  install_.Write(L"language.ini", Utf16File(L"[1033]\r\nA000=Verkleinern\r\nA001=Schlie\u00DFen\r\n"
                                            L"A004=Kein KIVO-Laufwerk aktiv!\r\n"));
  g_boxes.clear();
  {
    ThreadTimer answer(50, [](HWND, UINT, UINT_PTR, DWORD) {
      for (HWND box : ThreadDialogs()) {
        if (win::CWindow(box).GetWindowText() == L"KIVO Fennow") continue;
        g_boxes.push_back({::GetWindow(box, GW_OWNER), win::CWindow(box).GetWindowText(),
                           win::CWindow(::GetDlgItem(box, 0xFFFF)).GetWindowText(), false});
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
    });
    Start(kNoMakersDrive);
  }
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, L"Kein KIVO-Laufwerk aktiv!");
  std::map<HWND, std::wstring> texts = ToolTexts();
  EXPECT_EQ(texts[Item(IDC_MINIMIZE_BUTTON)], L"Verkleinern");
  EXPECT_EQ(texts[Item(IDC_CLOSE_BUTTON)], L"Schlie\u00DFen");
}

TEST_F(PanelTest, SystemMenuEndsWithAboutWhichOpensTheAboutBoxOverTheDisabledPanel) {
  Start(kDriveCounting5000To160);
  HMENU menu = ::GetSystemMenu(panel_, FALSE);
  const int count = ::GetMenuItemCount(menu);
  ASSERT_GE(count, 2);
  EXPECT_EQ(::GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
  wchar_t text[64] = L"";
  ::GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"About KIVO Fennow");
  EXPECT_TRUE(::GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR);

  g_boxes.clear();
  g_panel = &panel_;
  ThreadTimer answer(100, [](HWND, UINT, UINT_PTR, DWORD) {
    for (HWND box : ThreadDialogs()) {
      if (box == *g_panel) continue;
      g_boxes.push_back({::GetWindow(box, GW_OWNER), win::CWindow(box).GetWindowText(),
                         win::CWindow(::GetDlgItem(box, IDC_ABOUT_MAKER)).GetWindowText() + L"|" +
                             win::CWindow(::GetDlgItem(box, IDC_ABOUT_PRODUCT)).GetWindowText() +
                             L"|" +
                             win::CWindow(::GetDlgItem(box, IDC_ABOUT_VERSION)).GetWindowText(),
                         ::IsWindowEnabled(*g_panel) != FALSE});
      ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }
  });
  panel_.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX | 0x3);  // the low four bits are the system's
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].caption, L"");
  EXPECT_EQ(g_boxes[0].text, L"KIVO _ Optical Storage|Fennow|1.01.55");
  EXPECT_EQ(g_boxes[0].owner, static_cast<HWND>(panel_));
  EXPECT_FALSE(g_boxes[0].ownerEnabled) << "the panel takes input while the about box is open";
  EXPECT_TRUE(::IsWindowEnabled(panel_));
}

TEST_F(PanelTest, CloseButtonTakesTheTrayIconAlongAndEndsTheRunWithCancel) {
  Start(kDriveCounting5000To160);
  EXPECT_TRUE(test::InTray(panel_));
  g_panel = &panel_;
  ThreadTimer click(100, [](HWND, UINT, UINT_PTR, DWORD) {
    ::PostMessageW(*g_panel, WM_COMMAND, MAKEWPARAM(IDC_CLOSE_BUTTON, BN_CLICKED),
                   reinterpret_cast<LPARAM>(g_panel->GetDlgItem(IDC_CLOSE_BUTTON)));
  });
  EXPECT_EQ(panel_.RunModalLoop(), IDCANCEL);
  EXPECT_FALSE(test::InTray(panel_));
}

TEST_F(PanelTest, ApplicationIconIsTheBigSmallAndDragIcon) {
  Start(kDriveCounting5000To160);
  const LRESULT big = panel_.SendMessage(WM_GETICON, ICON_BIG);
  ASSERT_NE(big, 0);
  EXPECT_EQ(panel_.SendMessage(WM_GETICON, ICON_SMALL), big);
  EXPECT_EQ(panel_.SendMessage(WM_QUERYDRAGICON), big);
}

TEST_F(PanelTest, MinimizeAndCloseButtonsCarryTheirTooltipsAndTheLogoNone) {
  Start(kDriveCounting5000To160);
  std::map<HWND, std::wstring> texts = ToolTexts();
  EXPECT_EQ(texts[Item(IDC_MINIMIZE_BUTTON)], L"Minimize");
  EXPECT_EQ(texts[Item(IDC_CLOSE_BUTTON)], L"Close");
  EXPECT_EQ(texts.count(Item(IDC_LOGO)), 0u);
}

// Every pixel of a picture (of its first rows, when given) as the screen shows it at its place
// in the panel.
void ExpectOnScreenAsDrawn(HWND panel, HBITMAP picture, const panel::Rect& place, const char* what,
                           int rows = 0) {
  BITMAP info{};
  ASSERT_TRUE(::GetObjectW(picture, sizeof info, &info)) << what;
  EXPECT_EQ(info.bmWidth, place.width()) << what;
  EXPECT_EQ(info.bmHeight, place.height()) << what;
  POINT origin{place.left, place.top};
  ::ClientToScreen(panel, &origin);
  const test::ScreenGrab screen(
      {origin.x, origin.y, origin.x + info.bmWidth, origin.y + info.bmHeight});
  HDC memory = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(memory, picture);
  int differing = 0;
  for (int y = 0; y < (rows != 0 ? rows : info.bmHeight); ++y) {
    for (int x = 0; x < info.bmWidth; ++x) {
      if (screen.At(x, y) != ::GetPixel(memory, x, y)) ++differing;
    }
  }
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  EXPECT_EQ(differing, 0) << what << ": pixels that differ from the picture";
}

TEST_F(PanelTest, ButtonsLogoAndTreeShowTheirPicturesUnchangedOverTheBackground) {
  Start(kDriveCounting5000To160);
  LedgerEntry entry;
  entry.accumulated.minutes = 30;
  panel_.UpdateDisplay(1, entry);
  Pump(100);
  const BitmapSet& bitmaps = TheProgram().bitmaps;
  const panel::Rect& minimize = panel::kMinimizeButton;
  ExpectOnScreenAsDrawn(panel_, bitmaps[panel::kMinimizeSlot], minimize, "minimize at rest");
  ExpectOnScreenAsDrawn(panel_, bitmaps[panel::kCloseSlot], panel::kCloseButton, "close at rest");
  // The logo's word mark as drawn; the program writes the logo's sentences below it.
  ExpectOnScreenAsDrawn(panel_, bitmaps[panel::kLogoSlot], panel::kLogo, "logo, not greyed",
                        panel::kPowerNote.top - panel::kLogo.top);
  for (const panel::Rect& note : {panel::kPowerNote, panel::kTreeNote}) {
    RECT place{note.left, note.top, note.right, note.bottom};
    ::MapWindowPoints(panel_, nullptr, reinterpret_cast<POINT*>(&place), 2);
    const panel::Colour& ink = panel::kLogoInk;
    EXPECT_GE(test::InkColumns(place, RGB(ink.red, ink.green, ink.blue)).first, 0)
        << "no sentence on the logo at " << note.top;
  }
  ExpectOnScreenAsDrawn(panel_, bitmaps.GrowthStage(1), panel::kGrowthPicture, "tree");

  POINT over{minimize.left + 8, minimize.top + 8};
  ::ClientToScreen(panel_, &over);
  ::SetCursorPos(over.x, over.y);
  Pump(200);
  ExpectOnScreenAsDrawn(panel_, bitmaps[panel::kMinimizeHotSlot], minimize, "minimize hot");
  ::SetCursorPos(10, 1070);
  Pump(200);
  ExpectOnScreenAsDrawn(panel_, bitmaps[panel::kMinimizeSlot], minimize, "minimize again");
}

// A backdrop of a known colour under the panel: the surround's keyed pixels show it, the card
// shows its own green.
TEST_F(PanelTest, ScreenShowsWhatLiesUnderTheSurroundAndTheCardsGreenInside) {
  constexpr COLORREF kBackdrop = RGB(250, 20, 10);
  HBRUSH brush = ::CreateSolidBrush(kBackdrop);
  WNDCLASSW backdropClass{};
  backdropClass.lpfnWndProc = ::DefWindowProcW;
  backdropClass.hInstance = ::GetModuleHandleW(nullptr);
  backdropClass.hbrBackground = brush;
  backdropClass.lpszClassName = L"FennowTestBackdrop";
  ::RegisterClassW(&backdropClass);
  const POINT origin = Origin();
  HWND backdrop = ::CreateWindowExW(0, backdropClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE,
                                    origin.x - 20, origin.y - 20, 300, 480, nullptr, nullptr,
                                    backdropClass.hInstance, nullptr);
  Pump(100);
  ASSERT_EQ(test::ScreenPixel(origin.x + 2, origin.y + 2), kBackdrop);

  Start(kDriveCounting5000To160);
  Pump(200);
  EXPECT_EQ(test::ScreenPixel(origin.x + 2, origin.y + 2), kBackdrop) << "surround corner";
  EXPECT_EQ(test::ScreenPixel(origin.x + 10, origin.y + 170), RGB(171, 200, 55)) << "card";
  ::DestroyWindow(backdrop);
  ::UnregisterClassW(backdropClass.lpszClassName, backdropClass.hInstance);
  ::DeleteObject(brush);
}

}  // namespace
}  // namespace fennow
