#include "app/history_window.h"

#include <algorithm>
#include <cstring>

#include "accounting/journal.h"
#include "common/utf8.h"
#include "discovery/model_table.h"
#include "presentation/history_csv.h"
#include "presentation/win32/history_labels.h"
#include "presentation/win32/scoped_gdi.h"
#include "presentation/win32/ui_font.h"
#include "res/resource.h"

namespace fennow {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;
constexpr int kLabelGap = 8;     // between two dates on the axis, at 96 DPI
constexpr int kTipOffset = 16;   // the tooltip's place from the mouse pointer, likewise
constexpr UINT_PTR kBarTip = 1;  // the tooltip's one tool

COLORREF Colour(const ChartColour& c) { return RGB(c.red, c.green, c.blue); }

RECT ToRect(const ChartBox& b) { return {b.left, b.top, b.right, b.bottom}; }

void Fill(HDC dc, const ChartBox& box, COLORREF colour) {
  const win::ScopedBrush brush(::CreateSolidBrush(colour));
  const RECT rect = ToRect(box);
  ::FillRect(dc, &rect, brush.get());
}

void Text(HDC dc, const std::wstring& text, ChartBox box, UINT format) {
  RECT rect = ToRect(box);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              format | DT_SINGLELINE | DT_NOPREFIX);
}

// A movable block of the clipboard holding bytes.
HGLOBAL Block(const void* bytes, std::size_t size) {
  const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return nullptr;
  std::memcpy(::GlobalLock(block), bytes, size);
  ::GlobalUnlock(block);
  return block;
}

// Puts the block on the clipboard, which then owns it; one it refuses is still ours to free
// (cppcheck's model of SetClipboardData frees it either way).
void Offer(UINT format, HGLOBAL block) {
  if (block == nullptr || ::SetClipboardData(format, block) != nullptr) return;
  // cppcheck-suppress doubleFree
  ::GlobalFree(block);
}

}  // namespace

void HistoryWindow::Open(const std::wstring& journalPath, const LanguageTexts& texts, HICON icon) {
  if (IsWindow()) {
    if (IsIconic()) ShowWindow(SW_RESTORE);
    ::SetForegroundWindow(hwnd_);
    return;
  }
  texts_ = texts;
  {
    ReadOutcome read = ReadOutcome::kMissing;
    sums_ = ReadHistory(journalPath, SystemJournalTime(), read);
    unreadable_ = read != ReadOutcome::kRead && read != ReadOutcome::kMissing;
  }
  models_ = HistoryModels(sums_);
  if (ground_.get() == nullptr) ground_.reset(::CreateSolidBrush(Colour(kHistoryGround)));
  if (!Create(kHistoryWindowClass, texts_.historyItem, kStyle, kExStyle, icon)) return;
  dpi_ = win::DpiOf(hwnd_);
  // Sized before it has controls, so that they are laid out once.
  const ChartBox client = HistoryClient(dpi_);
  RECT frame{0, 0, client.width(), client.height()};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CreateControls();
  MakeFonts();
  shown_ = &days_;
  ShowModel(kAllModels);
  ShowWindow(SW_SHOW);
  ::SetForegroundWindow(hwnd_);
  ::SetFocus(daysSwitch_);
  UpdateWindow();
}

void HistoryWindow::CreateControls() {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  // In the order Tab visits them.
  const auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD style, int id) {
    return win::CWindow(::CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0,
                                          0, 0, hwnd_, reinterpret_cast<HMENU>(id), module,
                                          nullptr));
  };
  modelsChoice_ = child(L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
                        IDC_HISTORY_MODELS);
  daysSwitch_ = child(L"Button", texts_.daysSwitch,
                      BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP, IDC_HISTORY_DAYS);
  monthsSwitch_ =
      child(L"Button", texts_.monthsSwitch, BS_AUTORADIOBUTTON | BS_PUSHLIKE, IDC_HISTORY_MONTHS);
  copyButton_ =
      child(L"Button", texts_.copyButton, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, IDC_HISTORY_COPY);
  // It takes the focus so that Left and Right select a bar: a screen reader then reads the bar.
  summary_ = child(L"Static", L"", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | WS_GROUP | WS_TABSTOP,
                   IDC_HISTORY_SUMMARY);
  daysSwitch_.SendMessage(BM_SETCHECK, BST_CHECKED);
  modelsChoice_.SendMessage(CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(texts_.allDrivesItem.c_str()));
  for (const std::int32_t model : models_) {
    const std::wstring label(ModelLabel(model));
    modelsChoice_.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
  }
  modelsChoice_.SendMessage(CB_SETCURSEL, 0);
}

