#include "presentation/win32/window.h"

namespace fennow::win {
namespace {
HWND g_mainWindow = nullptr;
}

HWND MainWindow() { return g_mainWindow; }
void SetMainWindow(HWND hwnd) { g_mainWindow = hwnd; }

std::wstring CWindow::GetWindowText() const {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return text;
}

INT_PTR CDialog::DoModal() {
  // As a modal dialog should, it disables its owner for its lifetime; without a parent that is
  // the main window, unless this dialog is the main window itself.
  HWND owner = parent_ ? parent_ : MainWindow();
  const bool disableOwner = owner && ::IsWindowEnabled(owner);
  ended_ = false;
  result_ = -1;
  HWND hwnd = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_),
                                   owner, DialogProc, reinterpret_cast<LPARAM>(this));
  if (hwnd == nullptr) return -1;
  // As the platform's modal dialogs do, show it even when its template is not visible.
  if (!ended_ && !::IsWindowVisible(hwnd)) ::ShowWindow(hwnd, SW_SHOWNORMAL);
  if (disableOwner) ::EnableWindow(owner, FALSE);

  MSG msg;
  while (!ended_ && ::IsWindow(hwnd)) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // leave WM_QUIT to the outer loop
      break;
    }
    if (!PreTranslateMessage(msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  // Re-enable the owner before the dialog goes, so activation returns to it.
  if (disableOwner) ::EnableWindow(owner, TRUE);
  if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
  hwnd_ = nullptr;
  return result_;
}

void CDialog::EndDialog(INT_PTR result) {
  result_ = result;
  ended_ = true;
  ::ShowWindow(hwnd_, SW_HIDE);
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
  return self ? self->OnMessage(msg, wparam, lparam) : FALSE;
}

}  // namespace fennow::win
