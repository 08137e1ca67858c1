#include "app/tray_menu.h"

#include <utility>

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

bool ShowTrayMenu(HWND owner, POINT at, const LanguageTexts& texts, HINSTANCE module) {
  // Loaded for each request, so the texts always start from the resource's.
  win::CMenu menu;
  if (!menu.LoadMenu(IDR_TRAY_MENU, module)) return false;
  const win::CMenu popup = menu.GetSubMenu(0);
  const std::pair<UINT, const std::wstring&> items[] = {{IDM_HISTORY, texts.historyItem},
                                                        {IDM_HELP, texts.helpItem},
                                                        {IDM_EXIT, texts.exitItem},
                                                        {IDM_ABOUT, texts.aboutItem}};
  for (const auto& [id, text] : items)
    popup.ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, text.c_str());
  popup.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, owner);
  // The platform's documented remedy for a menu shown from the tray: without a message to the
  // owner after it, the next such menu can close as soon as it opens.
  ::PostMessageW(owner, WM_NULL, 0, 0);
  menu.DestroyMenu();
  return true;
}

}  // namespace fennow