// The tooltip of the bars, made with the first bar selected: most openings select none.
void HistoryWindow::CreateTooltip() {
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  ::InitCommonControlsEx(&classes);
  tooltip_ = win::CWindow(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                            WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                            hwnd_, nullptr, ::GetModuleHandleW(nullptr), nullptr));
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = hwnd_;
  tool.uId = kBarTip;
  tool.lpszText = const_cast<wchar_t*>(L"");
  tooltip_.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  tooltip_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

void HistoryWindow::ShowModel(std::int32_t model) {
  model_ = model;
  days_ = MakeHistoryChart(sums_, model, Period::kDay);
  months_ = MakeHistoryChart(sums_, model, Period::kMonth);
  const std::wstring name =
      model == kAllModels ? texts_.allDrivesItem : std::wstring(ModelLabel(model));
  SetWindowText((texts_.historyItem + L" - " + name).c_str());
  ShowPeriod(shown_->period);
}

void HistoryWindow::ShowPeriod(Period period) {
  shown_ = period == Period::kDay ? &days_ : &months_;
  Select(-1, {});
  LayOut();
}

void HistoryWindow::Select(int bar, POINT tip) {
  selected_ = bar;
  std::wstring line;
  if (unreadable_) {
    line = texts_.unreadableHistoryNote;
  } else if (bar < 0) {
    line = HistorySummary(*shown_, texts_);
  } else {
    const std::size_t index = static_cast<std::size_t>(bar);
    line = BarSummary(*shown_, index, win::HistoryDate(shown_->bars[index], shown_->period, true),
                      texts_);
  }
  summary_.SetWindowText(line.c_str());
  if (bar >= 0 && !tooltip_.IsWindow()) CreateTooltip();
  if (tooltip_.IsWindow()) {
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = hwnd_;
    tool.uId = kBarTip;
    if (bar >= 0) {
      tipText_ = line;
      tool.lpszText = tipText_.data();
      tooltip_.SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
      tooltip_.SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(tip.x, tip.y));
    }
    tooltip_.SendMessage(TTM_TRACKACTIVATE, bar >= 0, reinterpret_cast<LPARAM>(&tool));
  }
  InvalidateRect(nullptr, false);
}

void HistoryWindow::SelectByKey(int step) {
  const int count = static_cast<int>(shown_->bars.size());
  const int bar = selected_ < 0 ? count - 1 : std::clamp(selected_ + step, 0, count - 1);
  const ChartBox place = BarBox(Layout().plot, bar, count);
  POINT tip{(place.left + place.right) / 2, place.top};
  ::ClientToScreen(hwnd_, &tip);
  Select(bar, tip);
}

void HistoryWindow::OnMouseMove(int x, int y) {
  if (!tracking_) {
    TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, hwnd_, 0};
    tracking_ = ::TrackMouseEvent(&leave) != FALSE;
  }
  const ChartBox plot = Layout().plot;
  const int bar = plot.contains(x, y) ? BarAt(plot, x, static_cast<int>(shown_->bars.size())) : -1;
  if (bar == selected_) return;
  POINT tip{x + Scaled(kTipOffset), y + Scaled(kTipOffset)};
  ::ClientToScreen(hwnd_, &tip);
  Select(bar, tip);
}

