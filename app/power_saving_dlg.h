#pragma once
// The panel: a borderless, colour-keyed dialog with the drive list, the four figures and the
// growth picture, which owns the tray icon and the 30-minute refresh.

#include <array>
#include <memory>
#include <string>

#include "accounting/refresh_cycle.h"
#include "app/drive_list_combo.h"
#include "app/history_window.h"
#include "app/tray_icon.h"
#include "fleet/metrics_file.h"
#include "presentation/localization.h"
#include "presentation/win32/backdrop.h"
#include "presentation/win32/button_st.h"
#include "presentation/win32/controls.h"
#include "presentation/win32/dialog_sk.h"
#include "presentation/win32/multi_color_static.h"
#include "presentation/win32/scoped_gdi.h"
#include "res/panel_layout.h"

namespace fennow {

class CPowerSavingDlg : public win::CDialogSK, public Display {
 public:
  explicit CPowerSavingDlg(HWND parent = nullptr);
  ~CPowerSavingDlg() override;

  // Writes the four figures and sets the growth stage of entry, then repaints just their places.
  void UpdateDisplay(std::int32_t modelCode, const LedgerEntry& entry) override;
  void RunRefreshCycle();
  // The icon shown in the notification area.
  const TrayIcon& Tray() const { return trayIcon_; }

 protected:
  void DoDataExchange() override;
  bool PreTranslateMessage(MSG& msg) override;
  BOOL OnInitDialog() override;
  INT_PTR OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  void OnCancel() override;

 private:
  bool OnSysCommand(WPARAM command);
  bool OnPaint();
  void OnDriveListSelChange();
  void OnDeviceChange(WPARAM event, LPARAM data);
  void OnMinimize();
  void OnTrayNotify(WPARAM iconId, LPARAM mouseMessage);
  void OnDpiChanged(int dpi, const RECT& suggested);

  void AppendAboutToSystemMenu();
  void PlaceWindow();
  void ReadSettings();
  void LoadPictureFiles();
  void SetUpButtons();
  void SetUpFields();
  struct Label {
    win::CLabelStatic& control;
    const std::wstring& text;
    const panel::Rect& place;
    int height;  // at 96 DPI
    const panel::Colour& colour;
    UINT flags;
  };
  std::array<Label, 8> Labels();
  // A copy of the built-in logo at the DPI with the logo's sentences written on it.
  HBITMAP LogoWithNotes(HBITMAP logo) const;
  // Everything that depends on the DPI: the pictures, the controls' places and the fonts.
  void LayOut();
  void ScaleDriveListFont();
  panel::Rect Scaled(const panel::Rect& r) const { return panel::Scaled(r, dpi_); }
  void StartRefreshTimer();
  // Whether the picture changed.
  bool SetGrowthPicture(const AccumulationRecord& record);
  void ShowAboutBox();
  void ShowSaveOutcome(const CycleResult& cycle);
  bool MayExit();

  // Controls, in the order of binding.
  win::CStatic growthPicture_;
  win::CButtonST logo_;
  win::CButtonST minimize_;
  win::CButtonST close_;
  DriveListCombo driveList_;
  win::CLabelStatic titleLabel_;
  win::CLabelStatic driveLabel_;
  win::CLabelStatic accumulationHeading_;
  win::CLabelStatic accReduceCo2Label_;
  win::CMultiColorStatic accReduceCo2_;
  win::CLabelStatic currentHeading_;
  win::CLabelStatic reduceCo2Label_;
  win::CMultiColorStatic reduceCo2_;
  win::CLabelStatic powerSavingLabel_;
  win::CMultiColorStatic powerSaving_;
  win::CLabelStatic accPowerSavingLabel_;
  win::CMultiColorStatic accPowerSaving_;
  win::CBackdrop background_;
  HistoryWindow history_;

  HICON icon_;
  HICON trayImage_ = nullptr;  // the icon at the notification area's size
  TrayIcon trayIcon_;
  std::wstring installDirectory_;
  std::wstring textfileDirectory_;  // none: no metrics file
  // Replaced by every cycle once the drives are connected, while textfileDirectory_ names a folder.
  std::unique_ptr<MetricsFile> metrics_;
  LanguageTexts texts_;
  bool saveFailing_ = false;  // since the last save that landed
  bool askingToExit_ = false;
  // Pictures loaded from files beside the program; the built-in ones belong to the bitmap set.
  win::ScopedBitmap skinFile_;
  win::ScopedBitmap logoFile_;
  win::ScopedBitmap notedLogo_;  // without a logo file: LogoWithNotes at the DPI

  int dpi_ = panel::kBaseDpi;
  int createdDpi_ = panel::kBaseDpi;  // the dialog manager made the panel's font for it
  win::ScopedFont listFont_;          // the drive list's at another DPI

  // Repaint rectangles, in client pixels.
  RECT powerSavingRect_{};
  RECT reduceCo2Rect_{};
  RECT accPowerSavingRect_{};
  RECT accReduceCo2Rect_{};
  RECT growthRect_{};

  int growthStage_ = -1;  // shown by the growth picture; none before the first update
  bool drivesConnected_ = false;
  bool refreshTimerRunning_ = false;
};

}  // namespace fennow
