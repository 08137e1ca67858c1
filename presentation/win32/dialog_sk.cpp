#include "presentation/win32/dialog_sk.h"

namespace fennow::win {

void CDialogSK::SetTransparentColor(COLORREF colour, bool on) {
  if (on) {
    SetExStyle(GetExStyle() | WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(hwnd_, colour, 0, LWA_COLORKEY);
  } else {
    SetExStyle(GetExStyle() & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    ::RedrawWindow(hwnd_, nullptr, nullptr,
                   RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

INT_PTR CDialogSK::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_LBUTTONDOWN) {
    // A press on the surface becomes a press on the caption, so the window follows the pointer.
    // The caption message carries screen coordinates.
    POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    ::ClientToScreen(hwnd_, &point);
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    return TRUE;
  }
  return CDialog::OnMessage(msg, wparam, lparam);
}

}  // namespace fennow::win
