#pragma once
// A static text in a chosen face, height, colour and alignment on a transparent background, on
// one line, shortened with an ellipsis when too wide. The picture it lies on paints it (CBackdrop).

#include <string>

#include "presentation/win32/window.h"

namespace fennow::win {

// Style flags of SetFont. Bold is added and never cleared; the alignment is chosen anew by every
// call: right, else left.
inline constexpr UINT kTextBold = 0x01;
inline constexpr UINT kTextRight = 0x80;

class CMultiColorStatic : public CSubclassWindow {
 public:
  CMultiColorStatic() = default;
  ~CMultiColorStatic() override;

  // Binds the static and lets it take mouse input (unless made to pass it through).
  bool SubclassDlgItem(int id, HWND parent) override;

  void SetFont(const std::wstring& face, int height, COLORREF colour, UINT flags);
  // Draws in font from now on, which the static takes over and frees.
  void SetFont(HFONT font, COLORREF colour, UINT flags);
  // Stores the text, also as the window text that screen readers and other programs read; it
  // shows at the next repaint.
  void SetText(const std::wstring& text);
  const std::wstring& Text() const { return text_; }
  // Draws the text into area of dc, over what dc already shows there.
  void Draw(HDC dc, const RECT& area);

 protected:
  explicit CMultiColorStatic(bool takesMouse) : takesMouse_(takesMouse) {}
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  HFONT Font();

  std::wstring face_ = L"MS Sans Serif";
  int height_ = 8;
  COLORREF colour_ = RGB(0, 0, 0);
  bool bold_ = false;  // once asked for
  UINT alignment_ = DT_LEFT;
  std::wstring text_;
  HFONT font_ = nullptr;  // made from the settings above when first needed, or given
  bool givenFont_ = false;
  bool takesMouse_ = true;
};

// A label drawn as the figures are, which the mouse passes through to the window beneath.
class CLabelStatic final : public CMultiColorStatic {
 public:
  CLabelStatic() : CMultiColorStatic(false) {}
};

}  // namespace fennow::win
