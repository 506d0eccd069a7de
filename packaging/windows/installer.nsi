; Vornel Imager for 64-bit Windows, installed for every user of the machine. scripts/package passes the inputs:
;   makensis -DVERSION=1.2.3 -DBUNDLE=<Vornel Imager.vst3> -DCLAP=<Vornel Imager.clap> -DSTANDALONE=<Vornel Imager.exe>
;            -DRENDERER=<vornel-render.exe>
;            -DLICENCE=<LICENCE.txt> -DICON=<icon.ico> -DOUTFILE=<setup.exe> installer.nsi
; The VST3 bundle and the CLAP go where every host looks (Common Files\VST3, Common Files\CLAP), the programs
; under Program Files\Ostrelle.
; Presets (Documents\Ostrelle) and settings (%APPDATA%\Ostrelle) belong to the user: nothing here touches them.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WordFunc.nsh
!include x64.nsh

!define PRODUCT "Vornel Imager"
!define PUBLISHER "Ostrelle"
!define WEBSITE "https://ostrelle.com/"
!define SUPPORT "https://ostrelle.com/support"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostrelle Vornel Imager"
!define VST3_DIR "$COMMONFILES64\VST3"
!define BUNDLE_NAME "Vornel Imager.vst3"
!define CLAP_DIR "$COMMONFILES64\CLAP"
!define CLAP_NAME "Vornel Imager.clap"
!define STANDALONE_NAME "Vornel Imager.exe"
!define RENDERER_NAME "vornel-render.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; The Start menu and Apps & features show the maker's logo from this file, which is there whichever
; components were chosen (an installation of the VST3 alone has no program to take it from).
!define ICON_NAME "Vornel Imager.ico"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
BrandingText "${PUBLISHER} ${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
; The maker's logo (resources/logo) on a dark purple ground, at the 164 x 314 the welcome and finish pages show.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}/wizard.bmp"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_NOAUTOCLOSE

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}"

; The uninstall entry records which components went in, so removal takes exactly those (and a reinstall
; that leaves a component out takes the old copy away instead of leaving it behind).
!macro RemoveInstalled DIR
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "ComponentVST3"
    ${If} $0 = 1
        RMDir /r "${VST3_DIR}\${BUNDLE_NAME}"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "ComponentCLAP"
    ${If} $0 = 1
        Delete "${CLAP_DIR}\${CLAP_NAME}"
        ; Only when no other maker's plug-in lives there.
        RMDir "${CLAP_DIR}"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "ComponentStandalone"
    ${If} $0 = 1
        Delete "${DIR}\${STANDALONE_NAME}"
        Delete "${SHORTCUT}"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "ComponentRenderer"
    ${If} $0 = 1
        Delete "${DIR}\${RENDERER_NAME}"
    ${EndIf}
    Delete "${DIR}\LICENCE.txt"
    Delete "${DIR}\${ICON_NAME}"
    Delete "${DIR}\uninstall.exe"
    RMDir "${DIR}"
    RMDir "$PROGRAMFILES64\${PUBLISHER}"
!macroend

!macro SetUpContext
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
!macroend

Function .onInit
    !insertmacro SetUpContext
    ; An older or the same version is simply replaced; going back to an older one is the user's decision
    ; (and a silent install does not take it).
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ${VersionCompare} "$0" "${VERSION}" $1
        ${If} $1 = 1
            MessageBox MB_YESNO|MB_ICONQUESTION "${PRODUCT} $0 is installed, which is newer than ${VERSION}.$\r$\nReplace it with ${VERSION}?" \
                /SD IDNO IDYES +2
            Abort
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    !insertmacro SetUpContext
FunctionEnd

Section "-Previous installation"
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 != ""
        !insertmacro RemoveInstalled "$1"
    ${EndIf}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section "VST3 plug-in" SecVST3
    ; A bundle is replaced as a whole: files an older version had must not stay inside it.
    RMDir /r "${VST3_DIR}\${BUNDLE_NAME}"
    SetOutPath "${VST3_DIR}"
    File /r "${BUNDLE}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "ComponentVST3" 1
SectionEnd

Section "CLAP plug-in" SecCLAP
    SetOutPath "${CLAP_DIR}"
    File "/oname=${CLAP_NAME}" "${CLAP}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "ComponentCLAP" 1
SectionEnd

Section "Standalone" SecStandalone
    SetOutPath "$INSTDIR"
    File "/oname=${STANDALONE_NAME}" "${STANDALONE}"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${STANDALONE_NAME}" "" "$INSTDIR\${ICON_NAME}" 0 \
        SW_SHOWNORMAL "" "Multiband stereo imager"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "ComponentStandalone" 1
SectionEnd

Section "Renderer (vornel-render)" SecRenderer
    SetOutPath "$INSTDIR"
    File "/oname=${RENDERER_NAME}" "${RENDERER}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "ComponentRenderer" 1
SectionEnd

Section "-Uninstaller"
    SetOutPath "$INSTDIR"
    File "/oname=LICENCE.txt" "${LICENCE}"
    File "/oname=${ICON_NAME}" "${ICON}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; Sizes in KiB, as Apps & features wants them.
    StrCpy $1 0
    ${If} ${SectionIsSelected} ${SecVST3}
        SectionGetSize ${SecVST3} $0
        IntOp $1 $1 + $0
    ${EndIf}
    ${If} ${SectionIsSelected} ${SecCLAP}
        SectionGetSize ${SecCLAP} $0
        IntOp $1 $1 + $0
    ${EndIf}
    ${If} ${SectionIsSelected} ${SecStandalone}
        SectionGetSize ${SecStandalone} $0
        IntOp $1 $1 + $0
    ${EndIf}
    ${If} ${SectionIsSelected} ${SecRenderer}
        SectionGetSize ${SecRenderer} $0
        IntOp $1 $1 + $0
    ${EndIf}

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${ICON_NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${SUPPORT}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecVST3} "The plug-in for your DAW, in $COMMONFILES64\VST3."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecCLAP} "The CLAP plug-in for Bitwig, REAPER and other CLAP hosts, in $COMMONFILES64\CLAP."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecStandalone} "Vornel Imager as a program of its own, with a Start-menu entry."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecRenderer} "vornel-render: processes audio files offline from the command line."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
    !insertmacro RemoveInstalled "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
