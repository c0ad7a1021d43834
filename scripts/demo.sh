#!/usr/bin/env bash
# Builds everything, makes a fresh demo machine in demo/ with the Kryx disk
# set in drive A: (Ctrl+F4 puts in the next disk) and runs the installer in
# this terminal from A:\INSTALL.EXE.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
rm -rf demo
build/bin/os2vm new demo/machine
build/bin/mkdisks --product kryx --format 1.44 --out demo/disks
for disk in demo/disks/kryx-*; do
  build/bin/os2vm insert demo/machine A: "$disk"
done
build/bin/os2vm insert demo/machine A: demo/disks/kryx-1
build/bin/os2vm list demo/machine
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "demo: not a terminal; run the installer yourself with"
  echo "  build/bin/os2vm run demo/machine --cwd 'A:\\' 'A:\\INSTALL.EXE'"
  exit 0
fi
exec build/bin/os2vm run demo/machine --cwd 'A:\' 'A:\INSTALL.EXE'
