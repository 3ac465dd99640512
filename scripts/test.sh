#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite with CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" test
"$root/scripts/build.sh" -DCELLORA_BUILD_TESTS=ON
build="${CELLORA_BUILD_DIR:-$root/build}"
cd "$build"
exec ctest --output-on-failure -j "${CELLORA_JOBS:-$(nproc)}" --timeout 600
