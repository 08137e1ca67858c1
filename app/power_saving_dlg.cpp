#include "app/power_saving_dlg.h"

#include <dbt.h>

#include <algorithm>

#include "app/about_dlg.h"
#include "app/help.h"
#include "app/power_saving_app.h"
#include "app/program.h"
#include "app/tray_menu.h"
#include "common/win32/install.h"
#include "presentation/display_rules.h"
#include "presentation/win32/localization.h"
#include "res/panel_layout.h"
#include "res/resource.h"

namespace fennow {
namespace {

constexpr UINT_PTR kRefreshTimer = 0;
constexpr UINT kRefreshMilliseconds = 1'800'000;  // 30 minutes
constexpr DWORD kTaskbarPatienceMilliseconds = 60'000;
constexpr COLORREF kTransparencyKey =
    RGB(panel::kTransparencyKey.red, panel::kTransparencyKey.green, panel::kTransparencyKey.blue);
constexpr COLORREF kButtonKey = RGB(255, 0, 255);
constexpr COLORREF kFigureColour = RGB(0, 0, 255);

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
  if (skinFile_ != nullptr) ::DeleteObject(skinFile_);
  if (logoFile_ != nullptr) ::DeleteObject(logoFile_);
}

void CPowerSavingDlg::DoDataExchange() {
  growthPicture_.Attach(GetDlgItem(IDC_GROWTH_PICTURE));
  logo_.SubclassDlgItem(IDC_LOGO, hwnd_);
  minimize_.SubclassDlgItem(IDC_MINIMIZE_BUTTON, hwnd_);
  close_.SubclassDlgItem(IDC_CLOSE_BUTTON, hwnd_);
  driveList_.Attach(GetDlgItem(IDC_DRIVE_LIST));
  accReduceCo2_.SubclassDlgItem(IDC_ACC_REDUCE_CO2, hwnd_);
  reduceCo2_.SubclassDlgItem(IDC_REDUCE_CO2, hwnd_);
  powerSaving_.SubclassDlgItem(IDC_POWER_SAVING, hwnd_);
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
  Program& program = TheProgram();
  CDialogSK::OnInitDialog();
  program.driveList = &driveList_;
  program.ledger.SetFirstReadingFlags(true);
  AppendAboutToSystemMenu();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  program.bitmaps.Load(::GetModuleHandleW(nullptr));
  PlaceWindow();
  ReadSettings();
  ShowBackground();
  SetUpButtons();
  SetUpPicturesAndFields();

  if (!trayIcon_.AddWhenTaskbarReady(hwnd_, icon_, kTaskbarPatienceMilliseconds)) {
    MessageBox(L"Unable to Set Tary Icon", TheApp().AppTitle(), MB_OK);
    // Nothing more to set up: the panel is gone and the program ends.
    DestroyWindow();
    return TRUE;
  }

  program.ConnectDrives(installDirectory_, hwnd_);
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
  const int x = std::max(::GetSystemMetrics(SM_CXSCREEN) - panel::kFromScreenRight, 0);
  const int y = std::max(::GetSystemMetrics(SM_CYSCREEN) / 2 - panel::kAboveScreenMiddle, 0);
  // The background is the first window painted, so that every control paints over it; it takes
  // no mouse input, which passes to the controls and the panel underneath.
  background_.SetWindowPos(HWND_TOP, panel::kBackground.left, panel::kBackground.top,
                           panel::kBackground.width(), panel::kBackground.height(), SWP_NOACTIVATE);
  background_.InvalidateRect(nullptr, true);
  SetWindowPos(nullptr, x, y, panel::kWindow.width(), panel::kWindow.height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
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
  PrivateProfileReader languageFile;
  texts_ = LoadLanguageTexts(languageFile, info);
  TheProgram().about = {texts_.aboutMaker, texts_.aboutProduct, texts_.aboutCopyright};
}

void CPowerSavingDlg::ShowBackground() {
  skinFile_ = LoadBitmapFile(installDirectory_ + kSkinFileName);
  background_.SetBitmap(skinFile_ != nullptr ? skinFile_
                                             : TheProgram().bitmaps[panel::kBackgroundSlot]);
}

void CPowerSavingDlg::SetUpButtons() {
  const BitmapSet& bitmaps = TheProgram().bitmaps;
  struct PictureButton {
    win::CButtonST& button;
    const panel::Rect& place;
    int hotSlot, restSlot;
    const std::wstring& tooltip;
  };
  for (const PictureButton& b : {
           PictureButton{minimize_, panel::kMinimizeButton, panel::kMinimizeHotSlot,
                         panel::kMinimizeSlot, texts_.minimizeTip},
           PictureButton{close_, panel::kCloseButton, panel::kCloseHotSlot, panel::kCloseSlot,
                         texts_.closeTip},
       }) {
    MoveTo(b.button, b.place);
    b.button.SetBitmaps(bitmaps[b.hotSlot], kButtonKey, bitmaps[b.restSlot], kButtonKey);
    b.button.SetTooltipText(b.tooltip);
    b.button.SizeToContent();
    b.button.DrawBorder(false);
    b.button.DrawTransparent();
  }
  MoveTo(logo_, panel::kLogo);
  logoFile_ = LoadBitmapFile(installDirectory_ + kLogoFileName);
  logo_.SetBitmaps(logoFile_ != nullptr ? logoFile_ : bitmaps[panel::kLogoSlot], kButtonKey);
  logo_.SetGreyedWhenDisabled(false);
  logo_.SizeToContent();
  logo_.DrawBorder(false);
  logo_.DrawTransparent();
}

void CPowerSavingDlg::SetUpPicturesAndFields() {
  growthRect_ = ToRect(panel::kGrowthPicture);
  MoveTo(growthPicture_, panel::kGrowthPicture);
  powerSavingRect_ = ToRect(panel::kPowerSaving);
  MoveTo(powerSaving_, panel::kPowerSaving);
  reduceCo2Rect_ = ToRect(panel::kReduceCo2);
  MoveTo(reduceCo2_, panel::kReduceCo2);
  accPowerSavingRect_ = ToRect(panel::kAccPowerSaving);
  MoveTo(accPowerSaving_, panel::kAccPowerSaving);
  accReduceCo2Rect_ = ToRect(panel::kAccReduceCo2);
  MoveTo(accReduceCo2_, panel::kAccReduceCo2);
  for (win::CMultiColorStatic* field :
       {&powerSaving_, &reduceCo2_, &accPowerSaving_, &accReduceCo2_}) {
    background_.AddField(*field);
  }
  MoveTo(driveList_, panel::kDriveList);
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
    f.field.SetFont(L"Arial", 22, kFigureColour, win::kTextBold | win::kTextRight);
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
  // Shown and hidden with no repaint between: the picture is seen exactly when it has a stage.
  growthPicture_.ShowWindow(SW_SHOW);
  if (stage == 0) {
    growthPicture_.ShowWindow(SW_HIDE);
    return true;
  }
  growthPicture_.SetBitmap(TheProgram().bitmaps.GrowthStage(stage));
  return true;
}

void CPowerSavingDlg::RunRefreshCycle() {
  Program& program = TheProgram();
  const CycleResult result = ::fennow::RunRefreshCycle(
      {*program.drives, *program.counter, *program.store, *this}, program.ledger, program.current);
  ShowSaveOutcome(result.saved);
}

// The user hears of failing saves once, when they begin; the tooltip tells until one lands.
void CPowerSavingDlg::ShowSaveOutcome(const StoreSave& saved) {
  if (!saved.keptAside.empty()) {
    trayIcon_.Notify(TheApp().AppTitle(), texts_.keptAsideNote + L"\n" + saved.keptAside);
  }
  const bool failing = saved.outcome != WriteOutcome::kWritten;
  if (failing == saveFailing_) return;
  saveFailing_ = failing;
  if (failing) {
    const SaveWarning warning = SaveWarningFor(texts_, saved.outcome);
    trayIcon_.Warn(warning.title, warning.text);
  } else {
    trayIcon_.EndWarning();
  }
}

INT_PTR CPowerSavingDlg::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      // The instance marker, before anything of the panel is set up; the platform's dialogs give
      // no earlier message to the dialog's own code.
      ::SetPropW(hwnd_, TheApp().InstanceName().c_str(), reinterpret_cast<HANDLE>(1));
      win::SetMainWindow(hwnd_);
      break;
    case WM_DESTROY:
      OnDestroy();
      return FALSE;
    case WM_TIMER:
      OnTimer(wparam);
      return FALSE;  // and on to the default handling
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
  }
  return CDialogSK::OnCommand(id, code, control);
}

void CPowerSavingDlg::OnCancel() {
  // Every way out, the close button and the system's close command alike, takes the icon along.
  trayIcon_.Delete();
  CDialogSK::OnCancel();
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
      if (!ShowTrayMenu(hwnd_, at, texts_.exitItem, texts_.aboutItem, texts_.helpItem)) {
        MessageBox(L"Unabled to Load menu", TheApp().AppTitle(), MB_OK);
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
