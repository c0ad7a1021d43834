#!/usr/bin/env bash
# Cost of `os2vm run --undo` next to a plain `os2vm run --changes`-less run
# of the same standard Kryx installation (headless from the dist key
# script), measured in one run as the median of paired runs: on a machine
# whose boot drive holds nothing else, and on one with 100,000 empty files
# (FILES) in 1,000 folders besides. The undo's cost must not grow with the
# drive: it notes only what the run changes. Also the time of `os2vm undo`
# and the size of the undo file. Not part of CI.
#
#   bash scripts/bench-undo.sh [BUILD_DIR]   (default: build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-bench}
runs=${RUNS:-7}
files=${FILES:-100000}

if [ ! -x "$build/bin/os2vm" ] || [ "$build" = build-bench ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j"$(nproc)" --target os2vm mkdisks install_program vtl kv2core >/dev/null
fi
bin="$root/$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/mkdisks" --product kryx --format 1.44 --out "$work/disks" >/dev/null

# machine NAME FILES: a machine with the Kryx set in A: and FILES files on C:.
machine() {
    "$bin/os2vm" new "$work/$1" >/dev/null
    for d in "$work"/disks/kryx-*; do "$bin/os2vm" insert "$work/$1" A: "$d"; done
    "$bin/os2vm" insert "$work/$1" A: "$work/disks/kryx-1"
    python3 - "$work/$1/drives/C" "$2" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "DATA", "D%03d" % (i % 1000))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "F%06d.DAT" % i), "wb") as f:
        pass  # empty: 100,000 files of a cluster each would fill the 200 MB drive
PY
}
machine empty 0
machine full "$files"

python3 - "$bin/os2vm" "$work" "$runs" "$root/dist/keys/kryx-standard.keys" <<'PY'
import os, shutil, statistics, subprocess, sys, time
os2vm, work, runs, keys = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
env = dict(os.environ, OS2_KEYS=keys)

def run(machine, undo=None):
    """One installation on a fresh copy of machine: its time, and the undo time and file size."""
    m = os.path.join(work, "run")
    shutil.rmtree(m, ignore_errors=True)
    subprocess.run(["cp", "-a", os.path.join(work, machine), m], check=True)
    cmd = [os2vm, "run", m]
    u = os.path.join(work, "run.undo")
    if os.path.exists(u):
        os.remove(u)
    if undo:
        cmd += ["--undo", u]
    cmd += ["--cwd", "A:\\", "A:\\INSTALL.EXE"]
    t = time.perf_counter()
    r = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit("bench-undo: the installation failed: " + r.stderr.strip()[-300:])
    took = time.perf_counter() - t
    if not undo:
        return took, 0, 0
    t = time.perf_counter()
    subprocess.run([os2vm, "undo", m, u], stdout=subprocess.DEVNULL, check=True)
    return took, time.perf_counter() - t, os.path.getsize(u)

for machine in ["empty", "full"]:
    plain, undo, back, size = [], [], [], 0
    for _ in range(runs):
        plain.append(run(machine)[0])
        t, b, size = run(machine, True)
        undo.append(t)
        back.append(b)
    p, u, b = statistics.median(plain), statistics.median(undo), statistics.median(back)
    print("%-6s plain run %7.1f ms   with --undo %7.1f ms   ratio %.2f   os2vm undo %6.1f ms   undo file %d bytes"
          % (machine, 1000 * p, 1000 * u, u / p, 1000 * b, size))
print("targets: ratio <= 1.2; the full drive's --undo cost no more than the empty drive's")
PY
