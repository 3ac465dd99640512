#!/usr/bin/env bash
# Builds the game's Debian package from build/ (override with CELLORA_BUILD_DIR) and checks it
# with scripts/check-package.sh. Prints the package's path last, for example:
#   scripts/package.sh && sudo apt-get install ./build/package/cellora_0.1.0-1_amd64.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" package
build="${CELLORA_BUILD_DIR:-$root/build}"
# A new build folder leaves the tests out: the package needs neither them nor their packages.
if [ -f "$build/build.ninja" ]; then
    "$root/scripts/build.sh"
else
    "$root/scripts/build.sh" -DCELLORA_BUILD_TESTS=OFF
fi
rm -f "$build"/package/cellora_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build/package"
deb="$(ls "$build"/package/cellora_*.deb)"
"$root/scripts/check-package.sh" "$deb"
echo "$deb"
