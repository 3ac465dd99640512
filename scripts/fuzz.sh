#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds (default 600) each. Needs the fuzz
# build (see README). New corpus entries go to a scratch folder, not into the repository.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CELLORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-600}"
scratch="${CELLORA_FUZZ_SCRATCH:-/tmp/cellora-fuzz}"
status=0
for fuzzer in "$build"/fuzz/*_fuzz; do
    name="$(basename "$fuzzer" _fuzz)"
    mkdir -p "$scratch/$name"
    echo "== $name ($seconds s)"
    if ! "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="$scratch/$name-" "$scratch/$name" "$root/fuzz/corpus/$name" 2>&1 | tail -n 15; then
        status=1
    fi
done
exit $status
