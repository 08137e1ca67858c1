// The whole panel as the application object runs it (one modal run of CPowerSavingDlg on the
// simulated drive bus), driven from a second thread with real mouse and keyboard input, through
// Wine's own tray.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/power_saving_app.h"
#include "app/power_saving_dlg.h"
#include "app/program.h"
#include "common/utf8.h"
#include "res/panel_layout.h"
#include "res/resource.h"
#include "testing/win32/desktop.h"
#include "testing/win32/tray.h"

namespace fennow {
namespace {

using test::Eventually;
using test::InstallDirectory;
using test::InTray;
using test::MenuItem;
using test::ReadMenu;
using test::TextOf;

constexpr char kOneDrive[] = "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\n";
// A language of its own, so that every text shown is known to come from the file.
const std::wstring kLanguage = L"1031";
constexpr char kLanguageFile[] =
    "[1031]\r\nA002=Beenden\r\nA003=Info\r\nA005=KIVO _ Optische Speicher\r\n"
    "A006=Fennow DE\r\nA007=(C) KIVO AG\r\nA008=Hilfe\r\nA018=Verlauf\r\n";
const POINT kAway{10, 1070};

// Real input, as the X server delivers it.
void Key(WORD key, bool up = false) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  ::SendInput(1, &input, sizeof(input));
}
void Press(WORD key) {
  Key(key);
  Key(key, true);
}
// The point goes with the buttons, in the same input: a pointer only moved before them may not
// have reached the server when they do, and they land where it was.
void Click(POINT at, bool right = false) {
  ::SetCursorPos(at.x, at.y);
  // Absolute coordinates run from 0 to 65536 across the screen; each is rounded up into its pixel.
  const auto absolute = [](LONG pixel, int metric) {
    const LONG size = ::GetSystemMetrics(metric);
    return (pixel * 65536 + size - 1) / size;
  };
  INPUT input[3]{};
  input[0].type = input[1].type = input[2].type = INPUT_MOUSE;
  input[0].mi.dx = absolute(at.x, SM_CXSCREEN);
  input[0].mi.dy = absolute(at.y, SM_CYSCREEN);
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  ::SendInput(3, input, sizeof(INPUT));
}

// Wine hands the focus on by X events that come a moment after a window closes or shows, or
// after a click in the tray: a menu opened then is closed by them, and keys sent then go to the
// window that had the focus before. This waits until the foreground window has stayed the same for
// a fifth of a second.
bool SteadyFocus() {
  HWND last = nullptr;
  int steady = 0;
  return Eventually([&] {
    const HWND now = ::GetForegroundWindow();
    steady = now == last ? steady + 1 : 0;
    last = now;
    return steady >= 10;  // polls 20 ms apart
  });
}

// Brings the window to the front for the keys that follow, and waits until it stays there.
void InFront(HWND window) {
  ::SetForegroundWindow(window);
  EXPECT_TRUE(Eventually([&] { return ::GetForegroundWindow() == window; }))
      << "it did not come to the front";
  EXPECT_TRUE(SteadyFocus() && ::GetForegroundWindow() == window) << "it lost the focus again";
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
POINT Centre(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  return Centre(r);
}

std::vector<HWND> Children(HWND parent, const wchar_t* className) {
  std::vector<HWND> found;
  for (HWND w = ::FindWindowExW(parent, nullptr, className, nullptr); w != nullptr;
       w = ::FindWindowExW(parent, w, className, nullptr)) {
    if (::IsWindowVisible(w)) found.push_back(w);
  }
  return found;
}

// The tooltips on screen, balloons aside.
std::vector<HWND> Tooltips() {
  std::vector<HWND> tips = Children(nullptr, L"tooltips_class32");
  std::erase_if(tips,
                [](HWND t) { return (::GetWindowLongPtrW(t, GWL_STYLE) & TTS_BALLOON) != 0; });
  return tips;
}

// A point of the icon that no balloon covers: a balloon points at the icon's centre.
POINT FreePointOf(HWND icon) {
  RECT r;
  ::GetWindowRect(icon, &r);
  const POINT corners[] = {{r.left + 2, r.top + 2},
                           {r.right - 3, r.top + 2},
                           {r.left + 2, r.bottom - 3},
                           {r.right - 3, r.bottom - 3}};
  for (const POINT& p : corners) {
    bool covered = false;
    for (HWND balloon : test::Balloons()) {
      RECT b;
      ::GetWindowRect(balloon, &b);
      covered = covered || ::PtInRect(&b, p);
    }
    if (!covered) return p;
  }
  return Centre(r);
}

// The tooltip that Wine's tray shows while the pointer rests on the icon.
std::wstring TooltipOf(HWND icon) {
  const POINT at = FreePointOf(icon);
  std::wstring tip;
  ::SetCursorPos(at.x - 1, at.y - 1);
  ::Sleep(50);
  ::SetCursorPos(at.x, at.y);
  Eventually(
      [&] {
        for (HWND t : Tooltips()) tip = TextOf(t);
        return !tip.empty();
      },
      3000);
  ::SetCursorPos(kAway.x, kAway.y);
  Eventually([] { return Tooltips().empty(); }, 3000);
  return tip;
}

constexpr wchar_t kTip[] = L"KIVO Fennow";

// The icon in Wine's tray with that tooltip.
HWND OurTrayIcon(const std::wstring& tip = kTip) {
  HWND tray = ::FindWindowW(L"__winex11_standalone_tray", nullptr);
  for (HWND icon : Children(tray, L"__winex11_tray_icon")) {
    if (TooltipOf(icon) == tip) return icon;
  }
  return nullptr;
}

// The pop-up menu on screen, if any.
HMENU TrackedMenu() {
  for (HWND w : Children(nullptr, L"#32768")) {
    return reinterpret_cast<HMENU>(::SendMessageW(w, MN_GETHMENU, 0, 0));
  }
  return nullptr;
}

// Clicks the item of the tracked menu that carries command.
void ChooseFromMenu(HMENU menu, UINT command) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    if (::GetMenuItemID(menu, i) != command) continue;
    RECT r;
    ::GetMenuItemRect(nullptr, menu, i, &r);
    Click(Centre(r));
    return;
  }
  ADD_FAILURE() << "no item " << command;
}

