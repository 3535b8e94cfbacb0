#!/usr/bin/env bash
# clang-tidy (.clang-tidy) over the product's sources, in parallel, from a
# build's compile commands; any finding fails. Usage:
#   scripts/tidy.sh [build-dir] [path...]
# A path is a folder or file below the root; "!path" leaves one out. Without
# paths the run covers VARNEL_TIDY_PATHS; "all" covers every folder of ours.
# The headers checked are those of the same paths (for a file, the headers
# named after it), also where the build reaches them through a staged link,
# never the frozen copy of the interface (tests/abi/frozen, which stays as it
# was released) nor a header the build generates.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${1:-build}"
shift || true

# Every folder of ours that compiles.
VARNEL_TIDY_ALL=(bench dbfile fuzz include module platform python records schema storage tests tools topology)
# What CI checks: the whole product.
VARNEL_TIDY_PATHS=("${VARNEL_TIDY_ALL[@]}")

args=("$@")
[ "${#args[@]}" -gt 0 ] || args=("${VARNEL_TIDY_PATHS[@]}")
[ "${args[*]}" != all ] || args=("${VARNEL_TIDY_ALL[@]}")
commands="$build/compile_commands.json"
[ -f "$commands" ] || { echo "tidy: no $commands; configure the build first" >&2; exit 2; }
build=$(cd "$build" && pwd)

take=() leave=(tests/abi/frozen)
for path in "${args[@]}"; do
    path="${path%/}"
    if [[ "$path" == !* ]]; then leave+=("${path#!}"); else take+=("$path"); fi
done

# Whether `file` (relative to the root) lies in one of the paths named after
# it; a source file's path also covers the headers of its name.
in_paths() {
    local file="$1" path
    shift
    for path; do
        [[ "$file" == "$path" || "$file" == "$path"/* ]] && return 0
        [[ "$path" == *.* && "${file%.*}" == "${path%.*}" ]] && return 0
    done
    return 1
}

# Our headers: tracked or new (not ignored, so never a build folder's); in a
# tree without git, every header outside the build folders.
our_headers() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp'
    else
        local builds
        builds=$(find . -mindepth 2 -name CMakeCache.txt -printf '%h\n' | sed 's|^\./||; s/[][\.^$*+?(){}|]/\\&/g' |
            paste -sd '|')
        find . -type f \( -name '*.h' -o -name '*.hpp' \) -printf '%P\n' | grep -v -E "^(${builds:-$^})/"
    fi
}
headers=()
while IFS= read -r file; do
    in_paths "$file" "${take[@]}" && ! in_paths "$file" "${leave[@]}" && headers+=("$file")
done < <(our_headers | sort -u)

# The staged links of the build (a layer's folder, a public header): each
# header below a link's target is also checked under the link's name.
links=()
while IFS= read -r link; do
    target=$(readlink -f "$link")
    [[ "$target" == "$root"/* && "$target" != "$build"/* ]] && links+=("$link=${target#"$root"/}")
done < <(find "$build" -type l)

escape() { sed 's/[][\.^$*+?(){}|]/\\&/g' <<<"$1"; }
filter=""
for file in "${headers[@]}"; do
    names=("$root/$file")
    for entry in "${links[@]}"; do
        link="${entry%%=*}" target="${entry#*=}"
        [[ "$file" == "$target" || "$file" == "$target"/* ]] && names+=("$link${file#"$target"}")
    done
    for name in "${names[@]}"; do filter+="${filter:+|}$(escape "$name")"; done
done
# With no header to check, a pattern that matches no file's name.
if [ -n "$filter" ]; then filter="^($filter)\$"; else filter='^$'; fi

pattern=$(printf '%s\n' "${take[@]}" | sed 's/[][\.^$*+?(){}|]/\\&/g' | paste -sd '|')
unwanted=$(printf '%s\n' "${leave[@]}" | sed 's/[][\.^$*+?(){}|]/\\&/g' | paste -sd '|')
jq -r '.[].file' "$commands" | sort -u | grep -E "^$root/($pattern)(/|$)" | grep -v -E "^$root/($unwanted)(/|$)" |
    xargs -r -P"${VARNEL_TIDY_JOBS:-$(nproc)}" -n4 \
        clang-tidy -p "$build" --quiet --warnings-as-errors='*' --header-filter="$filter" \
            --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-ignored-optimization-argument 2>/dev/null
