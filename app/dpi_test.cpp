// The panel at the display's DPI, in this test's own process: size, places, fonts, pictures drawn
// for the scale, the tray icon's size, a change of DPI while it runs, and the about box. ctest
// runs it at 96 DPI; app/dpi_test.sh runs it again in a Wine prefix of its own at 144 and 192 DPI.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "accounting/journal.h"
#include "app/about_dlg.h"
#include "app/power_saving_dlg.h"
#include "app/program.h"
#include "common/utf8.h"
#include "presentation/history_chart.h"
#include "presentation/localization.h"
#include "presentation/win32/history_labels.h"
#include "presentation/win32/localization.h"
#include "presentation/win32/picture.h"
#include "presentation/win32/ui_font.h"
#include "res/panel_layout.h"
#include "res/resource.h"
#include "testing/language_file.h"
#include "testing/win32/desktop.h"

namespace fennow {
namespace {

using test::Pump;

// The labels of the panel, each with its place, its character height at 96 DPI and its text.
struct LabelPlace {
  int id;
  const panel::Rect& rect;
  int height;
  std::wstring LanguageTexts::*text;
};
const LabelPlace kLabels[] = {
    {IDC_TITLE_LABEL, panel::kTitleLabel, panel::kTitleHeight, &LanguageTexts::panelTitle},
    {IDC_DRIVE_LABEL, panel::kDriveLabel, panel::kTitleHeight, &LanguageTexts::driveLabel},
    {IDC_CURRENT_HEADING, panel::kCurrentHeading, panel::kHeadingHeight,
     &LanguageTexts::currentHeading},
    {IDC_POWER_SAVING_LABEL, panel::kPowerSavingLabel, panel::kLabelHeight,
     &LanguageTexts::powerSavingLabel},
    {IDC_REDUCE_CO2_LABEL, panel::kReduceCo2Label, panel::kLabelHeight,
     &LanguageTexts::reduceCo2Label},
    {IDC_ACCUMULATION_HEADING, panel::kAccumulationHeading, panel::kHeadingHeight,
     &LanguageTexts::accumulationHeading},
    {IDC_ACC_POWER_SAVING_LABEL, panel::kAccPowerSavingLabel, panel::kLabelHeight,
     &LanguageTexts::accPowerSavingLabel},
    {IDC_ACC_REDUCE_CO2_LABEL, panel::kAccReduceCo2Label, panel::kLabelHeight,
     &LanguageTexts::accReduceCo2Label},
};

constexpr char kDrive[] = "[D]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090\n";
constexpr COLORREF kBackdrop = RGB(40, 60, 200);

// Today's panel at 96 DPI as the screen showed it before the panel scaled, over kBackdrop.
Picture PanelAt96() {
  std::string path = FENNOW_SOURCE_DIR "/app/panel_at_96_dpi.png";
  std::ifstream file("Z:" + path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  return win::DecodePng(bytes.data(), bytes.size());
}

// The art of the set drawn for dpi (one of panel::kPictureDpis).
Picture Art(int resource, int dpi) {
  const int base = dpi == 96 ? IDB_SET_96 : dpi == 144 ? IDB_SET_144 : IDB_SET_192;
  return win::LoadPngResource(::GetModuleHandleW(nullptr), base + resource);
}

Picture ToPicture(const test::ScreenGrab& grab) {
  Picture picture{grab.width(), grab.height(), {}};
  for (int y = 0; y < grab.height(); ++y) {
    for (int x = 0; x < grab.width(); ++x) {
      const COLORREF c = grab.At(x, y);
      picture.pixels.push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    }
  }
  return picture;
}

// Writes the picture as a 24-bit BMP into the folder FENNOW_SCREENSHOTS names, if it names one.
void SaveScreenshot(const Picture& picture, const std::string& name) {
  const char* folder = std::getenv("FENNOW_SCREENSHOTS");
  if (folder == nullptr) return;
  test::WriteBmp(std::string(folder) + "\\" + name, picture.width, picture.height, picture.pixels);
}

// A memory device context with a bitmap selected, for reading its pixels.
struct Dc {
  explicit Dc(HBITMAP bitmap)
      : dc(::CreateCompatibleDC(nullptr)), old(::SelectObject(dc, bitmap)) {}
  ~Dc() {
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
  }
  HDC dc;
  HGDIOBJ old;
};

class DpiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW backdropClass{};
    backdropClass.lpfnWndProc = ::DefWindowProcW;
    backdropClass.hInstance = ::GetModuleHandleW(nullptr);
    backdropClass.hbrBackground = ::CreateSolidBrush(kBackdrop);
    backdropClass.lpszClassName = L"FennowDpiBackdrop";
    ::RegisterClassW(&backdropClass);
  }
  void SetUp() override {
    TheProgram().ledger = SavingsLedger{};
    TheProgram().current = CurrentDrive{};
    ::SetCursorPos(10, 1070);
    // Under the whole screen, so that the panel's keyed surround shows one known colour.
    backdrop_ = ::CreateWindowExW(0, L"FennowDpiBackdrop", L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                  ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    install_.Write(L"SimDrives.ini", kDrive);
    ASSERT_TRUE(panel_.Create(nullptr));
    Pump(300);
  }
  void TearDown() override {
    Close(panel_);
    ::DestroyWindow(backdrop_);
  }
  static void Close(CPowerSavingDlg& panel) {
    if (!panel.IsWindow()) return;
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CLOSE_BUTTON, BN_CLICKED),
                      reinterpret_cast<LPARAM>(panel.GetDlgItem(IDC_CLOSE_BUTTON)));
    panel.DestroyWindow();
  }
  HWND Item(int id) const { return panel_.GetDlgItem(id); }
  RECT ClientRectOf(int id) const {
    RECT r;
    ::GetWindowRect(Item(id), &r);
    ::MapWindowPoints(nullptr, panel_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  Picture Screen() const {
    RECT r;
    panel_.GetWindowRect(&r);
    return ToPicture(test::ScreenGrab(r));
  }
  static void ExpectPlaces(HWND panel, int dpi);

  const int dpi_ = win::SystemDpi();
  test::InstallDirectory install_{test::kSimulatorKey};
  CPowerSavingDlg panel_;
  HWND backdrop_ = nullptr;
};

// Where each control sits at dpi: its rectangle of the layout scaled, edge by edge.
void DpiTest::ExpectPlaces(HWND panel, int dpi) {
  struct Place {
    int id;
    panel::Rect rect;
  };
  const Place places[] = {
      {IDC_BACKGROUND, panel::kBackground},        {IDC_MINIMIZE_BUTTON, panel::kMinimizeButton},
      {IDC_CLOSE_BUTTON, panel::kCloseButton},     {IDC_LOGO, panel::kLogo},
      {IDC_GROWTH_PICTURE, panel::kGrowthPicture}, {IDC_POWER_SAVING, panel::kPowerSaving},
      {IDC_REDUCE_CO2, panel::kReduceCo2},         {IDC_ACC_POWER_SAVING, panel::kAccPowerSaving},
      {IDC_ACC_REDUCE_CO2, panel::kAccReduceCo2},
  };
  for (const LabelPlace& label : kLabels) {
    SCOPED_TRACE(testing::Message() << label.id << " at " << dpi << " DPI");
    RECT r;
    ::GetWindowRect(::GetDlgItem(panel, label.id), &r);
    ::MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
    const panel::Rect expected = panel::Scaled(label.rect, dpi);
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right, expected.right);
    EXPECT_EQ(r.bottom, expected.bottom);
  }
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << p.id << " at " << dpi << " DPI");
    RECT r;
    ::GetWindowRect(::GetDlgItem(panel, p.id), &r);
    ::MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
    const panel::Rect expected = panel::Scaled(p.rect, dpi);
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right, expected.right);
    EXPECT_EQ(r.bottom, expected.bottom);
    // A press at the middle of a control that takes the mouse reaches it.
    if (p.id == IDC_BACKGROUND || p.id == IDC_LOGO || p.id == IDC_GROWTH_PICTURE) continue;
    POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(panel, &middle);
    EXPECT_EQ(::WindowFromPoint(middle), ::GetDlgItem(panel, p.id));
  }
  RECT list;
  ::GetWindowRect(::GetDlgItem(panel, IDC_DRIVE_LIST), &list);
  ::MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&list), 2);
  const panel::Rect expected = panel::Scaled(panel::kDriveList, dpi);
  EXPECT_EQ(list.left, expected.left);
  EXPECT_EQ(list.top, expected.top);
  EXPECT_EQ(list.right, expected.right);
}

