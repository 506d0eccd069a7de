#!/usr/bin/env bash
# The Windows installer as a user runs it, under Wine in the suite's prefix (scripts/test sets WINEPREFIX and HOME):
# silent install, the host tests on the installed bundle, an install over it, a silent uninstall that keeps the
# user's preset and settings.
#   windows-installer.sh <windows build> <work>
# The zip made beside the installer is checked for its contents.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1
work=$2
version=$(head -n 1 "$root/VERSION")
setup="$work/dist/VornelImager-$version-windows-x64-setup.exe"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostrelle Vornel Imager'

source "$root/tests/packaging/checks.sh"
equals() { [ "$1" = "$2" ] || { echo "  got \"$1\", want \"$2\"" >&2; return 1; }; }
matches() { [[ "$1" =~ $2 ]] || { echo "  \"$1\" does not match $2" >&2; return 1; }; }

unix_path() { winepath -u "$1" 2>/dev/null; }
windows_folder() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
registry_value() { wine reg query "$key" /v "$1" /reg:64 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }
has_key() { wine reg query "$key" /reg:64 >/dev/null 2>&1; }

rm -rf "$work"
mkdir -p "$work"
"$root/scripts/package" --windows-from "$build" --out "$work/dist"

# The zip for a manual install: the bundle, both programs, the licence and how to install.
zip_listing=$(unzip -Z1 "$work/dist/VornelImager-$version-windows-x64.zip")
for entry in "Vornel Imager.vst3/Contents/x86_64-win/Vornel Imager.vst3" "Vornel Imager.clap" "Vornel Imager.exe" "vornel-render.exe" \
    "LICENCE.txt" "README.txt"; do
    check "zip holds $entry" grep -qxF "VornelImager-$version-windows-x64/$entry" <<< "$zip_listing"
done

program_files=$(unix_path "$(windows_folder ProgramW6432)")
common_files=$(unix_path "$(windows_folder CommonProgramW6432)")
start_menu=$(unix_path "$(windows_folder ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs")
install_dir="$program_files/Ostrelle/Vornel Imager"
bundle="$common_files/VST3/Vornel Imager.vst3"
installed=(
    "$bundle/Contents/x86_64-win/Vornel Imager.vst3"
    "$common_files/CLAP/Vornel Imager.clap"
    "$install_dir/Vornel Imager.exe"
    "$install_dir/vornel-render.exe"
    "$install_dir/uninstall.exe"
    "$install_dir/Vornel Imager.ico"
    "$start_menu/Vornel Imager.lnk"
)

# The user's own files, which an uninstall must keep.
preset="$(unix_path "$(windows_folder USERPROFILE)")/Documents/Ostrelle/Width/Presets/Installer Test.corvanepreset"
settings="$(unix_path "$(windows_folder APPDATA)")/Ostrelle/settings.xml"
kept_settings=""
[ -e "$settings" ] && kept_settings=$(mktemp) && cp "$settings" "$kept_settings"
mkdir -p "$(dirname "$preset")" "$(dirname "$settings")"
echo "<preset/>" > "$preset"
echo "<settings/>" > "$settings"
restore() {
    rm -f "$preset"
    if [ -n "$kept_settings" ]; then mv "$kept_settings" "$settings"; else rm -f "$settings"; fi
}
trap restore EXIT

check "silent install" wine "$setup" /S
for file in "${installed[@]}"; do
    check "installed: $file" test -f "$file"
done
check "Apps & features: name" equals "$(registry_value DisplayName)" "Vornel Imager"
check "Apps & features: publisher" equals "$(registry_value Publisher)" "Ostrelle"
check "Apps & features: version" equals "$(registry_value DisplayVersion)" "$version"
check "Apps & features: size" matches "$(registry_value EstimatedSize)" '^0x[0-9a-f]{4,}$'
check "Apps & features: icon" matches "$(registry_value DisplayIcon)" 'Vornel Imager\.ico$'
check "Apps & features: uninstaller" matches "$(registry_value UninstallString)" 'uninstall\.exe"$'
check "installed renderer runs" equals "$(wine "$install_dir/vornel-render.exe" --version 2>/dev/null | tr -d '\r')" \
    "vornel-render $version"

# The host tests again, on the installed bundle in Common Files\VST3 and the CLAP in Common Files\CLAP.
check "host tests on the installed plug-ins" env \
    VORNEL_TEST_INSTALLED_VST3='C:\Program Files\Common Files\VST3\Vornel Imager.vst3\Contents\x86_64-win\Vornel Imager.vst3' \
    VORNEL_TEST_INSTALLED_CLAP='C:\Program Files\Common Files\CLAP\Vornel Imager.clap' \
    wine "$build/tests/vornel_tests.exe" --gtest_filter='Vst3Host.*:ClapHost.*' --gtest_brief=1

# Installing over it replaces the bundle whole.
touch "$bundle/Contents/x86_64-win/stale.dll"
check "install over it" wine "$setup" /S
check "nothing stale in the bundle" test ! -e "$bundle/Contents/x86_64-win/stale.dll"
for file in "${installed[@]}"; do
    check "installed again: $file" test -f "$file"
done

# The uninstaller copies itself away and returns at once: wait for it to finish.
check "silent uninstall" wine "$install_dir/uninstall.exe" /S
for _ in $(seq 120); do
    [ -e "$install_dir/uninstall.exe" ] || has_key || break
    sleep 0.5
done
for file in "${installed[@]}"; do
    check "removed: $file" test ! -e "$file"
done
check "bundle folder removed" test ! -e "$bundle"
check "program folder removed" test ! -e "$program_files/Ostrelle"
check "uninstall entry removed" test -z "$(has_key && echo present)"
check "user preset kept" test -f "$preset"
check "settings kept" test -f "$settings"

finish
