#!/usr/bin/env bash
# Configures and builds Cellora into build/ (override with CELLORA_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CELLORA_BUILD_DIR:-$root/build}"
type="${CELLORA_BUILD_TYPE:-RelWithDebInfo}"
jobs="${CELLORA_JOBS:-$(nproc)}"

if [ ! -f "$build/build.ninja" ]; then
    cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" "$@"
fi
cmake --build "$build" -j "$jobs"