// Opens the tray menu with a right click on the icon; nullptr when no menu shows.
HMENU OpenTrayMenu(HWND icon) {
  SteadyFocus();
  Click(Centre(icon), true);
  HMENU menu = nullptr;
  Eventually([&] { return (menu = TrackedMenu()) != nullptr; });
  return menu;
}

BOOL CALLBACK CollectDialog(HWND window, LPARAM found) {
  if (test::ClassName(window) == L"#32770" && ::IsWindowVisible(window)) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  }
  return TRUE;
}

// Sends the window nothing: its thread may not answer.
BOOL CALLBACK DescribeWindow(HWND window, LPARAM into) {
  wchar_t title[256] = L"";
  ::InternalGetWindowText(window, title, 256);
  const std::wstring text = test::ClassName(window) + L" \"" + title + L"\"" +
                            (::IsWindowVisible(window) ? L" visible\n" : L" hidden\n");
  *reinterpret_cast<std::string*>(into) += Utf8(text);
  return TRUE;
}

// A line for each top-level window of the thread, to tell what holds it.
std::string WindowsOf(DWORD thread) {
  std::string lines;
  ::EnumThreadWindows(thread, DescribeWindow, reinterpret_cast<LPARAM>(&lines));
  return lines;
}

HWND DialogWith(DWORD thread, int controlId) {
  std::vector<HWND> dialogs;
  ::EnumThreadWindows(thread, CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
  for (HWND d : dialogs) {
    if (::GetDlgItem(d, controlId) != nullptr) return d;
  }
  return nullptr;
}

struct AboutBoxTexts {
  std::wstring maker, product, copyright, version;
  bool operator==(const AboutBoxTexts&) const = default;
};
void PrintTo(const AboutBoxTexts& t, std::ostream* out) {
  *out << testing::PrintToString(
      std::vector<std::wstring>{t.maker, t.product, t.copyright, t.version});
}

// Reads the about box once it shows and closes it with Escape.
AboutBoxTexts ReadAndCloseAboutBox(DWORD thread) {
  HWND about = nullptr;
  if (!Eventually([&] { return (about = DialogWith(thread, IDC_ABOUT_VERSION)) != nullptr; })) {
    return {};
  }
  AboutBoxTexts texts{TextOf(::GetDlgItem(about, IDC_ABOUT_MAKER)),
                      TextOf(::GetDlgItem(about, IDC_ABOUT_PRODUCT)),
                      TextOf(::GetDlgItem(about, IDC_ABOUT_COPYRIGHT)),
                      TextOf(::GetDlgItem(about, IDC_ABOUT_VERSION))};
  InFront(about);
  Press(VK_ESCAPE);
  EXPECT_TRUE(Eventually([&] { return !::IsWindow(about); })) << "Escape left the about box open";
  SteadyFocus();
  return texts;
}

// Sets a string value of the simulator's registry key, which the panel here reads, or deletes it
// without a value.
void WriteRegistry(const wchar_t* name, const std::wstring* value) {
  HKEY key;
  ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, test::kSimulatorKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                    &key, nullptr);
  if (value == nullptr) {
    ::RegDeleteValueW(key, name);
  } else {
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                     static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
  }
  ::RegCloseKey(key);
}