TEST_F(DpiTest, RunsAtTheDpiTheScriptSet) {
  const char* wanted = std::getenv("FENNOW_DPI");
  EXPECT_EQ(dpi_, wanted != nullptr ? static_cast<int>(std::strtol(wanted, nullptr, 10)) : 96);
}

TEST_F(DpiTest, PanelAndEveryControlAreTheir96DpiRectanglesScaled) {
  RECT r;
  panel_.GetWindowRect(&r);
  struct Size {
    int dpi, width, height;
  } const sizes[] = {{96, 256, 431}, {120, 320, 539}, {144, 384, 647}, {192, 512, 862}};
  for (const Size& s : sizes) {
    if (s.dpi != dpi_) continue;
    EXPECT_EQ(r.right - r.left, s.width);
    EXPECT_EQ(r.bottom - r.top, s.height);
  }
  EXPECT_EQ(r.right - r.left, panel::Scaled(256, dpi_));
  EXPECT_EQ(r.left, ::GetSystemMetrics(SM_CXSCREEN) - panel::Scaled(300, dpi_));
  EXPECT_EQ(r.top, ::GetSystemMetrics(SM_CYSCREEN) / 2 - panel::Scaled(181, dpi_));
  EXPECT_EQ(test::ColourKey(panel_), RGB(201, 202, 202));
  ExpectPlaces(panel_, dpi_);
}

