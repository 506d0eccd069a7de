#!/usr/bin/env bash
# The Linux releases as a user gets them, made by scripts/package from the suite's own build.
#   linux-packages.sh make     <build> <work>   packages into <work>/dist and unpacks the .deb into <work>/root
#   linux-packages.sh deb      <build> <work>   the package's files, modes, control fields, identity, checksums
#   linux-packages.sh lintian  <build> <work>   no lintian errors
#   linux-packages.sh archive  <build> <work>   install.sh and --uninstall in a temporary HOME
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
command=$1
build=$2
work=$3
version=$(head -n 1 "$root/VERSION")
deb="$work/dist/vornel-imager_${version}_amd64.deb"
archive="$work/dist/VornelImager-$version-linux-x64.tar.gz"

source "$root/tests/packaging/checks.sh"

# Relative path, then the mode it must have. Plug-in modules are loaded, not run.
installed_files=(
    "usr/lib/vst3/Vornel Imager.vst3/Contents/x86_64-linux/Vornel Imager.so|644"
    "usr/lib/clap/Vornel Imager.clap|644"
    "usr/lib/lv2/Vornel Imager.lv2/libVornel Imager.so|644"
    "usr/lib/lv2/Vornel Imager.lv2/manifest.ttl|644"
    "usr/lib/lv2/Vornel Imager.lv2/dsp.ttl|644"
    "usr/lib/lv2/Vornel Imager.lv2/ui.ttl|644"
    "usr/bin/vornel-imager|755"
    "usr/bin/vornel-render|755"
    "usr/share/applications/vornel-imager.desktop|644"
    "usr/share/icons/hicolor/256x256/apps/vornel-imager.png|644"
    "usr/share/doc/vornel-imager/user-guide.md|644"
    "usr/share/doc/vornel-imager/editor.png|644"
    "usr/share/doc/vornel-imager/copyright|644"
    "usr/share/doc/vornel-imager/changelog.gz|644"
    "usr/share/man/man1/vornel-imager.1.gz|644"
    "usr/share/man/man1/vornel-render.1.gz|644"
)

field() { dpkg-deb --field "$deb" "$1"; }
equals() { [ "$1" = "$2" ] || { echo "  got \"$1\", want \"$2\"" >&2; return 1; }; }
contains() { [[ "$1" == *"$2"* ]] || { echo "  \"$1\" lacks \"$2\"" >&2; return 1; }; }
checksums_verify() { (cd "$work/dist" && sha256sum --quiet -c SHA256SUMS); }
matches() { [[ "$1" =~ $2 ]] || { echo "  \"$1\" does not match $2" >&2; return 1; }; }