// Registers the stand-in beside this test as the system's iexplore for as long as it lives, and
// then puts back what was registered before.
class RegisteredStandIn {
 public:
  RegisteredStandIn() {
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      nullptr, &key_, nullptr);
    wchar_t old[MAX_PATH];
    DWORD size = sizeof old;
    DWORD type = 0;
    if (::RegQueryValueExW(key_, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) ==
        ERROR_SUCCESS) {
      old_.assign(old, size / sizeof(wchar_t));
      type_ = type;
    }
    const std::wstring standIn = test::ProgramDirectory() + L"iexplore.exe";
    Set(REG_SZ, standIn.c_str(), (standIn.size() + 1) * sizeof(wchar_t));
  }
  ~RegisteredStandIn() {
    if (type_ != REG_NONE) {
      Set(type_, old_.c_str(), old_.size() * sizeof(wchar_t));
    } else {
      ::RegDeleteValueW(key_, nullptr);
    }
    ::RegCloseKey(key_);
  }
  RegisteredStandIn(const RegisteredStandIn&) = delete;
  RegisteredStandIn& operator=(const RegisteredStandIn&) = delete;

 private:
  static constexpr wchar_t kKey[] =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
  void Set(DWORD type, const wchar_t* value, std::size_t bytes) {
    ::RegSetValueExW(key_, nullptr, 0, type, reinterpret_cast<const BYTE*>(value),
                     static_cast<DWORD>(bytes));
  }
  HKEY key_ = nullptr;
  std::wstring old_;
  DWORD type_ = REG_NONE;
};

// Whether the tray still held the panel's icon when the panel's window was being destroyed:
// Wine drops the icons of a destroyed window itself, so only this moment tells.
struct DestroyWatch {
  bool destroyed = false;
  bool iconAtDestroy = false;
};
DestroyWatch g_watch;