TEST_F(DpiTest, FiguresAndTheDriveListGrowWithTheScaleAndTheListShowsItsWholeText) {
  for (int id : {IDC_POWER_SAVING, IDC_REDUCE_CO2, IDC_ACC_POWER_SAVING, IDC_ACC_REDUCE_CO2}) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(Item(id), WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    EXPECT_EQ(font.lfHeight, panel::Scaled(22, dpi_)) << id;
  }
  HWND list = Item(IDC_DRIVE_LIST);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetComboBoxInfo(list, &info));
  HDC dc = ::GetDC(list);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
  SIZE text{};
  ::GetTextExtentPoint32W(dc, L"DVD (D:)", 8, &text);
  ::SelectObject(dc, old);
  ::ReleaseDC(list, dc);
  EXPECT_LE(text.cx, info.rcItem.right - info.rcItem.left) << "the entry is cut";
  EXPECT_LE(text.cy, info.rcItem.bottom - info.rcItem.top) << "the entry is cut";
}

TEST_F(DpiTest, TrayIconIsTheImageForTheNotificationAreasSize) {
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(panel_.Tray().Record().hIcon, &info));
  BITMAP colour{};
  ::GetObjectW(info.hbmColor, sizeof colour, &colour);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  EXPECT_EQ(colour.bmWidth, panel::Scaled(16, dpi_));
  EXPECT_EQ(colour.bmHeight, panel::Scaled(16, dpi_));
}

// Where the screen shows the background's own art at dpi: the headings' bands with their icons and
// the units, which neither a control nor a word covers.
void ExpectArtOnScreen(const Picture& screen, int dpi) {
  const Picture art = Art(IDB_BACKGROUND, dpi);
  ASSERT_FALSE(art.pixels.empty());
  const panel::Rect areas[] = {
      {10, 136, 35, 157},    // the current drive's band and icon
      {10, 282, 35, 303},    // the accumulation's
      {175, 188, 200, 214},  // "Wh"
      {175, 389, 200, 415},  // "g"
  };
  for (const panel::Rect& area : areas) {
    const panel::Rect a = panel::Scaled(area, dpi);
    int differing = 0;
    for (int y = a.top; y < a.bottom; ++y) {
      for (int x = a.left; x < a.right; ++x) differing += screen.At(x, y) != art.At(x, y);
    }
    EXPECT_EQ(differing, 0) << "pixels unlike the art drawn for " << dpi << " DPI in the area at "
                            << area.left << "," << area.top;
  }
}

// Every pixel that the background's picture keys shows what lies behind the panel.
void ExpectKeyedSurroundShowsTheBackdrop(const Picture& screen, const Picture& background) {
  constexpr std::uint32_t kKey = 0xC9CACA;
  constexpr std::uint32_t kBackdropPixel =
      GetRValue(kBackdrop) << 16 | GetGValue(kBackdrop) << 8 | GetBValue(kBackdrop);
  int keyed = 0;
  int differing = 0;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if (background.At(x, y) != kKey) continue;
      ++keyed;
      differing += screen.At(x, y) != kBackdropPixel;
    }
  }
  EXPECT_GT(keyed, 0);
  EXPECT_EQ(differing, 0) << "keyed pixels that do not show the backdrop";
}

