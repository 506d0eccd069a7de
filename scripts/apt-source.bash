# Sourced by scripts that build from Debian's own source packages (windows-deps, clap-sdk).
# apt-get source needs deb-src entries. Rather than change the machine's apt set-up, this gives apt a source
# list and state of its own, under a work directory the caller removes: a deb-src twin of every deb entry
# the machine has, in either format.
#   apt_source_init WORK PURPOSE   PURPOSE ends the message shown when a package cannot be fetched
#   apt_source_fetch PACKAGE NAME  unpacks source package NAME (PACKAGE may name a release: name/bookworm)
#                                  and prints the directory it went to
#   apt_source_check               fails if the fetching changed /etc/apt

_apt_source_etc_state() { find /etc/apt -type f -exec sha256sum {} + 2>/dev/null | sort | sha256sum; }

apt_source_init() {
    _apt_source_work=$1
    _apt_source_purpose=$2
    _apt_source_etc_before=$(_apt_source_etc_state)
    local apt_dir="$_apt_source_work/apt"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    local list sources
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] && sed -n -E 's/^[[:space:]]*deb(-src)?[[:space:]]+/deb-src /p' "$list"
    done > "$apt_dir/sources.list"
    for sources in /etc/apt/sources.list.d/*.sources; do
        [ -f "$sources" ] && sed -E 's/^Types:.*/Types: deb-src/' "$sources" > "$apt_dir/sources.list.d/$(basename "$sources")"
    done
    _apt_source_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User="$(id -un)")
    _apt_source_log="$_apt_source_work/apt.log"
    apt-get "${_apt_source_options[@]}" update >"$_apt_source_log" 2>&1 || true
}

_apt_source_unreachable() {
    echo "Cannot fetch Debian's source package $1, $_apt_source_purpose: give this machine a Debian 12 mirror it can reach (a 'deb' line in /etc/apt/sources.list or a .sources file) and run again" >&2
    exit 1
}

# One source package at a time: after one failure apt-get leaves the others unpacked or not at all.
apt_source_fetch() {
    (cd "$_apt_source_work" && apt-get "${_apt_source_options[@]}" source -q --download-only "$1" >>"$_apt_source_log" 2>&1) \
        || _apt_source_unreachable "$1"
    local dsc
    dsc=$(ls "$_apt_source_work"/"$2"_*.dsc 2>/dev/null | head -n 1)
    [ -n "$dsc" ] || _apt_source_unreachable "$1"
    (cd "$_apt_source_work" && dpkg-source -q -x "$dsc" "src-$2" >/dev/null 2>&1)
    echo "$_apt_source_work/src-$2"
}

apt_source_check() {
    [ "$(_apt_source_etc_state)" = "$_apt_source_etc_before" ] || { echo "Fetching Debian's source packages changed /etc/apt" >&2; exit 1; }
}
