#!/usr/bin/env bash
# The installed package as a new user meets it: a host built outside the tree
# finds it with pkg-config or find_package in a prefix copied elsewhere after
# install, or in an unpacked .deb; the host asks for C++14.
#
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION WORK_DIR CASE
#   prefix     install into WORK/installed, copy it to WORK/copied, then
#              uninstall the original: nothing of ours may stay (sets up the
#              cases pkgconfig and cmake)
#   pkgconfig  a host built with g++ and pkg-config against WORK/copied
#   cmake      a host built with find_package(VarnelNetDB) against WORK/copied
#   deb        the .deb from cpack: its fields, its files, a host against it
#              unpacked, and its netdb run with no environment at all
#   python     python3-varnelnetdb from cpack unpacked with the library's
#              package: its fields, and the module imported there by Debian's
#              python3 with no environment but the package's folder
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
version=$3
work=$4
case=$5
host_source="$source/tests/install/host"
# The packages cpack makes, one per install component (cmake/Package.cmake):
# a later package is one more name here, and is installed with the others.
packages=(libvarnelhost1 libvarnelnetdb-dev varnelnetdb)
# Options of every pkg-config call (the unpacked package names /usr as its
# prefix: the test gives the folder it was unpacked to instead).
pc_options=()

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# `cmake --install` and cpack both rewrite the build's install_manifest.txt,
# which the uninstall target reads: keep the developer's own.
manifest="$build/install_manifest.txt"
keep_manifest() {
    if [ -e "$manifest" ]; then cp -p "$manifest" "$work/manifest.saved"; fi
    trap restore_manifest EXIT
}
restore_manifest() {
    if [ -e "$work/manifest.saved" ]; then mv -f "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
}

# The folder holding VarnelNetDB.pc below a prefix.
pc_dir() { dirname "$(find "$1" -name VarnelNetDB.pc -print -quit)"; }

