/*
 * Drives the tray icon and the tray menu through real Win32 windows and checks what the shell, the
 * menu and the owner window end up with. OwnerWindow does its part inside its window procedure:
 * while ShowTrayMenu tracks the menu, it records the pop-up and answers it, and a later Pump
 * delivers the command that was posted. Tests that must decide when a taskbar exists hand
 * LateShell::Notify to TrayIcon instead. LateShell's state is static, so each such test constructs
 * one first to reset it.
 */
#include "testing/win32/tray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/tray_icon.h"
#include "app/tray_menu.h"
#include "res/resource.h"
#include "testing/win32/desktop.h"

namespace fennow {
namespace {

using test::InTray;
using test::MenuItem;
using test::ReadMenu;

// A hidden top-level window that owns the icon and the menu. While the menu is tracked it reads
// the pop-up and then sends the keys of keysInMenu to the menu (none: the menu is dismissed).
class OwnerWindow {
 public:
  // Registering the class again for a second owner fails harmlessly, because the class of that
  // name already exists and CreateWindowExW finds it. The last argument, this, comes back to Proc
  // in WM_NCCREATE.
  OwnerWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FennowTrayTestOwner";
    ::RegisterClassW(&wc);
    hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, this);
  }
  ~OwnerWindow() { ::DestroyWindow(hwnd_); }
  operator HWND() const { return hwnd_; }

  std::vector<WORD> keysInMenu;
  std::vector<MenuItem> shownItems;
  HMENU shownMenu = nullptr;
  int menusShown = 0;
  std::vector<WORD> commands;

  // Handles what is queued, such as a command that the menu posted.
  void Pump() const {
    // The null window takes messages for all windows of this thread, and the loop ends when the
    // queue is empty. Posted commands are in the commands list only after this has run.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_NCCREATE) {
      ::SetWindowLongPtrW(
          hwnd, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
    }
    // Null until WM_NCCREATE has stored the pointer, so only the cases below, whose messages come
    // after creation, may use it. Creation messages fall through to DefWindowProcW.
    auto* self = reinterpret_cast<OwnerWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
      case WM_INITMENUPOPUP:
        ++self->menusShown;
        self->shownMenu = reinterpret_cast<HMENU>(wparam);
        // The items are copied now because the menu no longer exists once ShowTrayMenu has
        // returned.
        self->shownItems = ReadMenu(self->shownMenu);
        self->answered_ = false;
        return 0;
      case WM_ENTERIDLE:
        // The menu is on screen and waits for input: give it once.
        if (wparam == MSGF_MENU && !self->answered_) {
          // WM_ENTERIDLE comes again whenever the menu runs out of input, so without this flag the
          // keys would be posted repeatedly. WM_INITMENUPOPUP clears it for the next menu.
          self->answered_ = true;
          if (self->keysInMenu.empty()) ::EndMenu();
          // Posted rather than sent: the menu's own message loop takes keys from the queue and
          // would not see a direct call to this procedure.
          for (WORD key : self->keysInMenu) ::PostMessageW(hwnd, WM_KEYDOWN, key, 0);
        }
        return 0;
      case WM_COMMAND:
        self->commands.push_back(LOWORD(wparam));
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wparam, lparam);
  }

  HWND hwnd_ = nullptr;
  bool answered_ = false;
};

TEST(TrayIcon, AddsTheRecordToTheTrayAndDeletesIt) {
  OwnerWindow owner;
  HICON icon = ::LoadIconW(nullptr, IDI_APPLICATION);
  TrayIcon tray;
  ASSERT_TRUE(tray.Add(owner, icon));
  const NOTIFYICONDATAW& record = tray.Record();
  EXPECT_EQ(record.cbSize, sizeof(NOTIFYICONDATAW));
  EXPECT_EQ(record.hWnd, owner);
  EXPECT_EQ(record.uID, 1u);
  // 7 is NIF_MESSAGE (1), NIF_ICON (2) and NIF_TIP (4) together; the callback message 0x401 is
  // WM_USER (0x400) plus 1.
  EXPECT_EQ(record.uFlags, 7u);
  EXPECT_EQ(record.uCallbackMessage, 0x401u);
  EXPECT_EQ(record.hIcon, icon);
  EXPECT_STREQ(record.szTip, L"KIVO Fennow");
  EXPECT_TRUE(InTray(owner));

  tray.Delete();
  EXPECT_FALSE(InTray(owner));
}

