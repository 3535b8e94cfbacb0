#!/usr/bin/env bash
# Installs the Debian packages the build needs (as root, with apt-get), or
# says exactly which to install. Sourced by the other scripts.
set -euo pipefail

VARNEL_PACKAGES=(cmake g++ make pkg-config libsqlite3-dev sqlite3 libgtest-dev libgmock-dev googletest
                 libbenchmark-dev nlohmann-json3-dev libcli11-dev mdbtools-dev mdbtools jq
                 help2man dpkg-dev file nodejs util-linux)
# What CI's checks add (.ci/run): the format and clang-tidy checks, and the
# Ninja build.
VARNEL_CHECK_PACKAGES=(clang-format clang-tidy ninja-build jq)
# What scripts/demo.sh needs to build and run netdb, and no more.
VARNEL_DEMO_PACKAGES=(cmake g++ make libsqlite3-dev nlohmann-json3-dev libcli11-dev)

varnel_missing_packages() {
    local missing=()
    for package in "${VARNEL_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    echo "${missing[@]:-}"
}

# Optional packages (arguments): installed when running as root, otherwise
# only named in a hint.
varnel_install_deps() {
    local missing optional=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || optional+=("$package")
    done
    missing=$(varnel_missing_packages)
    if [ "${#optional[@]}" -gt 0 ]; then
        if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
            missing="$missing ${optional[*]}"
        else
            echo "Optional: sudo apt-get install -y ${optional[*]}" >&2
        fi
    fi
    missing="${missing# }"
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
        echo "Installing: $missing"
        DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y $missing" >&2
        exit 1
    fi
}
