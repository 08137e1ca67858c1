#pragma once
// A picture static that also paints the text fields lying on it. A transparent text needs the
// picture under its glyphs painted first; painted in one pass with the picture, every change of
// a text costs one paint instead of two.

#include <vector>

#include "presentation/win32/controls.h"
#include "presentation/win32/multi_color_static.h"

namespace fennow::win {

class CBackdrop : public CSubclassWindow {
 public:
  bool SubclassDlgItem(int id, HWND parent) override;

  // The bitmaps given stay the caller's, as with CStatic.
  void SetBitmap(HBITMAP bitmap) { picture_.SetBitmap(bitmap); }
  // From now on field is drawn where it lies over the picture, whenever that part is painted.
  void AddField(CMultiColorStatic& field) { fields_.push_back(&field); }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  CStatic picture_;
  std::vector<CMultiColorStatic*> fields_;
};

}  // namespace fennow::win