TEST(TrayIcon, ComesBackWhenTheTaskbarIsCreatedAgainButNotAfterDelete) {
  OwnerWindow owner;
  TrayIcon tray;
  ASSERT_TRUE(tray.Add(owner, ::LoadIconW(nullptr, IDI_APPLICATION)));
  // Registering the same string gives the same number throughout the session, so this equals the
  // message a real taskbar broadcasts.
  const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");

  // A new taskbar starts without the icons of the old one.
  NOTIFYICONDATAW lost = tray.Record();
  ::Shell_NotifyIconW(NIM_DELETE, &lost);
  ASSERT_FALSE(InTray(owner));
  EXPECT_FALSE(tray.OnTaskbarCreated(WM_USER + 2));
  EXPECT_FALSE(InTray(owner));
  EXPECT_TRUE(tray.OnTaskbarCreated(taskbarCreated));
  EXPECT_TRUE(InTray(owner));

  tray.Delete();
  // Still true although no icon comes back: the result says that the message was recognised, not
  // that something was added.
  EXPECT_TRUE(tray.OnTaskbarCreated(taskbarCreated));
  EXPECT_FALSE(InTray(owner));
}

// A shell without a taskbar until the test brings one up; it keeps the icons it was given.
struct LateShell {
  // Atomic because the late-start test sets it from a second thread while Notify reads it. The
  // members are static because Notify is a plain function pointer and gets no object.
  static inline std::atomic<bool> taskbarUp = false;
  static inline int adds = 0;
  static inline std::vector<NOTIFYICONDATAW> added;
  static BOOL WINAPI Notify(DWORD message, PNOTIFYICONDATAW record) {
    if (message != NIM_ADD) return TRUE;
    // Counted before the taskbar check, so refused attempts count too; added holds only the
    // accepted ones.
    ++adds;
    if (!taskbarUp) return FALSE;
    added.push_back(*record);
    return TRUE;
  }
  LateShell() {
    taskbarUp = false;
    adds = 0;
    added.clear();
  }
};

