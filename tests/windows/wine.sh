# shellcheck shell=bash
# Where Wine is: Debian installs it as wine64, wine or only under
# /usr/lib/wine, by version. Sourced by the Windows and release checks.
find_wine() {
    local candidate
    for candidate in wine64 wine /usr/lib/wine/wine64; do
        if command -v "$candidate" >/dev/null; then
            command -v "$candidate"
            return
        fi
    done
}
