#!/usr/bin/env bash
# How the headless standard Kryx installation (1.44 MB set, `os2vm run` of
# A:\INSTALL.EXE with dist/keys/kryx-standard.keys) grows with the work
# and with the drive, measured in one run. Not part of CI.
#
#  - The standard set against two references: one process that expands
#    and copies the same files with the installer's expander core (8 KB
#    reads and writes, temporary name, dates set: build/bin/copy_reference)
#    and `lzw unpack` + `cp -p` per file (bench_reference.py).
#  - Sets of 39 (the standard set), 390 and 3,900 files: the standard set
#    with small plain files added to its disks; the log-log slope of the
#    time over the three sizes.
#  - The standard set onto a C: that already holds 10,000 and 100,000
#    files (in 100 and 1,000 folders of C:\DATA): the time against the
#    empty drive's.
#  - Host file-status and directory-read calls per installed file
#    (strace -c -f over the whole run), for the 39 and 390 sets.
#
#   bash scripts/bench-scale.sh [BUILD_DIR]   (default: build-bench; RUNS=N rounds)
#
# The exit code is 1 when the installation takes more than 1.5 times the
# one-process reference, the 10,000-file drive more than 1.5 times the
# empty one, the slope exceeds 1.1 or a run needs more than 40 calls per file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-bench}
runs=${RUNS:-5}

