#pragma once
// The picture button: an owner-drawn button that shows one picture at rest and another while the
// pointer is over it or it is pressed, with a key colour left undrawn, a tooltip, no border and
// the parent's own pixels as its background.

#include <string>

#include "presentation/win32/window.h"

namespace fennow::win {

class CButtonST : public CSubclassWindow {
 public:
  CButtonST() = default;
  ~CButtonST() override;

  // Binds the button and makes it owner-drawn.
  bool SubclassDlgItem(int id, HWND parent) override;

  // hot shows while the pointer is over the button or it is pressed, rest at all other times
  // (hot always without rest). Pixels of a key colour are not drawn. The bitmaps stay the
  // caller's. Returns 0, 1 when a bitmap's size cannot be read, 2 when its mask cannot be made.
  int SetBitmaps(HBITMAP hot, COLORREF hotKey, HBITMAP rest = nullptr, COLORREF restKey = 0);
  // Makes the tooltip on first use, then replaces its text.
  void SetTooltipText(const std::wstring& text);
  // Gives the button the size of the hot picture, keeping its place and Z order.
  void SizeToContent();
  void DrawBorder(bool enable);
  // From the first paint on, the button's background is the parent's pixels under it.
  void DrawTransparent();
  // Whether a disabled button shows its picture embossed (the default) or unchanged.
  void SetGreyedWhenDisabled(bool greyed);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  struct Picture {
    HBITMAP image = nullptr;  // not owned
    HBITMAP mask = nullptr;   // owned: set bits mark the key colour
    int width = 0;
    int height = 0;
  };
  static int MakePicture(HBITMAP image, COLORREF key, Picture& picture);
  static void FreePicture(Picture& picture);
  void DrawItem(const DRAWITEMSTRUCT& item);
  void DrawBackground(HDC dc, int width, int height);
  void DrawPicture(HDC dc, const RECT& area, const Picture& picture, bool disabled) const;

  Picture hot_;
  Picture rest_;
  bool hover_ = false;
  bool border_ = true;
  bool transparent_ = false;
  bool greyedWhenDisabled_ = true;
  HBITMAP background_ = nullptr;  // the parent's pixels, taken at the first paint at this size
  HWND tooltip_ = nullptr;
};

}  // namespace fennow::win
