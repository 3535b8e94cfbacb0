#!/usr/bin/env bash
# Builds everything and runs all tests. Usage: scripts/test.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
varnel_install_deps
build="${1:-build}"
shift || true
cmake -S . -B "$build" -DVARNEL_WERROR=ON -DVARNEL_BUILD_TESTS=ON "$@"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
