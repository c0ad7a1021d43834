#!/usr/bin/env bash
# Scale of node installations: one server installation of Kryx (headless,
# from the 1.44 MB set), its machine folder copied NODES times (default
# 100), and on every copy the node installation replayed from one key
# script, in the form OS2_RECORD writes, run by xargs -P over all cores.
# Every node must end with exit code 0 and the same files (paths and
# bytes of the whole drive C:); reported are the wall time, installations
# per second and per second per core. Not part of CI.
#
#   bash scripts/bench-nodes.sh [BUILD_DIR]   (default: build-bench; JOBS=N for xargs -P)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-bench}
nodes=${NODES:-100}
cores=${JOBS:-$(nproc)}

if [ ! -x "$build/bin/install" ] || [ "$build" = build-bench ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j6 --target os2vm mkdisks install_program >/dev/null
fi
bin="$root/$build/bin"
for tool in python3 xargs sha256sum; do
    command -v "$tool" >/dev/null || { echo "bench-nodes: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset OS2_TRACE OS2_FAULTS OS2_RECORD OS2_MACHINE

# The server installation: edition N, the proposals taken, the four disk swaps.
"$bin/mkdisks" --product kryx --format 1.44 --out "$work/disks" >/dev/null
"$bin/os2vm" new "$work/server" --version 20.10 >/dev/null
for n in 1 2 3 4 5 1; do "$bin/os2vm" insert "$work/server" A: "$work/disks/kryx-$n"; done
{
    echo '"N"'
    for _ in 1 2 3 4; do echo '<Enter>'; done
    for n in 1 2 3 4; do printf '<insert A: %d>\n<Enter>\n' "$n"; done
    printf '<Enter>\n<Enter>\n<F3>\n'
} > "$work/server.keys"
if ! OS2_KEYS="$work/server.keys" OS2_SCREENS=/dev/null \
        "$bin/os2vm" run "$work/server" --cwd 'A:\' 'A:\INSTALL.EXE' >/dev/null 2>&1; then
    echo "bench-nodes: the server installation failed" >&2
    exit 1
fi

# The node's keys: the introduction, every proposal, the completion screen.
{
    echo "# keys recorded in a terminal run"
    for _ in $(seq 16); do echo '<Enter>'; done
    echo '<F3>'
} > "$work/node.keys"

mkdir "$work/nodes"
for i in $(seq -w 1 "$nodes"); do cp -a "$work/server" "$work/nodes/m$i"; done

# One node installation; its exit code is left in the machine folder.
cat > "$work/node.sh" <<SH
#!/bin/sh
OS2_MACHINE="\$1" OS2_PROGRAM='C:\\VORLA\\KRYX\\INSTALL.EXE' OS2_CWD='C:\\VORLA\\KRYX' \
OS2_KEYS="$work/node.keys" OS2_SCREENS=/dev/null "$bin/install" >/dev/null 2>&1
echo \$? > "\$1.rc"
SH
chmod +x "$work/node.sh"

start=$(date +%s.%N)
find "$work/nodes" -mindepth 1 -maxdepth 1 -type d -print0 | xargs -0 -n1 -P "$cores" "$work/node.sh"
end=$(date +%s.%N)

failed=$(grep -Lx 0 "$work"/nodes/*.rc | wc -l)
if [ "$failed" -ne 0 ]; then
    echo "bench-nodes: $failed of $nodes node installations failed" >&2
    exit 1
fi
# The files of each node: every path and its bytes, in one digest.
for m in "$work"/nodes/m*/; do
    (cd "$m/drives/C" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum)
done | sort | uniq -c > "$work/digests"
if [ "$(wc -l < "$work/digests")" -ne 1 ] ||
        [ ! -f "$work/nodes/m$(printf '%0*d' ${#nodes} 1)/drives/C/KRYX/KRYX.SET" ]; then
    echo "bench-nodes: the nodes do not end with identical files" >&2
    cat "$work/digests" >&2
    exit 1
fi
python3 - "$start" "$end" "$nodes" "$cores" <<'PY'
import sys
start, end, nodes, cores = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
t = end - start
print("kryx node installations: %d on %d cores in %.3f s, %.1f per second, %.2f per second "
      "per core; all with identical files" % (nodes, cores, t, nodes / t, nodes / t / cores))
PY
