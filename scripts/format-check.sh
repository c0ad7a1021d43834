#!/usr/bin/env bash
# Fails when clang-format (with the tree's .clang-format) would change any of
# the project's C and C++ files, and names those files. Run
#   git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format -i
# to format them.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "format-check: clang-format is not installed (package clang-format)" >&2
  exit 1
fi
bad=()
while IFS= read -r -d '' f; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    bad+=("$f")
  fi
done < <(git ls-files -z '*.c' '*.cpp' '*.h')
if ((${#bad[@]})); then
  echo "format-check: clang-format would change ${#bad[@]} file(s):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format-check: every file is formatted"