LRESULT CALLBACK WatchDestroy(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && call->message == WM_DESTROY &&
      ::GetDlgItem(call->hwnd, IDC_DRIVE_LIST) != nullptr) {
    g_watch = {true, InTray(call->hwnd)};
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

class TrayProgramTest : public ::testing::Test {
 public:
  void SetUp() override {
    TheProgram().ledger = SavingsLedger{};
    TheProgram().current = CurrentDrive{};
    std::filesystem::create_directories(dir_);
    install_.Write(subfolder_ + L"SimDrives.ini", kOneDrive);
    install_.Write(subfolder_ + L"language.ini", kLanguageFile);
    WriteRegistry(L"install", &dir_);
    WriteRegistry(L"Installer Langurage", &kLanguage);
    ::SetCursorPos(kAway.x, kAway.y);
  }
  void TearDown() override { WriteRegistry(L"Installer Langurage", nullptr); }

  // Runs the panel on this thread as the application object does, while script drives it from a
  // second thread; returns when both have ended. Should the script leave the panel running, the
  // run is ended by force and the test fails; should this thread not come back even then (a modal
  // loop that a quit message does not end), the test program ends with the failure.
  void Run(void (*script)(TrayProgramTest&)) {
    uiThread_ = ::GetCurrentThreadId();
    g_watch = {};
    HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROC, WatchDestroy, nullptr, uiThread_);
    std::atomic<bool> ended = false;
    std::thread driver([this, script, &ended] {
      script(*this);
      if (!Eventually([this] { return Panel() == nullptr; })) {
        ADD_FAILURE() << "the panel did not end";
        ::PostThreadMessageW(uiThread_, WM_QUIT, 0, 0);
        if (!Eventually([&] { return ended.load(); })) {
          std::fprintf(stderr, "the panel's thread did not come back; its windows:\n%s",
                       WindowsOf(uiThread_).c_str());
          std::fflush(stderr);
          ::TerminateProcess(::GetCurrentProcess(), 3);
        }
      }
    });
    {
      CPowerSavingDlg panel;
      panel.DoModal();
    }
    ended = true;
    driver.join();
    ::UnhookWindowsHookEx(hook);
    MSG quit;
    ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }

  HWND Panel() const { return DialogWith(uiThread_, IDC_DRIVE_LIST); }
  // Waits for the panel at start, with its icon in the tray.
  HWND StartedPanel() const {
    HWND panel = nullptr;
    Eventually([&] { return (panel = Panel()) != nullptr && InTray(panel); });
    return panel;
  }

  // The install directory has a blank in its name, as every one under "Program Files" has.
  const std::wstring subfolder_ = L"KIVO Fennow\\";
  const RegisteredStandIn browser_;
  InstallDirectory install_{test::kSimulatorKey};
  const std::wstring dir_ = install_.Directory() + subfolder_;
  DWORD uiThread_ = 0;
};

void Minimize(HWND panel) {
  Click(Centre(::GetDlgItem(panel, IDC_MINIMIZE_BUTTON)));
  EXPECT_TRUE(Eventually([&] { return !::IsWindowVisible(panel); })) << "minimize left it shown";
  EXPECT_TRUE(::IsIconic(panel));
}

