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
; collector; an update without it keeps the folder an earlier setup wrote). /TEXTFILE= takes the
; folder as it stands, quoted after the equals sign, or with the whole option quoted, as
; PowerShell and deployment tools pass it; anything but an absolute folder path ends the setup
; with exit code 2 before it writes anything.
;
; /UNINSTALL (with /S: silent) runs the installed uninstaller in place and waits for it, then
; removes its file and the folder, which it cannot do itself while it runs: a script that waits
; for the setup finds everything gone. Its exit code is the uninstaller's (0 with nothing
; installed). The uninstaller on its own returns at once, before anything is removed: it goes on
; as a copy of itself in the temporary folder.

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

; Said before anything starts: the setup ends a running copy to replace its files.
!define MUI_WELCOMEPAGE_TEXT "$(MUI_TEXT_WELCOME_INFO_TEXT)$\r$\n$\r$\n$(RunningCopyNote)"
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

LangString RunningCopyNote ${LANG_ENGLISH} "A running Fennow will be closed and started again."
LangString RunningCopyNote ${LANG_GERMAN} "Ein laufendes Fennow wird beendet und wieder gestartet."
LangString RunningCopyNote ${LANG_FRENCH} "Un Fennow en cours d'exécution sera fermé puis relancé."
LangString RunningCopyNote ${LANG_SPANISHINTERNATIONAL} "Si Fennow está en ejecución, se cerrará y se volverá a iniciar."
LangString RunningCopyNote ${LANG_JAPANESE} "実行中の Fennow はいったん終了し、再び起動します。"
LangString RunningCopyNote ${LANG_KOREAN} "실행 중인 Fennow는 종료된 뒤 다시 시작됩니다."
LangString RunningCopyNote ${LANG_TRADCHINESE} "執行中的 Fennow 將會關閉並重新啟動。"
LangString RunningCopyNote ${LANG_SIMPCHINESE} "正在运行的 Fennow 将被关闭并重新启动。"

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
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/UNINSTALL" $0
  ${IfNot} ${Errors}
    Call RemoveInstalled
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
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
  ; The whole option quoted becomes its value quoted, which GetOptions reads.
  ${WordReplace} $R0 '"/TEXTFILE=' '/TEXTFILE="' "+" $R0
  ClearErrors
  ${GetOptions} $R0 "/TEXTFILE=" $TextfileDirectory
  ${If} ${Errors}
    StrCpy $TextfileDirectory ""
  ${Else}
    Call CheckTextfileDirectory
  ${EndIf}
FunctionEnd

; The uninstaller of the install the registry names, run in place and waited for; what it leaves
; of its own, its file and the folder, goes after it. Ends the setup with its exit code.
Function RemoveInstalled
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "install"
  ${IfNot} ${FileExists} "$0\uninstall.exe"
    SetErrorLevel 0
    Quit
  ${EndIf}
  StrCpy $1 ""
  ${If} ${Silent}
    StrCpy $1 "/S "
  ${EndIf}
  ClearErrors
  ExecWait '"$0\uninstall.exe" $1_?=$0' $2
  ${If} ${Errors}
    StrCpy $2 2
  ${ElseIf} $2 == 0
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}
  SetErrorLevel $2
  Quit
FunctionEnd

; An absolute folder path: a drive letter, a colon and a backslash, or \\server\share; after that
; root none of the characters a Windows path cannot hold. Anything else ends the setup before it
; writes anything.
Function CheckTextfileDirectory
  StrCpy $0 $TextfileDirectory 1
  StrCpy $1 $TextfileDirectory 2 1
  StrCpy $2 $TextfileDirectory 2
  ${StrFilter} $0 "2" "" "" $3
  ${If} $2 == "\\"
    StrCpy $4 $TextfileDirectory "" 2
  ${ElseIf} $1 == ":\"
  ${AndIf} $0 != ""
  ${AndIf} $3 == $0
    StrCpy $4 $TextfileDirectory "" 3
  ${Else}
    Goto refused
  ${EndIf}
  ${StrFilter} $4 "" "" ':*?"<>|' $5
  ${If} $5 == $4
    Return
  ${EndIf}
  refused:
  ${IfNot} ${Silent}
    MessageBox MB_ICONSTOP|MB_OK "/TEXTFILE= needs an absolute folder path: $TextfileDirectory"
  ${EndIf}
  SetErrorLevel 2
  Quit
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
  ; The exporter would serve the last totals for ever.
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "TextfileDirectory"
  ${If} $0 != ""
    Delete "$0\fennow.prom"
    Delete "$0\fennow.prom.tmp"
  ${EndIf}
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
