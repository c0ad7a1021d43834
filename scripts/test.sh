#!/usr/bin/env bash
# Checks first that clang-format would change none of our files
# (scripts/format-check.sh), then builds everything twice (plain, then with AddressSanitizer and UBSan) and runs
# every test in both builds (unit tests and headless installer runs), then makes
# and checks the Debian package of a Release build (scripts/package.sh), then runs
# the fuzz targets for a bounded time (scripts/fuzz.sh). Compiler warnings are
# errors here (WERROR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/format-check.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=ON
cmake --build build -j"$jobs"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --test-dir build --output-on-failure -j"$jobs" | tee "$log"
plain=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=ON
cmake --build build-asan -j"$jobs"
# Every test again under the sanitizers, the headless installer runs (label runs) as well
# as the unit tests, with the leak check on.
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" | tee "$log"
sanitized=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
# The Release build as the Debian package, unpacked into a throwaway root
# and run from there alone.
bash scripts/package.sh
bash scripts/fuzz.sh
# Both ctest runs stop this script on any failure, so everything counted passed.
echo "tests: $((plain + sanitized)) passed, 0 failed"