# pkgconfig_host PREFIX OUT: builds the host with g++ -std=c++14 through
# pkg-config, the plug-in's path taken from the package.
pkgconfig_host() {
    local dir plugin libdir
    dir=$(pc_dir "$1")
    [ -f "$dir/VarnelNetDB.pc" ] || fail "no VarnelNetDB.pc below $1"
    export PKG_CONFIG_PATH="$dir"
    [ "$(pkg-config "${pc_options[@]}" --modversion VarnelNetDB)" == "$version" ] || fail "pkg-config --modversion"
    plugin=$(realpath -m "$(pkg-config "${pc_options[@]}" --variable=plugin VarnelNetDB)")
    libdir=$(realpath -m "$(pkg-config "${pc_options[@]}" --variable=libdir VarnelNetDB)")
    case "$plugin" in "$(realpath "$1")"/*) ;; *) fail "plugin=$plugin lies outside $1" ;; esac
    [ -f "$plugin" ] || fail "plugin=$plugin does not exist"
    # shellcheck disable=SC2046
    g++ -std=c++14 -Wall -Wextra -Wpedantic -Werror $(pkg-config "${pc_options[@]}" --cflags VarnelNetDB) \
        -DHOST_PLUGIN="\"$plugin\"" "$host_source/main.cpp" -o "$2" \
        $(pkg-config "${pc_options[@]}" --libs VarnelNetDB) -Wl,-rpath,"$libdir" -ldl
}

# run_host HOST STANDARD: the host stores and reads a station; it was built
# under STANDARD (__cplusplus) and loaded the plug-in of this version.
run_host() {
    local out
    rm -rf "$work/project-$case"
    mkdir -p "$work/project-$case"
    out=$("$1" "$work/project-$case") || fail "host: $out"
    echo "$out"
    grep -q "C++ $2;" <<<"$out" || fail "the host was not built under $2"
    grep -q "plug-in $version\$" <<<"$out" || fail "the plug-in is not version $version"
    [ -f "$work/project-$case/NetworkInformation.mdb" ] || fail "no database made"
}

case "$case" in
prefix)
    rm -rf "$work/installed" "$work/copied"
    mkdir -p "$work"
    keep_manifest
    cmake --install "$build" --prefix "$work/installed" >/dev/null
    cp -a "$work/installed" "$work/copied"
    cmake -P "$build/Uninstall.cmake" >/dev/null
    left=$(find "$work/installed" -not -type d)
    [ -z "$left" ] || fail "uninstall left files: $left"
    for own in VarnelNetDB VarnelHost varnelnetdb; do
        [ -z "$(find "$work/installed" -name "$own")" ] || fail "uninstall left a folder $own"
    done
    ;;
pkgconfig)
    pkgconfig_host "$work/copied" "$work/host-pkgconfig"
    run_host "$work/host-pkgconfig" 201402
    ;;
cmake)
    rm -rf "$work/host-cmake"
    cmake -S "$host_source" -B "$work/host-cmake" -DCMAKE_PREFIX_PATH="$work/copied" >/dev/null
    cmake --build "$work/host-cmake" >/dev/null
    # The target's usage requirement raises the host's C++14 to C++17.
    run_host "$work/host-cmake/host" 201703
    ;;
deb)
    rm -rf "$work/deb" "$work/root" "$work/demo"
    mkdir -p "$work"
    keep_manifest
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ||
        fail "cpack: $(cat "$work/cpack.log")"
    arch=$(dpkg --print-architecture)
    # The Python module's package has a case of its own (python).
    mapfile -t debs < <(find "$work/deb" -maxdepth 1 -name '*.deb' ! -name 'python3-*' | sort)
    [ "${#debs[@]}" -eq "${#packages[@]}" ] || fail "cpack made ${#debs[@]} packages, not ${#packages[@]}"
    for package in "${packages[@]}"; do
        deb="$work/deb/${package}_${version}_$arch.deb"
        [ -f "$deb" ] || fail "no package file $(basename "$deb")"
        [ "$(dpkg-deb -f "$deb" Package)" == "$package" ] || fail "$package: Package field"
        [ "$(dpkg-deb -f "$deb" Version)" == "$version" ] || fail "$package: Version field"
        [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "$package: no Maintainer field"
        [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 1 ] || fail "$package: no long description"
        contents=$(dpkg-deb -c "$deb")
        grep -q "/usr/share/doc/$package/copyright$" <<<"$contents" || fail "$package: no copyright file"
        grep -q "/usr/share/doc/$package/changelog.gz$" <<<"$contents" || fail "$package: no changelog"
        dpkg-deb -x "$deb" "$work/root"
    done
    host_deb="$work/deb/libvarnelhost1_${version}_$arch.deb"
    depends=$(dpkg-deb -f "$host_deb" Depends)
    for needed in libc6 libsqlite3-0 libstdc++6; do
        grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
    done
    dpkg-deb -I "$host_deb" triggers | grep -qx 'activate-noawait ldconfig' || fail "no ldconfig trigger"
    dpkg-deb -I "$host_deb" shlibs | grep -qx "libVarnelHost 1 libvarnelhost1 (= $version)" || fail "no shlibs"
    for package in libvarnelnetdb-dev varnelnetdb; do
        dpkg-deb -f "$work/deb/${package}_${version}_$arch.deb" Depends | grep -qF "libvarnelhost1 (= $version)" ||
            fail "$package does not depend on libvarnelhost1 (= $version)"
    done
    dpkg-deb -f "$work/deb/varnelnetdb_${version}_$arch.deb" Recommends | grep -qw graphviz ||
        fail "varnelnetdb does not recommend graphviz"
    if command -v lintian >/dev/null; then
        lintian --fail-on error,warning "${debs[@]}" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
    fi
    usr="$work/root/usr"
    grep -qx 'prefix=/usr' "$(find "$usr" -name VarnelNetDB.pc)" || fail "the packaged .pc file's prefix"
    zcat "$usr/share/doc/varnelnetdb/changelog.gz" | grep -q "^varnelnetdb ($version)" || fail "no changelog"
    zcat "$usr/share/man/man1/netdb.1.gz" | grep -q '^\.TH NETDB "1"' || fail "no man page"
    # Stripped, the binaries hold no path of the build or source tree.
    if grep -rlF -e "$build" -e "$source" "$usr/bin" "$usr/lib"; then fail "build paths in the package"; fi
    [ -L "$(find "$usr/lib" -name libVarnelHost.so.1)" ] || fail "no libVarnelHost.so.1"

    pc_options=("--define-variable=prefix=$work/root/usr")
    pkgconfig_host "$work/root/usr" "$work/host-deb"
    pc_options=()
    run_host "$work/host-deb" 201402

    out=$(env -i "$usr/bin/netdb" --version) || fail "netdb --version: $out"
    echo "$out"
    [ "$(head -1 <<<"$out")" == "netdb $version" ] || fail "netdb --version: tool line"
    grep -qF "_VarnelNetDB $version ($work/root/usr/lib/" <<<"$out" || fail "netdb --version: plug-in line"
    grep -qx 'file format revision [0-9]*' <<<"$out" || fail "netdb --version: revision line"
    out=$(env -i "$usr/bin/netdb" demo "$work/demo") || fail "netdb demo: $out"
    grep -q '^Host station: CPU 1$' <<<"$out" || fail "netdb demo: $out"

    # Without the plug-in in its place the variable names it; without both,
    # --version still names the tool and fails.
    # (A sibling folder, where its run path still finds the host library.)
    plugin=$(find "$usr/lib" -name _VarnelNetDB.so)
    moved="$(dirname "$plugin")-moved/_VarnelNetDB.so"
    mkdir -p "$(dirname "$moved")"
    mv "$plugin" "$moved"
    out=$(env -i VARNEL_NETDB_LIBRARY="$moved" "$usr/bin/netdb" --version) || fail "netdb --version: $out"
    grep -qF "($moved)" <<<"$out" || fail "VARNEL_NETDB_LIBRARY was not used: $out"
    if out=$(env -i "$usr/bin/netdb" --version 2>&1); then fail "netdb --version without a plug-in succeeded"; fi
    grep -qx "netdb $version" <<<"$out" && grep -q 'cannot load _VarnelNetDB.so' <<<"$out" ||
        fail "netdb --version without a plug-in: $out"
    mv "$moved" "$plugin"

    # Every package installed by dpkg into a root of its own, netdb run from
    # there on the demo, and everything purged again without a trace.
    sys="$work/sysroot"
    rm -rf "$sys" "$work/demo-sys"
    mkdir -p "$sys/var/lib/dpkg/info" "$sys/var/lib/dpkg/updates"
    : >"$sys/var/lib/dpkg/status"
    dpkg_root() { dpkg --root="$sys" --force-depends --force-script-chrootless --log=/dev/null "$@"; }
    dpkg_root -i "${debs[@]}" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
    for package in "${packages[@]}"; do
        dpkg --root="$sys" -s "$package" | grep -qx 'Status: install ok installed' || fail "$package not installed"
    done
    out=$(env -i "$sys/usr/bin/netdb" demo "$work/demo-sys") || fail "installed netdb demo: $out"
    out=$(env -i "$sys/usr/bin/netdb" lint "$work/demo-sys") || fail "installed netdb lint on the demo: $out"
    [ "$out" == clean ] || fail "netdb lint on the demo: $out"
    dpkg_root --purge "${packages[@]}" >"$work/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.log")"
    left=$(find "$sys" -not -type d -not -path "$sys/var/lib/dpkg/*")
    [ -z "$left" ] || fail "purge left: $left"

    # The completion, as bash calls it.
    complete_words() {
        # shellcheck disable=SC2016
        bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _netdb; echo "${COMPREPLY[*]}"' \
            _ "$usr/share/bash-completion/completions/netdb" "$@"
    }
    [ "$(complete_words netdb sh)" == show ] || fail "completion of a command"
    [ "$(complete_words netdb --v)" == --version ] || fail "completion of a top-level option"
    [ "$(complete_words netdb show d Station --c)" == "--cpu --csv --crlf --columns" ] || fail "completion of options"
    [ "$(complete_words netdb newid d '')" == "cpu unit drive" ] || fail "completion of a choice"
    [ "$(complete_words netdb show d --cpu '')" == "" ] || fail "completion of an option's number"
    [ "$(complete_words netdb set d limit 3 '')" == "" ] || fail "completion past a choice"
    mkdir -p "$work/complete/folder-a"
    (cd "$work/complete" && [ "$(complete_words netdb tables fo)" == folder-a ]) || fail "completion of DIR"
    # Table names from the folder given, field names of the table given.
    PATH="$usr/bin:$PATH"
    [ "$(complete_words netdb show "$work/demo" I)" == 'ID\ Master' ] || fail "completion of a table name"
    [ "$(complete_words netdb show "$work/demo" Unit --columns 'CPU ID,Lim')" == 'CPU\ ID\,Limit' ] ||
        fail "completion of a field name: $(complete_words netdb show "$work/demo" Unit --columns 'CPU ID,Lim')"
    ;;
python)
    "$source/tests/install/python_test.sh" "$build" "$version" "$work"
    ;;
*)
    fail "unknown case $case"
    ;;
esac
echo "install $case: passed"
