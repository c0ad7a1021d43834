#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer
# and UBSan in build-fuzz, and runs each for a bounded time (FUZZ_SECONDS,
# default 40) from its seeds in tests/fuzz/NAME/ if there are any. The
# targets run side by side, as many at once as there are cores (FUZZ_JOBS
# overrides), since each uses one core. Any crash, hang, leak or sanitizer
# report fails the script, with the crash inputs kept and the log's end shown.
# The targets are optimized but keep assertions (no NDEBUG), so that an
# input reaching a library's "cannot happen" check is found too.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-40}
jobs=${FUZZ_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DFUZZ=ON -DSANITIZE=ON -DWERROR=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets
shopt -s nullglob
targets=(build-fuzz/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no targets built" >&2
    exit 1
fi

# One target from its seeds into a scratch folder; the folder is removed
# when the target passes and kept (it holds the crash input) when it fails.
run_target() {
    local target=$1 name work corpus
    name=$(basename "$target")
    work=$(mktemp -d)
    corpus="$work/corpus"
    mkdir -p "$corpus"
    local dirs=("$corpus")
    [ -d "tests/fuzz/$name" ] && dirs+=("tests/fuzz/$name")
    local extra=()
    [ -f "tests/fuzz/$name.args" ] && read -r -a extra < "tests/fuzz/$name.args"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
            -print_final_stats=1 -artifact_prefix="$work/" "${extra[@]}" "${dirs[@]}" \
            > "$work/log" 2>&1; then
        {
            tail -n 60 "$work/log"
            echo "fuzz: $name FAILED (crash inputs are in $work)"
        } >&2
        return 1
    fi
    echo "fuzz: $name passed ($(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log") runs in ${seconds}s)"
    rm -rf "$work"
}

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
failed=0
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run_target "$target" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
if [ "$failed" -ne 0 ]; then
    echo "fuzz: a target failed" >&2
    exit 1
fi
echo "fuzz: all targets passed"
