#!/usr/bin/env bash
# Speed of `lzw unpack` against `gzip -dc` of the same corpus packed by
# `compress -b12` (the same 12-bit LZW family), measured in one run: best
# of several runs each, throughput in MB/s of expanded output, the ratio,
# and the peak memory of lzw unpack. Not part of CI.
#
# The corpus (about 30 MB) is built deterministically: half generated
# text, half the first regular files of /usr/bin in name order.
#
#   bash scripts/bench-lzw.sh [BUILD_DIR]   (default: build-bench, built as the project builds)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-bench}
runs=${RUNS:-7}

if [ ! -x "$build/bin/lzw" ] || [ "$build" = build-bench ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j6 --target lzw >/dev/null
fi
lzw="$root/$build/bin/lzw"
for tool in compress gzip python3; do
    command -v "$tool" >/dev/null || { echo "bench-lzw: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/corpus" <<'PY'
import os, random, sys
out = sys.argv[1]
half = 15 * 1024 * 1024
rng = random.Random(20240601)
words = ("the of and to in is that for it as was with be by on not he this are or his "
         "from at which but have an they you were her all she there would their we him "
         "been has when who will more no if out so said what up its about into than them "
         "can only other new some could time these two may then do first any my now such "
         "like our over man me even most made after also did many before must through "
         "installer diskette directory program settings configuration expand drive").split()
parts = []
size = 0
while size < half:
    n = rng.randint(4, 18)
    line = " ".join(rng.choice(words) for _ in range(n))
    line = line[0].upper() + line[1:] + rng.choice([".", ".", ",", ";", "?"]) + "\n"
    if rng.random() < 0.05:
        line = "%d\t%d.%02d\t%s" % (rng.randint(1, 99999), rng.randint(0, 999), rng.randint(0, 99), line)
    parts.append(line)
    size += len(line)
text = "".join(parts).encode()[:half]
with open(out, "wb") as f:
    f.write(text)
    left = half
    for name in sorted(os.listdir("/usr/bin")):
        p = os.path.join("/usr/bin", name)
        if left <= 0:
            break
        if os.path.islink(p) or not os.path.isfile(p):
            continue
        try:
            with open(p, "rb") as g:
                data = g.read(left)
        except OSError:
            continue
        f.write(data)
        left -= len(data)
PY

corpus="$work/corpus"
compress -b12 -c "$corpus" > "$work/corpus.Z"
"$lzw" pack "$corpus" "$work/corpus.lzw" 0x00
"$lzw" unpack "$work/corpus.lzw" "$work/check"
cmp -s "$corpus" "$work/check" || { echo "bench-lzw: round trip failed" >&2; exit 1; }
gzip -dc "$work/corpus.Z" | cmp -s "$corpus" - || { echo "bench-lzw: gzip -dc differs" >&2; exit 1; }
rm -f "$work/check"

python3 - "$corpus" "$work/corpus.Z" "$work/corpus.lzw" "$lzw" "$runs" <<'PY'
import os, resource, subprocess, sys, time
corpus, z, packed, lzw, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
size = os.path.getsize(corpus)

def best(cmd, stdin=None):
    times = []
    for _ in range(runs):
        with open(os.devnull, "wb") as null:
            src = open(stdin, "rb") if stdin else None
            t = time.perf_counter()
            subprocess.run(cmd, stdin=src, stdout=null, check=True)
            times.append(time.perf_counter() - t)
            if src:
                src.close()
    return min(times)

def peak_rss_kb(cmd):
    """Peak resident memory of cmd, from GNU time when it is there, else from wait4."""
    if os.path.exists("/usr/bin/time"):
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, check=True)
        return int(r.stderr.strip().splitlines()[-1])
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 1)
        os.execvp(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    return usage.ru_maxrss

gz = best(["gzip", "-dc", z])
lz = best([lzw, "unpack", packed, "/dev/null"])
mb = size / 1e6
print("corpus            %10d bytes" % size)
print("compress -b12     %10d bytes (%.1f%%)" % (os.path.getsize(z), 100.0 * os.path.getsize(z) / size))
print("lzw pack          %10d bytes (%.1f%%)" % (os.path.getsize(packed), 100.0 * os.path.getsize(packed) / size))
print("gzip -dc          %8.1f MB/s  (best of %d: %.3f s)" % (mb / gz, runs, gz))
print("lzw unpack        %8.1f MB/s  (best of %d: %.3f s)" % (mb / lz, runs, lz))
print("ratio             %8.2fx  (target >= 3x)" % (gz / lz))
print("lzw unpack peak RSS %d KB; gzip -dc peak RSS %d KB" % (
    peak_rss_kb([lzw, "unpack", packed, "/dev/null"]), peak_rss_kb(["gzip", "-dc", z])))
PY
