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

# CELLORA_WERROR=ON (as .ci/run sets it) makes every warning an error, in a new build folder or
# an existing one.
werror=()
if [ -n "${CELLORA_WERROR:-}" ]; then
    werror=(-DCELLORA_WERROR="$CELLORA_WERROR")
fi

if [ ! -f "$build/build.ninja" ]; then
    cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" "${werror[@]}" "$@"
elif [ $# -gt 0 ] || [ ${#werror[@]} -gt 0 ]; then
    cmake -S "$root" -B "$build" "${werror[@]}" "$@" >/dev/null
fi
cmake --build "$build" -j "$jobs"
