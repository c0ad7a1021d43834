#!/usr/bin/env bash
# Reports the bytes the terminal back end writes on a 25 x 80 pseudo
# terminal: for one typed character in a field (target: at most 64) and for
# full screens, with the probe program and with the installer's first screen.
# Usage: scripts/bench-terminal.sh [BUILD_DIR] [TERM...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
cmake --build "$build" --target bench_term os2vm mkdisks install -j4 >/dev/null
terms=("$@")
[ ${#terms[@]} -gt 0 ] || terms=(xterm-256color xterm)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/os2vm" new "$work/m" >/dev/null
"$build/bin/mkdisks" --product kryx --format 1.44 --out "$work/disks" >/dev/null
"$build/bin/os2vm" insert "$work/m" A: "$work/disks/kryx-1" >/dev/null
for t in "${terms[@]}"; do
  "$build/bin/bench_term" "$t"
  echo
  "$build/bin/bench_term" "$t" --installer "$build/bin/os2vm" "$work/m"
  echo
done
