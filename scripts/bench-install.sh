#!/usr/bin/env bash
# Speed and memory of the whole headless standard Kryx installation from
# the 1.44 MB set (`os2vm run` of A:\INSTALL.EXE with
# dist/keys/kryx-standard.keys), measured in one run against two
# references: one process that expands and copies the same files with the
# installer's expander core (8 KB reads and writes, dates set:
# copy_reference, tests/bench_fs), and `lzw unpack` of every stored file
# plus `cp` of every plain file into an empty folder. Best of several
# rounds each, the ratios installation / reference, and the peak resident
# memory of the run (GNU time's maximum resident set, which covers the
# installer started by os2vm, else wait4's). The installation runs as a
# user's headless run does, without a screen transcript; the same run
# writing its transcript to /dev/null (as the tests' runs write theirs) is
# measured beside it and reported too. Not part of CI.
#
#   bash scripts/bench-install.sh [BUILD_DIR]   (default: build-bench)
#
# The exit code is 1 when the installation takes more than 1.5 times the
# one-process reference or the peak exceeds 16 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-bench}
runs=${RUNS:-7}

if [ ! -x "$build/bin/copy_reference" ] || [ "$build" = build-bench ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j6 --target os2vm mkdisks lzw install_program copy_reference >/dev/null
fi
command -v python3 >/dev/null || { echo "bench-install: python3 is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/scripts" python3 - "$root/$build/bin" "$work" "$runs" "$root/dist/keys/kryx-standard.keys" <<'PY'
import os, shutil, subprocess, sys, time

from bench_reference import unpack_and_copy

bin_dir, work, runs, keys = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

def tool(*args):
    subprocess.run([os.path.join(bin_dir, args[0])] + list(args[1:]), check=True,
                   stdout=subprocess.DEVNULL)

def peak_rss_kb(cmd, env):
    """Peak resident memory of cmd and what it waited for, from GNU time, else wait4."""
    if os.path.exists("/usr/bin/time"):
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            sys.exit("bench-install: the measured run ended with exit code %d" % r.returncode)
        return int(r.stderr.strip().splitlines()[-1])
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 1)
        os.dup2(fd, 2)
        os.execve(cmd[0], cmd, env)
    _, status, usage = os.wait4(pid, 0)
    return usage.ru_maxrss

tool("mkdisks", "--product", "kryx", "--format", "1.44", "--out", work + "/disks")
disks = sorted(os.path.join(work, "disks", n) for n in os.listdir(work + "/disks"))
template = work + "/template"
tool("os2vm", "new", template, "--version", "20.10")
for disk in disks + disks[:1]:
    tool("os2vm", "insert", template, "A:", disk)
machine = work + "/machine"
env = dict(os.environ, OS2_KEYS=keys)
for name in ("OS2_SCREENS", "OS2_TRACE", "OS2_FAULTS", "OS2_RECORD", "OS2_MACHINE"):
    env.pop(name, None)
env_screens = dict(env, OS2_SCREENS="/dev/null")
run = [os.path.join(bin_dir, "os2vm"), "run", machine, "--cwd", "A:\\", "A:\\INSTALL.EXE"]

def fresh():
    """The machine as os2vm new made it, the first disk in the drive."""
    shutil.rmtree(machine, ignore_errors=True)
    shutil.copytree(template, machine, symlinks=True)

best_i = best_s = best_r = best_one = float("inf")
ref = work + "/ref"
for _ in range(runs):
    fresh()
    t = time.perf_counter()
    r = subprocess.run(run, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t = time.perf_counter() - t
    if r.returncode != 0 or not os.path.exists(machine + "/drives/C/KRYX/KRYX.EXE"):
        sys.exit("bench-install: the installation ended with exit code %d" % r.returncode)
    best_i = min(best_i, t)
    fresh()
    t = time.perf_counter()
    r = subprocess.run(run, env=env_screens, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t = time.perf_counter() - t
    if r.returncode != 0:
        sys.exit("bench-install: the installation with a transcript ended with exit code %d"
                 % r.returncode)
    best_s = min(best_s, t)

    # The reference: the same files expanded or copied into an empty folder.
    best_r = min(best_r, unpack_and_copy(bin_dir, disks, ref))
    shutil.rmtree(ref, ignore_errors=True)
    os.makedirs(ref)
    t = time.perf_counter()
    subprocess.run([os.path.join(bin_dir, "copy_reference"), ref] + disks, check=True)
    best_one = min(best_one, time.perf_counter() - t)
fresh()
peak = peak_rss_kb(run, env)
ratio = best_i / best_one
print("kryx 1.44 MB, %d disks: installation %.4f s, one-process reference %.4f s (ratio %.2f), "
      "with a transcript to /dev/null %.4f s (ratio %.2f), "
      "lzw unpack + cp %.4f s (ratio %.2f), peak RSS %d KB (best of %d)"
      % (len(disks), best_i, best_one, ratio, best_s, best_s / best_one, best_r, best_i / best_r,
         peak, runs))
sys.exit(1 if ratio > 1.5 or peak > 16384 else 0)
PY