// The periods shown as CSV, as fennowctl history --csv prints them (a month dated by its first
// day), and as tab-separated text, which spreadsheets paste into cells.
void HistoryWindow::Copy() const {
  const bool days = shown_->period == Period::kDay;
  const std::int32_t first = shown_->bars.front().period;
  std::string csv = HistoryCsvHeader();
  std::string tabbed = HistoryCsvHeader('\t');
  for (const PeriodSum& sum : days ? sums_.days : sums_.months) {
    if (sum.period < first || (model_ != kAllModels && sum.modelCode != model_)) continue;
    PeriodSum row = sum;
    if (!days) row.period = FirstDayOfMonth(sum.period);
    const std::string label = Utf8(ModelLabel(sum.modelCode));
    csv += HistoryCsvRow(row, label);
    tabbed += HistoryCsvRow(row, label, '\t');
  }
  const std::wstring text = Wide(tabbed);
  if (!::OpenClipboard(hwnd_)) return;
  ::EmptyClipboard();
  Offer(::RegisterClipboardFormatW(L"CSV"), Block(csv.c_str(), csv.size() + 1));
  Offer(CF_UNICODETEXT, Block(text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
  ::CloseClipboard();
}

void HistoryWindow::MakeFonts() {
  font_.reset(win::CreateUiFont(static_cast<UINT>(dpi_)));
  for (const win::CWindow& control :
       {modelsChoice_, daysSwitch_, monthsSwitch_, copyButton_, summary_, tooltip_}) {
    if (control.IsWindow()) {
      control.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
  }
}

HistoryLayout HistoryWindow::Layout() const {
  RECT client;
  GetClientRect(&client);
  return win::MeasuredHistoryLayout(font_.get(), *shown_, texts_.runningTotalTitle, client.right,
                                    client.bottom, dpi_);
}

void HistoryWindow::LayOut() {
  const HistoryLayout layout = Layout();
  const struct {
    const win::CWindow& control;
    const ChartBox& box;
  } places[] = {{modelsChoice_, layout.models},
                {daysSwitch_, layout.daysSwitch},
                {monthsSwitch_, layout.monthsSwitch},
                {copyButton_, layout.copy},
                {summary_, layout.summary}};
  for (const auto& p : places) {
    p.control.MoveWindow(p.box.left, p.box.top, p.box.width(), p.box.height());
  }
  // The controls whole too: grown, a control repaints only the part it gained, in a font it may
  // just have changed.
  ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The chart, the scales and the dates, over the whole client area.
void HistoryWindow::Paint(HDC dc, int width, int height) const {
  const HistoryLayout layout = Layout();
  Fill(dc, {0, 0, width, height}, Colour(kHistoryGround));
  ::SetBkMode(dc, TRANSPARENT);
  const win::ScopedSelect font(dc, font_.get());
  const ChartBox& plot = layout.plot;
  Fill(dc, plot, Colour(kHistoryPlot));
  for (const int y : {plot.top, (plot.top + plot.bottom) / 2, plot.bottom - 1}) {
    Fill(dc, {plot.left, y, plot.right, y + 1}, Colour(kHistoryGrid));
  }
  DrawScales(dc, layout);
  DrawDates(dc, layout);
  DrawBars(dc, layout);
}

// Each scale's labels at its top, middle and bottom; the running total's in its line's colour
// under its title, so that neither is read against the other's axis.
void HistoryWindow::DrawScales(HDC dc, const HistoryLayout& layout) const {
  const ChartBox& plot = layout.plot;
  const int marks[] = {plot.top, (plot.top + plot.bottom) / 2, plot.bottom - 1};
  const struct {
    std::vector<std::wstring> labels;
    const ChartBox& column;
    ChartColour colour;
    UINT align;
  } scales[] = {
      {AxisLabels(shown_->scaleHundredths), layout.barScale, kHistoryInk, DT_RIGHT},
      {AxisLabels(shown_->totalScaleHundredths), layout.totalScale, kHistoryRunningTotal, DT_LEFT},
  };
  for (const auto& scale : scales) {
    ::SetTextColor(dc, Colour(scale.colour));
    for (std::size_t i = 0; i < std::size(marks); ++i) {
      Text(dc, scale.labels[i],
           {scale.column.left, marks[i] - Scaled(kHistoryHalfLabel), scale.column.right,
            marks[i] + Scaled(kHistoryHalfLabel)},
           scale.align | DT_VCENTER);
    }
  }
  ::SetTextColor(dc, Colour(kHistoryRunningTotal));
  Text(dc, texts_.runningTotalTitle, layout.totalTitle, DT_LEFT | DT_VCENTER);
}

// As many dates as fit side by side under the plot, the one under way always among them, said to
// be so far and moved left as far as it needs.
void HistoryWindow::DrawDates(HDC dc, const HistoryLayout& layout) const {
  const int count = static_cast<int>(shown_->bars.size());
  ::SetTextColor(dc, Colour(kHistoryInk));
  // No date reaches past it, even by the pixels a last glyph may stand out of its advance.
  int limit = layout.plot.right - Scaled(2);
  for (int i = count - 1; i >= 0; --i) {
    const std::wstring date =
        win::HistoryDate(shown_->bars[static_cast<std::size_t>(i)], shown_->period, false);
    const std::wstring text = i == count - 1 ? Filled(texts_.soFarDate, {{L"<DATE>", date}}) : date;
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    const int width = static_cast<int>(size.cx);
    const ChartBox bar = BarBox(layout.plot, i, count);
    const int centre = (bar.left + bar.right) / 2;
    if (i < count - 1 && centre + (width + 1) / 2 > limit) continue;
    const int at = std::min(centre, limit - (width + 1) / 2);
    if (at - width / 2 < layout.plot.left) break;
    Text(dc, text, {at - width, layout.axis.top, at + width, layout.axis.bottom},
         DT_CENTER | DT_VCENTER);
    limit = at - width / 2 - Scaled(kLabelGap);
  }
}

// The selected bar's column lit, the bars, the period under way lighter inside its edge, and the
// running total over them, which its colour keeps apart from every bar.
void HistoryWindow::DrawBars(HDC dc, const HistoryLayout& layout) const {
  const ChartBox& plot = layout.plot;
  const int count = static_cast<int>(shown_->bars.size());
  if (selected_ >= 0) Fill(dc, BarBox(plot, selected_, count), Colour(kHistoryGrid));
  const std::vector<int> heights = shown_->BarHeights(plot.height());
  const int edge = std::max(Scaled(1), 1);
  for (int i = 0; i < count; ++i) {
    const ChartBox place = BarBox(plot, i, count);
    const ChartBox bar{place.left, plot.bottom - heights[static_cast<std::size_t>(i)], place.right,
                       plot.bottom};
    Fill(dc, bar, Colour(kHistoryBar));
    if (i == count - 1 && bar.height() > edge && bar.width() > 2 * edge) {
      Fill(dc, {bar.left + edge, bar.top + edge, bar.right - edge, bar.bottom},
           Colour(kHistoryBarSoFar));
    }
  }
  const std::vector<int> running = shown_->RunningTotalHeights(plot.height() - 1);
  std::vector<POINT> line{{plot.left, plot.bottom - 1}};
  for (int i = 0; i < count; ++i) {
    const ChartBox bar = BarBox(plot, i, count);
    line.push_back(
        {(bar.left + bar.right) / 2, plot.bottom - 1 - running[static_cast<std::size_t>(i)]});
  }
  // Inside the plot: the pen's width would take it past the plot's edges.
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, plot.left, plot.top, plot.right, plot.bottom);
  const win::ScopedPen pen(
      ::CreatePen(PS_SOLID, std::max(Scaled(2), 1), Colour(kHistoryRunningTotal)));
  {
    const win::ScopedSelect drawing(dc, pen.get());
    ::Polyline(dc, line.data(), static_cast<int>(line.size()));
  }
  ::RestoreDC(dc, saved);
}

// Moved to a monitor of another scale: new fonts and places at the rectangle the system suggests.
void HistoryWindow::OnDpiChanged(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  MakeFonts();
  SetWindowPos(nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  LayOut();
}

bool HistoryWindow::PreTranslateMessage(MSG& msg) {
  if (!IsWindow() || (msg.hwnd != hwnd_ && ::IsChild(hwnd_, msg.hwnd) == FALSE)) return false;
  if (msg.message == WM_KEYDOWN && msg.hwnd == summary_ &&
      (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT)) {
    SelectByKey(msg.wParam == VK_LEFT ? -1 : 1);
    return true;
  }
  return ::IsDialogMessageW(hwnd_, &msg) != FALSE;
}

bool HistoryWindow::OnCommand(WORD id, WORD code, HWND) {
  switch (id) {
    case IDC_HISTORY_MODELS: {
      if (code != CBN_SELCHANGE) return false;
      const LRESULT index = modelsChoice_.SendMessage(CB_GETCURSEL);
      ShowModel(index <= 0 ? kAllModels : models_[static_cast<std::size_t>(index - 1)]);
      return true;
    }
    case IDC_HISTORY_DAYS:
      ShowPeriod(Period::kDay);
      return true;
    case IDC_HISTORY_MONTHS:
      ShowPeriod(Period::kMonth);
      return true;
    case IDC_HISTORY_COPY:
      Copy();
      return true;
    case IDCANCEL:  // Escape, from the keyboard interface
      DestroyWindow();
      return true;
  }
  return false;
}

// The whole client area in a memory picture, then one copy to the screen: nothing is seen half
// drawn, and nothing is erased first (WM_ERASEBKGND does nothing).
void HistoryWindow::OnPaint(HDC dc, int width, int height) {
  const win::ScopedMemoryDc memory(dc);
  const win::ScopedBitmap picture(::CreateCompatibleBitmap(dc, width, height));
  const win::ScopedSelect into(memory.get(), picture.get());
  Paint(memory.get(), width, height);
  ::BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
}

void HistoryWindow::OnSize(int, int) {
  if (font_.get() != nullptr) LayOut();
}

void HistoryWindow::OnDestroy() {
  font_.reset();
  tooltip_ = {};  // destroyed with its owner
}

void HistoryWindow::OnMouseLeave() {
  tracking_ = false;
  if (selected_ >= 0) Select(-1, {});
}

LRESULT HistoryWindow::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = SmallestSize();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      return 0;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      return 0;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lparam) != summary_) break;
      ::SetTextColor(reinterpret_cast<HDC>(wparam), Colour(kHistoryInk));
      ::SetBkColor(reinterpret_cast<HDC>(wparam), Colour(kHistoryGround));
      return reinterpret_cast<LRESULT>(ground_.get());
    case WM_KEYDOWN:
      if (wparam != VK_ESCAPE) break;
      DestroyWindow();
      return 0;
  }
  return CTopLevelWindow::OnMessage(msg, wparam, lparam);
}

// The smallest window the layout takes at the window's DPI, frame included.
POINT HistoryWindow::SmallestSize() const {
  const ChartBox smallest = SmallestHistoryClient(dpi_);
  RECT frame{0, 0, smallest.width(), smallest.height()};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace fennow
