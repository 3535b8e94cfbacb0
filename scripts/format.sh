#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format.
# Usage: scripts/format.sh [--check]
#   --check  changes nothing; lists the files that differ and exits 1 if any.
# The frozen copy of the version-1 headers (tests/abi/frozen) is never touched:
# it must stay byte for byte what hosts of that version compiled against.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "format.sh: clang-format not found (apt-get install clang-format)" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/abi/frozen/')
if [[ "${1:-}" == "--check" ]]; then
    status=0
    for f in "${files[@]}"; do
        clang-format --style=file "$f" | cmp -s - "$f" || { echo "$f"; status=1; }
    done
    exit $status
fi
clang-format --style=file -i "${files[@]}"
