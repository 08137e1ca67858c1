#include "app/tray_menu.h"

#include "app/tray_icon.h"
#include "presentation/win32/controls.h"
#include "res/resource.h"

namespace fennow {

TrayRequest TrayRequestFor(WPARAM iconId, LPARAM mouseMessage) {
  if (iconId != TrayIcon::kIconId) return TrayRequest::kNothing;
  switch (mouseMessage) {
    case WM_CONTEXTMENU:
    case WM_RBUTTONDOWN:
      return TrayRequest::kMenu;
    case WM_LBUTTONDOWN:
      return TrayRequest::kShow;
  }
  return TrayRequest::kNothing;
}

bool ShowTrayMenu(HWND owner, POINT at, const std::wstring& exitText, const std::wstring& aboutText,
                  const std::wstring& helpText, HINSTANCE module) {
  // Loaded for each request, so the texts always start from the resource's.
  win::CMenu menu;
  if (!menu.LoadMenu(IDR_TRAY_MENU, module)) return false;
  const win::CMenu popup = menu.GetSubMenu(0);
  popup.ModifyMenu(IDM_EXIT, MF_BYCOMMAND | MF_STRING, IDM_EXIT, exitText.c_str());
  popup.ModifyMenu(IDM_ABOUT, MF_BYCOMMAND | MF_STRING, IDM_ABOUT, aboutText.c_str());
  popup.ModifyMenu(IDM_HELP, MF_BYCOMMAND | MF_STRING, IDM_HELP, helpText.c_str());
  popup.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, owner);
  // The platform's documented remedy for a menu shown from the tray: without a message to the
  // owner after it, the next such menu can close as soon as it opens.
  ::PostMessageW(owner, WM_NULL, 0, 0);
  menu.DestroyMenu();
  return true;
}

}  // namespace fennow