TEST(TrayIcon, AtStartWaitsForATaskbarThatComesLate) {
  LateShell shell;
  OwnerWindow owner;
  TrayIcon tray(LateShell::Notify);
  const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
  std::thread shellStarts([&] {
    ::Sleep(300);
    // Set before the message is posted, so an attempt made in answer to that message already finds
    // the taskbar up.
    LateShell::taskbarUp = true;
    ::PostMessageW(owner, taskbarCreated, 0, 0);
  });
  const bool added = tray.AddWhenTaskbarReady(owner, ::LoadIconW(nullptr, IDI_APPLICATION), 30'000);
  // Joined before the first ASSERT, which may leave the function: destroying a thread that is
  // still joinable ends the process.
  shellStarts.join();
  ASSERT_TRUE(added);
  // At least one refused attempt and the accepted one, while added must hold exactly one record.
  EXPECT_GE(LateShell::adds, 2);
  ASSERT_EQ(LateShell::added.size(), 1u);
  EXPECT_EQ(LateShell::added[0].hWnd, owner);
  EXPECT_EQ(LateShell::added[0].uID, 1u);
  EXPECT_STREQ(LateShell::added[0].szTip, L"KIVO Fennow");
}

TEST(TrayIcon, GivesUpWhenNoTaskbarComesAndHandlesMessagesMeanwhile) {
  LateShell shell;
  OwnerWindow owner;
  TrayIcon tray(LateShell::Notify);
  ::PostMessageW(owner, WM_COMMAND, IDM_ABOUT, 0);
  EXPECT_FALSE(tray.AddWhenTaskbarReady(owner, ::LoadIconW(nullptr, IDI_APPLICATION), 1200));
  EXPECT_GE(LateShell::adds, 2) << "it never tried again";
  // The command was queued before the wait and this test never calls Pump, so only the wait itself
  // can have dispatched it.
  EXPECT_EQ(owner.commands, std::vector<WORD>{IDM_ABOUT}) << "messages waited meanwhile";
  // Never in the tray, so a new taskbar does not bring it.
  EXPECT_TRUE(tray.OnTaskbarCreated(::RegisterWindowMessageW(L"TaskbarCreated")));
  EXPECT_EQ(LateShell::added.size(), 0u);
}

TEST(TrayIcon, AWarningShowsABalloonAndStaysInTheTooltipUntilItEnds) {
  OwnerWindow owner;
  TrayIcon tray;
  ASSERT_TRUE(tray.Add(owner, ::LoadIconW(nullptr, IDI_APPLICATION)));
  ASSERT_TRUE(test::Balloons().empty());

  tray.Warn(L"Not saved", L"Read-only.\nCounting goes on.");
  std::vector<HWND> balloons;
  // The condition assigns balloons as it tests, which leaves the list that satisfied it for the
  // checks below.
  ASSERT_TRUE(test::Eventually([&] { return !(balloons = test::Balloons()).empty(); }, 5000))
      << "no balloon";
  EXPECT_EQ(balloons.size(), 1u);
  EXPECT_EQ(test::TextOf(balloons[0]), L"Read-only.\nCounting goes on.");
  EXPECT_STREQ(tray.Record().szTip, L"KIVO Fennow\nNot saved");
  EXPECT_EQ(tray.Record().uFlags, 7u);  // the balloon is no part of the record

  // A new taskbar brings the icon back with the warning in its tooltip, and no second balloon.
  NOTIFYICONDATAW lost = tray.Record();
  ::Shell_NotifyIconW(NIM_DELETE, &lost);
  tray.OnTaskbarCreated(::RegisterWindowMessageW(L"TaskbarCreated"));
  EXPECT_TRUE(InTray(owner));
  EXPECT_STREQ(tray.Record().szTip, L"KIVO Fennow\nNot saved");

  tray.EndWarning();
  EXPECT_STREQ(tray.Record().szTip, L"KIVO Fennow");
  EXPECT_TRUE(InTray(owner));
  tray.Delete();
  // Waits until the balloon is gone, since a test that begins by expecting no balloons would
  // otherwise find this one.
  EXPECT_TRUE(test::Eventually([] { return test::Balloons().empty(); }, 5000));
}

// Texts from a language file may be of any length: they are cut to the record's fields.
TEST(TrayIcon, AWarningTooLongForTheRecordIsCut) {
  OwnerWindow owner;
  TrayIcon tray;
  ASSERT_TRUE(tray.Add(owner, ::LoadIconW(nullptr, IDI_APPLICATION)));
  tray.Warn(std::wstring(1000, L't'), std::wstring(1000, L'x'));
  const std::wstring tip = tray.Record().szTip;
  // One place is kept for the terminating null: a field of 128 characters holds 127. The name and
  // the line break take 11 + 1 = 12 of them, which leaves 115 for the title.
  EXPECT_EQ(tip.size(), std::size(tray.Record().szTip) - 1);
  EXPECT_EQ(tip, L"KIVO Fennow\n" + std::wstring(tip.size() - 12, L't'));
  std::vector<HWND> balloons;
  ASSERT_TRUE(test::Eventually([&] { return !(balloons = test::Balloons()).empty(); }, 5000));
  // The balloon text is cut in the same way, to 255 characters and the null in a field of 256.
  EXPECT_EQ(test::TextOf(balloons[0]), std::wstring(255, L'x'));
  tray.Delete();
  EXPECT_TRUE(test::Eventually([] { return test::Balloons().empty(); }, 5000));
}

TEST(TrayRequest, OnlyIconOneAndThreeMouseMessagesAskForAnything) {
  struct Case {
    WPARAM id;
    LPARAM message;
    TrayRequest request;
  };
  // Button-down messages ask and the matching button-up messages do not, so one click makes one
  // request. The id 0x10001 has 1 in its low word and would pass for icon 1 if it were cut to 16
  // bits.
  const Case cases[] = {
      {1, WM_RBUTTONDOWN, TrayRequest::kMenu},    {1, WM_CONTEXTMENU, TrayRequest::kMenu},
      {1, WM_LBUTTONDOWN, TrayRequest::kShow},    {1, WM_LBUTTONUP, TrayRequest::kNothing},
      {1, WM_RBUTTONUP, TrayRequest::kNothing},   {1, WM_LBUTTONDBLCLK, TrayRequest::kNothing},
      {1, WM_MOUSEMOVE, TrayRequest::kNothing},   {0, WM_LBUTTONDOWN, TrayRequest::kNothing},
      {2, WM_RBUTTONDOWN, TrayRequest::kNothing}, {0x10001, WM_LBUTTONDOWN, TrayRequest::kNothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrayRequestFor(c.id, c.message), c.request)
        << "icon " << c.id << ", message " << c.message;
  }
}

TEST(TrayMenu, ShowsTheLanguageTextsInResourceOrderWithSeparators) {
  OwnerWindow owner;
  LanguageTexts texts;
  texts.exitItem = L"Beenden";
  texts.aboutItem = L"Über";
  texts.helpItem = L"Hilfe";
  texts.historyItem = L"Verlauf";
  // True even though the menu is dismissed: the result tells that the menu was shown, not that an
  // item was chosen.
  ASSERT_TRUE(ShowTrayMenu(owner, {200, 300}, texts));
  ASSERT_EQ(owner.menusShown, 1);
  const std::vector<MenuItem> expected = {
      {IDM_HISTORY, L"Verlauf"}, {IDM_HELP, L"Hilfe"}, {0, L""}, {IDM_EXIT, L"Beenden"}, {0, L""},
      {IDM_ABOUT, L"Über"}};
  EXPECT_EQ(owner.shownItems, expected);
  // Dismissed without a choice: no command, and the menu is gone.
  owner.Pump();
  EXPECT_TRUE(owner.commands.empty());
  EXPECT_FALSE(::IsMenu(owner.shownMenu));
}

TEST(TrayMenu, TheChosenItemReachesTheOwnerAsItsCommand) {
  struct Case {
    std::vector<WORD> keys;
    WORD command;
  };
  // The first Down selects the first item and the arrows skip separators, so the third Down goes
  // from Help straight to Exit. Up with nothing selected starts at the last item, About.
  const Case cases[] = {
      {{VK_DOWN, VK_RETURN}, IDM_HISTORY},
      {{VK_DOWN, VK_DOWN, VK_RETURN}, IDM_HELP},
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, IDM_EXIT},
      {{VK_UP, VK_RETURN}, IDM_ABOUT},
  };
  for (const Case& c : cases) {
    // A new owner for each case, so commands holds nothing from the case before.
    OwnerWindow owner;
    owner.keysInMenu = c.keys;
    ASSERT_TRUE(ShowTrayMenu(owner, {200, 300}, LanguageTexts{}));
    owner.Pump();
    EXPECT_EQ(owner.commands, std::vector<WORD>{c.command});
  }
}

TEST(TrayMenu, AModuleWithoutTheMenuShowsNothing) {
  OwnerWindow owner;
  // kernel32.dll is loaded in every Win32 process, so the handle is valid but the module has no
  // such menu, and the call must fail before a pop-up opens.
  EXPECT_FALSE(
      ShowTrayMenu(owner, {200, 300}, LanguageTexts{}, ::GetModuleHandleW(L"kernel32.dll")));
  EXPECT_EQ(owner.menusShown, 0);
}

}  // namespace
}  // namespace fennow
