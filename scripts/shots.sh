#!/usr/bin/env bash
# Makes the pictures of the installer's main screens in docs/shots/ from the
# transcript of a headless standard installation of Kryx (the key script
# dist/keys/kryx-standard.keys on a fresh machine), one `os2vm shot` each.
#
#   bash scripts/shots.sh [BUILD_DIR]   (default: build, built as the project builds)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target os2vm install_program mkdisks >/dev/null
os2vm="$build/bin/os2vm"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$os2vm" new "$work/machine" --version 20.10 >/dev/null
"$build/bin/mkdisks" --product kryx --format 1.44 --out "$work/disks" --installer "$build/bin/install" >/dev/null
for disk in "$work"/disks/kryx-*; do
  "$os2vm" insert "$work/machine" A: "$disk" >/dev/null
done
"$os2vm" insert "$work/machine" A: "$work/disks/kryx-1" >/dev/null
OS2_KEYS=dist/keys/kryx-standard.keys OS2_SCREENS="$work/screens.txt" \
  "$os2vm" run "$work/machine" --cwd 'A:\' 'A:\INSTALL.EXE' >/dev/null
mkdir -p docs/shots
# name, then the screen: the first (or, with "last:", the last) screen showing all the texts.
python3 - "$work/screens.txt" <<'PY' | while read -r name n; do "$os2vm" shot "$work/screens.txt" "$n" "docs/shots/$name.svg"; echo "docs/shots/$name.svg: screen $n"; done
import sys
screens, cur = [], None
for line in open(sys.argv[1], encoding="utf-8"):
    if line.startswith("=== screen "):
        cur = [int(line.split()[2]), ""]
        screens.append(cur)
    elif cur is not None and line.startswith("--- attr"):
        cur = None
    elif cur is not None:
        cur[1] += line
wanted = [
    ("edition", "first", ["Network Server Edition"]),
    ("drive", "first", ["Specifying Your Hard-Disk Drive"]),
    ("program-directory", "first", ["Program Directory"]),
    ("transfer", "first", ["Insert the disk labeled"]),
    ("work-directories", "last", ["Specifying Kryx Directories"]),
    ("config-sys", "first", ["Modifying Your OS/2 CONFIG File", "[Y/N]"]),
    ("folder-list", "first", ["Main Group"]),
    ("completion", "first", ["Installation Completed"]),
]
for name, which, texts in wanted:
    hits = [n for n, text in screens if all(t in text for t in texts)]
    if not hits:
        sys.exit("shots: no screen shows " + repr(texts))
    print(name, hits[0] if which == "first" else hits[-1])
PY
