/*
 * Paints the picture and then the visible text fields that touch the area to be repainted, all
 * within a single WM_PAINT.
 */
#include "presentation/win32/backdrop.h"

namespace fennow::win {

bool CBackdrop::SubclassDlgItem(int id, HWND parent) {
  if (!CSubclassWindow::SubclassDlgItem(id, parent)) return false;
  picture_.Attach(hwnd_);
  return true;
}

LRESULT CBackdrop::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg != WM_PAINT) return Default(msg, wparam, lparam);
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(hwnd_, &paint);
  // Has the control draw its picture into this context. It must come before the fields, which it
  // would otherwise cover.
  Default(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  for (CMultiColorStatic* field : fields_) {
    RECT place;
    RECT overlap;
    if (!field->IsVisible() || !field->GetWindowRect(&place)) continue;
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&place), 2);
    if (::IntersectRect(&overlap, &place, &paint.rcPaint)) field->Draw(dc, place);
  }
  ::EndPaint(hwnd_, &paint);
  return 0;
}

}  // namespace fennow::win
