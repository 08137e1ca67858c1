#include "app/tray_icon.h"

#include "res/resource.h"

namespace fennow {

bool TrayIcon::Add(HWND window, HICON icon) {
  data_ = NOTIFYICONDATAW{};
  // The newest layout of the record on this architecture (976 bytes on x86_64, 956 on x86).
  data_.cbSize = sizeof(NOTIFYICONDATAW);
  data_.hWnd = window;
  data_.uID = 1;
  data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data_.uCallbackMessage = WM_TRAY_NOTIFY;
  data_.hIcon = icon;
  static constexpr wchar_t kTip[] = L"KIVO Fennow";
  static_assert(sizeof kTip <= sizeof data_.szTip);
  ::CopyMemory(data_.szTip, kTip, sizeof kTip);
  return ::Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
}

void TrayIcon::Delete() { ::Shell_NotifyIconW(NIM_DELETE, &data_); }

}  // namespace fennow
