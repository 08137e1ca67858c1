#include "presentation/win32/multi_color_static.h"

namespace fennow::win {

CMultiColorStatic::~CMultiColorStatic() {
  if (font_ != nullptr) ::DeleteObject(font_);
}

bool CMultiColorStatic::SubclassDlgItem(int id, HWND parent) {
  if (!CSubclassWindow::SubclassDlgItem(id, parent)) return false;
  if (takesMouse_) SetStyle(GetStyle() | SS_NOTIFY);
  return true;
}

// The same settings again keep the font made from them: a new one would be matched to a face and
// rendered afresh at the next paint.
void CMultiColorStatic::SetFont(const std::wstring& face, int height, COLORREF colour, UINT flags) {
  const bool bold = bold_ || (flags & kTextBold) != 0;
  colour_ = colour;
  alignment_ = (flags & kTextRight) ? DT_RIGHT : DT_LEFT;
  if (!givenFont_ && face == face_ && height == height_ && bold == bold_) return;
  face_ = face;
  height_ = height;
  bold_ = bold;
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = nullptr;
  givenFont_ = false;
}

void CMultiColorStatic::SetFont(HFONT font, COLORREF colour, UINT flags) {
  colour_ = colour;
  alignment_ = (flags & kTextRight) ? DT_RIGHT : DT_LEFT;
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = font;
  givenFont_ = true;
}

void CMultiColorStatic::SetText(const std::wstring& text) {
  text_ = text;
  // Stored as the WM_SETTEXT case below stores a text sent from outside; sent from here, the
  // message would only pass through the subclass chain to end there.
  ::DefWindowProcW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

HFONT CMultiColorStatic::Font() {
  if (font_ == nullptr) {
    font_ = ::CreateFontW(height_, 0, 0, 0, bold_ ? 900 : 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, 0,
                          face_.c_str());
  }
  return font_;
}

LRESULT CMultiColorStatic::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT:
      // The picture beneath draws the text when it paints itself: drawn here, the text would
      // need that picture painted under it first, two paints for every change.
      ::ValidateRect(hwnd_, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return TRUE;  // no fill: the panel's picture shows between the glyphs
    case WM_SETTEXT:
      // Only stored: the static would paint itself over its old text; the picture beneath paints.
      return ::DefWindowProcW(hwnd_, msg, wparam, lparam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(Font());
  }
  return Default(msg, wparam, lparam);
}

void CMultiColorStatic::Draw(HDC dc, const RECT& area) {
  RECT bounds = area;  // DrawTextW takes the rectangle in and out
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = ::SetTextColor(dc, colour_);
  HGDIOBJ oldFont = ::SelectObject(dc, Font());
  ::DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &bounds,
              alignment_ | DT_NOPREFIX | DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_END_ELLIPSIS);
  ::SelectObject(dc, oldFont);
  ::SetTextColor(dc, oldColour);
  ::SetBkMode(dc, oldMode);
}

}  // namespace fennow::win
