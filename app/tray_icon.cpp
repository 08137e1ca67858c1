#include "app/tray_icon.h"

#include <cwchar>
#include <iterator>

#include "res/resource.h"

namespace fennow {
namespace {

// The record in the platform's newest layout (balloon fields, GUID and balloon icon).
#ifdef _WIN64
static_assert(sizeof(NOTIFYICONDATAW) == 976);
#else
static_assert(sizeof(NOTIFYICONDATAW) == 956);
#endif

constexpr wchar_t kTip[] = L"KIVO Fennow";
static_assert(sizeof(kTip) <= sizeof(NOTIFYICONDATAW::szTip));

}  // namespace

TrayIcon::TrayIcon() : taskbarCreated_(::RegisterWindowMessageW(L"TaskbarCreated")) {}

bool TrayIcon::Add(HWND owner, HICON icon) {
  record_ = {};
  record_.cbSize = sizeof(record_);
  record_.hWnd = owner;
  record_.uID = kIconId;
  record_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record_.uCallbackMessage = WM_TRAY_NOTIFY;
  record_.hIcon = icon;
  std::wmemcpy(record_.szTip, kTip, std::size(kTip));
  // The program runs elevated; without this the shell's broadcast from a lower integrity level
  // never reaches the window.
  ::ChangeWindowMessageFilterEx(owner, taskbarCreated_, MSGFLT_ALLOW, nullptr);
  inTray_ = ::Shell_NotifyIconW(NIM_ADD, &record_) != FALSE;
  return inTray_;
}

void TrayIcon::Delete() {
  if (!inTray_) return;
  ::Shell_NotifyIconW(NIM_DELETE, &record_);
  inTray_ = false;
}

bool TrayIcon::OnTaskbarCreated(UINT msg) {
  if (msg != taskbarCreated_) return false;
  if (inTray_) ::Shell_NotifyIconW(NIM_ADD, &record_);
  return true;
}

}  // namespace fennow
