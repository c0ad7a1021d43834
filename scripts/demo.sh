#!/usr/bin/env bash
# Builds what the demo runs (os2vm, mkdisks and the programs that go onto
# the disks) and makes a fresh demo machine with `os2vm demo demo`: OS/2 2.1
# in demo/machine with a boot drive C: that holds CONFIG.SYS, STARTUP.CMD
# and a user profile, both products' 1.44 MB disk sets in demo/disks, the
# Kryx set in drive A:'s changer with its first disk in the drive. Then it
# runs the installer from A:\INSTALL.EXE: in this terminal when there is one
# (Ctrl+F4 puts in the next disk), otherwise headless from
# dist/keys/kryx-standard.keys (a standard installation, every proposal
# taken). At the end it shows what the installation changed on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target os2vm mkdisks
rm -rf demo
build/bin/os2vm demo demo
if [ -t 0 ] && [ -t 1 ]; then
  exec build/bin/os2vm run demo/machine --changes --cwd 'A:\' 'A:\INSTALL.EXE'
fi
echo "demo: not a terminal: the installer runs headless from dist/keys/kryx-standard.keys"
echo "demo: its screens go to demo/screens.txt"
OS2_KEYS=dist/keys/kryx-standard.keys OS2_SCREENS=demo/screens.txt \
  exec build/bin/os2vm run demo/machine --changes --cwd 'A:\' 'A:\INSTALL.EXE'
