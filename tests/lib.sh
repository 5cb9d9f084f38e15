# shellcheck shell=bash
# What the shell harnesses share: installing what is missing, and counting
# cases into the "NAME: N passed, N failed" line that CI and people read.
# Sourced; each line a case prints starts "ok    " or "FAIL  ".

missing=()
need() { # command, package: the package, to install when the command is missing
    command -v "$1" >/dev/null || missing+=("$2")
}
install_missing() { # label: installs what need found missing (needs root then)
    ((${#missing[@]})) || return 0
    echo "$1: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    missing=()
}

passed=0 failed=0
ok() {
    passed=$((passed + 1))
    echo "ok    $1"
}
fail() {
    failed=$((failed + 1))
    echo "FAIL  $1"
}
expect() { # label, command...: ok when the command succeeds
    local label=$1
    shift
    if "$@"; then ok "$label"; else fail "$label"; fi
}
report() { # name: the counts; fails when a case failed
    echo "$1: $passed passed, $failed failed"
    ((failed == 0))
}
