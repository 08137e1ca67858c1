#include "app/about_dlg.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "res/resource.h"

namespace fennow {
namespace {

struct Seen {
  bool found = false;
  bool visible = false;
  std::wstring maker, product, copyright, version;
};
Seen g_seen;

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM result) {
  wchar_t cls[16] = L"";
  ::GetClassNameW(hwnd, cls, std::size(cls));
  if (std::wstring(cls) != L"#32770") return TRUE;
  *reinterpret_cast<HWND*>(result) = hwnd;
  return FALSE;
}

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[128] = L"";
  ::GetDlgItemTextW(dialog, id, text, std::size(text));
  return text;
}

// Runs inside the dialog's modal loop: reads what the about box shows, then presses Escape.
void CALLBACK ReadAndEscape(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog == nullptr) return;
  ::KillTimer(nullptr, timer);
  g_seen = {true,
            ::IsWindowVisible(dialog) != FALSE,
            ItemText(dialog, IDC_ABOUT_MAKER),
            ItemText(dialog, IDC_ABOUT_PRODUCT),
            ItemText(dialog, IDC_ABOUT_COPYRIGHT),
            ItemText(dialog, IDC_ABOUT_VERSION)};
  ::PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST(AboutDlg, ShowsTheThreeTextsAndTheVersionAndEndsWithEscape) {
  const AboutTexts texts{L"KIVO _ Optische Speicher", L"Fennow DE", L"(C) KIVO & Co. 100%"};
  for (int opening = 0; opening < 2; ++opening) {
    g_seen = {};
    ::SetTimer(nullptr, 0, 20, ReadAndEscape);
    CAboutDlg about(texts);
    EXPECT_EQ(about.DoModal(), IDCANCEL);
    ASSERT_TRUE(g_seen.found);
    EXPECT_TRUE(g_seen.visible);
    EXPECT_EQ(g_seen.maker, texts.maker);
    EXPECT_EQ(g_seen.product, texts.product);
    EXPECT_EQ(g_seen.copyright, texts.copyright);
    EXPECT_EQ(g_seen.version, L"1.01.55");
  }
}

}  // namespace
}  // namespace fennow
