/*
 * Checks the resources linked into the running test program: the panel's pictures, the icon, the
 * tray menu, a string, the manifest and the two dialog templates. Picture tests walk kSets by
 * kBitmaps, decode each PNG through LoadPicture and compare pixels with colours packed by Rgb.
 * Dialog tests create real windows with QuietDialog and question them. What a created window no
 * longer tells, such as layout in dialog units, they take from ReadDialogTemplate, which parses
 * the raw resource bytes. The tests share only constants and helpers, so they can run in any
 * order.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/win32/picture.h"
#include "res/panel_layout.h"
#include "res/resource.h"

namespace fennow {
namespace {

// Packs a colour as 0x00RRGGBB, the reverse of a COLORREF's byte order: Rgb(201, 202, 202) is
// 0x00C9CACA. A pixel equals it only if its top byte is zero too.
constexpr std::uint32_t Rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

// The key and the card's green are written out rather than taken from panel::kTransparencyKey and
// panel::kCard, so a change of either in the table must be repeated here.
constexpr std::uint32_t kKey = Rgb(201, 202, 202);
constexpr std::uint32_t kCardGreen = Rgb(171, 200, 55);
constexpr std::uint32_t kButtonTransparent = Rgb(255, 0, 255);

// The handle is that of the process's executable, so the resource script has to be linked into the
// test program itself.
HINSTANCE Module() { return GetModuleHandleW(nullptr); }

// The panel's pictures of the set for a DPI, decoded as the program decodes them.
struct PictureSet {
  int dpi;
  int base;  // resource id of a picture: its bitmap id plus this
};
// One entry for each DPI of panel::kPictureDpis; a set added there needs its line here to be
// tested.
constexpr PictureSet kSets[] = {{96, IDB_SET_96}, {144, IDB_SET_144}, {192, IDB_SET_192}};

Picture LoadPicture(int id, const PictureSet& set) {
  // IDB_LOGO (168) of the 144 DPI set is resource 3000 + 168 = 3168. The bases lie 1000 apart and
  // the picture ids stay below 1000, so the sets cannot overlap.
  return win::LoadPngResource(Module(), set.base + id);
}

int Scaled(int value, const PictureSet& set) { return panel::Scaled(value, set.dpi); }

struct BitmapCase {
  int id;
  // Sizes and places repeat the rectangles of panel_layout.h: kGrowthPicture runs from 143 to 235
  // and from 53 to 130, hence 92 by 77 at 143, 53.
  int width;  // at 96 DPI
  int height;
  int x_on_panel;  // where the program lays the picture on the card; -1 when it is the card
  int y_on_panel;
};

constexpr BitmapCase kBitmaps[] = {
    {IDB_BACKGROUND, 256, 432, -1, -1},  {IDB_STAGE1, 92, 77, 143, 53},
    {IDB_STAGE2, 92, 77, 143, 53},       {IDB_STAGE3, 92, 77, 143, 53},
    {IDB_STAGE4, 92, 77, 143, 53},       {IDB_STAGE5, 92, 77, 143, 53},
    {IDB_STAGE6, 92, 77, 143, 53},       {IDB_STAGE7, 92, 77, 143, 53},
    {IDB_STAGE8, 92, 77, 143, 53},       {IDB_STAGE9, 92, 77, 143, 53},
    {IDB_STAGE10, 92, 77, 143, 53},      {IDB_MINIMIZE, 16, 16, 194, 14},
    {IDB_CLOSE, 16, 16, 215, 14},        {IDB_LOGO, 131, 69, 17, 53},
    {IDB_MINIMIZE_HOT, 16, 16, 194, 14}, {IDB_CLOSE_HOT, 16, 16, 215, 14},
};

// Each picture at a DPI has the size of its place on the panel scaled edge by edge, as the
// program scales the place.
TEST(Bitmaps, EachLoadsWithItsSizeAndNoButtonTransparentPixel) {
  for (const PictureSet& set : kSets) {
    // Begun anew for each set, so only pictures of the same DPI are compared with each other.
    std::set<std::vector<std::uint32_t>> distinct;
    for (const BitmapCase& c : kBitmaps) {
      SCOPED_TRACE(testing::Message() << c.id << " at " << set.dpi << " DPI");
      const Picture picture = LoadPicture(c.id, set);
      // The card's place of -1 becomes 0 here, since it starts at the panel's origin.
      const int x = std::max(c.x_on_panel, 0);
      const int y = std::max(c.y_on_panel, 0);
      // The size is the difference of two scaled edges, not the scaled size. At 144 DPI the growth
      // picture's rows run from 79.5 to 195, so its height depends on how the upper edge is
      // rounded, which 77 * 1.5 = 115.5 does not show.
      EXPECT_EQ(picture.width, Scaled(x + c.width, set) - Scaled(x, set));
      EXPECT_EQ(picture.height, Scaled(y + c.height, set) - Scaled(y, set));
      ASSERT_FALSE(picture.pixels.empty());
      // An assertion that ends the test at the first bad pixel, where an expectation could report
      // thousands.
      for (std::uint32_t p : picture.pixels) ASSERT_NE(p, kButtonTransparent);
      distinct.insert(picture.pixels);
    }
    EXPECT_EQ(distinct.size(), std::size(kBitmaps)) << "two ids show the same picture";
  }
}

// The pictures laid on the card must meet it seamlessly: their corners are card green, and so is
// the card under them, because the buttons copy the card as their background.
TEST(Bitmaps, PicturesOnTheCardHaveTheCardAsGround) {
  for (const PictureSet& set : kSets) {
    const Picture panel = LoadPicture(IDB_BACKGROUND, set);
    // The width is settled first, because the corner positions read from the card below rely on
    // it.
    ASSERT_EQ(panel.width, Scaled(256, set));
    for (const BitmapCase& c : kBitmaps) {
      if (c.x_on_panel < 0) continue;
      SCOPED_TRACE(testing::Message() << c.id << " at " << set.dpi << " DPI");
      const Picture picture = LoadPicture(c.id, set);
      // With an empty picture, width - 1 and height - 1 would be -1 and the corner reads would
      // fall outside the pixels.
      ASSERT_FALSE(picture.pixels.empty());
      const int left = Scaled(c.x_on_panel, set);
      const int top = Scaled(c.y_on_panel, set);
      for (int x : {0, picture.width - 1}) {
        for (int y : {0, picture.height - 1}) {
          EXPECT_EQ(picture.At(x, y), kCardGreen) << x << "," << y;
          // The same corner seen from the card: the picture's pixel x, y lies over the card's left
          // + x, top + y.
          EXPECT_EQ(panel.At(left + x, top + y), kCardGreen) << x << "," << y;
        }
      }
    }
  }
}

TEST(Background, KeyColourIsExactlyTheSurroundOfTheCard) {
  for (const PictureSet& set : kSets) {
    SCOPED_TRACE(testing::Message() << set.dpi << " DPI");
    const Picture panel = LoadPicture(IDB_BACKGROUND, set);
    const int width = Scaled(256, set);
    // At 96 DPI these are rows 0 to 430 of a picture 432 rows high; the loop over the rows stops
    // there, and the picture's last row is looked at separately.
    const int window = Scaled(431, set);  // the rows the window shows
    ASSERT_EQ(panel.width, width);
    ASSERT_EQ(panel.height, Scaled(432, set));
    for (auto [x, y] : {std::pair{0, 0}, {width - 1, 0}, {0, window - 1}, {width - 1, window - 1}})
      EXPECT_EQ(panel.At(x, y), kKey) << x << "," << y;
    // Sample points in 96 DPI pixels, scaled for the set; they lie on bare card, away from the
    // bands and figures.
    for (auto [x, y] : {std::pair{128, 4}, {240, 200}, {30, 275}, {128, 425}})
      EXPECT_EQ(panel.At(Scaled(x, set), Scaled(y, set)), kCardGreen) << x << "," << y;
    // In each row the key may only run in from the two edges: a key pixel inside the card would
    // be a hole, a blended edge pixel a grey fringe.
    for (int y = 0; y < window; ++y) {
      // left ends on the first pixel that is not the key and right just past the last one. With
      // three key pixels at each end of a 256 pixel row they are 3 and 253, and pixels 3 to 252
      // must be free of the key. A row wholly of the key ends with left equal to right and has no
      // rim to check.
      int left = 0;
      while (left < panel.width && panel.At(left, y) == kKey) ++left;
      int right = panel.width;
      while (right > left && panel.At(right - 1, y) == kKey) --right;
      for (int x = left; x < right; ++x) ASSERT_NE(panel.At(x, y), kKey) << x << "," << y;
      if (left < right) {
        const std::uint32_t edge[] = {panel.At(left, y), panel.At(right - 1, y)};
        // Pure white is demanded because a rim pixel blended with the surround would no longer
        // equal the key and would stay visible.
        for (std::uint32_t p : edge) EXPECT_EQ(p, Rgb(255, 255, 255)) << "rim of row " << y;
      }
    }
    // The last row lies below the window's and must hold no key colour, not even at its ends.
    for (int x = 0; x < panel.width; ++x) ASSERT_NE(panel.At(x, panel.height - 1), kKey) << x;
  }
}

// The notification area's sizes at 100 to 200 %, the window's and the about box's at 200 %.
TEST(Icon, HoldsAnImageForEachSizeItIsShownAt) {
  HRSRC group = FindResourceW(Module(), MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(Module(), group)));
  ASSERT_NE(dir, nullptr);
  // The group's header is three little-endian words: reserved, type and, at byte 4, the number of
  // images.
  const int count = dir[4] | (dir[5] << 8);
  std::set<int> sizes;
  for (int i = 0; i < count; ++i) {
    // Entries of 14 bytes follow the 6 byte header, so entry 2 starts at byte 34. Its first two
    // bytes are width and height.
    const BYTE* entry = dir + 6 + 14 * i;  // GRPICONDIRENTRY
    EXPECT_EQ(entry[0], entry[1]);
    // A set, so images of one size in several colour depths count once.
    sizes.insert(entry[0]);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 48, 64}));

  for (int size : sizes) {
    SCOPED_TRACE(size);
    // LoadImageW stretches the nearest image when the asked size is absent, so it is the directory
    // read above that proves an image of each size exists. Without LR_SHARED the icon belongs to
    // the caller, hence DestroyIcon.
    HICON icon = static_cast<HICON>(
        LoadImageW(Module(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    // A monochrome icon has no colour bitmap, and GetObjectW would return 0 here.
    ASSERT_EQ(GetObjectW(info.hbmColor, sizeof colour, &colour), static_cast<int>(sizeof colour));
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, size);
    // GetIconInfo hands out copies of both bitmaps, which the caller must delete apart from the
    // icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST(TrayMenu, OnePopupWithHistoryHelpExitAboutBetweenSeparators) {
  HMENU menu = LoadMenuW(Module(), MAKEINTRESOURCEW(IDR_TRAY_MENU));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  // The popup belongs to the loaded menu; DestroyMenu on the menu at the end frees it as well.
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  struct Item {
    UINT id;
    const wchar_t* text;  // nullptr for a separator
  } const expected[] = {
      {IDM_HISTORY, L"History"}, {IDM_HELP, L"Help"}, {0, nullptr},
      {IDM_EXIT, L"Exit"},       {0, nullptr},        {IDM_ABOUT, L"About"},
  };
  ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(std::size(expected)));
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
    SCOPED_TRACE(i);
    wchar_t text[64] = {};
    // Filled in anew for each item, because GetMenuItemInfoW overwrites cch with the length of the
    // text it found.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 64;
    // TRUE asks by position; a separator has no id of its own to ask by.
    ASSERT_TRUE(GetMenuItemInfoW(popup, i, TRUE, &info));
    if (expected[i].text == nullptr) {
      EXPECT_TRUE(info.fType & MFT_SEPARATOR);
    } else {
      EXPECT_FALSE(info.fType & MFT_SEPARATOR);
      EXPECT_EQ(info.wID, expected[i].id);
      EXPECT_STREQ(text, expected[i].text);
    }
  }
  DestroyMenu(menu);
}

TEST(Strings, AboutItemText) {
  wchar_t text[64] = {};
  // The returned length leaves out the terminator: 5 + 1 + 4 + 1 + 6 = 17.
  EXPECT_EQ(LoadStringW(Module(), IDS_ABOUTBOX, text, 64), 17);
  EXPECT_STREQ(text, L"About KIVO Fennow");
}

TEST(Manifest, RequestsAdministratorAndCommonControlsSix) {
  // Type 24 is RT_MANIFEST, and id 1 is the manifest the system reads when it starts an
  // executable.
  HRSRC found = FindResourceW(Module(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const char*>(LockResource(LoadResource(Module(), found)));
  ASSERT_NE(data, nullptr);
  // The resource is not null-terminated, so the view takes its length from SizeofResource.
  const std::string_view text(data, SizeofResource(Module(), found));
  // Matched as plain text, so the order, the quotes and the single spaces of the attributes count
  // too.
  for (std::string_view part : {"level=\"requireAdministrator\"", "uiAccess=\"false\"",
                                "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                                "publicKeyToken=\"6595b64144ccf1df\""})
    EXPECT_NE(text.find(part), std::string_view::npos) << part;
}

// Returns TRUE for WM_INITDIALOG, which lets the system set the focus, and FALSE for the rest,
// which leaves it to the dialog manager. The dialogs are modeless, so the tests end them with
// DestroyWindow.
INT_PTR CALLBACK QuietDialog(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

// Cuts the text at 127 characters. For a missing control the zeroed buffer stays as it is and the
// result is empty, so a comparison with an expected text fails instead of crashing.
std::wstring WindowText(HWND window) {
  wchar_t text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

// Callers compare the result without regard to case, as window class names are case-insensitive.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// A dialog template as the resource holds it (DLGTEMPLATEEX with its DLGITEMTEMPLATEEX items).
struct DialogTemplate {
  struct Item {
    DWORD id;
    DWORD style;
    short x, y, cx, cy;
  };
  short cx = 0, cy = 0;
  std::vector<Item> items;

  // Gives the first item with the id, or nullptr; the pointer is good only while the template
  // lives and items is unchanged.
  const Item* Find(DWORD id) const {
    for (const Item& item : items)
      if (item.id == id) return &item;
    return nullptr;
  }
};

// Walks the template front to back, since names of varying length mean that each item's place is
// known only after the one before it. A missing resource or an old-style template gives an empty
// result, which the callers' checks on items then report.
DialogTemplate ReadDialogTemplate(int id) {
  DialogTemplate result;
  HRSRC found = FindResourceW(Module(), MAKEINTRESOURCEW(id), RT_DIALOG);
  if (found == nullptr) return result;
  const auto* start = static_cast<const BYTE*>(LockResource(LoadResource(Module(), found)));
  if (start == nullptr || start[2] != 0xFF || start[3] != 0xFF) return result;  // not extended
  // Values are put together from bytes, low byte first, so no read depends on alignment.
  const auto word = [](const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); };
  const auto dword = [&](const BYTE* at) { return word(at) | (DWORD{word(at + 2)} << 16); };
  const auto skip_name = [&](const BYTE* at) {  // a string or 0xFFFF and an ordinal
    // An ordinal takes 4 bytes; a string takes its characters and a terminator, so "AB" takes 6
    // and an empty name 2.
    if (word(at) == 0xFFFF) return at + 4;
    while (word(at) != 0) at += 2;
    return at + 2;
  };
  // Rounds up to a multiple of 4 counted from the template's start: offset 46 becomes 48, and 48
  // stays.
  const auto align = [&](const BYTE* at) { return start + ((at - start + 3) & ~3); };
  const DWORD style = dword(start + 12);
  const int count = word(start + 16);
  result.cx = static_cast<short>(word(start + 22));
  result.cy = static_cast<short>(word(start + 24));
  const BYTE* at = skip_name(skip_name(skip_name(start + 26)));  // menu, class, title
  // The font block is there only with DS_SETFONT; skipping it without the flag would put every
  // item out of place.
  if (style & DS_SETFONT) at = skip_name(at + 6);  // size, weight, italic, charset, face
  for (int i = 0; i < count; ++i) {
    // Each item starts on a DWORD boundary, but the padding is not part of the item before it.
    at = align(at);
    DialogTemplate::Item item{};
    item.style = dword(at + 8);
    item.x = static_cast<short>(word(at + 12));
    item.y = static_cast<short>(word(at + 14));
    item.cx = static_cast<short>(word(at + 16));
    item.cy = static_cast<short>(word(at + 18));
    item.id = dword(at + 20);
    at = skip_name(skip_name(at + 24));  // class, title
    // A word with the number of creation data bytes, then the data itself; with none, only the
    // word's 2 bytes are passed.
    at += 2 + word(at);                  // creation data
    result.items.push_back(item);
  }
  return result;
}

// The dialog's font is a CJK face: a template read in the wrong code page would name another.
void ExpectDialogFont(HWND dialog) {
  LOGFONTW font{};
  // A failed assertion leaves only this helper, and the calling test goes on. A dialog without a
  // font of its own answers WM_GETFONT with null, for which GetObjectW returns 0.
  ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof font,
                       &font),
            0);
  // Written as escapes so that the comparison does not depend on the source file's encoding.
  EXPECT_STREQ(font.lfFaceName, L"\u65B0\u7D30\u660E\u9AD4");
}

TEST(Dialogs, PanelTemplateCreatesItsTenControls) {
  HWND dialog =
      CreateDialogParamW(Module(), MAKEINTRESOURCEW(IDD_FENNOW_DIALOG), nullptr, QuietDialog, 0);
  ASSERT_NE(dialog, nullptr);
  const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
  const LONG_PTR required = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
  EXPECT_EQ(style & required, required);
  EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(WindowText(dialog), L"KIVO Fennow");
  ExpectDialogFont(dialog);

  struct Control {
    int id;
    const wchar_t* window_class;
    const wchar_t* text;  // nullptr: not looked at
    // The type in a control's low style bits is a number, not a set of flags, so it is compared
    // under a mask. BS_PUSHBUTTON is 0 and would match nothing by itself; the combo box's 3 covers
    // its three kinds. WS_DISABLED in the mask checks the buttons' enabled state both ways.
    LONG_PTR style_mask;
    LONG_PTR style;
  } const controls[] = {
      {IDC_GROWTH_PICTURE, L"Static", nullptr, SS_TYPEMASK, SS_BITMAP},
      {IDC_LOGO, L"Button", nullptr, WS_DISABLED | BS_TYPEMASK, WS_DISABLED | BS_PUSHBUTTON},
      {IDC_MINIMIZE_BUTTON, L"Button", nullptr, WS_DISABLED | BS_TYPEMASK, BS_PUSHBUTTON},
      {IDC_CLOSE_BUTTON, L"Button", nullptr, WS_DISABLED | BS_TYPEMASK, BS_PUSHBUTTON},
      {IDC_DRIVE_LIST, L"ComboBox", nullptr, 3, CBS_DROPDOWNLIST},
      {IDC_ACC_REDUCE_CO2, L"Static", L"AccReduceCO2", SS_TYPEMASK, SS_RIGHT},
      {IDC_REDUCE_CO2, L"Static", L"ReduceCO2", SS_TYPEMASK, SS_CENTER},
      {IDC_POWER_SAVING, L"Static", L"PowerSaving", SS_TYPEMASK, SS_CENTER},
      {IDC_ACC_POWER_SAVING, L"Static", L"AccPowerSaving", SS_TYPEMASK, SS_RIGHT},
      {IDC_BACKGROUND, L"Static", nullptr, SS_TYPEMASK, SS_BITMAP},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.id);
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(_wcsicmp(ClassOf(control).c_str(), c.window_class), 0) << ClassOf(control);
    EXPECT_EQ(GetWindowLongPtrW(control, GWL_STYLE) & c.style_mask, c.style);
    if (c.text != nullptr) {
      EXPECT_EQ(WindowText(control), c.text);
    }
  }
  EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dialog, IDC_ACC_REDUCE_CO2), GWL_EXSTYLE) &
              WS_EX_TRANSPARENT);
  // The created combo box passes its scroll bar on to its list, so the template tells.
  const DialogTemplate panel = ReadDialogTemplate(IDD_FENNOW_DIALOG);
  // Find may return nullptr, and the next line dereferences its result.
  ASSERT_NE(panel.Find(IDC_DRIVE_LIST), nullptr);
  EXPECT_TRUE(panel.Find(IDC_DRIVE_LIST)->style & WS_VSCROLL);
  // The two picture statics start empty: the program gives them the pictures of its DPI.
  for (int id : {IDC_BACKGROUND, IDC_GROWTH_PICTURE}) {
    EXPECT_EQ(SendDlgItemMessageW(dialog, id, STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << id;
  }
  // Binding order is the template's, background last: it lies under every other control.
  EXPECT_EQ(GetWindow(GetDlgItem(dialog, IDC_BACKGROUND), GW_HWNDNEXT), nullptr);
  DestroyWindow(dialog);
}

TEST(Dialogs, AboutTemplateShowsIconMakerProductCopyrightAndVersion) {
  HWND dialog =
      CreateDialogParamW(Module(), MAKEINTRESOURCEW(IDD_ABOUTBOX), nullptr, QuietDialog, 0);
  ASSERT_NE(dialog, nullptr);
  const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
  const LONG_PTR required = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  EXPECT_EQ(style & required, required);
  EXPECT_EQ(WindowText(dialog), L"");
  ExpectDialogFont(dialog);
  EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_ABOUT_MAKER)), L"KIVO _ Optical Storage");
  EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dialog, IDC_ABOUT_MAKER), GWL_STYLE) & SS_NOPREFIX);
  EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_ABOUT_PRODUCT)), L"Fennow");
  EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_ABOUT_COPYRIGHT)), L"Copyright (C) 2026 KIVO Corp.");
  EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_ABOUT_VERSION)), L"1.01.55");

  const DialogTemplate about = ReadDialogTemplate(IDD_ABOUTBOX);
  // In dialog units, as the template states them; the created window has pixels that vary with the
  // font and the DPI.
  EXPECT_EQ(about.cx, 190);
  EXPECT_EQ(about.cy, 72);
  struct Place {
    DWORD id;
    short x, y, cx, cy;
  } const places[] = {{static_cast<DWORD>(-1), 11, 17, 20, 20},
                      {IDC_ABOUT_MAKER, 39, 10, 119, 8},
                      {IDC_ABOUT_PRODUCT, 39, 25, 40, 8},
                      {IDC_ABOUT_COPYRIGHT, 39, 40, 119, 8},
                      {IDC_ABOUT_VERSION, 76, 25, 25, 8}};
  // Together with the search for each distinct id below, the equal count shows that the template
  // holds no further item.
  ASSERT_EQ(about.items.size(), std::size(places));
  for (const Place& place : places) {
    SCOPED_TRACE(static_cast<int>(place.id));
    const DialogTemplate::Item* item = about.Find(place.id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->x, place.x);
    EXPECT_EQ(item->y, place.y);
    EXPECT_EQ(item->cx, place.cx);
    EXPECT_EQ(item->cy, place.cy);
  }

  int buttons = 0;
  HWND icon_static = nullptr;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (_wcsicmp(ClassOf(child).c_str(), L"Button") == 0) ++buttons;
    // The icon's static is found by its type rather than its id, and checked afterwards for an
    // icon actually loaded into it.
    if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0 &&
        (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      icon_static = child;
  }
  EXPECT_EQ(buttons, 0);
  ASSERT_NE(icon_static, nullptr);
  EXPECT_NE(SendMessageW(icon_static, STM_GETICON, 0, 0), 0);
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace fennow
