; The korvel installer: the programs under Program Files, korvel.scr where
; Windows finds screensavers (System32), a Start menu entry, and an
; uninstaller that takes it all away again. A 64-bit installer, as the
; programs are: it sees the 64-bit System32 and registry as they are.
;   makensis -DVERSION=1.0.0 -DPROGRAMS=<folder> -DOUTFILE=<installer.exe> installer.nsi
Target amd64-unicode
!include "MUI2.nsh"

Name "korvel"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\korvel"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\korvel"

!insertmacro MUI_PAGE_LICENSE "${PROGRAMS}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "korvel"
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\korvel.exe"
  File "${PROGRAMS}\korvel.scr"
  File "${PROGRAMS}\LICENSE.txt"
  File "${PROGRAMS}\README.txt"
  SetOutPath "$SYSDIR"
  File "${PROGRAMS}\korvel.scr"
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\korvel"
  CreateShortcut "$SMPROGRAMS\korvel\korvel.lnk" "$INSTDIR\korvel.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "korvel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The korvel developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\korvel.exe"
  Delete "$INSTDIR\korvel.scr"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SYSDIR\korvel.scr"
  SetShellVarContext all
  Delete "$SMPROGRAMS\korvel\korvel.lnk"
  RMDir "$SMPROGRAMS\korvel"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
