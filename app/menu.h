#pragma once
// Menus of the window layer: a non-owning handle with one-call members, and an owning menu that
// destroys what it loaded.

#include <windows.h>

namespace fennow::win {

class CMenuHandle {
 public:
  CMenuHandle() = default;
  explicit CMenuHandle(HMENU menu) : menu_(menu) {}
  operator HMENU() const { return menu_; }

  CMenuHandle GetSubMenu(int position) const { return CMenuHandle(::GetSubMenu(menu_, position)); }
  bool ModifyMenu(UINT item, UINT flags, UINT_PTR newId, const wchar_t* text) const {
    return ::ModifyMenuW(menu_, item, flags, newId, text) != FALSE;
  }
  // Without TPM_RETURNCMD the chosen command reaches the owner as WM_COMMAND.
  BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner) const {
    return ::TrackPopupMenu(menu_, flags, x, y, 0, owner, nullptr);
  }

 protected:
  HMENU menu_ = nullptr;
};

class CMenu : public CMenuHandle {
 public:
  CMenu() = default;
  ~CMenu() { DestroyMenu(); }
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  bool LoadMenu(UINT id, HINSTANCE module = ::GetModuleHandleW(nullptr)) {
    DestroyMenu();
    menu_ = ::LoadMenuW(module, MAKEINTRESOURCEW(id));
    return menu_ != nullptr;
  }
  void DestroyMenu() {
    if (menu_ != nullptr) ::DestroyMenu(menu_);
    menu_ = nullptr;
  }
};

}  // namespace fennow::win
