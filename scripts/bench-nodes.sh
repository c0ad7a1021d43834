#!/usr/bin/env bash
# Scale of node installations: one server installation of Kryx (headless,
# from the 1.44 MB set), its machine folder copied NODES times (default
# 100), and on every copy the node installation replayed from one key
# script recorded in a terminal run (OS2_RECORD), run by xargs -P.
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

# The node's keys, recorded once: the node installation typed in a pseudo
# terminal with OS2_RECORD set (the introduction, every proposal, the
# completion screen), each key once the screen before it is quiet.
cp -a "$work/server" "$work/recorded"
python3 - "$bin/install" "$work/recorded" "$work/node.keys" <<'PY'
import fcntl, os, pty, select, struct, sys, termios, time
install, machine, record = sys.argv[1:4]
env = dict(os.environ, TERM="xterm-256color", OS2_MACHINE=machine, OS2_RECORD=record,
           OS2_PROGRAM="C:\\VORLA\\KRYX\\INSTALL.EXE", OS2_CWD="C:\\VORLA\\KRYX")
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.execve(install, [install], env)

def quiet(seconds=0.4, limit=30.0):
    """Reads what the installer draws until it has been quiet for a while."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if not select.select([fd], [], [], seconds)[0]:
            return
        try:
            if not os.read(fd, 65536):
                return
        except OSError:
            return

quiet(1.0)
for key in [b"\r"] * 16 + [b"\x1bOR"]:
    os.write(fd, key)
    quiet()
for _ in range(300):
    done, status = os.waitpid(pid, os.WNOHANG)
    if done == pid:
        break
    quiet(0.1, 0.1)
else:
    os.kill(pid, 9)
    sys.exit("bench-nodes: the recorded node installation did not end")
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    sys.exit("bench-nodes: the recorded node installation failed")
PY
if [ "$(grep -cx '<Enter>' "$work/node.keys")" -ne 16 ] || ! grep -qx '<F3>' "$work/node.keys"; then
    echo "bench-nodes: the recording does not hold the keys typed" >&2
    cat "$work/node.keys" >&2
    exit 1
fi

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
# The files of each node, and of the recorded run: every path and its bytes, in one digest.
for m in "$work"/nodes/m*/ "$work/recorded/"; do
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
      "per core; all with identical files, the same as the recorded run's" % (nodes, cores, t, nodes / t, nodes / t / cores))
PY
