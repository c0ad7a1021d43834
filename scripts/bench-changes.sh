#!/usr/bin/env bash
# Cost of `os2vm run --changes` next to a plain `os2vm run` of the same
# program, on a machine whose boot drive holds 10,000 and then 100,000
# files (FILES="N ..." to choose) in folders of 100, each file carrying
# the attribute byte user.os2.attr as every file the layer writes does,
# measured in one run: best of several runs each, the overhead in
# milliseconds, the ratio and the peak resident memory of the --changes
# run (GNU time, when there). Not part of CI.
#
#   bash scripts/bench-changes.sh [BUILD_DIR]   (default: build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-bench}
runs=${RUNS:-7}
sizes=${FILES:-10000 100000}

if [ ! -x "$build/bin/os2vm" ] || [ "$build" = build-bench ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j6 --target os2vm >/dev/null
fi
os2vm="$root/$build/bin/os2vm"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

best() {
    python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
best = None
for _ in range(runs):
    t = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    t = time.perf_counter() - t
    best = t if best is None or t < best else best
print("%.6f" % best)
PY
}

for files in $sizes; do
    rm -rf "$work/m"
    "$os2vm" new "$work/m" >/dev/null
    python3 - "$work/m/drives/C" "$files" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "DATA", "D%04d" % (i // 100))
    if i % 100 == 0:
        os.makedirs(d)
    p = os.path.join(d, "F%06d.DAT" % i)
    with open(p, "wb") as f:
        f.write(b"x" * (i % 4096))
    os.setxattr(p, "user.os2.attr", b"\x20")
PY
    printf '#!/bin/sh\nprintf changed > "$OS2_MACHINE/drives/C/DATA/D0000/F000000.DAT"\n' > "$work/m/drives/C/RUN.SH"
    chmod +x "$work/m/drives/C/RUN.SH"
    plain=$(best "$os2vm" run "$work/m" 'C:\RUN.SH')
    changes=$(best "$os2vm" run "$work/m" --changes 'C:\RUN.SH')
    peak=0
    if [ -x /usr/bin/time ]; then
        peak=$(/usr/bin/time -f %M "$os2vm" run "$work/m" --changes 'C:\RUN.SH' 2>&1 >/dev/null | tail -1)
    fi
    python3 - "$plain" "$changes" "$files" "$peak" <<'PY'
import sys
plain, changes, files, peak = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
print("boot drive files:      %d (each with user.os2.attr)" % files)
print("os2vm run:             %.1f ms" % (plain * 1000))
print("os2vm run --changes:   %.1f ms" % (changes * 1000))
print("overhead:              %.1f ms (%.2fx)" % ((changes - plain) * 1000, changes / plain))
if peak:
    print("peak RSS (--changes):  %d KB" % peak)
PY
done
