#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing (needs root; apt-get update first).
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
for p in $(cat scripts/packages.txt); do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing packages (install them as root): ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
