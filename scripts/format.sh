#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format.
# Usage: scripts/format.sh [--check]
#   --check  changes nothing; shows where files differ and exits non-zero if any.
# The frozen copy of the version-1 headers (tests/abi/frozen) is never touched:
# it must stay byte for byte what hosts of that version compiled against.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "format.sh: clang-format not found (apt-get install clang-format)" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/abi/frozen/')
if [[ "${1:-}" == "--check" ]]; then
    exec clang-format --style=file --dry-run -Werror "${files[@]}"
fi
clang-format --style=file -i "${files[@]}"
