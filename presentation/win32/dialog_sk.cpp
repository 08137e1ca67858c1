#include "presentation/win32/dialog_sk.h"

namespace fennow::win {

CDialogSK::CDialogSK(UINT templateId, HWND parent)
    : CDialog(templateId, parent),
      // Looked up at run time: where USER32 lacks layered windows the panel stays rectangular.
      setLayeredWindowAttributes_(
          reinterpret_cast<SetLayeredWindowAttributesFn>(reinterpret_cast<void (*)()>(
              ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetLayeredWindowAttributes")))) {
}

int CDialogSK::SetTransparentColor(COLORREF colour, bool on) {
  if (setLayeredWindowAttributes_ == nullptr) return 0;
  if (on) {
    SetExStyle(GetExStyle() | WS_EX_LAYERED);
    setLayeredWindowAttributes_(hwnd_, colour, 0, LWA_COLORKEY);
  } else {
    SetExStyle(GetExStyle() & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    ::RedrawWindow(hwnd_, nullptr, nullptr,
                   RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  return 1;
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
