#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer
# and UBSan in build-fuzz, and runs each for a bounded time (FUZZ_SECONDS,
# default 40) from its seeds in tests/fuzz/NAME/ if there are any. Any
# crash, hang, leak or sanitizer report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-40}
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON -DSANITIZE=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_targets
shopt -s nullglob
targets=(build-fuzz/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no targets built" >&2
    exit 1
fi
for target in "${targets[@]}"; do
    name=$(basename "$target")
    work=$(mktemp -d)
    corpus="$work/corpus"
    mkdir -p "$corpus"
    dirs=("$corpus")
    [ -d "tests/fuzz/$name" ] && dirs+=("tests/fuzz/$name")
    extra=()
    [ -f "tests/fuzz/$name.args" ] && read -r -a extra < "tests/fuzz/$name.args"
    echo "fuzz: $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
            -print_final_stats=1 -artifact_prefix="$work/" "${extra[@]}" "${dirs[@]}" \
            > "$work/log" 2>&1; then
        tail -n 60 "$work/log" >&2
        echo "fuzz: $name FAILED (crash inputs are in $work)" >&2
        exit 1
    fi
    grep -E "^stat::number_of_executed_units|^Done" "$work/log" || true
    rm -rf "$work"
done
echo "fuzz: all targets passed"
