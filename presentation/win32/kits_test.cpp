#include "presentation/win32/kits_test.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "presentation/win32/backdrop.h"
#include "presentation/win32/button_st.h"
#include "presentation/win32/controls.h"
#include "presentation/win32/dialog_sk.h"
#include "presentation/win32/multi_color_static.h"
#include "testing/win32/desktop.h"

namespace fennow::win {
namespace {

using test::Pump;

constexpr COLORREF kGround = RGB(40, 120, 60);  // the test dialog's background picture
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kRest = RGB(200, 30, 30);
constexpr COLORREF kHot = RGB(30, 30, 200);
constexpr RECT kButtonPlace{20, 20, 52, 52};  // client pixels
constexpr RECT kTextPlace{20, 80, 220, 110};

// A 32-bit bitmap of one colour, with its top-left 6 x 6 pixels in another.
HBITMAP SolidBitmap(int width, int height, COLORREF colour, COLORREF corner) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  auto quad = [](COLORREF c) {
    return static_cast<std::uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[y * width + x] = quad(x < 6 && y < 6 ? corner : colour);
  }
  return bitmap;
}

// What the screen shows at a client point of the window.
COLORREF ScreenPixel(HWND hwnd, int x, int y) {
  POINT point{x, y};
  ::ClientToScreen(hwnd, &point);
  return test::ScreenPixel(point.x, point.y);
}

HWND ThreadWindowOfClass(const wchar_t* className) {
  std::pair<const wchar_t*, HWND> search{className, nullptr};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<std::pair<const wchar_t*, HWND>*>(param);
        if (lstrcmpiW(test::ClassName(hwnd).c_str(), s->first) != 0) return TRUE;
        s->second = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

class KitDialog : public CDialogSK {
 public:
  KitDialog() : CDialogSK(IDD_KIT_TEST) {}
  using CDialogSK::OnMessage;

  CBackdrop background;
  CButtonST button;
  CMultiColorStatic text;
  std::vector<std::pair<WORD, WORD>> commands;

 protected:
  void DoDataExchange() override {
    background.SubclassDlgItem(IDC_KIT_BACKGROUND, hwnd_);
    button.SubclassDlgItem(IDC_KIT_BUTTON, hwnd_);
    text.SubclassDlgItem(IDC_KIT_TEXT, hwnd_);
    background.AddField(text);
  }
  bool OnCommand(WORD id, WORD code, HWND) override {
    commands.emplace_back(id, code);
    return true;
  }
};

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::SetCursorPos(1900, 1060);
    ground_ = SolidBitmap(300, 150, kGround, kGround);
    rest_ = SolidBitmap(24, 24, kRest, kKey);
    hot_ = SolidBitmap(24, 24, kHot, kKey);
    ASSERT_TRUE(dialog_.Create(nullptr));
    dialog_.SetWindowPos(nullptr, 100, 100, 300, 150, SWP_NOZORDER);
    dialog_.background.MoveWindow(0, 0, 300, 150);
    dialog_.background.SetBitmap(ground_);
    Place(dialog_.button, kButtonPlace);
    Place(dialog_.text, kTextPlace);
  }
  void TearDown() override {
    dialog_.DestroyWindow();
    for (HBITMAP b : {ground_, rest_, hot_}) ::DeleteObject(b);
  }
  static void Place(const CWindow& window, const RECT& r) {
    window.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  void Repaint() {
    dialog_.InvalidateRect(nullptr, true);
    ::RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Pump(100);
  }
  COLORREF At(int x, int y) { return ScreenPixel(dialog_, x, y); }
  // What the screen shows of the text's place.
  test::ScreenGrab TextOnScreen() {
    RECT r = kTextPlace;
    ::MapWindowPoints(dialog_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return test::ScreenGrab(r);
  }
  // The button's centre and a pixel of its pictures' key-coloured corner.
  COLORREF ButtonCentre() { return At(kButtonPlace.left + 16, kButtonPlace.top + 16); }
  COLORREF ButtonCorner() { return At(kButtonPlace.left + 4 + 2, kButtonPlace.top + 4 + 2); }

  KitDialog dialog_;
  HBITMAP ground_ = nullptr, rest_ = nullptr, hot_ = nullptr;
};

TEST_F(KitTest, ColourKeyMakesTheWindowLayeredAndOpaqueAgain) {
  dialog_.SetTransparentColor(RGB(201, 202, 202), true);
  EXPECT_EQ(test::ColourKey(dialog_), RGB(201, 202, 202));

  dialog_.SetTransparentColor(RGB(201, 202, 202), false);
  EXPECT_FALSE(dialog_.GetExStyle() & WS_EX_LAYERED);
}

TEST_F(KitTest, APressOnTheSurfaceIsPostedAsACaptionPressAtTheSameScreenPoint) {
  Pump();
  dialog_.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9));
  MSG msg;
  ASSERT_TRUE(::PeekMessageW(&msg, dialog_, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(HTCAPTION));
  POINT expected{7, 9};
  ::ClientToScreen(dialog_, &expected);
  EXPECT_EQ(static_cast<short>(LOWORD(msg.lParam)), expected.x);
  EXPECT_EQ(static_cast<short>(HIWORD(msg.lParam)), expected.y);
}

TEST_F(KitTest, ButtonIsOwnerDrawnAndItsClickReachesTheParent) {
  EXPECT_EQ(dialog_.button.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
  dialog_.button.SendMessage(BM_CLICK);
  Pump();
  ASSERT_EQ(dialog_.commands.size(), 1u);
  EXPECT_EQ(dialog_.commands[0], std::make_pair(WORD{IDC_KIT_BUTTON}, WORD{BN_CLICKED}));
}

TEST_F(KitTest, SetBitmapsReportsAPictureWhoseSizeCannotBeRead) {
  EXPECT_EQ(dialog_.button.SetBitmaps(hot_, kKey, rest_, kKey), 0);
  EXPECT_EQ(dialog_.button.SetBitmaps(nullptr, kKey), 1);
  HBITMAP deleted = SolidBitmap(4, 4, kRest, kRest);
  ::DeleteObject(deleted);
  EXPECT_EQ(dialog_.button.SetBitmaps(hot_, kKey, deleted, kKey), 1);
}

TEST_F(KitTest, ButtonShowsRestThenHotUnderThePointerAndKeyPixelsShowTheParent) {
  dialog_.button.SetBitmaps(hot_, kKey, rest_, kKey);
  dialog_.button.DrawBorder(false);
  dialog_.button.DrawTransparent();
  Repaint();
  EXPECT_EQ(ButtonCentre(), kRest);
  EXPECT_EQ(ButtonCorner(), kGround);

  POINT centre{kButtonPlace.left + 16, kButtonPlace.top + 16};
  ::ClientToScreen(dialog_, &centre);
  ::SetCursorPos(centre.x, centre.y);
  Pump(200);
  EXPECT_EQ(ButtonCentre(), kHot);
  EXPECT_EQ(ButtonCorner(), kGround);

  ::SetCursorPos(1900, 1060);
  Pump(200);
  EXPECT_EQ(ButtonCentre(), kRest);
}

TEST_F(KitTest, WithoutARestPictureTheHotPictureShowsAlways) {
  dialog_.button.SetBitmaps(hot_, kKey);
  Repaint();
  EXPECT_EQ(ButtonCentre(), kHot);
}

TEST_F(KitTest, DisabledButtonIsEmbossedUnlessGreyingIsOff) {
  dialog_.button.SetBitmaps(rest_, kKey);
  dialog_.button.EnableWindow(false);
  Repaint();
  EXPECT_NE(ButtonCentre(), kRest);

  dialog_.button.SetGreyedWhenDisabled(false);
  Repaint();
  EXPECT_EQ(ButtonCentre(), kRest);
}

TEST_F(KitTest, SizeToContentTakesThePictureSizeAndKeepsThePlace) {
  RECT before;
  dialog_.button.GetWindowRect(&before);
  dialog_.button.SetBitmaps(hot_, kKey, rest_, kKey);
  dialog_.button.SizeToContent();
  RECT after;
  dialog_.button.GetWindowRect(&after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, 24);
  EXPECT_EQ(after.bottom - after.top, 24);
}

TEST_F(KitTest, TooltipIsMadeOnceAtMost400WideTakesANewTextAndShowsOnHover) {
  dialog_.button.SetBitmaps(hot_, kKey, rest_, kKey);
  dialog_.button.SetTooltipText(L"Minimize");
  HWND tip = ThreadWindowOfClass(TOOLTIPS_CLASSW);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(::SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 400);
  EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

  dialog_.button.SetTooltipText(L"Schließen");
  EXPECT_EQ(ThreadWindowOfClass(TOOLTIPS_CLASSW), tip);
  EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  wchar_t text[64] = L"";
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = dialog_.button;
  tool.uId = reinterpret_cast<UINT_PTR>(static_cast<HWND>(dialog_.button));
  tool.lpszText = text;
  ::SendMessageW(tip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, L"Schließen");

  Repaint();
  POINT centre{kButtonPlace.left + 12, kButtonPlace.top + 12};
  ::ClientToScreen(dialog_, &centre);
  ::SetCursorPos(centre.x, centre.y);
  bool shown = false;
  for (int i = 0; i < 60 && !shown; ++i) {
    Pump(50);
    shown = ::IsWindowVisible(tip) != FALSE;
  }
  EXPECT_TRUE(shown);
  ::SetCursorPos(1900, 1060);
  Pump(100);
}

// The control's own picture (as its template would give) and a copy it made are freed when
// replaced; the bitmaps given to it stay as they are.
TEST_F(KitTest, PictureStaticFreesWhatIsNotTheCallersAndKeepsWhatIs) {
  HBITMAP own = SolidBitmap(8, 8, kRest, kRest);
  ::SendMessageW(dialog_.background, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(own));
  CStatic picture(dialog_.background);
  picture.SetBitmap(rest_);
  EXPECT_EQ(::GetObjectType(own), 0u) << "the control's own picture was left behind";
  picture.SetBitmap(hot_);
  EXPECT_EQ(::GetObjectType(rest_), static_cast<DWORD>(OBJ_BITMAP));
  picture.SetBitmap(hot_);
  EXPECT_EQ(::GetObjectType(hot_), static_cast<DWORD>(OBJ_BITMAP)) << "the same one again";
  picture.SetBitmap(ground_);
  EXPECT_EQ(::GetObjectType(hot_), static_cast<DWORD>(OBJ_BITMAP));
}

// The object can end before its window, and the window before its object.
TEST(Dialog, EndsItsWindowWithItAndLetsGoOfAWindowThatEndedFirst) {
  HWND window = nullptr;
  {
    KitDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    window = dialog;
  }
  EXPECT_FALSE(::IsWindow(window));

  KitDialog dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  window = dialog;
  EXPECT_EQ(::GetWindowLongPtrW(window, DWLP_USER), reinterpret_cast<LONG_PTR>(&dialog));
  ::DestroyWindow(window);
  EXPECT_EQ(static_cast<HWND>(dialog), nullptr);
  EXPECT_FALSE(dialog.IsWindow());
}

// A message sent from another thread or process is handled inside GetMessageW, which does not
// return for it: a dialog ended from such a message must still leave its modal loop, as the
// setup's exit command finds a panel that nothing else wakes.
TEST(Dialog, EndedByAMessageFromAnotherThreadLeavesItsModalLoop) {
  class Watched : public CDialog {
   public:
    Watched() : CDialog(IDD_KIT_TEST) {}
    std::atomic<HWND> window = nullptr;

   protected:
    BOOL OnInitDialog() override {
      window = hwnd_;
      return CDialog::OnInitDialog();
    }
  } dialog;
  std::atomic<bool> returned = false;
  bool leftInTime = false;
  std::thread other([&] {
    if (!test::Eventually(
            [&] { return dialog.window != nullptr && ::IsWindowVisible(dialog.window); })) {
      return;
    }
    ::Sleep(300);  // the showing's own messages handled: the loop waits in GetMessageW
    ::SendMessageW(dialog.window, WM_COMMAND, IDCANCEL, 0);
    leftInTime = test::Eventually([&] { return returned.load(); }, 5000);
    // Lets the test end either way.
    if (!leftInTime) ::PostMessageW(dialog.window, WM_NULL, 0, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  returned = true;
  other.join();
  EXPECT_TRUE(leftInTime) << "the loop slept on after the dialog had ended";
}

TEST_F(KitTest, StaticTakesMouseInputAndItsTextIsItsWindowText) {
  EXPECT_TRUE(dialog_.text.GetStyle() & SS_NOTIFY);
  dialog_.text.SetText(L"12.50");
  EXPECT_EQ(dialog_.text.GetWindowText(), L"12.50");
}

LOGFONTW FontOf(const CWindow& window) {
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(window.SendMessage(WM_GETFONT)), sizeof font, &font);
  return font;
}

TEST_F(KitTest, AGivenFontIsTheStaticsUntilAFaceIsSetAgainWhichFreesIt) {
  const HFONT given = ::CreateFontW(-17, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0,
                                    0, 0, 0, L"Tahoma");
  dialog_.text.SetFont(given, RGB(1, 2, 3), kTextRight);
  EXPECT_EQ(reinterpret_cast<HFONT>(dialog_.text.SendMessage(WM_GETFONT)), given);
  dialog_.text.SetFont(L"Arial", 22, RGB(0, 0, 255), 0);
  EXPECT_STREQ(FontOf(dialog_.text).lfFaceName, L"Arial");
  EXPECT_EQ(::GetObjectType(given), 0u) << "the given font is still there";
}

// A label lets presses through to the window beneath (a panel dragged by its surface).
TEST_F(KitTest, LabelLetsTheMousePassAndItsTextIsItsWindowText) {
  constexpr int kId = 77;
  const HWND control = ::CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, 10,
                                         100, 80, 20, dialog_, reinterpret_cast<HMENU>(kId),
                                         ::GetModuleHandleW(nullptr), nullptr);
  CLabelStatic label;
  ASSERT_TRUE(label.SubclassDlgItem(kId, dialog_));
  EXPECT_FALSE(label.GetStyle() & SS_NOTIFY);
  label.SetText(L"Drive");
  EXPECT_EQ(label.GetWindowText(), L"Drive");
  POINT middle{50, 110};
  ::ClientToScreen(dialog_, &middle);
  EXPECT_NE(::WindowFromPoint(middle), control);
  EXPECT_EQ(::WindowFromPoint(middle), static_cast<HWND>(dialog_));
}

TEST_F(KitTest, StaticDefaultsToEightPointMsSansSerifRegular) {
  const LOGFONTW font = FontOf(dialog_.text);
  EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
  EXPECT_EQ(font.lfHeight, 8);
  EXPECT_EQ(font.lfWeight, 400);
}

TEST_F(KitTest, BoldOnceAskedForIsNeverCleared) {
  struct Step {
    UINT flags;
    LONG weight;
  };
  const Step steps[] = {{0x00, 400}, {0x80, 400}, {0x81, 900}, {0x00, 900}, {0x80, 900}};
  for (const Step& step : steps) {
    dialog_.text.SetFont(L"Arial", 22, RGB(0, 0, 255), step.flags);
    const LOGFONTW font = FontOf(dialog_.text);
    SCOPED_TRACE(step.flags);
    EXPECT_STREQ(font.lfFaceName, L"Arial");
    EXPECT_EQ(font.lfHeight, 22);
    EXPECT_EQ(font.lfWeight, step.weight);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfStrikeOut, 0);
    EXPECT_EQ(font.lfQuality, DEFAULT_QUALITY);
    EXPECT_EQ(font.lfOutPrecision, OUT_CHARACTER_PRECIS);
    EXPECT_EQ(font.lfClipPrecision, CLIP_CHARACTER_PRECIS);
  }
}

TEST_F(KitTest, TextIsPaintedInItsColourOnTheUntouchedBackgroundWithTheAlignmentOfTheLastCall) {
  const COLORREF blue = RGB(0, 0, 255);
  const int width = kTextPlace.right - kTextPlace.left;
  dialog_.text.SetText(L"0.00");
  struct Case {
    UINT flags;
    const char* alignment;
  };
  for (const Case& c : {Case{0x81, "right"}, Case{0x01, "left"}, Case{0x81, "right again"}}) {
    SCOPED_TRACE(c.alignment);
    dialog_.text.SetFont(L"Arial", 22, blue, c.flags);
    Repaint();
    RECT field = kTextPlace;
    ::MapWindowPoints(dialog_, nullptr, reinterpret_cast<POINT*>(&field), 2);
    auto [first, last] = test::InkColumns(field, blue);
    first -= field.left;
    last -= field.left;
    ASSERT_GE(first, 0);
    const int leftGap = first, rightGap = width - 1 - last;
    if (c.flags == 0x81) {
      EXPECT_LE(rightGap, 3);
      EXPECT_GT(leftGap, 100);
    } else {
      EXPECT_LE(leftGap, 3);
      EXPECT_GT(rightGap, 100);
    }
    // No fill: beside the glyphs the background picture shows.
    EXPECT_EQ(At(kTextPlace.left + (c.flags == 0x01 ? width - 2 : 1), kTextPlace.top + 1), kGround);
  }
}

// The backdrop lies at the client origin, so the text's place is the same on both.
TEST_F(KitTest, BackdropPaintingJustTheTextsPlaceShowsWhatAWholeRepaintShows) {
  dialog_.text.SetFont(L"Arial", 22, RGB(0, 0, 255), 0x81);
  dialog_.text.SetText(L"18.25");
  Repaint();
  const test::ScreenGrab whole = TextOnScreen();
  dialog_.text.SetText(L"0.00");
  Repaint();
  const test::ScreenGrab old = TextOnScreen();
  ASSERT_FALSE(old == whole);

  dialog_.text.SetText(L"18.25");
  dialog_.background.InvalidateRect(&kTextPlace, false);
  dialog_.UpdateWindow();
  Pump(100);
  EXPECT_TRUE(TextOnScreen() == whole) << "a trace of the old text, or the new one drawn otherwise";
}

// Drawn twice, the edges of smoothed glyphs would darken; erased, the text would be gone.
TEST_F(KitTest, TextFieldPaintedOnItsOwnLeavesWhatTheBackdropDrew) {
  dialog_.text.SetFont(L"Arial", 22, RGB(0, 0, 255), 0x81);
  dialog_.text.SetText(L"0.00");
  Repaint();
  const test::ScreenGrab drawn = TextOnScreen();
  ::RedrawWindow(dialog_.text, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  Pump(100);
  EXPECT_TRUE(TextOnScreen() == drawn);
}

TEST_F(KitTest, BackdropLeavesOutAHiddenTextField) {
  dialog_.text.SetFont(L"Arial", 22, RGB(0, 0, 255), 0x81);
  dialog_.text.SetText(L"0.00");
  dialog_.text.ShowWindow(SW_HIDE);
  Repaint();
  RECT field = kTextPlace;
  ::MapWindowPoints(dialog_, nullptr, reinterpret_cast<POINT*>(&field), 2);
  EXPECT_EQ(test::InkColumns(field, RGB(0, 0, 255)).first, -1);
}

}  // namespace
}  // namespace fennow::win
