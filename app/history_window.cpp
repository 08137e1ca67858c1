#include "app/history_window.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "accounting/journal.h"
#include "discovery/model_table.h"
#include "presentation/display_rules.h"
#include "presentation/win32/ui_font.h"
#include "res/resource.h"

namespace fennow {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;
constexpr int kTextHeight = 13;   // pixels at 96 DPI
constexpr int kTitleHeight = 18;  // likewise
constexpr int kLabelGap = 8;      // between two dates on the axis, likewise

COLORREF Colour(const ChartColour& c) { return RGB(c.red, c.green, c.blue); }

RECT ToRect(const ChartBox& b) { return {b.left, b.top, b.right, b.bottom}; }

void Fill(HDC dc, const ChartBox& box, COLORREF colour) {
  const HBRUSH brush = ::CreateSolidBrush(colour);
  const RECT rect = ToRect(box);
  ::FillRect(dc, &rect, brush);
  ::DeleteObject(brush);
}

void Text(HDC dc, const std::wstring& text, ChartBox box, UINT format) {
  RECT rect = ToRect(box);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              format | DT_SINGLELINE | DT_NOPREFIX);
}

std::wstring Hundredths(std::int64_t hundredths) {
  return FormatFigure(static_cast<double>(hundredths) / 100);
}

// A bar's date in the user's locale: the short date of a day, the month's abbreviated name.
std::wstring DateOf(const HistoryBar& bar, Period period) {
  const std::int32_t day = period == Period::kDay ? bar.period : FirstDayOfMonth(bar.period);
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(static_cast<int>(date.year()));
  time.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
  time.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
  wchar_t text[80] = L"";
  if (period == Period::kDay) {
    ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text, 80, nullptr);
  } else {
    ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, L"MMM", text, 80, nullptr);
  }
  return text;
}

}  // namespace

HistoryWindow::~HistoryWindow() {
  FreeFonts();
  if (ground_ != nullptr) ::DeleteObject(ground_);
}

void HistoryWindow::Open(const std::wstring& journalPath, std::int32_t currentModel,
                         const LanguageTexts& texts, HICON icon) {
  if (IsWindow()) {
    if (IsIconic()) ShowWindow(SW_RESTORE);
    ::SetForegroundWindow(hwnd_);
    return;
  }
  texts_ = texts;
  {
    const JournalTime now = SystemJournalTime();
    const JournalContents journal = ReadJournal(journalPath, HistorySince(now));
    unreadable_ = journal.outcome != ReadOutcome::kRead && journal.outcome != ReadOutcome::kMissing;
    const std::vector<JournalRecord>& records = journal.records;
    const std::int32_t model = HistoryModel(records, currentModel);
    label_ = ModelLabel(model);
    days_ = MakeHistoryChart(records, model, Period::kDay, now);
    months_ = MakeHistoryChart(records, model, Period::kMonth, now);
  }
  if (ground_ == nullptr) ground_ = ::CreateSolidBrush(Colour(kHistoryGround));
  const std::wstring title =
      label_.empty() ? texts_.historyItem : texts_.historyItem + L" - " + label_;
  if (!Create(kHistoryWindowClass, title, kStyle, kExStyle, icon)) return;
  dpi_ = win::DpiOf(hwnd_);
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  const auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD style, int id) {
    return win::CWindow(::CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0,
                                          0, 0, hwnd_, reinterpret_cast<HMENU>(id), module,
                                          nullptr));
  };
  daysSwitch_ = child(L"Button", texts_.daysSwitch,
                      BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP, IDC_HISTORY_DAYS);
  monthsSwitch_ =
      child(L"Button", texts_.monthsSwitch, BS_AUTORADIOBUTTON | BS_PUSHLIKE, IDC_HISTORY_MONTHS);
  summary_ = child(L"Static", L"", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, IDC_HISTORY_SUMMARY);
  daysSwitch_.SendMessage(BM_SETCHECK, BST_CHECKED);
  MakeFonts();
  const ChartBox client = HistoryClient(dpi_);
  RECT frame{0, 0, client.width(), client.height()};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowPeriod(Period::kDay);
  ShowWindow(SW_SHOW);
  ::SetForegroundWindow(hwnd_);
  ::SetFocus(daysSwitch_);
  UpdateWindow();
}