TEST_F(TrayProgramTest, LivesInTheTrayInTheLanguageOfTheFileAndEndsWithExitWhileHidden) {
  static std::wstring browserLog;
  browserLog = dir_ + L"browser.log";
  ::SetEnvironmentVariableW(L"FENNOW_TEST_BROWSER_LOG", browserLog.c_str());

  Run([](TrayProgramTest& t) {
    HWND panel = t.StartedPanel();
    ASSERT_NE(panel, nullptr) << "no panel with its icon in the tray";
    EXPECT_TRUE(::IsWindowVisible(panel));
    HWND icon = OurTrayIcon();
    ASSERT_NE(icon, nullptr) << "no icon in Wine's tray shows \"KIVO Fennow\"";

    // Hidden in the tray, and callbacks for another icon id change nothing.
    Minimize(panel);
    for (WPARAM id : {0, 2}) {
      for (LPARAM message : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_CONTEXTMENU}) {
        ::PostMessageW(panel, WM_TRAY_NOTIFY, id, message);
      }
    }
    ::Sleep(500);
    EXPECT_FALSE(::IsWindowVisible(panel));
    EXPECT_EQ(TrackedMenu(), nullptr);

    // A left click on the icon shows the panel at its place, restored. The restore clears the
    // minimized state before it moves the window, so the place is awaited with the state.
    Click(Centre(icon));
    const POINT place{::GetSystemMetrics(SM_CXSCREEN) - panel::kFromScreenRight,
                      ::GetSystemMetrics(SM_CYSCREEN) / 2 - panel::kAboveScreenMiddle};
    RECT r{};
    const auto restored = [&] {
      ::GetWindowRect(panel, &r);
      return ::IsWindowVisible(panel) && !::IsIconic(panel) && r.left == place.x &&
             r.top == place.y;
    };
    EXPECT_TRUE(Eventually(restored)) << "shown at " << r.left << "," << r.top;
    ::SetCursorPos(kAway.x, kAway.y);

    // The menu, opened while the panel is hidden, in the file's language; the panel stays hidden.
    Minimize(panel);
    HMENU menu = OpenTrayMenu(icon);
    ASSERT_NE(menu, nullptr) << "a right click on the icon showed no menu";
    const std::vector<MenuItem> expected = {
        {IDM_HISTORY, L"Verlauf"}, {IDM_HELP, L"Hilfe"}, {0, L""}, {IDM_EXIT, L"Beenden"}, {0, L""},
        {IDM_ABOUT, L"Info"}};
    EXPECT_EQ(ReadMenu(menu), expected);
    EXPECT_FALSE(::IsWindowVisible(panel));

    // About from the tray menu; the panel stays hidden.
    ChooseFromMenu(menu, IDM_ABOUT);
    const AboutBoxTexts aboutTexts{L"KIVO _ Optische Speicher", L"Fennow DE", L"(C) KIVO AG",
                                   L"1.01.55"};
    EXPECT_EQ(ReadAndCloseAboutBox(t.uiThread_), aboutTexts);
    EXPECT_FALSE(::IsWindowVisible(panel));

    // About from the system menu of the shown panel.
    Click(Centre(icon));
    EXPECT_TRUE(Eventually(restored)) << "shown at " << r.left << "," << r.top;
    ::SetCursorPos(kAway.x, kAway.y);
    InFront(panel);
    Key(VK_MENU);
    Press(VK_SPACE);
    Key(VK_MENU, true);
    HMENU systemMenu = nullptr;
    ASSERT_TRUE(Eventually([&] { return (systemMenu = TrackedMenu()) != nullptr; }))
        << "Alt+Space showed no system menu";
    ChooseFromMenu(systemMenu, IDM_ABOUTBOX);
    EXPECT_EQ(ReadAndCloseAboutBox(t.uiThread_), aboutTexts);

    // Help starts the browser with the page's path as one argument.
    menu = OpenTrayMenu(icon);
    ASSERT_NE(menu, nullptr);
    ChooseFromMenu(menu, IDM_HELP);
    std::string log;
    EXPECT_TRUE(Eventually([&] {
      return !(log = t.install_.Read(t.subfolder_ + L"browser.log")).empty();
    })) << "the browser was not started";
    const std::wstring commandLine(reinterpret_cast<const wchar_t*>(log.data()),
                                   log.size() / sizeof(wchar_t));
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(commandLine.c_str(), &argc);
    ASSERT_EQ(argc, 2) << std::string(commandLine.begin(), commandLine.end());
    EXPECT_EQ(std::wstring(argv[1]), t.dir_ + L"Help\\help.mht");
    ::LocalFree(argv);

    // A new taskbar starts without the old one's icons and announces itself.
    NOTIFYICONDATAW lost{};
    lost.cbSize = sizeof(lost);
    lost.hWnd = panel;
    lost.uID = 1;
    ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &lost));
    ::PostMessageW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(Eventually([&] { return InTray(panel); })) << "the icon did not come back";
    icon = OurTrayIcon();
    ASSERT_NE(icon, nullptr) << "the icon came back without its tooltip";

    // Exit while hidden ends the program.
    Minimize(panel);
    menu = OpenTrayMenu(icon);
    ASSERT_NE(menu, nullptr);
    ChooseFromMenu(menu, IDM_EXIT);
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(panel); }));
  });
  EXPECT_TRUE(g_watch.destroyed);
  EXPECT_FALSE(g_watch.iconAtDestroy) << "the icon outlived its window";
}

