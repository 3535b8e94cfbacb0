#!/usr/bin/env bash
# The install test's python case: the packages from cpack (the library's and
# python3-varnelnetdb) unpacked into a clean root, and the module imported
# there by Debian's python3 with no environment but the package's folder: it
# finds the plug-in and the host library inside that root, builds a project,
# reads it back and sees its stubs beside it. Then the copied prefix of the
# case "prefix": `cmake --install` put the module in the folder the
# interpreter reads below a prefix other than /usr, and it finds its plug-in
# in that copy.
# Usage: python_test.sh BUILD_DIR VERSION WORK_DIR
set -euo pipefail
build=$1
version=$2
work=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
manifest="$build/install_manifest.txt"
[ -e "$manifest" ] && cp -p "$manifest" "$work/manifest.python.saved"
restore() {
    if [ -e "$work/manifest.python.saved" ]; then mv -f "$work/manifest.python.saved" "$manifest"; else rm -f "$manifest"; fi
}
trap restore EXIT
rm -rf "$work/python-deb" "$work/python-root" "$work/python-project"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/python-deb" >"$work/python-cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/python-cpack.log")"
deb=$(find "$work/python-deb" -maxdepth 1 -name "python3-varnelnetdb_${version}_*.deb" -print -quit)
[ -n "$deb" ] || fail "no python3-varnelnetdb package"
library=$(find "$work/python-deb" -maxdepth 1 -name "libvarnelhost1_${version}_*.deb" -print -quit)
depends=$(dpkg-deb -f "$deb" Depends)
series=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
grep -qF "python3 (>= $series~)" <<<"$depends" && grep -qF "python3 (<< " <<<"$depends" ||
    fail "Depends lacks the python3 range: $depends"
grep -qF "libvarnelhost1 (= $version)" <<<"$depends" || fail "Depends lacks the library's package: $depends"
[ "$(dpkg-deb -f "$deb" Section)" == python ] || fail "Section field"
root="$work/python-root"
dpkg-deb -x "$library" "$root"
dpkg-deb -x "$deb" "$root"
doc="$root/usr/share/doc/python3-varnelnetdb"
[ -s "$doc/copyright" ] || fail "no copyright file"
zcat "$doc/changelog.gz" | grep -q "^python3-varnelnetdb ($version)" || fail "no changelog"
dpkg-deb -I "$deb" triggers >/dev/null 2>&1 && fail "an ldconfig trigger without a library"
dpkg-deb -I "$deb" prerm | grep -q py3clean || fail "no prerm removing the byte code"
site="$root/usr/lib/python3/dist-packages"
for file in __init__.py __init__.pyi py.typed; do
    [ -f "$site/varnelnetdb/$file" ] || fail "no $file in the package"
done
# shellcheck disable=SC2016
out=$(env -i PYTHONPATH="$site" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import sys, varnelnetdb as v
folder = sys.argv[1]
v.create(folder)
with v.open(folder) as p:
    cpu = p.new_id("cpu")
    p.write("Station", [v.Station(cpu_id=cpu, cpu_type_name="VX-300", relay_unit_id=-1)])
    p.host = cpu
    print(v.__version__, v.plugin_path(), [s.as_dict()["Cpu Type Name"] for s in p.stations()], p.host)
' "$(mkdir -p "$work/python-project" && echo "$work/python-project")" 2>&1) || fail "import: $out"
echo "$out"
grep -q "^$version $root/usr/lib/.*/_VarnelNetDB.so \['VX-300'\] " <<<"$out" || fail "the module in the root: $out"
copied_site="$work/copied/lib/python$series/dist-packages"
out=$(env -i PYTHONPATH="$copied_site" /usr/bin/python3 -c 'import varnelnetdb; print(varnelnetdb.plugin_path())' 2>&1) ||
    fail "import from the copied prefix: $out"
case "$out" in "$work/copied/lib/"*/_VarnelNetDB.so) ;; *) fail "the copied prefix's module loaded $out" ;; esac
echo "install python: passed"
