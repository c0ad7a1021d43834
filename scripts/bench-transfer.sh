#!/usr/bin/env bash
# Speed and memory of the whole transfer of a disk set, headless, measured
# in one run against a reference: `lzw unpack` of every stored file plus
# `cp` of every plain file of the same disks into an empty folder. Best of
# several rounds each, the ratio transfer / reference, and the peak
# resident memory of the transfer process (its rusage from wait4).
# Not part of CI.
#
# The transfer is tests/transfer_copy's transfer_driver: the installer's
# start-up, then transfer_files for a standard installation into an empty
# C:\BENCH, the disks put in one after the other by the key script.
#
#   bash scripts/bench-transfer.sh [BUILD_DIR]   (default: build-bench)
#
# Both 1.44 MB sets are measured, Kryx and then Vistrel; the exit code is 1
# when the Kryx ratio exceeds 1.2 or a peak exceeds 16 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-bench}
runs=${RUNS:-7}

if [ ! -x "$build/bin/transfer_driver" ] || [ "$build" = build-bench ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j6 --target transfer_driver os2vm mkdisks lzw install_program >/dev/null
fi
command -v python3 >/dev/null || { echo "bench-transfer: python3 is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/scripts" python3 - "$root/$build/bin" "$work" "$runs" <<'PY'
import os, shutil, subprocess, sys, time

from bench_reference import unpack_and_copy

bin_dir, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def tool(*args):
    subprocess.run([os.path.join(bin_dir, args[0])] + list(args[1:]), check=True,
                   stdout=subprocess.DEVNULL)

def run_timed(cmd, env, out):
    """Runs cmd; returns its wall-clock seconds."""
    with open(out, "wb") as f:
        t = time.perf_counter()
        r = subprocess.run(cmd, env=env, stdout=f, stderr=subprocess.STDOUT)
        t = time.perf_counter() - t
    if r.returncode != 0:
        sys.exit("bench-transfer: %s ended with exit code %d" % (cmd[0], r.returncode))
    return t

def peak_rss_kb(cmd, env):
    """Peak resident memory of cmd, from GNU time when it is there, else from wait4."""
    if os.path.exists("/usr/bin/time"):
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                           check=True)
        return int(r.stderr.strip().splitlines()[-1])
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 1)
        os.execve(cmd[0], cmd, env)
    _, status, usage = os.wait4(pid, 0)
    return usage.ru_maxrss

def bench(product, install_type):
    d = os.path.join(work, product)
    os.makedirs(d)
    tool("mkdisks", "--product", product, "--format", "1.44", "--out", d + "/disks")
    disks = sorted(os.path.join(d, "disks", n) for n in os.listdir(d + "/disks"))
    machine = d + "/machine"
    tool("os2vm", "new", machine)
    for disk in disks + disks[:1]:
        tool("os2vm", "insert", machine, "A:", disk)
    with open(d + "/keys", "w") as k:
        for i in range(1, len(disks)):
            k.write("<insert A: %d> <Enter>\n" % i)
    toml = open(machine + "/machine.toml").read()
    env = dict(os.environ, OS2_MACHINE=machine, OS2_PROGRAM="A:\\INSTALL.EXE", OS2_CWD="A:\\",
               OS2_KEYS=d + "/keys", OS2_SCREENS="/dev/null")
    env.pop("OS2_TRACE", None)
    env.pop("OS2_FAULTS", None)
    target = machine + "/drives/C/BENCH"
    ref = d + "/ref"
    driver = [os.path.join(bin_dir, "transfer_driver"), str(install_type), "C:\\BENCH"]

    def fresh():
        """An empty program directory, the first disk in the drive."""
        shutil.rmtree(target, ignore_errors=True)
        with open(machine + "/machine.toml", "w") as f:
            f.write(toml)

    best_t = best_r = float("inf")
    for _ in range(runs):
        fresh()
        best_t = min(best_t, run_timed(driver, env, d + "/out"))
        if b"transfer 0" not in open(d + "/out", "rb").read():
            sys.exit("bench-transfer: the %s transfer failed" % product)

        # The reference: the same files expanded or copied into an empty folder.
        best_r = min(best_r, unpack_and_copy(bin_dir, disks, ref))
    fresh()
    peak = peak_rss_kb(driver, env)
    ratio = best_t / best_r
    print("%-5s 1.44 MB, %d disks: transfer %.4f s, lzw unpack + cp %.4f s, ratio %.2f, "
          "peak RSS %d KB (best of %d)" % (product, len(disks), best_t, best_r, ratio, peak, runs))
    return ratio, peak

status = 0
ratio, peak = bench("kryx", 1)
if ratio > 1.2 or peak > 16384:
    status = 1
ratio, peak = bench("vtl", 15)
if peak > 16384:
    status = 1
sys.exit(status)
PY
