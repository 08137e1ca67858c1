; KIVO Fennow setup. Built by installer/CMakeLists.txt, which passes the files to pack:
; FENNOW_EXE, FENNOWCTL_EXE, LANGUAGE_INI, HELP_MHT, TASK_XML, ICON, WIZARD_BMP and the OUTFILE
; to write; and what it takes from the build and the program's sources: the VERSION as shown
; (1.01.55) and its VERSION_NUMBERS (1.1.55.0), the program's INSTANCE name (its semaphore, its
; panel's window property and its exe's base name), the tray menu's IDM_EXIT command, the
; SETTINGS_KEY the program reads both values of from the 64-bit view, and the names of its
; ACCUMULATION_FILE (the user's totals), JOURNAL_FILE (their history) and LANGUAGE_FILE.
;
; Command line: /S silent, /D=folder (last), /LANG=<language id> (silent only; one of the
; languages below), /NOAUTOSTART (no start at logon, and a silent update does not start the copy
; it ended again), /TEXTFILE=folder (the panel writes its metrics there for an exporter's textfile
; collector; an update without it keeps the folder an earlier setup wrote).

Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WordFunc.nsh

!define PRODUCT "KIVO Fennow"
!define PUBLISHER "KIVO Corp."
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KIVO Fennow"
!define TASK_NAME "KIVO Fennow"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KIVO Fennow"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION_NUMBERS}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BMP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BMP}"
!define MUI_COMPONENTSPAGE_NODESC
; The language page comes first and always shows; the uninstaller speaks the language chosen here.
!define MUI_LANGDLL_ALWAYSSHOW
!define MUI_LANGDLL_ALLLANGUAGES
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${SETTINGS_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Installer Langurage"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Runs it from this elevated setup, as the program requires.
!define MUI_FINISHPAGE_RUN "$INSTDIR\${INSTANCE}.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; Exactly the sections of language.ini: every id written as "Installer Langurage" must be one of
; them, and NSIS replaces an id it has not loaded by the first language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "SpanishInternational"
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "Korean"
!insertmacro MUI_LANGUAGE "TradChinese"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString StartAtLogon ${LANG_ENGLISH} "Start at logon"
LangString StartAtLogon ${LANG_GERMAN} "Beim Anmelden starten"
LangString StartAtLogon ${LANG_FRENCH} "Démarrer à l'ouverture de session"
LangString StartAtLogon ${LANG_SPANISHINTERNATIONAL} "Iniciar al iniciar sesión"
LangString StartAtLogon ${LANG_JAPANESE} "ログオン時に起動"
LangString StartAtLogon ${LANG_KOREAN} "로그온할 때 시작"
LangString StartAtLogon ${LANG_TRADCHINESE} "登入時啟動"
LangString StartAtLogon ${LANG_SIMPCHINESE} "登录时启动"

LangString RemoveTotals ${LANG_ENGLISH} "Also remove my savings totals"
LangString RemoveTotals ${LANG_GERMAN} "Auch meine Einsparsummen entfernen"
LangString RemoveTotals ${LANG_FRENCH} "Supprimer aussi mes totaux d'économies"
LangString RemoveTotals ${LANG_SPANISHINTERNATIONAL} "Eliminar también mis totales de ahorro"
LangString RemoveTotals ${LANG_JAPANESE} "節約の累計も削除する"
LangString RemoveTotals ${LANG_KOREAN} "절약 누계도 삭제"
LangString RemoveTotals ${LANG_TRADCHINESE} "同時刪除我的節能累計"
LangString RemoveTotals ${LANG_SIMPCHINESE} "同时删除我的节能累计"

; "1" once EndRunningCopy has ended a copy; "1" when /NOAUTOSTART was given.
Var EndedCopy
Var NoAutostart
; The folder of /TEXTFILE=, empty without it.
Var TextfileDirectory

; Ends a running copy as its tray menu's Exit would, so that its files can be replaced or removed
; and its last save of the totals is complete. An open message or about box of that copy is closed
; too: it would hold the panel's modal run open.
!macro END_RUNNING_COPY un
Function ${un}EndRunningCopy
  StrCpy $0 0
  ${Do}
    FindWindow $0 "#32770" "${PRODUCT}" "" $0
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    System::Call 'user32::GetPropW(p r0, w "${INSTANCE}") p .r1'
    ${If} $1 P<> 0
      StrCpy $EndedCopy 1
      SendMessage $0 ${WM_COMMAND} ${IDM_EXIT} 0 /TIMEOUT=5000
      System::Call 'user32::GetLastActivePopup(p r0) p .r2'
      ${If} $2 P<> $0
        SendMessage $2 ${WM_CLOSE} 0 0 /TIMEOUT=5000
      ${EndIf}
    ${EndIf}
  ${Loop}
  ; The process holds its semaphore until it has ended.
  ${For} $3 1 50
    System::Call 'kernel32::OpenSemaphoreW(i 0x00100000, i 0, w "${INSTANCE}") p .r4'
    ${If} $4 P= 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r4)'
    Sleep 200
  ${Next}
FunctionEnd
!macroend
!insertmacro END_RUNNING_COPY ""
!insertmacro END_RUNNING_COPY "un."

!macro DELETE_TASK
  nsExec::Exec '"$SYSDIR\schtasks.exe" /Delete /TN "${TASK_NAME}" /F'
  Pop $0
!macroend

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext all
  Call EndRunningCopy
  ; The user's totals are the program's own and stay as they are.
  SetOutPath "$INSTDIR"
  File "/oname=${INSTANCE}.exe" "${FENNOW_EXE}"
  File "/oname=fennowctl.exe" "${FENNOWCTL_EXE}"
  File "/oname=${LANGUAGE_FILE}" "${LANGUAGE_INI}"
  SetOutPath "$INSTDIR\Help"
  File "/oname=help.mht" "${HELP_MHT}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${SETTINGS_KEY}" "install" "$INSTDIR"
  WriteRegStr HKLM "${SETTINGS_KEY}" "Installer Langurage" "$LANGUAGE"
  ${If} $TextfileDirectory != ""
    WriteRegStr HKLM "${SETTINGS_KEY}" "TextfileDirectory" "$TextfileDirectory"
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${INSTANCE}.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${INSTANCE}.exe"
  ; An update without the option takes an earlier start at logon away.
  !insertmacro DELETE_TASK
SectionEnd

Section "$(StartAtLogon)" SecStartAtLogon
  InitPluginsDir
  File "/oname=$PLUGINSDIR\task.xml.in" "${TASK_XML}"
  ${WordReplace} "$INSTDIR" "&" "&amp;" "+" $R1
  FileOpen $R2 "$PLUGINSDIR\task.xml.in" r
  FileOpen $R3 "$PLUGINSDIR\task.xml" w
  FileWriteUTF16LE /BOM $R3 ""
  ${Do}
    ClearErrors
    FileRead $R2 $R4
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    ${WordReplace} "$R4" "@INSTDIR@" "$R1" "+" $R4
    FileWriteUTF16LE $R3 "$R4"
  ${Loop}
  FileClose $R2
  FileClose $R3
  nsExec::Exec '"$SYSDIR\schtasks.exe" /Create /TN "${TASK_NAME}" /XML "$PLUGINSDIR\task.xml" /F'
  Pop $0
SectionEnd

Function .onInit
  SetRegView 64
  ; An update goes where the last install went, unless /D= names another folder.
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "install"
  ${If} $0 != ""
  ${AndIf} $INSTDIR == "$PROGRAMFILES64\KIVO Fennow"
    StrCpy $INSTDIR $0
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
  ${GetParameters} $R0
  ${If} ${Silent}
    ClearErrors
    ${GetOptions} $R0 "/LANG=" $0
    ${IfNot} ${Errors}
      StrCpy $LANGUAGE $0
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NOAUTOSTART" $0
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecStartAtLogon}
    StrCpy $NoAutostart 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/TEXTFILE=" $TextfileDirectory
  ${If} ${Errors}
    StrCpy $TextfileDirectory ""
  ${EndIf}
