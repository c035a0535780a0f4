; Windows installer of VELMOR Kadro Pro, built with Debian's NSIS by `make windows`:
;   makensis -DEXE=<.exe> -DICONE=<.ico> -DVERSION=<x.y.z> -DSORTIE=<Setup.exe> velmor-kadro-pro.nsi
; Installs under Program Files with Start-menu and desktop shortcuts; the uninstaller
; leaves the data folder (%LOCALAPPDATA%\velmor-kadro-pro): the bar's records live there.
Unicode true
; 64-bit stub: the program is 64-bit, and the 32-bit stub would need wine32 in the tests.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define PRODUIT "VELMOR Kadro Pro"
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUIT}"

Name "${PRODUIT}"
OutFile "${SORTIE}"
InstallDir "$PROGRAMFILES64\${PRODUIT}"
RequestExecutionLevel admin
BrandingText "${PRODUIT} ${VERSION}"

!define MUI_ICON "${ICONE}"
!define MUI_UNICON "${ICONE}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmor-kadro-pro.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Ouvrir ${PRODUIT}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductName" "${PRODUIT}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileDescription" "Installation de ${PRODUIT}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "CompanyName" "VELMOR"
VIAddVersionKey /LANG=${LANG_FRENCH} "LegalCopyright" "VELMOR"

Section "${PRODUIT}"
  ; Shortcuts for every user of the machine, like the program folder.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=velmor-kadro-pro.exe" "${EXE}"
  File "/oname=velmor-kadro-pro.ico" "${ICONE}"
  WriteUninstaller "$INSTDIR\Desinstaller.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUIT}"
  CreateShortcut "$SMPROGRAMS\${PRODUIT}\${PRODUIT}.lnk" "$INSTDIR\velmor-kadro-pro.exe" "" "$INSTDIR\velmor-kadro-pro.ico" 0
  CreateShortcut "$SMPROGRAMS\${PRODUIT}\Désinstaller ${PRODUIT}.lnk" "$INSTDIR\Desinstaller.exe"
  CreateShortcut "$DESKTOP\${PRODUIT}.lnk" "$INSTDIR\velmor-kadro-pro.exe" "" "$INSTDIR\velmor-kadro-pro.ico" 0

  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayName" "${PRODUIT}"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "Publisher" "VELMOR"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\velmor-kadro-pro.ico"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\Desinstaller.exe"'
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "QuietUninstallString" '"$INSTDIR\Desinstaller.exe" /S'
  WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$DESKTOP\${PRODUIT}.lnk"
  Delete "$SMPROGRAMS\${PRODUIT}\${PRODUIT}.lnk"
  Delete "$SMPROGRAMS\${PRODUIT}\Désinstaller ${PRODUIT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUIT}"
  Delete "$INSTDIR\velmor-kadro-pro.exe"
  Delete "$INSTDIR\velmor-kadro-pro.ico"
  Delete "$INSTDIR\Desinstaller.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${CLE_DESINSTALLATION}"
  ; The data folder under %LOCALAPPDATA% is left alone on purpose.
SectionEnd
