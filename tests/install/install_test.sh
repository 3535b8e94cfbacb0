#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds a host against the
# installed package with find_package and pkg-config, and runs it.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$source" -B "$work/host" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/host" >/dev/null
mkdir "$work/project"
"$work/host/h" "$work/project"
test -f "$work/project/NetworkInformation.mdb"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --modversion VarnelNetDB | grep -qx '0.1.0'
echo "install test passed"
