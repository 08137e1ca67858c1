#pragma once
// Wrappers of the plain controls and menus the panel uses. Like CWindow they own no window or menu;
// CStatic frees the bitmaps its control hands back, and CRgn owns its region.

#include <string>

#include "presentation/win32/window.h"

namespace fennow::win {

// A picture static (SS_BITMAP). The bitmaps given to it stay the caller's; one wrapper a control
// gives them.
class CStatic : public CWindow {
 public:
  using CWindow::CWindow;
  // Any other bitmap the control hands back is its own and freed here: the template's picture,
  // or the copy comctl32 6 makes of a 32-bit bitmap with alpha.
  void SetBitmap(HBITMAP bitmap) {
    const auto previous = reinterpret_cast<HBITMAP>(
        SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (previous != nullptr && previous != given_ && previous != bitmap) ::DeleteObject(previous);
    given_ = bitmap;
  }

 private:
  HBITMAP given_ = nullptr;
};

// A region gathered from rectangles, so that several places are invalidated in one call.
class CRgn {
 public:
  CRgn() : region_(::CreateRectRgn(0, 0, 0, 0)) {}
  ~CRgn() { ::DeleteObject(region_); }
  CRgn(const CRgn&) = delete;
  CRgn& operator=(const CRgn&) = delete;
  operator HRGN() const { return region_; }
  void Add(const RECT& rect) const {
    const HRGN part = ::CreateRectRgnIndirect(&rect);
    ::CombineRgn(region_, region_, part, RGN_OR);
    ::DeleteObject(part);
  }

 private:
  HRGN region_;
};

class CComboBox : public CWindow {
 public:
  void ResetContent() const { SendMessage(CB_RESETCONTENT); }
  void AddString(const std::wstring& text) const {
    SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  void SetCurSel(int index) const { SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
};

class CMenu {
 public:
  explicit CMenu(HMENU menu = nullptr) : menu_(menu) {}
  operator HMENU() const { return menu_; }
  // A menu loaded here is the caller's to destroy.
  bool LoadMenu(UINT id, HINSTANCE module = ::GetModuleHandleW(nullptr)) {
    menu_ = ::LoadMenuW(module, MAKEINTRESOURCEW(id));
    return menu_ != nullptr;
  }
  bool DestroyMenu() const { return ::DestroyMenu(menu_) != FALSE; }
  CMenu GetSubMenu(int position) const { return CMenu(::GetSubMenu(menu_, position)); }
  bool AppendMenu(UINT flags, UINT_PTR id = 0, const wchar_t* text = nullptr) const {
    return ::AppendMenuW(menu_, flags, id, text) != FALSE;
  }
  bool ModifyMenu(UINT item, UINT flags, UINT_PTR newId, const wchar_t* text) const {
    return ::ModifyMenuW(menu_, item, flags, newId, text) != FALSE;
  }
  // Without TPM_RETURNCMD the chosen command reaches the owner as WM_COMMAND.
  BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner) const {
    return ::TrackPopupMenu(menu_, flags, x, y, 0, owner, nullptr);
  }

 private:
  HMENU menu_;
};

}  // namespace fennow::win
