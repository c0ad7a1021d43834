#!/usr/bin/env bash
# Speed and memory of `lzw unpack` and `lzw pack` against the machine's own
# LZW and deflate decoders, measured in one run on the same data:
#
#   text     header files and documentation text found on the machine
#   libs     shared libraries found on the machine
#   words    text generated from a small vocabulary (the earlier corpus)
#   random   random bytes, which LZW cannot compress
#   zeros    one byte repeated
#
# For each corpus: `lzw unpack` in MB/s of expanded output, against
# `compress -dc` of the same data packed by `compress -b12` (the 12-bit LZW
# family) and `gzip -dc` of a gzip file, as the median of paired runs (each
# round runs the three decoders back to back, so the machine's load falls
# on all of them alike), with both ratios; then the peak resident memory
# of `lzw pack` and `lzw unpack` on the largest corpus. Not part of CI.
#
#   bash scripts/bench-lzw.sh [BUILD_DIR]   (default: build-bench, built as the project builds)
#
# SIZE_MB (default 150) sets the size of text, libs and words; random gets
# SIZE_MB * 64 / 150 and zeros SIZE_MB * 128 / 150. RUNS (default 7) sets
# the rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-bench}
runs=${RUNS:-7}
size_mb=${SIZE_MB:-150}

if [ ! -x "$build/bin/lzw" ] || [ "$build" = build-bench ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j"$(nproc)" --target lzw >/dev/null
fi
lzw="$root/$build/bin/lzw"
for tool in compress gzip python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench-lzw: $tool is missing (scripts/packages.txt)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$size_mb" <<'PY'
import os, random, sys
work, size_mb = sys.argv[1], int(sys.argv[2])
mb = 1024 * 1024

def gather(path, roots, want, limit):
    """The first `limit` bytes of the regular files under roots that `want` accepts, in name order."""
    left = limit
    with open(path, "wb") as out:
        for root in roots:
            for dirpath, dirnames, filenames in os.walk(root):
                dirnames.sort()
                for name in sorted(filenames):
                    if left <= 0:
                        return
                    p = os.path.join(dirpath, name)
                    if os.path.islink(p) or not os.path.isfile(p) or not want(name):
                        continue
                    try:
                        with open(p, "rb") as f:
                            data = f.read(left)
                    except OSError:
                        continue
                    out.write(data)
                    left -= len(data)
    if left > 0:
        sys.exit("bench-lzw: the machine has only %d MB for %s" % ((limit - left) // mb, path))

def is_text(name):
    return name.endswith((".h", ".hpp", ".txt", ".md", ".html", ".rst", ".tex")) or "." not in name

gather(os.path.join(work, "text"), ["/usr/include", "/usr/share/doc"], is_text, size_mb * mb)
gather(os.path.join(work, "libs"), ["/usr/lib/x86_64-linux-gnu", "/usr/lib"], lambda n: ".so" in n, size_mb * mb)

rng = random.Random(20240601)
words = ("the of and to in is that for it as was with be by on not he this are or his "
         "from at which but have an they you were her all she there would their we him "
         "been has when who will more no if out so said what up its about into than them "
         "can only other new some could time these two may then do first any my now such "
         "like our over man me even most made after also did many before must through "
         "installer diskette directory program settings configuration expand drive").split()
with open(os.path.join(work, "words"), "wb") as f:
    size = 0
    while size < size_mb * mb:
        line = " ".join(rng.choice(words) for _ in range(rng.randint(4, 18)))
        line = (line[0].upper() + line[1:] + rng.choice([".", ".", ",", ";", "?"]) + "\n").encode()
        f.write(line)
        size += len(line)
with open(os.path.join(work, "random"), "wb") as f:
    f.write(rng.randbytes(size_mb * 64 // 150 * mb))
with open(os.path.join(work, "zeros"), "wb") as f:
    f.write(bytes(size_mb * 128 // 150 * mb))
PY

corpora=(text libs words random zeros)
for c in "${corpora[@]}"; do
    f="$work/$c"
    compress -b12 -c "$f" > "$f.Z" || [ $? -eq 2 ]   # 2: the output is larger than the input
    gzip -6 -c "$f" > "$f.gz"
    "$lzw" pack "$f" "$f.lzw" 0x00
    "$lzw" unpack "$f.lzw" "$work/check"
    cmp -s "$f" "$work/check" || { echo "bench-lzw: $c: lzw round trip failed" >&2; exit 1; }
    compress -dc "$f.Z" | cmp -s "$f" - || { echo "bench-lzw: $c: compress -dc differs" >&2; exit 1; }
    rm -f "$work/check"
done

python3 - "$work" "$lzw" "$runs" "${corpora[@]}" <<'PY'
import os, statistics, subprocess, sys, time
work, lzw, runs, corpora = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]

def once(cmd):
    with open(os.devnull, "wb") as null:
        t = time.perf_counter()
        subprocess.run(cmd, stdout=null, check=True)
        return time.perf_counter() - t

def peak_rss_kb(cmd):
    """Peak resident memory of cmd in KB, as GNU time measures it."""
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, check=True)
    return int(r.stderr.strip().splitlines()[-1])

print("%-7s %9s %6s %6s %6s %10s %10s %10s %9s %9s" % (
    "corpus", "MB", "lzw%", ".Z%", ".gz%", "lzw MB/s", "compress", "gzip", "x compr", "x gzip"))
for c in corpora:
    f = os.path.join(work, c)
    size = os.path.getsize(f)
    lz, cz, gz = [], [], []
    for _ in range(runs):
        lz.append(once([lzw, "unpack", f + ".lzw", "/dev/null"]))
        cz.append(once(["compress", "-dc", f + ".Z"]))
        gz.append(once(["gzip", "-dc", f + ".gz"]))
    l, cm, g = statistics.median(lz), statistics.median(cz), statistics.median(gz)
    mb = size / 1e6
    pct = lambda p: 100.0 * os.path.getsize(p) / size
    print("%-7s %9.1f %6.1f %6.1f %6.1f %10.1f %10.1f %10.1f %8.2fx %8.2fx" % (
        c, mb, pct(f + ".lzw"), pct(f + ".Z"), pct(f + ".gz"), mb / l, mb / cm, mb / g, cm / l, g / l))

largest = max(corpora, key=lambda c: os.path.getsize(os.path.join(work, c)))
f = os.path.join(work, largest)
out = os.path.join(work, "rss.lzw")
print("peak RSS on %s (%.0f MB): lzw pack %d KB, lzw unpack %d KB, compress -b12 %d KB, compress -dc %d KB" % (
    largest, os.path.getsize(f) / 1e6,
    peak_rss_kb([lzw, "pack", f, out, "0x00"]),
    peak_rss_kb([lzw, "unpack", f + ".lzw", "/dev/null"]),
    peak_rss_kb(["compress", "-b12", "-c", f]),
    peak_rss_kb(["compress", "-dc", f + ".Z"])))
print("targets: lzw unpack >= 4.5x compress -dc on text and libs, >= 2.5x on random; pack <= 16 MB resident")
PY
