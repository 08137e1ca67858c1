#pragma once
// What the tray tests read of the shell's tray and of a menu on screen.

#include <windows.h>
// shellapi.h needs windows.h before it.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fennow::test {

// Whether the shell's tray holds the icon (owner, id): a modification that changes nothing
// succeeds only for an icon that is there.
inline bool InTray(HWND owner, UINT id = 1) {
  NOTIFYICONDATAW probe{};
  probe.cbSize = sizeof(probe);
  probe.hWnd = owner;
  probe.uID = id;
  return ::Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

// The balloons on screen: the shell shows each as a balloon-style tooltip window of its own.
inline std::vector<HWND> Balloons() {
  std::vector<HWND> found;
  for (HWND w = ::FindWindowExW(nullptr, nullptr, L"tooltips_class32", nullptr); w != nullptr;
       w = ::FindWindowExW(nullptr, w, L"tooltips_class32", nullptr)) {
    if (::IsWindowVisible(w) && (::GetWindowLongPtrW(w, GWL_STYLE) & TTS_BALLOON) != 0) {
      found.push_back(w);
    }
  }
  return found;
}

struct MenuItem {
  UINT id;            // 0 for a separator
  std::wstring text;  // empty for a separator
  bool operator==(const MenuItem&) const = default;
};

inline void PrintTo(const MenuItem& item, std::ostream* out) {
  *out << item.id << " " << testing::PrintToString(item.text);
}

inline std::vector<MenuItem> ReadMenu(HMENU menu) {
  std::vector<MenuItem> items;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    wchar_t text[64] = L"";
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = std::size(text);
    ::GetMenuItemInfoW(menu, i, TRUE, &info);
    items.push_back({(info.fType & MFT_SEPARATOR) ? 0 : info.wID, text});
  }
  return items;
}

}  // namespace fennow::test
