#pragma once
// The skinned dialog base: a colour key that leaves pixels out of the window, and moving the
// dialog by a press anywhere on its surface.

#include "presentation/win32/window.h"

namespace fennow::win {

class CDialogSK : public CDialog {
 public:
  using CDialog::CDialog;

  // With on, pixels of exactly colour are not shown and let the mouse through; with off, the
  // window is opaque again.
  void SetTransparentColor(COLORREF colour, bool on = true);

 protected:
  INT_PTR OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
};

}  // namespace fennow::win
