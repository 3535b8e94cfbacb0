#!/usr/bin/env bash
# Builds the library and the netdb command, then runs its demo: a sample
# project built through the library, the answers to its topology questions,
# and a picture of the network. Usage: scripts/demo.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
varnel_install_deps graphviz
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target netdb
./build/tools/netdb/netdb demo "$@"