// Where a test moves the panel: the middle of the screen, clear of the window that Wine shows
// the notification area in at the top left, which grows with the DPI.
RECT MiddleOfTheScreen(int dpi) {
  const int width = panel::Scaled(256, dpi);
  const int height = panel::Scaled(431, dpi);
  const int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  return RECT{left, top, left + width, top + height};
}

TEST_F(DpiTest, ScreenShowsThePicturesDrawnForTheScale) {
  const Picture screen = Screen();
  SaveScreenshot(screen, "panel-" + std::to_string(dpi_) + "dpi.bmp");
  ExpectArtOnScreen(screen, dpi_);
  ExpectKeyedSurroundShowsTheBackdrop(screen, Art(IDB_BACKGROUND, dpi_));
  if (dpi_ == 96) {
    EXPECT_TRUE(screen == PanelAt96()) << "the panel at 96 DPI changed";
  }
}

// The system sends WM_DPICHANGED when the panel is dragged to a monitor of another scale, with
// the rectangle it suggests; a single monitor under Wine never does.
TEST_F(DpiTest, AChangeOfDpiTakesTheSuggestedRectangleWithPicturesAndFontsOfTheNewScale) {
  const Picture before = Screen();
  RECT start;
  panel_.GetWindowRect(&start);
  const int other = dpi_ == 192 ? 96 : 192;
  RECT suggested = MiddleOfTheScreen(other);
  panel_.SendMessage(WM_DPICHANGED, MAKEWPARAM(other, other), reinterpret_cast<LPARAM>(&suggested));
  Pump(300);
  RECT r;
  panel_.GetWindowRect(&r);
  EXPECT_TRUE(::EqualRect(&r, &suggested));
  ExpectPlaces(panel_, other);
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(Item(IDC_POWER_SAVING), WM_GETFONT, 0, 0)),
               sizeof font, &font);
  EXPECT_EQ(font.lfHeight, panel::Scaled(22, other));
  const Picture moved = Screen();
  SaveScreenshot(
      moved, "panel-" + std::to_string(dpi_) + "dpi-changed-to-" + std::to_string(other) + ".bmp");
  ExpectArtOnScreen(moved, other);
  ExpectKeyedSurroundShowsTheBackdrop(moved, Art(IDB_BACKGROUND, other));

  // And back: every pixel as before the change.
  panel_.SendMessage(WM_DPICHANGED, MAKEWPARAM(dpi_, dpi_), reinterpret_cast<LPARAM>(&start));
  Pump(300);
  EXPECT_TRUE(Screen() == before) << "pixels of the other scale stayed";
}

