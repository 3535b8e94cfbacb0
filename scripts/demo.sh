#!/usr/bin/env bash
# Builds the library and the netdb command, then runs its demo: a sample
# project built through the library, the answers to its topology questions,
# and a picture of the network. Usage: scripts/demo.sh [folder]
#
# Installs only what the whole tool needs (the compiler, CMake, SQLite, the
# JSON and command-line libraries, libmdb for Jet files, and Graphviz for the
# picture), builds in
# build-demo without tests or benchmarks, and shows the build's output only
# when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
VARNEL_PACKAGES=("${VARNEL_DEMO_PACKAGES[@]}")
varnel_install_deps graphviz
build=build-demo
log="$build/demo-build.log"
mkdir -p "$build"
if ! { cmake -S . -B "$build" -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_BENCH=OFF &&
    cmake --build "$build" -j"$(nproc)" --target netdb; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "scripts/demo.sh: the build failed (its output is above and in $log)" >&2
    exit 1
fi
"./$build/tools/netdb/netdb" demo "$@"
