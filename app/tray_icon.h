#pragma once
// The panel's icon in the notification area: one record, filled when the icon is added, deleted,
// and added again when the taskbar is created anew. While a warning lasts its tooltip says so.

#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <string>

namespace fennow {

// The program icon at the size of the notification area's icons at dpi: 16 pixels at 96 DPI, 20,
// 24 and 32 at 125, 150 and 200 %, each drawn for its size. The caller's to destroy.
HICON LoadTrayIcon(HINSTANCE module, int dpi);

class TrayIcon {
 public:
  static constexpr UINT kIconId = 1;
  using ShellNotify = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW record);

  explicit TrayIcon(ShellNotify notify = ::Shell_NotifyIconW);

  // Fills the record for the owner window and its icon and adds the icon to the tray. False when
  // the shell refused it.
  bool Add(HWND owner, HICON icon);
  // As Add, but a refused icon is tried again, while this thread's messages are handled, for up to
  // patience milliseconds: at once whenever a message comes (the taskbar's "created" broadcast
  // among them), else every second. Started at logon, the program may come before the taskbar.
  bool AddWhenTaskbarReady(HWND owner, HICON icon, DWORD patience);
  // Takes the icon out of the tray; from then on a new taskbar does not bring it back.
  void Delete();
  // True when msg is the taskbar's "created" broadcast; the icon is then added again with the same
  // record, provided it is still meant to be in the tray.
  bool OnTaskbarCreated(UINT msg);

  // Shows a warning balloon and keeps its title in the tooltip, below the product name, until
  // EndWarning. Texts too long for the record are cut.
  void Warn(const std::wstring& title, const std::wstring& text);
  void EndWarning();
  // Shows a balloon that tells something once; the tooltip stays as it is.
  void Notify(const std::wstring& title, const std::wstring& text);

  const NOTIFYICONDATAW& Record() const { return record_; }

 private:
  void ShowBalloon(const std::wstring& title, const std::wstring& text, DWORD kind);

  const ShellNotify notify_;
  const UINT taskbarCreated_;
  NOTIFYICONDATAW record_{};
  bool inTray_ = false;
};

}  // namespace fennow