// The platform's close command, from the keyboard and from the system menu, ends the program as
// the close button does: with the icon taken out of the tray.
TEST_F(TrayProgramTest, TheSystemCloseCommandRemovesTheIcon) {
  struct Ending {
    const char* name;
    void (*close)(HWND panel);
  };
  static const Ending endings[] = {
      {"Alt+F4",
       [](HWND panel) {
         InFront(panel);
         Key(VK_MENU);
         Press(VK_F4);
         Key(VK_MENU, true);
       }},
      {"Close in the system menu",
       [](HWND panel) {
         InFront(panel);
         Key(VK_MENU);
         Press(VK_SPACE);
         Key(VK_MENU, true);
         HMENU systemMenu = nullptr;
         ASSERT_TRUE(Eventually([&] { return (systemMenu = TrackedMenu()) != nullptr; }));
         ChooseFromMenu(systemMenu, SC_CLOSE);
       }},
  };
  static const Ending* ending;
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    ending = &e;
    Run([](TrayProgramTest& t) {
      HWND panel = t.StartedPanel();
      ASSERT_NE(panel, nullptr);
      ending->close(panel);
      EXPECT_TRUE(Eventually([&] { return !::IsWindow(panel); }));
    });
    EXPECT_TRUE(g_watch.destroyed);
    EXPECT_FALSE(g_watch.iconAtDestroy) << "the icon outlived its window";
  }
}

// While the accumulation file is read-only the totals go on in memory. The user is warned once
// per run of failed saves, in a balloon that stays the one balloon through the cycles that follow
// (another request would replace it), and the tooltip says so until a save lands.
TEST_F(TrayProgramTest, FailingSavesAreToldOnceAndTheirTotalsSavedLater) {
  static std::wstring file;
  file = dir_ + L"Fennow.ini";
  install_.Write(subfolder_ + L"SimDrives.ini",
                 "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\n"
                 "Counter=5000,5030,5060,5090,5120,5150\n");
  install_.Write(subfolder_ + L"Fennow.ini", "[Accumulative Data1]\r\n");
  ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));

  Run([](TrayProgramTest& t) {
    HWND panel = t.StartedPanel();
    ASSERT_NE(panel, nullptr);
    auto cycle = [&] { ::SendMessageW(panel, WM_TIMER, 0, 0); };
    auto accumulatedWh = [&] { return TextOf(::GetDlgItem(panel, IDC_ACC_POWER_SAVING)); };

    // The first cycle's save failed: the language file has no texts for it, so they are English.
    std::vector<HWND> balloons;
    ASSERT_TRUE(Eventually([&] { return !(balloons = test::Balloons()).empty(); })) << "no balloon";
    ASSERT_EQ(balloons.size(), 1u);
    const HWND first = balloons[0];
    EXPECT_EQ(TextOf(first),
              L"Fennow.ini is read-only.\n"
              L"Counting goes on; the totals are saved once the file can be written.");
    for (int i = 0; i < 3; ++i) {
      cycle();
      EXPECT_TRUE(::IsWindow(first)) << "cycle " << i + 2 << " warned again";
      EXPECT_EQ(test::Balloons(), std::vector<HWND>{first});
    }
    EXPECT_EQ(accumulatedWh(), L"1.67");  // 90 minutes, none of them lost
    EXPECT_NE(OurTrayIcon(std::wstring(kTip) + L"\nThe totals cannot be saved"), nullptr)
        << "the tooltip does not tell";

    // Writable again: the next save holds every minute, and the tooltip is back to normal.
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    cycle();
    std::wstring wh = accumulatedWh();
    std::erase(wh, L'.');
    const std::string stored = t.install_.Read(t.subfolder_ + L"Fennow.ini");
    EXPECT_NE(stored.find("[Accumulative Data1]\r\nPower Saving=" +
                          std::string(wh.begin(), wh.end()) + "\r\nReduce CO2="),
              std::string::npos);
    EXPECT_NE(stored.find("\r\nDay=0\r\nHour=2\r\nMinute=0\r\n[Accumulative Data2]"),
              std::string::npos);
    EXPECT_NE(OurTrayIcon(), nullptr) << "the tooltip still warns";

    // A new run of failures gets its own warning.
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    cycle();
    EXPECT_TRUE(Eventually([&] {
      balloons = test::Balloons();
      return balloons.size() == 1 && balloons[0] != first;
    })) << "no second warning";

    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(panel); }));
  });
}

