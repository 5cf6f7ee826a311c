; The DORIX Search installer: the program in Program Files, a Start-menu entry, an uninstaller
; registered with Windows. makensis -DVERSION=... -DSTAGE=<folder with the files>
; -DICON=<.ico> -DOUTFILE=<installer> installer.nsi
Unicode true
Target amd64-unicode  ; a 64-bit installer for the 64-bit program
SetCompressor /SOLID lzma

!define NAME "DORIX Search"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\DORIX Search"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} installer"
VIAddVersionKey "CompanyName" "DORIX Search developers"
VIAddVersionKey "LegalCopyright" "DORIX Search developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "DORIX Search"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${NAME}"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\dorix-search.exe" "" "$INSTDIR\dorix-search.exe" 0
  CreateShortcut "$SMPROGRAMS\${NAME}\Uninstall ${NAME}.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "DORIX Search developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dorix-search.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Devices outside the computer's network answer by broadcast, which Windows Firewall blocks
  ; unless the program may receive UDP. The rule names the program, nothing wider.
  nsExec::Exec 'netsh advfirewall firewall add rule name="${NAME}" dir=in action=allow program="$INSTDIR\dorix-search.exe" protocol=UDP enable=yes profile=any'
  Pop $0
  ; The same for the command line, dorix.exe.
  nsExec::Exec 'netsh advfirewall firewall add rule name="${NAME} command line" dir=in action=allow program="$INSTDIR\dorix.exe" protocol=UDP enable=yes profile=any'
  Pop $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  nsExec::Exec 'netsh advfirewall firewall delete rule name="${NAME}" program="$INSTDIR\dorix-search.exe"'
  Pop $0
  nsExec::Exec 'netsh advfirewall firewall delete rule name="${NAME} command line" program="$INSTDIR\dorix.exe"'
  Pop $0
  Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
  Delete "$SMPROGRAMS\${NAME}\Uninstall ${NAME}.lnk"
  RMDir "$SMPROGRAMS\${NAME}"
  ; Only what the installer put there: the file list is the staged one.
  !include "${STAGE}.uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
