#include "app/power_saving_dlg.h"

#include <dbt.h>

#include <algorithm>
#include <chrono>

#include "app/about_dlg.h"
#include "app/help.h"
#include "app/power_saving_app.h"
#include "app/program.h"
#include "app/tray_menu.h"
#include "common/win32/install.h"
#include "presentation/display_rules.h"
#include "presentation/win32/localization.h"
#include "presentation/win32/scoped_gdi.h"
#include "presentation/win32/ui_font.h"
#include "res/panel_layout.h"
#include "res/resource.h"

namespace fennow {
namespace {

constexpr UINT_PTR kRefreshTimer = 0;
constexpr UINT kRefreshMilliseconds = 1'800'000;  // 30 minutes
constexpr DWORD kTaskbarPatienceMilliseconds = 60'000;
constexpr COLORREF Rgb(const panel::Colour& c) { return RGB(c.red, c.green, c.blue); }

constexpr COLORREF kTransparencyKey = Rgb(panel::kTransparencyKey);
constexpr COLORREF kButtonKey = RGB(255, 0, 255);
constexpr COLORREF kFigureColour = RGB(0, 0, 255);
constexpr int kFigureHeight = 22;  // pixels at 96 DPI
// Each of the logo's sentences wraps within its place.
constexpr UINT kNoteFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

HBITMAP LoadBitmapFile(const std::wstring& path) {
  return static_cast<HBITMAP>(::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                           LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

RECT ToRect(const panel::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

void MoveTo(const win::CWindow& control, const panel::Rect& r) {
  control.MoveWindow(r.left, r.top, r.width(), r.height());
}

}  // namespace

CPowerSavingDlg::CPowerSavingDlg(HWND parent)
    : CDialogSK(IDD_FENNOW_DIALOG, parent),
      icon_(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                            MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0, 0,
                                            LR_DEFAULTSIZE | LR_SHARED))) {}

CPowerSavingDlg::~CPowerSavingDlg() {
  if (trayImage_ != nullptr) ::DestroyIcon(trayImage_);
}

void CPowerSavingDlg::DoDataExchange() {
  growthPicture_.Attach(GetDlgItem(IDC_GROWTH_PICTURE));
  logo_.SubclassDlgItem(IDC_LOGO, hwnd_);
  minimize_.SubclassDlgItem(IDC_MINIMIZE_BUTTON, hwnd_);
  close_.SubclassDlgItem(IDC_CLOSE_BUTTON, hwnd_);
  driveList_.Attach(GetDlgItem(IDC_DRIVE_LIST));
  titleLabel_.SubclassDlgItem(IDC_TITLE_LABEL, hwnd_);
  driveLabel_.SubclassDlgItem(IDC_DRIVE_LABEL, hwnd_);
  accumulationHeading_.SubclassDlgItem(IDC_ACCUMULATION_HEADING, hwnd_);
  accReduceCo2Label_.SubclassDlgItem(IDC_ACC_REDUCE_CO2_LABEL, hwnd_);
  accReduceCo2_.SubclassDlgItem(IDC_ACC_REDUCE_CO2, hwnd_);
  currentHeading_.SubclassDlgItem(IDC_CURRENT_HEADING, hwnd_);
  reduceCo2Label_.SubclassDlgItem(IDC_REDUCE_CO2_LABEL, hwnd_);
  reduceCo2_.SubclassDlgItem(IDC_REDUCE_CO2, hwnd_);
  powerSavingLabel_.SubclassDlgItem(IDC_POWER_SAVING_LABEL, hwnd_);
  powerSaving_.SubclassDlgItem(IDC_POWER_SAVING, hwnd_);
  accPowerSavingLabel_.SubclassDlgItem(IDC_ACC_POWER_SAVING_LABEL, hwnd_);
  accPowerSaving_.SubclassDlgItem(IDC_ACC_POWER_SAVING, hwnd_);
  background_.SubclassDlgItem(IDC_BACKGROUND, hwnd_);
}

bool CPowerSavingDlg::PreTranslateMessage(MSG& msg) {
  // Enter, Escape and Space go straight to the focused control: the keyboard never reaches the
  // dialog's OK or cancel path, so it cannot end the panel.
  if (msg.message == WM_KEYDOWN &&
      (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE || msg.wParam == VK_SPACE)) {
    return false;
  }
  return CDialogSK::PreTranslateMessage(msg);
}

BOOL CPowerSavingDlg::OnInitDialog() {
  // The instance marker, before anything of the panel is set up; the platform's dialogs give no
  // earlier message to the dialog's own code.
  ::SetPropW(hwnd_, TheApp().InstanceName().c_str(), reinterpret_cast<HANDLE>(1));
  win::SetMainWindow(hwnd_);
  Program& program = TheProgram();
  CDialogSK::OnInitDialog();
  program.driveList = &driveList_;
  program.ledger.SetFirstReadingFlags(true);
  AppendAboutToSystemMenu();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  dpi_ = createdDpi_ = win::DpiOf(hwnd_);
  program.bitmaps.Load(::GetModuleHandleW(nullptr), dpi_);
  PlaceWindow();
  ReadSettings();
  LoadPictureFiles();
  SetUpButtons();
  SetUpFields();
  LayOut();

  trayImage_ = LoadTrayIcon(::GetModuleHandleW(nullptr), win::SystemDpi());
  if (!trayIcon_.AddWhenTaskbarReady(hwnd_, trayImage_, kTaskbarPatienceMilliseconds)) {
    MessageBox(L"Unable to Set Tary Icon", TheApp().InstanceName(), MB_OK);
    // Nothing more to set up: the panel is gone and the program ends.
    DestroyWindow();
    return TRUE;
  }

  program.ConnectDrives(installDirectory_, hwnd_);
  if (!textfileDirectory_.empty()) {
    metrics_ = std::make_unique<MetricsFile>(textfileDirectory_, program.drives->slots());
  }
  drivesConnected_ = true;
  RunRefreshCycle();
  if (program.current.modelCode != 0) {
    StartRefreshTimer();
  } else {
    // No timer until a drive comes. Nothing has been read, so the first-reading flags stay set:
    // a drive that comes later has its first reading taken as its baseline, not as savings.
    AppMessageBox(texts_.noDriveMessage, MB_OK | MB_ICONEXCLAMATION);
  }
  return TRUE;
}

void CPowerSavingDlg::StartRefreshTimer() {
  SetTimer(kRefreshTimer, kRefreshMilliseconds);
  refreshTimerRunning_ = true;
}

void CPowerSavingDlg::AppendAboutToSystemMenu() {
  win::CMenu systemMenu(GetSystemMenu());
  if (systemMenu == nullptr) return;
  wchar_t* text = nullptr;  // points into the resource; not terminated
  const int length = ::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX,
                                   reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0) return;
  const std::wstring about(text, static_cast<std::size_t>(length));
  systemMenu.AppendMenu(MF_SEPARATOR);
  systemMenu.AppendMenu(MF_STRING, IDM_ABOUTBOX, about.c_str());
}

void CPowerSavingDlg::PlaceWindow() {
  const int x =
      std::max(::GetSystemMetrics(SM_CXSCREEN) - panel::Scaled(panel::kFromScreenRight, dpi_), 0);
  const int y = std::max(
      ::GetSystemMetrics(SM_CYSCREEN) / 2 - panel::Scaled(panel::kAboveScreenMiddle, dpi_), 0);
  const panel::Rect window = Scaled(panel::kWindow);
  SetWindowPos(nullptr, x, y, window.width(), window.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  SetStyle(GetStyle() & ~static_cast<LONG_PTR>(WS_CAPTION));
  SetWindowPos(nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetTransparentColor(kTransparencyKey, true);
}

void CPowerSavingDlg::ReadSettings() {
  RegistryInstallKey key(HKEY_LOCAL_MACHINE, kProgramKeyPath);
  InstallInfo info = ReadInstallInfo(key);
  SystemCurrentDirectory currentDirectory;
  info.installDirectory = CompleteInstallDirectory(info.installDirectory, currentDirectory);
  installDirectory_ = info.installDirectory;
  textfileDirectory_ = info.textfileDirectory;
  PrivateProfileReader languageFile;
  texts_ = LoadLanguageTexts(languageFile, info);
  TheProgram().about = {texts_.aboutMaker, texts_.aboutProduct, texts_.aboutCopyright};
}

// A skin's own pictures beside the program take the place of the built-in ones, at any DPI.
void CPowerSavingDlg::LoadPictureFiles() {
  skinFile_.reset(LoadBitmapFile(installDirectory_ + kSkinFileName));
  logoFile_.reset(LoadBitmapFile(installDirectory_ + kLogoFileName));
}

void CPowerSavingDlg::SetUpButtons() {
  minimize_.SetTooltipText(texts_.minimizeTip);
  close_.SetTooltipText(texts_.closeTip);
  for (win::CButtonST* button : {&minimize_, &close_}) {
    button->DrawBorder(false);
    button->DrawTransparent();
  }
  logo_.SetGreyedWhenDisabled(false);
  logo_.DrawBorder(false);
  logo_.DrawTransparent();
}

std::array<CPowerSavingDlg::Label, 8> CPowerSavingDlg::Labels() {
  const UINT left = 0;
  return {{
      {titleLabel_, texts_.panelTitle, panel::kTitleLabel, panel::kTitleHeight, panel::kLabelInk,
       left},
      {driveLabel_, texts_.driveLabel, panel::kDriveLabel, panel::kTitleHeight, panel::kLabelInk,
       win::kTextRight},
      {currentHeading_, texts_.currentHeading, panel::kCurrentHeading, panel::kHeadingHeight,
       panel::kHeadingInk, left},
      {powerSavingLabel_, texts_.powerSavingLabel, panel::kPowerSavingLabel, panel::kLabelHeight,
       panel::kLabelInk, left},
      {reduceCo2Label_, texts_.reduceCo2Label, panel::kReduceCo2Label, panel::kLabelHeight,
       panel::kLabelInk, left},
      {accumulationHeading_, texts_.accumulationHeading, panel::kAccumulationHeading,
       panel::kHeadingHeight, panel::kHeadingInk, left},
      {accPowerSavingLabel_, texts_.accPowerSavingLabel, panel::kAccPowerSavingLabel,
       panel::kLabelHeight, panel::kLabelInk, left},
      {accReduceCo2Label_, texts_.accReduceCo2Label, panel::kAccReduceCo2Label, panel::kLabelHeight,
       panel::kLabelInk, left},
  }};
}

// Each label holds its text as its window's, which screen readers read before the control it
// names. A skin's own background carries its own words: nothing is drawn over it.
void CPowerSavingDlg::SetUpFields() {
  for (const Label& label : Labels()) {
    label.control.SetText(label.text);
    if (skinFile_.get() == nullptr) background_.AddField(label.control);
  }
  for (win::CMultiColorStatic* field :
       {&powerSaving_, &reduceCo2_, &accPowerSaving_, &accReduceCo2_}) {
    background_.AddField(*field);
  }
  if (logoFile_.get() == nullptr)
    logo_.SetWindowText((texts_.powerNote + L" " + texts_.treeNote).c_str());
}

HBITMAP CPowerSavingDlg::LogoWithNotes(HBITMAP logo) const {
  const auto noted =
      static_cast<HBITMAP>(::CopyImage(logo, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (noted == nullptr) return nullptr;
  const win::ScopedMemoryDc memory(nullptr);
  const HDC dc = memory.get();
  const win::ScopedSelect into(dc, noted);
  const win::ScopedFont font(win::CreateUiFont(static_cast<UINT>(dpi_), panel::kNoteHeight));
  const win::ScopedSelect writing(dc, font.get());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, Rgb(panel::kLogoInk));
  const panel::Rect origin = Scaled(panel::kLogo);
  for (const auto& [note, place] : {std::pair{&texts_.powerNote, &panel::kPowerNote},
                                    std::pair{&texts_.treeNote, &panel::kTreeNote}}) {
    const panel::Rect at = Scaled(*place);
    RECT box{at.left - origin.left, at.top - origin.top, at.right - origin.left,
             at.bottom - origin.top};
    ::DrawTextW(dc, note->c_str(), static_cast<int>(note->size()), &box, kNoteFormat);
  }
  return noted;
}

void CPowerSavingDlg::LayOut() {
  const BitmapSet& bitmaps = TheProgram().bitmaps;
  // The background is the first window painted, so that every control paints over it; it takes
  // no mouse input, which passes to the controls and the panel underneath.
  const panel::Rect back = Scaled(panel::kBackground);
  background_.SetWindowPos(HWND_TOP, back.left, back.top, back.width(), back.height(),
                           SWP_NOACTIVATE);
  background_.InvalidateRect(nullptr, true);
  background_.SetBitmap(skinFile_.get() != nullptr ? skinFile_.get()
                                                   : bitmaps[panel::kBackgroundSlot]);

  // The logo's until it takes the new one.
  const win::ScopedBitmap formerLogo(notedLogo_.release());
  if (logoFile_.get() == nullptr) notedLogo_.reset(LogoWithNotes(bitmaps[panel::kLogoSlot]));
  struct PictureButton {
    win::CButtonST& button;
    const panel::Rect& place;
    HBITMAP hot, rest;
  };
  for (const PictureButton& b : {
           PictureButton{minimize_, panel::kMinimizeButton, bitmaps[panel::kMinimizeHotSlot],
                         bitmaps[panel::kMinimizeSlot]},
           PictureButton{close_, panel::kCloseButton, bitmaps[panel::kCloseHotSlot],
                         bitmaps[panel::kCloseSlot]},
           PictureButton{logo_, panel::kLogo,
                         logoFile_.get() != nullptr ? logoFile_.get() : notedLogo_.get(), nullptr},
       }) {
    MoveTo(b.button, Scaled(b.place));
    b.button.SetBitmaps(b.hot, kButtonKey, b.rest, kButtonKey);
    b.button.SizeToContent();
  }

  growthRect_ = ToRect(Scaled(panel::kGrowthPicture));
  MoveTo(growthPicture_, Scaled(panel::kGrowthPicture));
  if (growthStage_ > 0) growthPicture_.SetBitmap(bitmaps.GrowthStage(growthStage_));
  struct Field {
    win::CMultiColorStatic& field;
    RECT& place;
    const panel::Rect& rect;
  };
  for (const Field& f : {
           Field{powerSaving_, powerSavingRect_, panel::kPowerSaving},
           Field{reduceCo2_, reduceCo2Rect_, panel::kReduceCo2},
           Field{accPowerSaving_, accPowerSavingRect_, panel::kAccPowerSaving},
           Field{accReduceCo2_, accReduceCo2Rect_, panel::kAccReduceCo2},
       }) {
    f.place = ToRect(Scaled(f.rect));
    MoveTo(f.field, Scaled(f.rect));
    f.field.SetFont(L"Arial", panel::Scaled(kFigureHeight, dpi_), kFigureColour,
                    win::kTextBold | win::kTextRight);
  }
  // The words in the system's UI font, which has the glyphs of the texts' language.
  for (const Label& label : Labels()) {
    MoveTo(label.control, Scaled(label.place));
    label.control.SetFont(win::CreateUiFont(static_cast<UINT>(dpi_), label.height, FW_BOLD),
                          Rgb(label.colour), label.flags);
  }
  ScaleDriveListFont();
  MoveTo(driveList_, Scaled(panel::kDriveList));
}

// The dialog manager made the panel's font for the DPI at creation; at another the list gets
// that font scaled.
void CPowerSavingDlg::ScaleDriveListFont() {
  if (dpi_ == createdDpi_ && listFont_.get() == nullptr) return;
  const auto dialogFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  HFONT font = dialogFont;
  if (dpi_ != createdDpi_) {
    LOGFONTW face{};
    ::GetObjectW(dialogFont, sizeof face, &face);
    face.lfHeight = ::MulDiv(face.lfHeight, dpi_, createdDpi_);
    font = ::CreateFontIndirectW(&face);
  }
  driveList_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  listFont_.reset(font != dialogFont ? font : nullptr);
}

// The panel moved to a monitor of another scale, or the scale changed: it is laid out anew
// without drawing and then painted once, whole, at the place and size the system suggests.
void CPowerSavingDlg::OnDpiChanged(int dpi, const RECT& suggested) {
  SendMessage(WM_SETREDRAW, FALSE);
  dpi_ = dpi;
  TheProgram().bitmaps.Load(::GetModuleHandleW(nullptr), dpi_);
  LayOut();
  SetWindowPos(nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessage(WM_SETREDRAW, TRUE);
  ::RedrawWindow(hwnd_, nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CPowerSavingDlg::UpdateDisplay(std::int32_t, const LedgerEntry& entry) {
  struct Figure {
    win::CMultiColorStatic& field;
    const RECT& place;
    double value;
  };
  const win::CRgn changed;
  bool invalid = false;
  for (const Figure& f : {
           Figure{powerSaving_, powerSavingRect_, entry.currentWh},
           Figure{reduceCo2_, reduceCo2Rect_, entry.currentCo2},
           Figure{accPowerSaving_, accPowerSavingRect_, entry.accumulated.wh},
           Figure{accReduceCo2_, accReduceCo2Rect_, entry.accumulated.co2},
       }) {
    // A figure that reads as before is left as it is on screen: repainting it would show the same
    // pixels, at the cost of the panel's picture and the text drawn again.
    const std::wstring text = FormatFigure(f.value);
    if (text == f.field.Text()) continue;
    f.field.SetText(text);
    changed.Add(f.place);
    invalid = true;
  }
  // The panel's picture, at the client origin, paints the changed places and the figures on
  // them. The dialog under it, wholly covered, is not painted for nothing; the picture paints all
  // of its area and needs no erase.
  if (invalid) background_.InvalidateRgn(changed, false);
  // The growth rectangle overlaps the logo: left alone, it keeps the logo and the tree from being
  // painted again for nothing.
  if (SetGrowthPicture(entry.accumulated)) {
    InvalidateRect(&growthRect_, true);
    invalid = true;
  }
  if (invalid) UpdateWindow();
}

bool CPowerSavingDlg::SetGrowthPicture(const AccumulationRecord& record) {
  const int stage = GrowthStage(record);
  if (stage == growthStage_) return false;
  growthStage_ = stage;
  // The picture is seen exactly when the record has a stage.
  if (stage == 0) {
    growthPicture_.ShowWindow(SW_HIDE);
    return true;
  }
  growthPicture_.ShowWindow(SW_SHOW);
  growthPicture_.SetBitmap(TheProgram().bitmaps.GrowthStage(stage));
  return true;
}

void CPowerSavingDlg::RunRefreshCycle() {
  Program& program = TheProgram();
  const CycleResult result =
      ::fennow::RunRefreshCycle({*program.drives, *program.counter, *program.store, *this,
                                 CycleReads::kCurrentDrive, program.journal.get(), metrics_.get()},
                                program.ledger, program.current);
  ShowSaveOutcome(result);
}

// The user hears of failing saves (of the totals or of the journal) once, when they begin; the
// tooltip tells until one lands.
void CPowerSavingDlg::ShowSaveOutcome(const CycleResult& cycle) {
  const StoreSave& saved = cycle.saved;
  if (!saved.keptAside.empty()) {
    trayIcon_.Notify(TheApp().InstanceName(), texts_.keptAsideNote + L"\n" + saved.keptAside);
  }
  const bool failing = cycle.Outcome() != WriteOutcome::kWritten;
  if (failing == saveFailing_) return;
  saveFailing_ = failing;
  if (failing) {
    const SaveWarning warning = SaveWarningFor(texts_, cycle.Outcome());
    trayIcon_.Warn(warning.title, warning.text);
  } else {
    trayIcon_.EndWarning();
  }
}

INT_PTR CPowerSavingDlg::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_NCHITTEST:
      // The whole panel is its caption: a press anywhere off the controls drags it.
      SetMessageResult(HTCAPTION);
      return TRUE;
    case WM_SYSCOMMAND:
      return OnSysCommand(wparam) ? TRUE : FALSE;
    case WM_PAINT:
      return OnPaint() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(icon_);
    case WM_TRAY_NOTIFY:
      OnTrayNotify(wparam, lparam);
      SetMessageResult(0);
      return TRUE;
    case WM_DEVICECHANGE:
      OnDeviceChange(wparam, lparam);
      SetMessageResult(TRUE);
      return TRUE;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      SetMessageResult(0);
      return TRUE;
  }
  if (trayIcon_.OnTaskbarCreated(msg)) return TRUE;
  return CDialogSK::OnMessage(msg, wparam, lparam);
}

bool CPowerSavingDlg::OnCommand(WORD id, WORD code, HWND control) {
  switch (id) {
    case IDC_MINIMIZE_BUTTON:
      if (code == BN_CLICKED) OnMinimize();
      return true;
    case IDC_CLOSE_BUTTON:
      if (code == BN_CLICKED) OnCancel();
      return true;
    case IDC_DRIVE_LIST:
      if (code == CBN_SELCHANGE) OnDriveListSelChange();
      return true;
    case IDM_EXIT:
      OnCancel();  // which deletes the icon, as for the close button
      return true;
    case IDM_ABOUT:
      ShowAboutBox();
      return true;
    case IDM_HELP:
      OpenHelpPage(installDirectory_);
      return true;
    case IDM_HISTORY:
      history_.Open(JournalPathBeside(TheProgram().store->Path()), texts_, icon_);
      return true;
  }
  return CDialogSK::OnCommand(id, code, control);
}

void CPowerSavingDlg::OnCancel() {
  if (!MayExit()) return;
  // Every way out, the close button and the system's close command alike, takes the icon along.
  trayIcon_.Delete();
  CDialogSK::OnCancel();
}

// While saves fail, an Exit saves once more, and asks before it loses the minutes that still
// cannot be saved. Only the user's own Exit asks: one sent from another program, as the setup
// ends a running copy during an update, may come when nobody is there to answer, and the setup
// gives up waiting after a few seconds. Such an Exit also answers a question already open.
bool CPowerSavingDlg::MayExit() {
  const bool sent = ::InSendMessage() != FALSE;
  if (askingToExit_) {
    if (sent) ::EndDialog(::GetLastActivePopup(hwnd_), IDYES);
    return false;
  }
  if (!saveFailing_) return true;
  Program& program = TheProgram();
  const WriteOutcome saved =
      SaveAndJournal(*program.store, program.journal.get(), program.ledger).saved.outcome;
  const std::int64_t lost = program.store->UnsavedMinutes(program.ledger);
  if (saved == WriteOutcome::kWritten || lost == 0 || sent) return true;
  askingToExit_ = true;
  const int answer = AppMessageBox(ExitQuestionFor(texts_, saved, program.store->Path(), lost),
                                   MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
  askingToExit_ = false;
  return answer == IDYES;
}

void CPowerSavingDlg::OnTimer(UINT_PTR id) {
  if (id == kRefreshTimer) RunRefreshCycle();
}

bool CPowerSavingDlg::OnSysCommand(WPARAM command) {
  if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;
  ShowAboutBox();
  return true;
}

bool CPowerSavingDlg::OnPaint() {
  if (!IsIconic()) return false;
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(hwnd_, &paint);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc));
  RECT client;
  GetClientRect(&client);
  const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc, x, y, icon_);
  ::EndPaint(hwnd_, &paint);
  return true;
}

void CPowerSavingDlg::OnDestroy() {
  ::RemovePropW(hwnd_, TheApp().InstanceName().c_str());
  TheProgram().driveList = nullptr;
  win::SetMainWindow(nullptr);
}

void CPowerSavingDlg::OnDriveListSelChange() { RunRefreshCycle(); }

// A volume came or went: the list follows at once, and the first drive of a run that started
// without one starts the counting. One that comes while the panel is still being set up (the tray
// icon's call lets sent messages in) is found by the first cycle.
void CPowerSavingDlg::OnDeviceChange(WPARAM event, LPARAM data) {
  if (!drivesConnected_) return;
  if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_VOLUME) return;
  RunRefreshCycle();
  if (!refreshTimerRunning_ && TheProgram().current.modelCode != 0) StartRefreshTimer();
}

void CPowerSavingDlg::OnMinimize() {
  ShowWindow(SW_MINIMIZE);
  ShowWindow(SW_HIDE);
}

void CPowerSavingDlg::OnTrayNotify(WPARAM iconId, LPARAM mouseMessage) {
  switch (TrayRequestFor(iconId, mouseMessage)) {
    case TrayRequest::kMenu: {
      ::SetForegroundWindow(hwnd_);
      POINT at{};
      ::GetCursorPos(&at);
      if (!ShowTrayMenu(hwnd_, at, texts_)) {
        MessageBox(L"Unabled to Load menu", TheApp().InstanceName(), MB_OK);
        trayIcon_.Delete();
        DestroyWindow();
      }
      break;
    }
    case TrayRequest::kShow:
      ShowWindow(SW_SHOW);
      ShowWindow(SW_SHOWNORMAL);
      break;
    case TrayRequest::kNothing:
      break;
  }
}

void CPowerSavingDlg::ShowAboutBox() {
  CAboutDlg about;
  about.DoModal();
}

}  // namespace fennow
