#!/usr/bin/env bash
# Installs Vornel Imager for the current user: the VST3 into ~/.vst3, the CLAP into ~/.clap, the LV2 into ~/.lv2,
# the Standalone and vornel-render into ~/.local/bin, the menu entry, icon, guide and manual pages under ~/.local/share.
#   --uninstall  removes exactly what an install puts there, and nothing else
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
data="${XDG_DATA_HOME:-$HOME/.local/share}"

# What the archive holds (left) and where it goes (right).
sources=(
    "lib/vst3/Vornel Imager.vst3"
    "lib/clap/Vornel Imager.clap"
    "lib/lv2/Vornel Imager.lv2"
    "bin/vornel-imager"
    "bin/vornel-render"
    "share/applications/vornel-imager.desktop"
    "share/icons/hicolor/256x256/apps/vornel-imager.png"
    "share/doc/vornel-imager"
    "share/man/man1/vornel-imager.1.gz"
    "share/man/man1/vornel-render.1.gz"
)
targets=(
    "$HOME/.vst3/Vornel Imager.vst3"
    "$HOME/.clap/Vornel Imager.clap"
    "$HOME/.lv2/Vornel Imager.lv2"
    "$HOME/.local/bin/vornel-imager"
    "$HOME/.local/bin/vornel-render"
    "$data/applications/vornel-imager.desktop"
    "$data/icons/hicolor/256x256/apps/vornel-imager.png"
    "$data/doc/vornel-imager"
    "$data/man/man1/vornel-imager.1.gz"
    "$data/man/man1/vornel-render.1.gz"
)

case "${1:-}" in
    "") ;;
    --uninstall)
        for target in "${targets[@]}"; do
            if [ -e "$target" ]; then
                rm -rf "$target"
                echo "Removed: $target"
            fi
        done
        exit 0
        ;;
    *) echo "usage: $0 [--uninstall]" >&2; exit 2 ;;
esac

for source in "${sources[@]}"; do
    [ -e "$here/$source" ] || { echo "The archive is incomplete: $source is missing" >&2; exit 1; }
done

for i in "${!sources[@]}"; do
    source="$here/${sources[$i]}"
    target="${targets[$i]}"
    mkdir -p "$(dirname "$target")"
    # A bundle from an older version may hold files this one no longer has: replace it as a whole.
    rm -rf "$target"
    cp -R "$source" "$target"
    echo "Installed: $target"
done

# The menu does not search ~/.local/bin: start the Standalone by its full path (quoted, a home may hold spaces).
sed -i "s|^Exec=vornel-imager\$|Exec=\"$HOME/.local/bin/vornel-imager\"|" "$data/applications/vornel-imager.desktop"

case ":$PATH:" in
    *":$HOME/.local/bin:"*) ;;
    *) echo "Add $HOME/.local/bin to PATH to run vornel-imager and vornel-render from a shell." ;;
esac
echo "Rescan plug-ins in your DAW: \"Vornel Stereo Imager\" by Ostrelle appears under Fx/Spatial."
