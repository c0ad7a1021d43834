#!/usr/bin/env bash
# Builds Release without the tests, makes the Debian package (cpack -G DEB),
# checks it with lintian, unpacks it into a throwaway root and, from that
# root alone (the build folder removed, PATH and the library path into the
# root, run from a folder of its own), makes a machine and the Kryx disk
# set and runs the standard installation headless from the installed key
# script to exit code 0. Also makes the demo machine with os2vm demo.
# Usage: scripts/package.sh [OUT_DIR]: the package is kept in OUT_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
keep=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)

cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DWERROR=ON >/dev/null
cmake --build "$work/build" -j"$jobs" >/dev/null
(cd "$work/build" && cpack -G DEB >/dev/null)
deb=$(ls "$work"/build/kryxinstall_*.deb)
lintian --fail-on error "$deb"
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$deb" "$keep/"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
mv "$deb" "$work/"
rm -rf "$work/build"

fail() { echo "package: $*" >&2; exit 1; }
# What the package must and must not hold.
for f in usr/bin/os2vm usr/bin/mkdisks usr/bin/lzw usr/libexec/kryxinstall/install \
         usr/libexec/kryxinstall/vtl usr/libexec/kryxinstall/libkv2core.so \
         usr/share/kryxinstall/kryx.layout usr/share/kryxinstall/keys/kryx-standard.keys \
         usr/share/man/man1/os2vm.1.gz usr/share/man/man1/mkdisks.1.gz usr/share/man/man1/lzw.1.gz \
         usr/share/man/man5/os2vm-machine.5.gz usr/share/doc/kryxinstall/copyright; do
  [ -e "$root/$f" ] || fail "$f is missing"
done
if [ -f docs/keys.md ]; then
  [ -e "$root/usr/share/man/man5/os2vm-keys.5.gz" ] || fail "the manual page of docs/keys.md is missing"
fi
[ "$(ls "$root/usr/bin")" = "$(printf 'lzw\nmkdisks\nos2vm')" ] ||
  fail "on PATH besides the tools: $(ls "$root/usr/bin" | tr '\n' ' ')"

# From the root alone: a bare environment, a folder outside the source.
run() {
  (cd "$work/run" && env -i HOME="$work/run" PATH="$root/usr/bin:/usr/bin:/bin" \
     LD_LIBRARY_PATH="$root/usr/libexec/kryxinstall" LANG=C.UTF-8 "$@")
}
mkdir -p "$work/run"
run os2vm new machine --version 20.10 >/dev/null
run mkdisks --product kryx --format 1.44 --out disks >/dev/null
for disk in 1 2 3 4 5; do
  run os2vm insert machine A: "disks/kryx-$disk"
done
run os2vm insert machine A: disks/kryx-1
keys=$root/usr/share/kryxinstall/keys/kryx-standard.keys
rc=0
run env OS2_KEYS="$keys" OS2_SCREENS="$work/run/screens.txt" \
  os2vm run machine --cwd 'A:\' 'A:\INSTALL.EXE' </dev/null >"$work/run/out.txt" 2>&1 || rc=$?
if [ "$rc" != 0 ]; then
  cat "$work/run/out.txt" >&2
  fail "the standard installation from the installed key script ended with $rc"
fi
[ -f "$work/run/machine/drives/C/KRYX/KRYX.EXE" ] || fail "the installation left no C:\\KRYX\\KRYX.EXE"
run os2vm demo demo >/dev/null
[ -f "$work/run/demo/machine/machine.toml" ] && [ -d "$work/run/demo/disks/vtl-6" ] ||
  fail "os2vm demo made no demo"
echo "package: $(basename "$deb") installs and runs the standard installation from its own root"