// A scale between two drawn sets takes the larger one scaled down, keyed surround kept.
TEST_F(DpiTest, AScaleBetweenTwoSetsShowsTheLargerScaledDown) {
  RECT suggested = MiddleOfTheScreen(120);
  panel_.SendMessage(WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
  Pump(300);
  ExpectPlaces(panel_, 120);
  const Picture screen = Screen();
  SaveScreenshot(screen, "panel-" + std::to_string(dpi_) + "dpi-changed-to-120.bmp");
  EXPECT_EQ(screen.width, 320);
  const Picture expected =
      Resample(Art(IDB_BACKGROUND, 144), 320, panel::Scaled(432, 120), 0xC9CACA);
  const panel::Rect heading = panel::Scaled(panel::Rect{10, 136, 35, 157}, 120);
  int differing = 0;
  for (int y = heading.top; y < heading.bottom; ++y) {
    for (int x = heading.left; x < heading.right; ++x) {
      differing += screen.At(x, y) != expected.At(x, y);
    }
  }
  EXPECT_EQ(differing, 0);
  ExpectKeyedSurroundShowsTheBackdrop(screen, expected);
  EXPECT_EQ(::GetPixel(Dc(TheProgram().bitmaps[panel::kBackgroundSlot]).dc, 0, 0),
            RGB(201, 202, 202))
      << "the surround of the picture is keyed";
}

// The about box is laid out by the dialog manager in its font at the DPI; its icon is the image of
// the program icon drawn for that size, not the 32-pixel one stretched.
// The history window opens at its size of the scale with its controls at their places and its
// fonts grown; moved to another scale it takes the rectangle suggested and the places of that one.
TEST_F(DpiTest, TheHistoryWindowHasItsSizePlacesAndFontsAtTheScale) {
  panel_.SendMessage(WM_COMMAND, IDM_HISTORY);
  const HWND history = ::FindWindowW(L"FennowHistory", nullptr);
  ASSERT_NE(history, nullptr);
  // No journal: the days of no drive.
  const HistoryChart chart =
      MakeHistoryChart(SumHistory({}, SystemJournalTime()), kAllModels, Period::kDay);
  const auto expectPlaces = [history, &chart](int dpi) {
    RECT client;
    ::GetClientRect(history, &client);
    const HFONT font = win::CreateUiFont(static_cast<UINT>(dpi));
    const HistoryLayout layout = win::MeasuredHistoryLayout(
        font, chart, LanguageTexts{}.runningTotalTitle, client.right, client.bottom, dpi);
    const struct {
      int id;
      ChartBox box;
    } places[] = {{IDC_HISTORY_DAYS, layout.daysSwitch},
                  {IDC_HISTORY_MONTHS, layout.monthsSwitch},
                  {IDC_HISTORY_COPY, layout.copy},
                  {IDC_HISTORY_SUMMARY, layout.summary}};
    for (const auto& p : places) {
      RECT r;
      ::GetWindowRect(::GetDlgItem(history, p.id), &r);
      ::MapWindowPoints(nullptr, history, reinterpret_cast<POINT*>(&r), 2);
      EXPECT_EQ((ChartBox{r.left, r.top, r.right, r.bottom}), p.box) << p.id << " at " << dpi;
    }
    // The system's font at the scale.
    LOGFONTW shown{};
    LOGFONTW wanted{};
    ::GetObjectW(reinterpret_cast<HFONT>(
                     ::SendMessageW(::GetDlgItem(history, IDC_HISTORY_SUMMARY), WM_GETFONT, 0, 0)),
                 sizeof shown, &shown);
    ::GetObjectW(font, sizeof wanted, &wanted);
    ::DeleteObject(font);
    EXPECT_EQ(shown.lfHeight, wanted.lfHeight) << dpi;
    EXPECT_EQ(std::wstring(shown.lfFaceName), std::wstring(wanted.lfFaceName)) << dpi;
  };
  RECT client;
  ::GetClientRect(history, &client);
  EXPECT_EQ(client.right, HistoryClient(dpi_).width());
  EXPECT_EQ(client.bottom, HistoryClient(dpi_).height());
  expectPlaces(dpi_);
  RECT shown;
  ::GetWindowRect(history, &shown);
  SaveScreenshot(ToPicture(test::ScreenGrab(shown)), "history-" + std::to_string(dpi_) + "dpi.bmp");

  const int other = dpi_ == 192 ? 96 : 192;
  RECT suggested{40, 50, 40 + ::MulDiv(shown.right - shown.left, other, dpi_),
                 50 + ::MulDiv(shown.bottom - shown.top, other, dpi_)};
  ::SendMessageW(history, WM_DPICHANGED, MAKEWPARAM(other, other),
                 reinterpret_cast<LPARAM>(&suggested));
  RECT moved;
  ::GetWindowRect(history, &moved);
  EXPECT_TRUE(::EqualRect(&moved, &suggested));
  expectPlaces(other);
  ::DestroyWindow(history);
}

TEST_F(DpiTest, AboutBoxHasItsFontIconAndTextsAtTheScale) {
  CAboutDlg about;
  ASSERT_TRUE(about.Create(panel_));
  about.ShowWindow(SW_SHOW);
  Pump(300);
  RECT box;
  about.GetWindowRect(&box);
  SaveScreenshot(ToPicture(test::ScreenGrab(box)), "about-" + std::to_string(dpi_) + "dpi.bmp");

  HWND icon = nullptr;
  for (HWND child = ::GetWindow(about, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if ((::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) icon = child;
  }
  ASSERT_NE(icon, nullptr);
  RECT place;
  ::GetWindowRect(icon, &place);
  const int side = panel::Scaled(32, dpi_);
  ASSERT_EQ(place.right - place.left, side);
  ASSERT_EQ(place.bottom - place.top, side);
  const test::ScreenGrab shown(place);
  const auto image =
      static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                      IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
  ASSERT_NE(image, nullptr);
  HDC screen = ::GetDC(nullptr);
  HBITMAP canvas = ::CreateCompatibleBitmap(screen, side, side);
  ::ReleaseDC(nullptr, screen);
  {
    const Dc dc(canvas);
    // The icon's round picture leaves its corner to the box's own ground.
    const HBRUSH ground = ::CreateSolidBrush(shown.At(0, 0));
    const RECT all{0, 0, side, side};
    ::FillRect(dc.dc, &all, ground);
    ::DeleteObject(ground);
    ::DrawIconEx(dc.dc, 0, 0, image, side, side, 0, nullptr, DI_NORMAL);
    int differing = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) differing += shown.At(x, y) != ::GetPixel(dc.dc, x, y);
    }
    EXPECT_EQ(differing, 0) << "the icon is not its " << side << "-pixel image";
  }
  ::DeleteObject(canvas);
  ::DestroyIcon(image);

  for (int id : {IDC_ABOUT_MAKER, IDC_ABOUT_PRODUCT, IDC_ABOUT_COPYRIGHT}) {
    SCOPED_TRACE(id);
    HWND text = about.GetDlgItem(id);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(text, WM_GETFONT, 0, 0));
    LOGFONTW face{};
    ::GetObjectW(font, sizeof face, &face);
    EXPECT_EQ(face.lfHeight, -::MulDiv(9, dpi_, 72)) << "not the template's 9 points";
    wchar_t words[64];
    const int length = ::GetWindowTextW(text, words, static_cast<int>(std::size(words)));
    HDC dc = ::GetDC(text);
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, words, length, &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(text, dc);
    RECT r;
    ::GetClientRect(text, &r);
    EXPECT_LE(extent.cx, r.right) << "the text is cut";
    EXPECT_LE(extent.cy, r.bottom) << "the text is cut";
  }
  about.DestroyWindow();
}