// A Fennow.ini with no totals in it at all (here a picture saved under its name) is kept under
// another name before the first save replaces it, and the user is told so once.
TEST_F(TrayProgramTest, AFileWithoutTotalsIsKeptAsideAndToldOnce) {
  install_.Write(subfolder_ + L"SimDrives.ini",
                 "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000\nStep=30\n");
  install_.Write(subfolder_ + L"Fennow.ini", "\x89PNG\r\n\x1a\n");
  Run([](TrayProgramTest& t) {
    HWND panel = t.StartedPanel();
    ASSERT_NE(panel, nullptr);
    std::vector<HWND> balloons;
    ASSERT_TRUE(Eventually([&] { return !(balloons = test::Balloons()).empty(); })) << "no balloon";
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(TextOf(balloons[0]),
              L"Fennow.ini held no totals. It was kept as:\n" + t.dir_ + L"Fennow.ini.unreadable");
    EXPECT_EQ(t.install_.Read(t.subfolder_ + L"Fennow.ini.unreadable"), "\x89PNG\r\n\x1a\n");
    EXPECT_NE(t.install_.Read(t.subfolder_ + L"Fennow.ini").find("[Accumulative Data999]"),
              std::string::npos);
    ::SendMessageW(panel, WM_TIMER, 0, 0);
    EXPECT_EQ(test::Balloons(), balloons) << "told again";
    EXPECT_NE(OurTrayIcon(), nullptr) << "the tooltip warns";
    ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(panel); }));
  });
}

// A read-only Fennow.ini that holds code 1's section alone, and 90 minutes counted on code 1 since
// the baseline.
constexpr char kSeed[] = "[Accumulative Data1]\r\nDay=0\r\n";
constexpr char kNinetyMinutes[] =
    "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5030,5060,5090\n";

class ExitTest : public TrayProgramTest {
 public:
  void SetUp() override {
    TrayProgramTest::SetUp();
    install_.Write(subfolder_ + L"SimDrives.ini", kNinetyMinutes);
    install_.Write(subfolder_ + L"Fennow.ini", kSeed);
    ASSERT_TRUE(::SetFileAttributesW(File().c_str(), FILE_ATTRIBUTE_READONLY));
  }
  void TearDown() override {
    ::SetFileAttributesW(File().c_str(), FILE_ATTRIBUTE_NORMAL);
    TrayProgramTest::TearDown();
  }
  std::wstring File() const { return dir_ + L"Fennow.ini"; }

  // The started panel after three more cycles: 90 minutes that the file lacks. The first
  // cycle's warning has come up over the icon by then.
  HWND CountedPanel() const {
    HWND panel = StartedPanel();
    EXPECT_TRUE(Eventually([] { return !test::Balloons().empty(); })) << "no balloon";
    for (int i = 0; i < 3; ++i) ::SendMessageW(panel, WM_TIMER, 0, 0);
    return panel;
  }
  // The exit question on screen, if any.
  HWND Question() const { return DialogWith(uiThread_, IDNO); }
  std::wstring ExpectedQuestion() const {
    return L"Fennow.ini is read-only.\nExit anyway? The power-saving time counted since the last "
           L"save, 90 min, is not in " +
           File() + L" and will be lost.";
  }
};

// The tray menu as a right click on the icon opens it, though the save warning's balloon lies
// over the icon, and Wine's tray gives a click there to the balloon.
void ChooseExit(HWND panel) {
  ::PostMessageW(panel, WM_TRAY_NOTIFY, TrayIcon::kIconId, WM_RBUTTONDOWN);
  HMENU menu = nullptr;
  ASSERT_TRUE(Eventually([&] { return (menu = TrackedMenu()) != nullptr; })) << "no menu";
  ChooseFromMenu(menu, IDM_EXIT);
}
void ClickClose(HWND panel) { Click(Centre(::GetDlgItem(panel, IDC_CLOSE_BUTTON))); }

