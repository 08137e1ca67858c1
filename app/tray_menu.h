#pragma once
// What the tray icon does with the mouse, and the tray menu.

#include <windows.h>

#include "presentation/localization.h"

namespace fennow {

enum class TrayRequest { kNothing, kMenu, kShow };

// The request that a tray callback (icon id, mouse message on the icon) makes of the panel.
TrayRequest TrayRequestFor(WPARAM iconId, LPARAM mouseMessage);

// Shows the tray menu of the module's resources at a screen point in the texts' language, with the
// owner receiving the chosen command, and returns once the menu has closed. False when the menu
// cannot be loaded.
bool ShowTrayMenu(HWND owner, POINT at, const LanguageTexts& texts,
                  HINSTANCE module = ::GetModuleHandleW(nullptr));

}  // namespace fennow
