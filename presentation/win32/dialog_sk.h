#pragma once
// The skinned dialog base: a colour key that leaves pixels out of the window, and moving the
// dialog by a press anywhere on its surface.

#include "presentation/win32/window.h"

namespace fennow::win {

class CDialogSK : public CDialog {
 public:
  explicit CDialogSK(UINT templateId, HWND parent = nullptr);

  // With on, pixels of exactly colour are not shown and let the mouse through; with off, the
  // window is opaque again. Returns 1, or 0 where the platform has no layered windows.
  int SetTransparentColor(COLORREF colour, bool on = true);

 protected:
  INT_PTR OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  using SetLayeredWindowAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
  SetLayeredWindowAttributesFn setLayeredWindowAttributes_;
};

}  // namespace fennow::win
