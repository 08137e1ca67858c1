#pragma once
// The panel's icon in the notification area: added once at start, deleted when the program ends.

// clang-format off
#include <windows.h>
#include <shellapi.h>  // after windows.h, which it needs
// clang-format on

namespace fennow {

class TrayIcon {
 public:
  // Fills the record and adds the icon; false when the shell refuses it.
  bool Add(HWND window, HICON icon);
  void Delete();

 private:
  NOTIFYICONDATAW data_{};
};

}  // namespace fennow
