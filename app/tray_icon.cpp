#include "app/tray_icon.h"

#include <algorithm>
#include <string_view>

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

constexpr ULONGLONG kRetryMilliseconds = 1000;

// Copies as much of text as fits with its terminator.
template <std::size_t N>
void CopyCut(wchar_t (&field)[N], std::wstring_view text) {
  const std::size_t n = text.copy(field, N - 1);
  field[n] = L'\0';
}

}  // namespace

HICON LoadTrayIcon(HINSTANCE module, int dpi) {
  // From Windows 10 on; before it the program is aware of the system's DPI only, the one it asks
  // for, and the plain metric is already scaled to it.
  using MetricForDpi = int(WINAPI*)(int, UINT);
  static const auto metricForDpi = reinterpret_cast<MetricForDpi>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32"), "GetSystemMetricsForDpi")));
  const int size = metricForDpi != nullptr ? metricForDpi(SM_CXSMICON, static_cast<UINT>(dpi))
                                           : ::GetSystemMetrics(SM_CXSMICON);
  return static_cast<HICON>(
      ::LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
}

TrayIcon::TrayIcon(ShellNotify notify)
    : notify_(notify), taskbarCreated_(::RegisterWindowMessageW(L"TaskbarCreated")) {}

bool TrayIcon::Add(HWND owner, HICON icon) {
  record_ = {};
  record_.cbSize = sizeof(record_);
  record_.hWnd = owner;
  record_.uID = kIconId;
  record_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record_.uCallbackMessage = WM_TRAY_NOTIFY;
  record_.hIcon = icon;
  CopyCut(record_.szTip, kTip);
  // The program runs elevated; without this the shell's broadcast from a lower integrity level
  // never reaches the window.
  ::ChangeWindowMessageFilterEx(owner, taskbarCreated_, MSGFLT_ALLOW, nullptr);
  inTray_ = notify_(NIM_ADD, &record_) != FALSE;
  return inTray_;
}

bool TrayIcon::AddWhenTaskbarReady(HWND owner, HICON icon, DWORD patience) {
  if (Add(owner, icon)) return true;
  const ULONGLONG deadline = ::GetTickCount64() + patience;
  for (ULONGLONG now = ::GetTickCount64(); now < deadline; now = ::GetTickCount64()) {
    const auto wait = static_cast<DWORD>(std::min(deadline - now, kRetryMilliseconds));
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    inTray_ = notify_(NIM_ADD, &record_) != FALSE;
    if (inTray_) return true;
  }
  return false;
}

void TrayIcon::Delete() {
  if (!inTray_) return;
  notify_(NIM_DELETE, &record_);
  inTray_ = false;
}

bool TrayIcon::OnTaskbarCreated(UINT msg) {
  if (msg != taskbarCreated_) return false;
  if (inTray_) notify_(NIM_ADD, &record_);
  return true;
}

void TrayIcon::Warn(const std::wstring& title, const std::wstring& text) {
  CopyCut(record_.szTip, kTip + (L"\n" + title));
  ShowBalloon(title, text, NIIF_WARNING);
}

void TrayIcon::Notify(const std::wstring& title, const std::wstring& text) {
  ShowBalloon(title, text, NIIF_INFO);
}

void TrayIcon::ShowBalloon(const std::wstring& title, const std::wstring& text, DWORD kind) {
  if (!inTray_) return;
  // The balloon goes with this one change; a record added again later shows none.
  NOTIFYICONDATAW balloon = record_;
  balloon.uFlags = NIF_TIP | NIF_INFO;
  CopyCut(balloon.szInfoTitle, title);
  CopyCut(balloon.szInfo, text);
  balloon.dwInfoFlags = kind;
  notify_(NIM_MODIFY, &balloon);
}

void TrayIcon::EndWarning() {
  CopyCut(record_.szTip, kTip);
  if (!inTray_) return;
  NOTIFYICONDATAW tip = record_;
  tip.uFlags = NIF_TIP;
  notify_(NIM_MODIFY, &tip);
}

}  // namespace fennow
