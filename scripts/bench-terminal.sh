#!/usr/bin/env bash
# Reports the bytes the terminal back end writes for one typed character
# in a field (target: at most 64) and for full screens, on a pseudo terminal.
# Usage: scripts/bench-terminal.sh [BUILD_DIR] [TERM...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
cmake --build "$build" --target bench_term -j4 >/dev/null
terms=("$@")
[ ${#terms[@]} -gt 0 ] || terms=(xterm-256color xterm)
for t in "${terms[@]}"; do
  "$build/bin/bench_term" "$t"
  echo
done