// A picture of one colour as a skin's painter saves it: a 24-bit BMP, bottom row first.
void WriteSkinPicture(const std::filesystem::path& path, int width, int height,
                      std::uint32_t colour) {
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  BITMAPINFOHEADER info{sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  std::string row(static_cast<std::size_t>(stride), '\0');
  for (int x = 0; x < width; ++x) {
    row[static_cast<std::size_t>(x) * 3] = static_cast<char>(colour & 0xFF);
    row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>(colour >> 8 & 0xFF);
    row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>(colour >> 16 & 0xFF);
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  for (int y = 0; y < height; ++y) out.write(row.data(), stride);
}

// A skin's own pictures show as they are, at their own size: the program writes no words over
// them, while the labels still carry their texts for screen readers.
TEST_F(DpiTest, ASkinsOwnBackgroundAndLogoShowWithoutTheProgramsWords) {
  Close(panel_);
  std::filesystem::create_directory(install_.Path() / "Picture");
  constexpr std::uint32_t kSkin = 0x3080C0;
  constexpr std::uint32_t kSkinLogo = 0xE0D040;
  const panel::Rect& back = panel::kBackground;
  const panel::Rect& logo = panel::kLogo;
  WriteSkinPicture(install_.Path() / "Picture" / "base.bmp", back.width(), back.height(), kSkin);
  WriteSkinPicture(install_.Path() / "Picture" / "Fennow.bmp", logo.width(), logo.height(),
                   kSkinLogo);
  CPowerSavingDlg panel;
  ASSERT_TRUE(panel.Create(nullptr));
  Pump(300);
  RECT shown;
  panel.GetWindowRect(&shown);
  const Picture screen = ToPicture(test::ScreenGrab(shown));
  SaveScreenshot(screen, "panel-" + std::to_string(dpi_) + "dpi-skin.bmp");
  const LanguageTexts texts;
  for (const LabelPlace& label : kLabels) {
    SCOPED_TRACE(label.id);
    EXPECT_EQ(win::CWindow(panel.GetDlgItem(label.id)).GetWindowText(), texts.*label.text);
    const panel::Rect r = panel::Scaled(label.rect, dpi_);
    int differing = 0;
    for (int y = r.top; y < std::min(r.bottom, back.height()); ++y) {
      for (int x = r.left; x < std::min(r.right, back.width()); ++x) {
        differing += screen.At(x, y) != kSkin;
      }
    }
    EXPECT_EQ(differing, 0) << "pixels other than the skin's where the label lies";
  }
  // Left of the growth picture, which lies over the logo's right edge.
  const panel::Rect at = panel::Scaled(logo, dpi_);
  int differing = 0;
  for (int y = 0; y < logo.height(); ++y) {
    for (int x = 0; x < panel::kGrowthPicture.left - logo.left; ++x) {
      differing += screen.At(at.left + x, at.top + y) != kSkinLogo;
    }
  }
  EXPECT_EQ(differing, 0) << "pixels other than the skin's logo";
  Close(panel);
}

// The language file of the sources, written where the panel reads it, in the installed encoding
// (UTF-16LE with a byte-order mark); the identifiers of its sections, in file order.
std::vector<std::wstring> InstallLanguageFile(const test::TestFolder& folder) {
  std::string utf16 = "\xFF\xFE";
  for (const wchar_t c : test::SourceLanguageText()) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  folder.Write(L"language.ini", utf16);
  std::vector<std::wstring> sections;
  for (const test::LanguageSection& section : test::SourceLanguageSections()) {
    sections.push_back(section.id);
  }
  return sections;
}

// The "Installer Langurage" value of the simulator's key while it lives.
class LanguageValue {
 public:
  explicit LanguageValue(const std::wstring& language) {
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, test::kSimulatorKey, L"Installer Langurage", REG_SZ,
                      language.c_str(), static_cast<DWORD>((language.size() + 1) * 2));
  }
  ~LanguageValue() {
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, test::kSimulatorKey, L"Installer Langurage");
  }
};

