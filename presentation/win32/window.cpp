#include "presentation/win32/window.h"

#include <algorithm>
#include <vector>

namespace fennow::win {
namespace {

HWND g_mainWindow = nullptr;

// The top-level windows that exist, for the message loop; touched by the user-interface thread.
std::vector<CTopLevelWindow*>& TopLevelWindows() {
  static std::vector<CTopLevelWindow*> windows;
  return windows;
}

}  // namespace

int SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

int DpiOf(HWND window) {
  // From Windows 10 on; looked up so that the program still starts on Windows 7 and 8.
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32"), "GetDpiForWindow")));
  const UINT dpi = dpiForWindow != nullptr ? dpiForWindow(window) : 0;
  return dpi != 0 ? static_cast<int>(dpi) : SystemDpi();
}

HWND MainWindow() { return g_mainWindow; }
void SetMainWindow(HWND hwnd) { g_mainWindow = hwnd; }

std::wstring CWindow::GetWindowText() const {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return text;
}

CSubclassWindow::~CSubclassWindow() { Unsubclass(); }

bool CSubclassWindow::SubclassDlgItem(int id, HWND parent) {
  HWND control = ::GetDlgItem(parent, id);
  if (control == nullptr) return false;
  Unsubclass();
  if (!::SetWindowSubclass(control, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this))) {
    return false;
  }
  hwnd_ = control;
  return true;
}

void CSubclassWindow::Unsubclass() {
  if (hwnd_ != nullptr) ::RemoveWindowSubclass(hwnd_, SubclassProc, 0);
  hwnd_ = nullptr;
}

LRESULT CSubclassWindow::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  return Default(msg, wparam, lparam);
}

LRESULT CSubclassWindow::Default(UINT msg, WPARAM wparam, LPARAM lparam) const {
  return ::DefSubclassProc(hwnd_, msg, wparam, lparam);
}

LRESULT CALLBACK CSubclassWindow::SubclassProc(HWND, UINT msg, WPARAM wparam, LPARAM lparam,
                                               UINT_PTR, DWORD_PTR self) {
  auto* window = reinterpret_cast<CSubclassWindow*>(self);
  const LRESULT result = window->WindowProc(msg, wparam, lparam);
  // The control is gone: the object no longer refers to it.
  if (msg == WM_NCDESTROY) window->Unsubclass();
  return result;
}

CTopLevelWindow::~CTopLevelWindow() {
  if (hwnd_ == nullptr) return;
  std::erase(TopLevelWindows(), this);
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  ::DestroyWindow(hwnd_);
}

bool CTopLevelWindow::Create(const wchar_t* className, const std::wstring& title, DWORD style,
                             DWORD exStyle, HICON icon) {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  if (::GetClassInfoExW(module, className, &windowClass) == FALSE) {
    windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = module;
    windowClass.hIcon = icon;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    if (::RegisterClassExW(&windowClass) == 0) return false;
  }
  return ::CreateWindowExW(exStyle, className, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, module, this) != nullptr;
}

bool CTopLevelWindow::PreTranslateForAll(MSG& msg) {
  // A copy: a window may go while it takes its message.
  const std::vector<CTopLevelWindow*> windows = TopLevelWindows();
  return std::any_of(windows.begin(), windows.end(),
                     [&](CTopLevelWindow* window) { return window->PreTranslateMessage(msg); });
}

LRESULT CTopLevelWindow::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_COMMAND:
      if (OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam))) return 0;
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = ::BeginPaint(hwnd_, &paint);
      RECT client;
      GetClientRect(&client);
      OnPaint(dc, client.right, client.bottom);
      ::EndPaint(hwnd_, &paint);
      return 0;
    }
    case WM_SIZE:
      OnSize(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
  }
  return Default(msg, wparam, lparam);
}

LRESULT CALLBACK CTopLevelWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  CTopLevelWindow* self;
  if (msg == WM_NCCREATE) {
    self = static_cast<CTopLevelWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    TopLevelWindows().push_back(self);
  } else {
    self = reinterpret_cast<CTopLevelWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (self == nullptr) return ::DefWindowProcW(hwnd, msg, wparam, lparam);
  const LRESULT result = self->OnMessage(msg, wparam, lparam);
  if (msg == WM_NCDESTROY) {
    // The window's last message: from here on neither refers to the other.
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    std::erase(TopLevelWindows(), self);
  }
  return result;
}

INT_PTR CDialog::DoModal() {
  // As a modal dialog should, it disables its owner for its lifetime; without a parent that is
  // the main window, unless this dialog is the main window itself.
  HWND owner = parent_ ? parent_ : MainWindow();
  const bool disableOwner = owner && ::IsWindowEnabled(owner);
  if (!Create(owner)) return -1;
  HWND hwnd = hwnd_;
  // A modal dialog shows whether or not its template says visible.
  if (!::IsWindowVisible(hwnd)) ::ShowWindow(hwnd, SW_SHOWNORMAL);
  if (disableOwner) ::EnableWindow(owner, FALSE);
  const INT_PTR result = RunModalLoop();
  // Re-enable the owner before the dialog goes, so activation returns to it.
  if (disableOwner) ::EnableWindow(owner, TRUE);
  if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);  // which lets go of it
  return result;
}

CDialog::~CDialog() {
  if (hwnd_ == nullptr) return;
  ::SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
  ::DestroyWindow(hwnd_);
}

bool CDialog::Create(HWND owner) {
  ended_ = false;
  result_ = -1;
  return ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner,
                              DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR CDialog::RunModalLoop() {
  HWND hwnd = hwnd_;
  MSG msg;
  while (!ended_ && ::IsWindow(hwnd)) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // leave WM_QUIT to the outer loop
      break;
    }
    if (!CTopLevelWindow::PreTranslateForAll(msg) && !PreTranslateMessage(msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return result_;
}

void CDialog::EndDialog(INT_PTR result) {
  result_ = result;
  ended_ = true;
  ::ShowWindow(hwnd_, SW_HIDE);
  // Ended from a message another thread or process sent, the loop sits in GetMessageW, which
  // handles such a message without returning: a posted one wakes it to see the end.
  ::PostMessageW(hwnd_, WM_NULL, 0, 0);
}

bool CDialog::PreTranslateMessage(MSG& msg) { return ::IsDialogMessageW(hwnd_, &msg) != FALSE; }

BOOL CDialog::OnInitDialog() {
  DoDataExchange();
  return TRUE;
}

bool CDialog::OnCommand(WORD id, WORD, HWND) {
  switch (id) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
  }
  return false;
}

INT_PTR CDialog::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      return OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam)) ? TRUE
                                                                                       : FALSE;
    case WM_TIMER:
      OnTimer(wparam);
      return FALSE;
    case WM_DESTROY:
      OnDestroy();
      return FALSE;
    case WM_DRAWITEM: {
      // An owner-drawn control draws itself: hand the request back to it.
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlType == ODT_MENU || item->hwndItem == nullptr) return FALSE;
      return ::SendMessageW(item->hwndItem, kReflectBase + WM_DRAWITEM, wparam, lparam) ? TRUE
                                                                                        : FALSE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  CDialog* self;
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<CDialog*>(lparam);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
  } else {
    self = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  // Messages sent during creation, before WM_INITDIALOG, have no object yet.
  if (self == nullptr) return FALSE;
  const INT_PTR result = self->OnMessage(msg, wparam, lparam);
  if (msg == WM_NCDESTROY) {
    // The window's last message: from here on neither refers to the other.
    ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

}  // namespace fennow::win
