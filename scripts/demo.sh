#!/usr/bin/env bash
# Builds everything and runs the main job on a fresh demo machine in demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
rm -rf demo
build/bin/os2vm new demo/machine
build/bin/os2vm list demo/machine