// The extent of text in font, on one line, or wrapped within width.
SIZE Extent(HFONT font, const std::wstring& text, int width = 0) {
  HDC dc = ::GetDC(nullptr);
  const HGDIOBJ old = ::SelectObject(dc, font);
  RECT box{0, 0, width, 0};
  const UINT format = width == 0 ? DT_SINGLELINE : DT_WORDBREAK;
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              format | DT_CALCRECT | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return {box.right, box.bottom};
}

HFONT FontOf(HWND control) {
  return reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
}

RECT ClientOf(HWND control) {
  RECT r;
  ::GetClientRect(control, &r);
  return r;
}

constexpr int kScales[] = {96, 120, 144, 168, 192};

// In every language of the language file and at every scale, each word of the panel and the
// history window's switches fit their places in the font they are drawn in, and the panel shows its
// own words: the labels' window texts (which screen readers read) and ink in the labels' colour
// over the art. Leaves a picture of the panel and of the history window in each language.
TEST_F(DpiTest, EveryLanguagesWordsFitTheirPlacesAtEveryScale) {
  Close(panel_);
  const std::vector<std::wstring> languages = InstallLanguageFile(install_);
  ASSERT_EQ(languages.size(), 8u);
  for (const std::wstring& language : languages) {
    const std::string name(language.begin(), language.end());
    SCOPED_TRACE("language " + name);
    const LanguageValue value(language);
    PrivateProfileReader reader;
    const LanguageTexts texts = LoadLanguageTexts(reader, {install_.Directory(), language, L""});
    CPowerSavingDlg panel;
    ASSERT_TRUE(panel.Create(nullptr));
    Pump(300);
    for (const LabelPlace& label : kLabels) {
      HWND control = panel.GetDlgItem(label.id);
      EXPECT_EQ(win::CWindow(control).GetWindowText(), texts.*label.text) << label.id;
      RECT place;
      ::GetWindowRect(control, &place);
      const COLORREF ink =
          label.id == IDC_CURRENT_HEADING || label.id == IDC_ACCUMULATION_HEADING
              ? RGB(panel::kHeadingInk.red, panel::kHeadingInk.green, panel::kHeadingInk.blue)
              : RGB(panel::kLabelInk.red, panel::kLabelInk.green, panel::kLabelInk.blue);
      EXPECT_GE(test::InkColumns(place, ink).first, 0) << label.id << " shows no words";
    }
    EXPECT_EQ(win::CWindow(panel.GetDlgItem(IDC_LOGO)).GetWindowText(),
              texts.powerNote + L" " + texts.treeNote);
    RECT shown;
    panel.GetWindowRect(&shown);
    SaveScreenshot(ToPicture(test::ScreenGrab(shown)),
                   "panel-" + name + "-" + std::to_string(dpi_) + "dpi.bmp");

    panel.SendMessage(WM_COMMAND, IDM_HISTORY);
    const HWND history = ::FindWindowW(L"FennowHistory", nullptr);
    ASSERT_NE(history, nullptr);
    RECT frame;
    ::GetWindowRect(history, &frame);
    SaveScreenshot(ToPicture(test::ScreenGrab(frame)),
                   "history-" + name + "-" + std::to_string(dpi_) + "dpi.bmp");
    int historyDpi = win::DpiOf(history);
    for (int dpi : kScales) {
      SCOPED_TRACE(testing::Message() << dpi << " DPI");
      RECT suggested = MiddleOfTheScreen(dpi);
      panel.SendMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
      for (const LabelPlace& label : kLabels) {
        HWND control = panel.GetDlgItem(label.id);
        LOGFONTW face{};
        ::GetObjectW(FontOf(control), sizeof face, &face);
        EXPECT_EQ(face.lfHeight, -::MulDiv(label.height, dpi, 96)) << label.id;
        const SIZE extent = Extent(FontOf(control), texts.*label.text);
        const RECT r = ClientOf(control);
        EXPECT_LE(extent.cx, r.right) << "cut: " << label.id;
        EXPECT_LE(extent.cy, r.bottom) << "cut: " << label.id;
      }
      const HFONT note = win::CreateUiFont(static_cast<UINT>(dpi), panel::kNoteHeight);
      for (const auto& [text, place] : {std::pair{&texts.powerNote, &panel::kPowerNote},
                                        std::pair{&texts.treeNote, &panel::kTreeNote}}) {
        const panel::Rect r = panel::Scaled(*place, dpi);
        const SIZE extent = Extent(note, *text, r.width());
        EXPECT_LE(extent.cx, r.width()) << "cut: the logo's sentence";
        EXPECT_LE(extent.cy, r.height()) << "cut: the logo's sentence";
      }
      ::DeleteObject(note);

      RECT now;
      ::GetWindowRect(history, &now);
      RECT moved{now.left, now.top, now.left + ::MulDiv(now.right - now.left, dpi, historyDpi),
                 now.top + ::MulDiv(now.bottom - now.top, dpi, historyDpi)};
      historyDpi = dpi;
      ::SendMessageW(history, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&moved));
      // The summary's longest lines: large figures in every unit, a comparison of three digits,
      // a bar under way, and the notes; each on the control's lines, wrapped at its width.
      HistoryChart large;
      large.hasHistory = true;
      large.bars.resize(1);
      large.bars[0] = {0, 987'654'321, 987'654'321};
      large.totalWhHundredths = large.totalCo2Hundredths = 987'654'321;
      large.previousWhHundredths = 1'234'567;
      std::vector<std::wstring> lines = {texts.noHistoryNote, texts.unreadableHistoryNote};
      for (const Period period : {Period::kDay, Period::kMonth}) {
        large.period = period;
        lines.push_back(HistorySummary(large, texts));
        lines.push_back(BarSummary(large, 0, win::HistoryDate(large.bars[0], period, true), texts));
      }
      const HWND summary = ::GetDlgItem(history, IDC_HISTORY_SUMMARY);
      const RECT box = ClientOf(summary);
      for (const std::wstring& line : lines) {
        const SIZE extent = Extent(FontOf(summary), line, box.right);
        EXPECT_LE(extent.cx, box.right) << "cut: " << Utf8(line);
        EXPECT_LE(extent.cy, box.bottom) << "cut: " << Utf8(line);
      }
      for (const auto& [id, text] : {std::pair{IDC_HISTORY_DAYS, &texts.daysSwitch},
                                     std::pair{IDC_HISTORY_MONTHS, &texts.monthsSwitch},
                                     std::pair{IDC_HISTORY_COPY, &texts.copyButton}}) {
        HWND button = ::GetDlgItem(history, id);
        const SIZE extent = Extent(FontOf(button), *text);
        const RECT r = ClientOf(button);
        // The button's edge and a margin of two pixels on either side.
        EXPECT_LE(extent.cx + 2 * (::GetSystemMetrics(SM_CXEDGE) + 2), r.right) << "cut: " << id;
        EXPECT_LE(extent.cy + 2 * ::GetSystemMetrics(SM_CYEDGE), r.bottom) << "cut: " << id;
      }
    }
    ::DestroyWindow(history);
    Close(panel);
    Pump(100);
  }
}

}  // namespace
}  // namespace fennow
