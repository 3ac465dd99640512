#!/usr/bin/env bash
# Configures and builds Cellora into build/ (override with CELLORA_BUILD_DIR).
#   scripts/build.sh [CMAKE_OPTION...]
# Configures when the build folder is new or when options are given (for example
# -DCELLORA_BUILD_TESTS=ON), then builds everything the configuration has.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CELLORA_BUILD_DIR:-$root/build}"
type="${CELLORA_BUILD_TYPE:-RelWithDebInfo}"
jobs="${CELLORA_JOBS:-$(nproc)}"

if [ ! -f "$build/build.ninja" ]; then
    cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" "$@"
elif [ $# -gt 0 ]; then
    cmake -S "$root" -B "$build" "$@"
fi
cmake --build "$build" -j "$jobs"
