#!/usr/bin/env bash
# Installs the Debian packages the build needs (as root, with apt-get), or
# says exactly which to install. Sourced by the other scripts.
set -euo pipefail

VARNEL_PACKAGES=(cmake g++ make pkg-config libsqlite3-dev sqlite3 libgtest-dev libgmock-dev googletest
                 libbenchmark-dev nlohmann-json3-dev libcli11-dev mdbtools-dev mdbtools jq
                 dpkg-dev file lintian strace nodejs util-linux chromium graphviz valgrind
                 python3-dev pybind11-dev python3-pytest python3-pandas)
# What scripts/demo.sh needs to build and run the whole netdb (Jet files read
# with libmdb included), and no more.
VARNEL_DEMO_PACKAGES=(cmake g++ make pkg-config libsqlite3-dev nlohmann-json3-dev libcli11-dev mdbtools-dev)
# What CI's checks add (.ci/run): the format and clang-tidy checks, and the
# Ninja build.
VARNEL_CHECK_PACKAGES=(clang-format clang-tidy ninja-build jq)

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
    [ -z "$missing" ] && { varnel_install_npm_deps; return 0; }
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
        echo "Installing: $missing"
        DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
        varnel_install_npm_deps
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y $missing" >&2
        exit 1
    fi
}

# The browser test's packages (puppeteer-core), exactly as its lock file
# pins them, into tests/browser/node_modules; again only when the lock file
# changed. No browser is downloaded: the test drives Debian's chromium.
varnel_install_npm_deps() {
    local dir stamp
    dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/browser"
    stamp="$dir/node_modules/.package-lock.json"
    # Debian's nodejs comes without npm, other builds of it with their own.
    if ! command -v npm >/dev/null; then
        if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm
        else
            echo "Missing npm for the browser test. Install it with: sudo apt-get install -y npm" >&2
            return 0
        fi
    fi
    [ -f "$stamp" ] && [ "$stamp" -nt "$dir/package-lock.json" ] && return 0
    echo "Installing the browser test's npm packages (npm ci in tests/browser)"
    (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
}
