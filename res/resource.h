#pragma once
// Resource, control and command identifiers, shared by the resource script and the program.

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_FENNOW_DIALOG 102
#define IDR_MAINFRAME 128
#define IDR_TRAY_MENU 153

// The panel's pictures: a picture's PNG (RCDATA) of the set for a DPI of panel::kPictureDpis is
// its id below plus the set's.
#define IDB_SET_96 2000
#define IDB_SET_144 3000
#define IDB_SET_192 4000

#define IDB_BACKGROUND 154
#define IDB_STAGE1 155
#define IDB_STAGE2 156
#define IDB_STAGE3 157
#define IDB_STAGE4 158
#define IDB_STAGE5 159
#define IDB_MINIMIZE 160
#define IDB_STAGE6 161
#define IDB_STAGE7 162
#define IDB_STAGE8 163
#define IDB_STAGE9 164
#define IDB_STAGE10 165
#define IDB_CLOSE 167
#define IDB_LOGO 168
#define IDB_MINIMIZE_HOT 173
#define IDB_CLOSE_HOT 174

#define IDC_CLOSE_BUTTON 1003
#define IDC_MINIMIZE_BUTTON 1004
#define IDC_LOGO 1005
#define IDC_BACKGROUND 1007
#define IDC_POWER_SAVING 1023
#define IDC_ACC_POWER_SAVING 1024
#define IDC_REDUCE_CO2 1025
#define IDC_ACC_REDUCE_CO2 1026
#define IDC_DRIVE_LIST 1027
#define IDC_GROWTH_PICTURE 1030
#define IDC_ABOUT_MAKER 1032
#define IDC_ABOUT_PRODUCT 1033
#define IDC_ABOUT_COPYRIGHT 1034
#define IDC_ABOUT_VERSION 1035
// The panel's labels, drawn by the program over its built-in background.
#define IDC_TITLE_LABEL 1050
#define IDC_DRIVE_LABEL 1051
#define IDC_CURRENT_HEADING 1052
#define IDC_POWER_SAVING_LABEL 1053
#define IDC_REDUCE_CO2_LABEL 1054
#define IDC_ACCUMULATION_HEADING 1055
#define IDC_ACC_POWER_SAVING_LABEL 1056
#define IDC_ACC_REDUCE_CO2_LABEL 1057
// The history window's controls.
#define IDC_HISTORY_DAYS 1040
#define IDC_HISTORY_MONTHS 1041
#define IDC_HISTORY_SUMMARY 1042
#define IDC_HISTORY_MODELS 1043
#define IDC_HISTORY_COPY 1044

#define IDM_ABOUT 32776
#define IDM_EXIT 32777
#define IDM_HELP 32778
#define IDM_HISTORY 32779

// System menu command of "About KIVO Fennow"; the low four bits are the system's.
#define IDM_ABOUTBOX 0x0010
// Tray icon callback message (WM_USER + 1). Inside a dialog that is also DM_SETDEFID, which the
// dialog manager sends itself when a default push button is named. Safe here: the panel names
// none (its buttons are owner-drawn, and Enter never reaches the dialog), and a DM_SETDEFID would
// carry a control id and no mouse message, which no tray request matches.
#define WM_TRAY_NOTIFY 0x0401