// The user's Exit, from the tray menu or the close button, asks before it loses minutes: No keeps
// the program with its icon, Yes ends it, and the file stays as it was.
TEST_F(ExitTest, TheUsersExitAsksBeforeLosingTheMinutesTheFileLacks) {
  Run([](TrayProgramTest& base) {
    auto& t = static_cast<ExitTest&>(base);
    HWND panel = t.CountedPanel();
    ASSERT_NE(panel, nullptr);
    struct Way {
      const char* name;
      void (*leave)(HWND);
    };
    for (const Way& way : {Way{"tray menu", ChooseExit}, Way{"close button", ClickClose}}) {
      SCOPED_TRACE(way.name);
      way.leave(panel);
      HWND question = nullptr;
      ASSERT_TRUE(Eventually([&] { return (question = t.Question()) != nullptr; }))
          << "no question";
      EXPECT_EQ(TextOf(question), TheApp().InstanceName());
      EXPECT_EQ(TextOf(::GetDlgItem(question, 0xFFFF)), t.ExpectedQuestion());
      const bool last = way.leave == ClickClose;
      // Clicked once it is in front: a click that only activates it would answer nothing.
      EXPECT_TRUE(Eventually([&] { return ::GetForegroundWindow() == question; }));
      Click(Centre(::GetDlgItem(question, last ? IDYES : IDNO)));
      EXPECT_TRUE(Eventually([&] { return !::IsWindow(question); }));
      if (last) break;
      EXPECT_FALSE(Eventually([&] { return !::IsWindow(panel); }, 500)) << "No ended it";
      EXPECT_TRUE(InTray(panel)) << "No took the icon away";
    }
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(panel); })) << "Yes left it running";
  });
  EXPECT_EQ(install_.Read(subfolder_ + L"Fennow.ini"), kSeed);
}

// An Exit whose one more save lands ends at once, and so does one that another program sends, as
// the setup does before it replaces the program: nobody may be there to answer. That one also
// answers an open question.
TEST_F(ExitTest, AnExitThatSavesOrThatIsSentEndsWithoutAQuestion) {
  struct Ending {
    const char* name;
    void (*exit)(ExitTest& t, HWND panel);
    bool saved;
  };
  static const Ending endings[] = {
      {"writable again, Exit from the tray menu",
       [](ExitTest& t, HWND panel) {
         ASSERT_TRUE(::SetFileAttributesW(t.File().c_str(), FILE_ATTRIBUTE_NORMAL));
         ChooseExit(panel);
       },
       true},
      {"sent from another thread",
       [](ExitTest&, HWND panel) {
         DWORD_PTR result = 0;
         EXPECT_NE(
             ::SendMessageTimeoutW(panel, WM_COMMAND, IDM_EXIT, 0, SMTO_NORMAL, 5000, &result), 0)
             << "the sent Exit did not return";
       },
       false},
      {"sent while the question is open",
       [](ExitTest& t, HWND panel) {
         ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
         ASSERT_TRUE(Eventually([&] { return t.Question() != nullptr; }));
         DWORD_PTR result = 0;
         EXPECT_NE(
             ::SendMessageTimeoutW(panel, WM_COMMAND, IDM_EXIT, 0, SMTO_NORMAL, 5000, &result), 0);
       },
       false},
  };
  static const Ending* ending;
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    ending = &e;
    ASSERT_TRUE(::SetFileAttributesW(File().c_str(), FILE_ATTRIBUTE_READONLY));
    Run([](TrayProgramTest& base) {
      auto& t = static_cast<ExitTest&>(base);
      HWND panel = t.CountedPanel();
      ASSERT_NE(panel, nullptr);
      ending->exit(t, panel);
      // A question left open would hold it running.
      EXPECT_TRUE(Eventually([&] { return !::IsWindow(panel); })) << "it did not end";
    });
    const std::string stored = install_.Read(subfolder_ + L"Fennow.ini");
    EXPECT_EQ(stored.find("[Accumulative Data1]\r\nPower Saving=167\r\nReduce CO2=103\r\n"
                          "Day=0\r\nHour=1\r\nMinute=30\r\n") != std::string::npos,
              e.saved)
        << stored;
    install_.Write(subfolder_ + L"Fennow.ini", kSeed);
  }
}

}  // namespace
}  // namespace fennow