bool HistoryWindow::PreTranslateMessage(MSG& msg) {
  if (!IsWindow() || (msg.hwnd != hwnd_ && ::IsChild(hwnd_, msg.hwnd) == FALSE)) return false;
  return ::IsDialogMessageW(hwnd_, &msg) != FALSE;
}

void HistoryWindow::ShowPeriod(Period period) {
  shown_ = period == Period::kDay ? &days_ : &months_;
  summary_.SetWindowText(
      (unreadable_ ? texts_.unreadableHistoryNote : HistorySummary(*shown_, texts_)).c_str());
  InvalidateRect(nullptr, false);
}

void HistoryWindow::MakeFonts() {
  FreeFonts();
  // The system's UI font has the glyphs of the texts' language.
  textFont_ = win::CreateUiFont(static_cast<UINT>(dpi_), kTextHeight, FW_NORMAL);
  titleFont_ = win::CreateUiFont(static_cast<UINT>(dpi_), kTitleHeight, FW_BOLD);
  for (const win::CWindow& control : {daysSwitch_, monthsSwitch_}) {
    control.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(textFont_), FALSE);
  }
  summary_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_), FALSE);
}

void HistoryWindow::FreeFonts() {
  for (HFONT* font : {&textFont_, &titleFont_}) {
    if (*font != nullptr) ::DeleteObject(*font);
    *font = nullptr;
  }
}

void HistoryWindow::LayOut() {
  RECT client;
  GetClientRect(&client);
  const HistoryLayout layout = LayOutHistory(client.right, client.bottom, dpi_);
  const struct {
    const win::CWindow& control;
    const ChartBox& box;
  } places[] = {{daysSwitch_, layout.daysSwitch},
                {monthsSwitch_, layout.monthsSwitch},
                {summary_, layout.summary}};
  for (const auto& p : places) {
    p.control.MoveWindow(p.box.left, p.box.top, p.box.width(), p.box.height());
  }
  InvalidateRect(nullptr, false);
}

// The whole client area in a memory picture, then one copy to the screen: nothing is seen half
// drawn, and nothing is erased first.
void HistoryWindow::Paint(HDC dc, int width, int height) const {
  const HistoryLayout layout = LayOutHistory(width, height, dpi_);
  Fill(dc, {0, 0, width, height}, Colour(kHistoryGround));
  ::SetBkMode(dc, TRANSPARENT);
  const HGDIOBJ oldFont = ::SelectObject(dc, titleFont_);
  ::SetTextColor(dc, Colour(kHistoryInk));
  Text(dc, label_, layout.title, DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);

  const ChartBox& plot = layout.plot;
  Fill(dc, plot, Colour(kHistoryPlot));
  for (const int y : {plot.top, (plot.top + plot.bottom) / 2, plot.bottom - 1}) {
    Fill(dc, {plot.left, y, plot.right, y + 1}, Colour(kHistoryGrid));
  }
  ::SelectObject(dc, textFont_);
  DrawScale(dc, layout);
  DrawDates(dc, layout);

  // The running total under the bars, so that it never cuts one.
  const int count = static_cast<int>(shown_->bars.size());
  const std::vector<int> running = shown_->RunningTotalHeights(plot.height() - 1);
  std::vector<POINT> line{{plot.left, plot.bottom - 1}};
  for (int i = 0; i < count; ++i) {
    const ChartBox bar = BarBox(plot, i, count);
    line.push_back(
        {(bar.left + bar.right) / 2, plot.bottom - 1 - running[static_cast<std::size_t>(i)]});
  }
  const HPEN pen = ::CreatePen(PS_SOLID, std::max(Scaled(2), 1), Colour(kHistoryRunningTotal));
  const HGDIOBJ oldPen = ::SelectObject(dc, pen);
  ::Polyline(dc, line.data(), static_cast<int>(line.size()));
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
  ::SetTextColor(dc, Colour(kHistoryRunningTotal));
  const int end = line.back().y;
  Text(dc, Hundredths(shown_->totalWhHundredths) + L" Wh",
       {plot.right + Scaled(4), end - Scaled(10), width, end + Scaled(10)}, DT_LEFT | DT_VCENTER);

  const std::vector<int> heights = shown_->BarHeights(plot.height());
  for (int i = 0; i < count; ++i) {
    const ChartBox bar = BarBox(plot, i, count);
    Fill(dc, {bar.left, plot.bottom - heights[static_cast<std::size_t>(i)], bar.right, plot.bottom},
         Colour(kHistoryBar));
  }
  ::SelectObject(dc, oldFont);
}