case $command in
    make)
        rm -rf "$work"
        mkdir -p "$work"
        "$root/scripts/package" --linux-from "$build" --out "$work/dist"
        dpkg-deb -x "$deb" "$work/root"
        ;;

    deb)
        check "package name" equals "$(field Package)" "vornel-imager"
        check "version from VERSION" equals "$(field Version)" "$version"
        check "architecture" equals "$(field Architecture)" "amd64"
        check "maintainer" equals "$(field Maintainer)" "Ostrelle <support@ostrelle.com>"
        check "homepage" equals "$(field Homepage)" "https://ostrelle.com/"
        check "section" equals "$(field Section)" "sound"
        check "installed size in KiB" matches "$(field Installed-Size)" '^[1-9][0-9]{3,}$'
        # Computed from the binaries: the C library and ALSA at least, each with a minimum version.
        check "depends on libc" matches "$(field Depends)" 'libc6 \(>= [0-9.]+\)'
        check "depends on ALSA" matches "$(field Depends)" 'libasound2 \(>= [0-9.]+\)'
        check "description" matches "$(field Description)" '^multiband stereo imager'

        listing=$(dpkg-deb --contents "$deb")
        for entry in "${installed_files[@]}"; do
            path=${entry%|*}
            mode=${entry#*|}
            check "$path is in the package" test -f "$work/root/$path"
            check "$path has mode $mode" equals "$(stat -c %a "$work/root/$path" 2>/dev/null)" "$mode"
            check "$path belongs to root" contains "$(grep -F "./$path" <<< "$listing" | head -n 1)" "root/root"
        done
        # Every picture the guide shows travels with it.
        for picture in $(grep -o '](\(images/\)\?[a-z0-9-]*\.png)' "$root/docs/user-guide.md" | tr -d '()]'); do
            check "guide picture $picture" test -f "$work/root/usr/share/doc/vornel-imager/$picture"
        done
        check "nothing outside /usr" equals "$(ls "$work/root")" "usr"
        for binary in usr/bin/vornel-imager usr/bin/vornel-render "usr/lib/vst3/Vornel Imager.vst3/Contents/x86_64-linux/Vornel Imager.so" \
            "usr/lib/clap/Vornel Imager.clap"; do
            check "$binary is stripped" equals "$(readelf -S "$work/root/$binary" | grep -c '\.symtab')" "0"
        done

        # One identity: the renderer and the LV2 description carry VERSION (the VST3 and the CLAP are the host tests' part).
        check "vornel-render --version" equals "$("$work/root/usr/bin/vornel-render" --version)" "vornel-render $version"
        lv2=$(LV2_PATH="$work/root/usr/lib/lv2" lv2info "https://ostrelle.com/plugins/vornel-imager")
        check "lv2info: name" matches "$lv2" 'Name: +Vornel Stereo Imager'
        check "lv2info: maker" matches "$lv2" 'Author: +Ostrelle'
        check "lv2info: e-mail" matches "$lv2" 'Author Email: +mailto:support@ostrelle\.com'
        check "lv2info: homepage" matches "$lv2" 'Author Homepage: +https://ostrelle\.com/'
        check "LV2 version" contains "$(cat "$work/root/usr/lib/lv2/Vornel Imager.lv2/dsp.ttl")" "doap:revision \"$version\""
        for id in phase stereoize lowSolo midSolo highSolo listen; do
            check "LV2 parameter $id" contains "$(cat "$work/root/usr/lib/lv2/Vornel Imager.lv2/dsp.ttl")" "plug:$id"
        done
        check "SHA256SUMS lists both artefacts" equals "$(cut -d' ' -f3 "$work/dist/SHA256SUMS" | LC_ALL=C sort | paste -sd' ')" \
            "$(basename "$archive") $(basename "$deb")"
        check "SHA256SUMS verifies" checksums_verify
        check "desktop entry starts the Standalone" contains "$(cat "$work/root/usr/share/applications/vornel-imager.desktop")" "Exec=vornel-imager"
        finish
        ;;

    lintian)
        # Warnings and notes are shown, errors fail.
        lintian --fail-on error --display-info "$deb"
        ;;

    archive)
        home="$work/home"
        rm -rf "$home" "$work/unpacked"
        mkdir -p "$home/.vst3/Other.vst3" "$home/.clap" "$home/.local/bin" "$home/.local/share/applications" "$work/unpacked"
        # Things of the user's own that an uninstall must leave alone.
        echo other > "$home/.vst3/Other.vst3/module.so"
        echo other > "$home/.clap/Other.clap"
        echo other > "$home/.local/bin/other-tool"
        echo other > "$home/.local/share/applications/other.desktop"
        before=$(cd "$home" && find . -type f | sort)

        tar -xzf "$archive" -C "$work/unpacked"
        installer="$work/unpacked/VornelImager-$version-linux-x64/install.sh"
        check "install.sh is executable" test -x "$installer"
        check "archive README names the version" grep -q "Vornel Imager $version" "$(dirname "$installer")/README.txt"
        check "archive holds the .deb's files" equals \
            "$(cd "$(dirname "$installer")" && find . -type f ! -name install.sh ! -name README.txt | sort)" \
            "$(cd "$work/root/usr" && find . -type f | sort)"
        check "install" env HOME="$home" XDG_DATA_HOME= "$installer"

        check "VST3 in ~/.vst3" test -f "$home/.vst3/Vornel Imager.vst3/Contents/x86_64-linux/Vornel Imager.so"
        check "CLAP in ~/.clap" test -f "$home/.clap/Vornel Imager.clap"
        check "LV2 in ~/.lv2" test -f "$home/.lv2/Vornel Imager.lv2/dsp.ttl"
        check "Standalone in ~/.local/bin" test -x "$home/.local/bin/vornel-imager"
        check "renderer runs from ~/.local/bin" equals "$("$home/.local/bin/vornel-render" --version)" "vornel-render $version"
        check "menu entry starts the installed Standalone" contains \
            "$(cat "$home/.local/share/applications/vornel-imager.desktop" 2>/dev/null)" "Exec=\"$home/.local/bin/vornel-imager\""
        check "icon" test -f "$home/.local/share/icons/hicolor/256x256/apps/vornel-imager.png"
        check "guide" test -f "$home/.local/share/doc/vornel-imager/user-guide.md"

        # Installing again replaces the bundles whole: nothing stale stays inside.
        touch "$home/.vst3/Vornel Imager.vst3/Contents/stale.so"
        check "reinstall" env HOME="$home" XDG_DATA_HOME= "$installer"
        check "reinstall leaves nothing stale" test ! -e "$home/.vst3/Vornel Imager.vst3/Contents/stale.so"

        check "uninstall" env HOME="$home" XDG_DATA_HOME= "$installer" --uninstall
        after=$(cd "$home" && find . -type f | sort)
        check "uninstall removes exactly what install put there" equals "$after" "$before"
        finish
        ;;

    *) echo "unknown command $command" >&2; exit 2 ;;
esac
