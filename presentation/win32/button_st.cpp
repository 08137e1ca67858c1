/*
 * Turns a dialog button into an owner-drawn picture button with a hover look, a tooltip and an
 * optional see-through background. Mouse messages only change hover_ and invalidate; the drawing
 * happens when WM_DRAWITEM comes back reflected, and DrawItem then layers background, edge and
 * picture. SubclassDlgItem has to come first, as the other steps work on the window it attaches.
 * The button owns the masks, the background copy and the tooltip, while the images given to
 * SetBitmaps are never deleted here.
 */
#include "presentation/win32/button_st.h"

namespace fennow::win {
namespace {

// In pixels. Setting a maximum width is also what lets a tooltip break its text into several
// lines.
constexpr int kTooltipMaxWidth = 400;

// A memory device context with one bitmap selected, restored and freed on scope exit.
class MemoryDc {
 public:
  MemoryDc(HDC like, HBITMAP bitmap)
      : dc_(::CreateCompatibleDC(like)), old_(::SelectObject(dc_, bitmap)) {}
  // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
  // into a context.
  ~MemoryDc() {
    ::SelectObject(dc_, old_);
    ::DeleteDC(dc_);
  }
  // A copy would delete the same context twice.
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  operator HDC() const { return dc_; }

 private:
  // Must stay declared before old_: members are initialised in this order, and old_ comes from
  // selecting into dc_.
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace

CButtonST::~CButtonST() {
  FreePicture(hot_);
  FreePicture(rest_);
  if (background_ != nullptr) ::DeleteObject(background_);
}

bool CButtonST::SubclassDlgItem(int id, HWND parent) {
  if (!CSubclassWindow::SubclassDlgItem(id, parent)) return false;
  // The button type is a number in the low bits and not a set of flags, so the old type is cleared
  // before the new one is put in.
  SetStyle((GetStyle() & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
  return true;
}

// Gives 0 on success, 1 when there is no usable image and 2 when the mask cannot be made; on
// failure picture is left untouched.
int CButtonST::MakePicture(HBITMAP image, COLORREF key, Picture& picture) {
  BITMAP info{};
  if (image == nullptr || ::GetObjectW(image, sizeof info, &info) == 0) return 1;
  HBITMAP mask = ::CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
  if (mask == nullptr) return 2;
  {
    // Copying colour to monochrome sets exactly the bits whose colour is the source background.
    MemoryDc source(nullptr, image);
    MemoryDc target(nullptr, mask);
    ::SetBkColor(source, key);
    ::BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  }
  picture = Picture{image, mask, info.bmWidth, info.bmHeight};
  return 0;
}

void CButtonST::FreePicture(Picture& picture) {
  if (picture.mask != nullptr) ::DeleteObject(picture.mask);
  picture = Picture{};
}

// Both pictures or none: if either fails, both are dropped and MakePicture's code is returned. A
// null rest is no failure; the hot picture then serves at rest too.
int CButtonST::SetBitmaps(HBITMAP hot, COLORREF hotKey, HBITMAP rest, COLORREF restKey) {
  FreePicture(hot_);
  FreePicture(rest_);
  int result = MakePicture(hot, hotKey, hot_);
  if (result == 0 && rest != nullptr) result = MakePicture(rest, restKey, rest_);
  if (result != 0) {
    FreePicture(hot_);
    FreePicture(rest_);
  }
  InvalidateRect(nullptr, true);
  return result;
}

void CButtonST::SetTooltipText(const std::wstring& text) {
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;  // understood with and without common controls 6
  // The tool is named by its window handle, and the tooltip watches that window's mouse messages
  // itself, so nothing has to be relayed to it.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  // The first call creates the window and registers the button; later calls only change the text.
  if (tooltip_ == nullptr) {
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&classes);
    // Always-tip: the tooltip shows also while the panel is not the active window.
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                                 nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (tooltip_ == nullptr) return;
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, kTooltipMaxWidth);
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    ::SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  ::SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
}

void CButtonST::SizeToContent() {
  // Without a picture the button keeps its size.
  if (hot_.image == nullptr) return;
  SetWindowPos(nullptr, 0, 0, hot_.width, hot_.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CButtonST::DrawBorder(bool enable) { border_ = enable; }

void CButtonST::DrawTransparent() { transparent_ = true; }

void CButtonST::SetGreyedWhenDisabled(bool greyed) { greyedWhenDisabled_ = greyed; }

LRESULT CButtonST::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case kReflectBase + WM_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_ERASEBKGND:
      return TRUE;  // DrawItem paints every pixel
    case WM_MOUSEMOVE:
      // One request for each visit: tracking ends once WM_MOUSELEAVE is sent, so the next entry
      // has to ask again.
      if (!hover_) {
        // Tracked whether or not the panel is active.
        hover_ = true;
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd_, 0};
        ::TrackMouseEvent(&track);
        InvalidateRect(nullptr, false);
      }
      break;
    case WM_MOUSELEAVE:
      hover_ = false;
      InvalidateRect(nullptr, false);
      break;
    case WM_SIZE:
      // The parent's pixels were taken for the old size and place.
      if (background_ != nullptr) ::DeleteObject(background_);
      background_ = nullptr;
      break;
    case WM_LBUTTONDBLCLK:
      // An owner-drawn button reports a double click apart; here it is a second press.
      return Default(WM_LBUTTONDOWN, wparam, lparam);
    case WM_DESTROY:
      if (tooltip_ != nullptr) ::DestroyWindow(tooltip_);
      tooltip_ = nullptr;
      break;
  }
  return Default(msg, wparam, lparam);
}

void CButtonST::DrawItem(const DRAWITEMSTRUCT& item) {
  const RECT& area = item.rcItem;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;

  // Drawn off screen and copied in one go, so the button never flickers.
  HBITMAP canvas = ::CreateCompatibleBitmap(item.hDC, width, height);
  {
    // The block ends dc before canvas is deleted below, as a selected bitmap cannot be deleted.
    MemoryDc dc(item.hDC, canvas);
    DrawBackground(dc, width, height);
    const RECT local{0, 0, width, height};
    if (border_ && (hover_ || pressed)) {
      RECT edge = local;
      ::DrawEdge(dc, &edge, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    // The rest picture shows only when the button is neither hovered nor pressed.
    const Picture& picture = (hover_ || pressed || rest_.image == nullptr) ? hot_ : rest_;
    if (picture.image != nullptr) DrawPicture(dc, local, picture, disabled);
    ::BitBlt(item.hDC, area.left, area.top, width, height, dc, 0, 0, SRCCOPY);
  }
  ::DeleteObject(canvas);
}

void CButtonST::DrawBackground(HDC dc, int width, int height) {
  if (!transparent_) {
    const RECT local{0, 0, width, height};
    ::FillRect(dc, &local, ::GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  // Copied once from what the parent shows at the button's place, then reused until WM_SIZE drops
  // it. The parent must therefore have painted there before the first draw.
  if (background_ == nullptr) {
    HWND parent = GetParent();
    RECT place;
    GetWindowRect(&place);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    HDC parentDc = ::GetDC(parent);
    background_ = ::CreateCompatibleBitmap(parentDc, width, height);
    {
      MemoryDc copy(parentDc, background_);
      ::BitBlt(copy, 0, 0, width, height, parentDc, place.left, place.top, SRCCOPY);
    }
    ::ReleaseDC(parent, parentDc);
  }
  MemoryDc copy(dc, background_);
  ::BitBlt(dc, 0, 0, width, height, copy, 0, 0, SRCCOPY);
}

void CButtonST::DrawPicture(HDC dc, const RECT& area, const Picture& picture, bool disabled) const {
  // Centred: a picture 16 wide in an area of 20 starts at 2. A larger one gets a negative offset
  // and is cut at both sides.
  const int x = area.left + (area.right - area.left - picture.width) / 2;
  const int y = area.top + (area.bottom - area.top - picture.height) / 2;
  if (disabled && greyedWhenDisabled_) {
    ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(picture.image), 0, x, y,
                 picture.width, picture.height, DST_BITMAP | DSS_DISABLED);
    return;
  }
  // image XOR, mask AND, image XOR: the background stays where the mask is set (white), the
  // image shows where it is clear (black).
  MemoryDc image(dc, picture.image);
  MemoryDc mask(dc, picture.mask);
  // A monochrome source takes the target's text colour for clear bits and its background colour
  // for set bits, so the AND needs exactly black and white. With background B and image I, a clear
  // bit gives ((B^I)&0)^I = I, and a set bit gives (B^I)^I = B.
  const COLORREF oldBk = ::SetBkColor(dc, RGB(255, 255, 255));
  const COLORREF oldText = ::SetTextColor(dc, RGB(0, 0, 0));
  ::BitBlt(dc, x, y, picture.width, picture.height, image, 0, 0, SRCINVERT);
  ::BitBlt(dc, x, y, picture.width, picture.height, mask, 0, 0, SRCAND);
  ::BitBlt(dc, x, y, picture.width, picture.height, image, 0, 0, SRCINVERT);
  ::SetTextColor(dc, oldText);
  ::SetBkColor(dc, oldBk);
}

}  // namespace fennow::win
