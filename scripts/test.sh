#!/usr/bin/env bash
# Checks first that clang-format would change none of our files
# (scripts/format-check.sh), then builds and tests everything, in four pipelines that run side by side so
# that the machine's cores stay busy (each pipeline alone leaves many idle
# while it links or waits on its slowest test):
#
#   plain     a RelWithDebInfo build and every test (unit tests and headless
#             installer runs)
#   asan      the same under AddressSanitizer and UBSan, with the leak check on
#   package   the Release build as the Debian package, unpacked into a
#             throwaway root and run from there alone (scripts/package.sh)
#   fuzz      every fuzz target for a bounded time (scripts/fuzz.sh)
#
# Compiler warnings are errors here (WERROR). Each pipeline writes a log;
# the logs are shown in this order when all have ended, and the script fails
# when any pipeline failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/format-check.sh
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

plain() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=ON
    cmake --build build -j"$jobs"
    ctest --test-dir build --output-on-failure -j"$jobs"
}

asan() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=ON
    cmake --build build-asan -j"$jobs"
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs"
}

# Runs one pipeline into its log and keeps its exit code.
pipeline() {
    local name=$1
    shift
    local start=$SECONDS
    set +e
    (set -euo pipefail; "$@") > "$logs/$name.log" 2>&1
    echo $? > "$logs/$name.rc"
    echo "$name: $((SECONDS - start)) s" > "$logs/$name.time"
}

pipeline plain plain &
pipeline asan asan &
pipeline package bash scripts/package.sh &
pipeline fuzz bash scripts/fuzz.sh &
wait

failed=0
count=0
for name in plain asan package fuzz; do
    echo "===== $name ($(cut -d' ' -f2- "$logs/$name.time"))"
    cat "$logs/$name.log"
    rc=$(cat "$logs/$name.rc")
    if [ "$rc" != 0 ]; then
        echo "===== $name FAILED (exit code $rc)"
        failed=1
    fi
    if [ "$name" = plain ] || [ "$name" = asan ]; then
        n=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$logs/$name.log" | tail -n 1)
        count=$((count + ${n:-0}))
    fi
done
if [ "$failed" != 0 ]; then
    echo "tests: a pipeline failed" >&2
    exit 1
fi
# Both ctest runs end their pipeline on any failure, so everything counted passed.
echo "tests: $count passed, 0 failed"