if [ ! -x "$build/bin/copy_reference" ] || [ "$build" = build-bench ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j6 --target os2vm mkdisks lzw install_program copy_reference >/dev/null
fi
command -v python3 >/dev/null || { echo "bench-scale: python3 is missing" >&2; exit 1; }
command -v strace >/dev/null || { echo "bench-scale: strace is missing (scripts/packages.txt)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/scripts" python3 - "$root/$build/bin" "$work" "$runs" "$root/dist/keys/kryx-standard.keys" <<'PY'
import math, os, re, shutil, subprocess, sys, time

from bench_reference import unpack_and_copy

bin_dir, work, runs, keys = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
STATUS_CALLS = ("newfstatat", "fstatat64", "stat", "lstat", "fstat", "statx", "getdents64",
                "getdents", "getxattr", "lgetxattr", "fgetxattr", "listxattr", "llistxattr",
                "flistxattr")

def tool(*args):
    subprocess.run([os.path.join(bin_dir, args[0])] + list(args[1:]), check=True,
                   stdout=subprocess.DEVNULL)

tool("mkdisks", "--product", "kryx", "--format", "1.44", "--out", work + "/disks")
standard = sorted(os.path.join(work, "disks", n) for n in os.listdir(work + "/disks"))
installed_standard = sum(1 for d in standard for n in os.listdir(d) if not n.startswith("."))

def disk_set(files):
    """The standard set with plain files added across its disks up to `files` files."""
    if files <= installed_standard:
        return standard
    out = os.path.join(work, "set%d" % files)
    if not os.path.isdir(out):
        disks = []
        for d in standard:
            copy = os.path.join(out, os.path.basename(d))
            shutil.copytree(d, copy)
            disks.append(copy)
        for i in range(files - installed_standard):
            # The INSTALL disk stays as it is; the others take the extra files.
            d = disks[1 + i % (len(disks) - 1)]
            with open(os.path.join(d, "X%05d.DAT" % i), "wb") as f:
                f.write(bytes([65 + i % 26]) * (256 + i % 1800))
    return sorted(os.path.join(out, n) for n in os.listdir(out))

def filled_c(machine, files):
    """files small files in C:\\DATA, 100 to a folder."""
    for i in range(files):
        d = os.path.join(machine, "drives", "C", "DATA", "D%04d" % (i // 100))
        if i % 100 == 0:
            os.makedirs(d)
        with open(os.path.join(d, "F%06d.DAT" % i), "wb") as f:
            # Half of them empty, so that 100,000 fit the drive's 200 MB.
            f.write(b"x" * (0 if i % 2 else i % 2000))

def template(disks, c_files):
    t = os.path.join(work, "tpl-%d-%d" % (sum(len(os.listdir(d)) for d in disks), c_files))
    if os.path.isdir(t):
        return t
    tool("os2vm", "new", t, "--version", "20.10")
    for disk in disks + disks[:1]:
        tool("os2vm", "insert", t, "A:", disk)
    if c_files:
        filled_c(t, c_files)
    return t

# As a user's headless run: no screen transcript (bench-install.sh reports
# the run that writes one too).
env = dict(os.environ, OS2_KEYS=keys)
for name in ("OS2_SCREENS", "OS2_TRACE", "OS2_FAULTS", "OS2_RECORD", "OS2_MACHINE"):
    env.pop(name, None)
machine = os.path.join(work, "machine")

def fresh(t):
    shutil.rmtree(machine, ignore_errors=True)
    shutil.copytree(t, machine, symlinks=True)

def install_cmd():
    return [os.path.join(bin_dir, "os2vm"), "run", machine, "--cwd", "A:\\", "A:\\INSTALL.EXE"]

def install_time(t, files):
    best = float("inf")
    for _ in range(runs):
        fresh(t)
        start = time.perf_counter()
        r = subprocess.run(install_cmd(), env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        took = time.perf_counter() - start
        prog = os.path.join(machine, "drives", "C", "KRYX")
        if r.returncode != 0 or not os.path.exists(os.path.join(prog, "KRYX.EXE")):
            sys.exit("bench-scale: the installation ended with exit code %d" % r.returncode)
        best = min(best, took)
    return best

def reference_time(disks):
    best = float("inf")
    ref = os.path.join(work, "ref")
    for _ in range(runs):
        shutil.rmtree(ref, ignore_errors=True)
        os.makedirs(ref)
        start = time.perf_counter()
        subprocess.run([os.path.join(bin_dir, "copy_reference"), ref] + disks, check=True)
        best = min(best, time.perf_counter() - start)
    return best

def status_calls(t):
    """Host status and directory-read calls of one whole run, and of each kind."""
    fresh(t)
    log = os.path.join(work, "strace.txt")
    subprocess.run(["strace", "-f", "-c", "-o", log] + install_cmd(), env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    kinds = {}
    for line in open(log):
        m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$", line)
        if m and m.group(2) in STATUS_CALLS:
            kinds[m.group(2)] = int(m.group(1))
    return sum(kinds.values()), kinds

failed = False
t_std = template(standard, 0)
inst = install_time(t_std, installed_standard)
ref = reference_time(standard)
lzw_cp = min(unpack_and_copy(bin_dir, standard, os.path.join(work, "ref2")) for _ in range(runs))
print("standard set (%d files): installation %.4f s, one-process reference %.4f s (ratio %.2f), "
      "lzw unpack + cp %.4f s (ratio %.2f)" % (installed_standard, inst, ref, inst / ref, lzw_cp,
                                               inst / lzw_cp))
failed |= inst / ref > 1.5

sizes = []
for files in (installed_standard, 390, 3900):
    disks = disk_set(files)
    t = template(disks, 0)
    took = inst if files == installed_standard else install_time(t, files)
    r = ref if files == installed_standard else reference_time(disks)
    sizes.append((files, took))
    print("set of %5d files: installation %.4f s (%.3f ms per file), reference %.4f s, ratio %.2f"
          % (files, took, 1000 * took / files, r, took / r))
xs = [math.log(f) for f, _ in sizes]
ys = [math.log(t) for _, t in sizes]
mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
print("log-log slope over the three sets: %.2f" % slope)
failed |= slope > 1.1

for c_files in (10000, 100000):
    t = template(standard, c_files)
    took = install_time(t, installed_standard)
    print("standard set onto a C: with %6d files: %.4f s (%.2f x the empty drive)"
          % (c_files, took, took / inst))
    shutil.rmtree(t)
    if c_files == 10000:
        failed |= took / inst > 1.5

for files in (installed_standard, 390):
    total, kinds = status_calls(template(disk_set(files), 0))
    per = total / files
    print("set of %d files: %d status and directory-read calls, %.1f per installed file (%s)"
          % (files, total, per, ", ".join("%s %d" % kv for kv in sorted(kinds.items()))))
    failed |= per > 40
sys.exit(1 if failed else 0)
PY
