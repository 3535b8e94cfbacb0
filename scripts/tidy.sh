#!/usr/bin/env bash
# clang-tidy (.clang-tidy) over the product's sources, in parallel, from a
# build's compile commands; any finding fails. Usage:
#   scripts/tidy.sh [build-dir] [path...]
# A path is a folder or file below the root; "!path" leaves one out. Without
# paths the run covers VARNEL_TIDY_PATHS; "all" covers every folder of ours.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${1:-build}"
shift || true

# Every folder of ours that compiles.
VARNEL_TIDY_ALL=(bench dbfile fuzz include module platform records schema storage tests tools topology)
# What CI checks: the parts that are clean so far. Widen it as parts become
# clean; "scripts/tidy.sh build all" shows what is left.
VARNEL_TIDY_PATHS=(schema platform/host platform/dao/jet '!platform/dao/jet/JetWriter.cpp' tools/netdb/Demo.cpp
                   tests fuzz bench)

args=("$@")
[ "${#args[@]}" -gt 0 ] || args=("${VARNEL_TIDY_PATHS[@]}")
[ "${args[*]}" != all ] || args=("${VARNEL_TIDY_ALL[@]}")
commands="$build/compile_commands.json"
[ -f "$commands" ] || { echo "tidy: no $commands; configure the build first" >&2; exit 2; }

take="" leave="^$root/tests/abi/frozen/"
for path in "${args[@]}"; do
    path="${path%/}"
    if [[ "$path" == !* ]]; then leave+="|^$root/${path#!}(/|$)"; else take+="${take:+|}$path"; fi
done
# The headers of the same paths (not the frozen copy of the interface, which
# stays as it was released): clang-tidy has no exclusion, so the pattern
# skips "abi/frozen" below a path.
headers="^$root/($take)/([^a]|a[^b]|ab[^i]|abi/[^f])"

jq -r '.[].file' "$commands" | sort -u | grep -E "^$root/($take)(/|$)" | grep -v -E "$leave" |
    xargs -r -P"${VARNEL_TIDY_JOBS:-$(nproc)}" -n4 \
        clang-tidy -p "$build" --quiet --warnings-as-errors='*' --header-filter="$headers" \
            --extra-arg=-Wno-unknown-warning-option 2>/dev/null