FunctionEnd

; A silent update, as a fleet gets, gives people back the tray program it ended; interactively
; the Finish page offers to run it.
Function .onInstSuccess
  ${If} ${Silent}
  ${AndIf} $EndedCopy == 1
  ${AndIf} $NoAutostart != 1
    Exec '"$INSTDIR\${INSTANCE}.exe"'
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "un.${PRODUCT}" SecUnProgram
  SectionIn RO
  SetShellVarContext all
  Call un.EndRunningCopy
  !insertmacro DELETE_TASK
  Delete "$INSTDIR\${INSTANCE}.exe"
  Delete "$INSTDIR\fennowctl.exe"
  Delete "$INSTDIR\${LANGUAGE_FILE}"
  Delete "$INSTDIR\Help\help.mht"
  RMDir "$INSTDIR\Help"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Stays while the totals, or anything the user put there, are left.
  RMDir "$INSTDIR"
SectionEnd

; Off by default, and so in a silent uninstall: a later install carries on with the same totals.
; Their history goes with them: kept, it would no longer add up to the totals a reinstall starts.
Section /o "un.$(RemoveTotals)" SecUnTotals
  Delete "$INSTDIR\${ACCUMULATION_FILE}"
  Delete "$INSTDIR\${ACCUMULATION_FILE}.tmp"
  Delete "$INSTDIR\${JOURNAL_FILE}"
  RMDir "$INSTDIR"
SectionEnd
