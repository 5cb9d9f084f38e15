# shellcheck shell=bash
# Sourced by the corpus runs: fetches Debian packages into a cache folder
# (kept between runs) and unpacks them there. The caller defines skip().
#
#   fetch_packages CACHE PACKAGE...   unpacks into CACHE/tree

fetch_packages() {
    local cache=$1
    shift
    local packages=("$@")
    mkdir -p "$cache/debs" "$cache/tree"
    command -v apt-get >/dev/null || skip "no apt-get to fetch the game data with"
    command -v dpkg-deb >/dev/null || skip "no dpkg-deb to unpack the game data with"
    fetch() {
        (cd "$cache/debs" && apt-get download -q "${packages[@]}" >/dev/null 2>&1)
    }
    have_all() {
        local p
        for p in "${packages[@]}"; do
            compgen -G "$cache/debs/${p}_*.deb" >/dev/null || return 1
        done
    }
    if ! have_all; then
        # A fresh machine may have no package lists yet; root can fetch them.
        if ! fetch && ((EUID == 0)); then
            apt-get update -qq >/dev/null 2>&1 || true
            fetch || true
        fi
        have_all || skip "apt-get download ${packages[*]} failed (no mirror, or no package lists)"
    fi
    local deb stamp
    for deb in "$cache"/debs/*.deb; do
        stamp=$cache/tree/$(basename "$deb").done
        [[ -f $stamp ]] && continue
        dpkg-deb -x "$deb" "$cache/tree" || skip "dpkg-deb could not unpack $deb"
        touch "$stamp"
    done
}