void HistoryWindow::DrawScale(HDC dc, const HistoryLayout& layout) const {
  const ChartBox& plot = layout.plot;
  const std::int64_t top = shown_->scaleHundredths;
  const struct {
    int y;
    std::wstring text;
  } marks[] = {{plot.top, Hundredths(top) + L" Wh"},
               // Half of an odd number of hundredths has no figure of two decimals.
               {(plot.top + plot.bottom) / 2, top % 2 == 0 ? Hundredths(top / 2) : L""},
               {plot.bottom - 1, Hundredths(0)}};
  ::SetTextColor(dc, Colour(kHistoryInk));
  for (const auto& mark : marks) {
    Text(dc, mark.text, {0, mark.y - Scaled(10), plot.left - Scaled(4), mark.y + Scaled(10)},
         DT_RIGHT | DT_VCENTER);
  }
}

// As many dates as fit side by side, the current day's or month's always among them.
void HistoryWindow::DrawDates(HDC dc, const HistoryLayout& layout) const {
  const int count = static_cast<int>(shown_->bars.size());
  std::vector<std::wstring> dates;
  int widest = 1;
  for (const HistoryBar& bar : shown_->bars) {
    dates.push_back(DateOf(bar, shown_->period));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, dates.back().c_str(), static_cast<int>(dates.back().size()), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  const int share = std::max(layout.plot.width() / std::max(count, 1), 1);
  const int every = (widest + Scaled(kLabelGap) + share - 1) / share;
  ::SetTextColor(dc, Colour(kHistoryInk));
  for (int i = count - 1; i >= 0; i -= every) {
    const ChartBox bar = BarBox(layout.plot, i, count);
    const int centre = (bar.left + bar.right) / 2;
    Text(dc, dates[static_cast<std::size_t>(i)],
         {centre - widest, layout.axis.top, centre + widest, layout.axis.bottom},
         DT_CENTER | DT_VCENTER);
  }
}

// Moved to a monitor of another scale: new fonts and places at the rectangle the system suggests.
void HistoryWindow::OnDpiChanged(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  MakeFonts();
  SetWindowPos(nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  LayOut();
}

LRESULT HistoryWindow::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = ::BeginPaint(hwnd_, &paint);
      RECT client;
      GetClientRect(&client);
      const HDC memory = ::CreateCompatibleDC(dc);
      const HBITMAP picture = ::CreateCompatibleBitmap(dc, client.right, client.bottom);
      const HGDIOBJ old = ::SelectObject(memory, picture);
      Paint(memory, client.right, client.bottom);
      ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      ::SelectObject(memory, old);
      ::DeleteObject(picture);
      ::DeleteDC(memory);
      ::EndPaint(hwnd_, &paint);
      return 0;
    }
    case WM_SIZE:
      LayOut();
      return 0;
    case WM_GETMINMAXINFO: {
      const ChartBox smallest = SmallestHistoryClient(dpi_);
      RECT frame{0, 0, smallest.width(), smallest.height()};
      ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
      return 0;
    }
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_CTLCOLORSTATIC:
      ::SetTextColor(reinterpret_cast<HDC>(wparam), Colour(kHistoryInk));
      ::SetBkColor(reinterpret_cast<HDC>(wparam), Colour(kHistoryGround));
      return reinterpret_cast<LRESULT>(ground_);
    case WM_KEYDOWN:
      if (wparam != VK_ESCAPE) break;
      DestroyWindow();
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_HISTORY_DAYS:
          ShowPeriod(Period::kDay);
          return 0;
        case IDC_HISTORY_MONTHS:
          ShowPeriod(Period::kMonth);
          return 0;
        case IDCANCEL:  // Escape, from the keyboard interface
          DestroyWindow();
          return 0;
      }
      break;
    case WM_DESTROY:
      FreeFonts();
      return 0;
  }
  return Default(msg, wparam, lparam);
}

}  // namespace fennow
