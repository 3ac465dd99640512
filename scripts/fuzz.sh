#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds (default 600) each, JOBS of them at a
# time (default 1). Needs the fuzz build (see README). New corpus entries go to a scratch folder,
# not into the repository. Inputs may be as large as real files (MAX_LEN bytes, default 4 MiB:
# the largest thumbnail or batch the game downloads).
#   scripts/fuzz.sh [SECONDS] [JOBS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CELLORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-600}"
jobs="${2:-1}"
scratch="${CELLORA_FUZZ_SCRATCH:-/tmp/cellora-fuzz}"
max_len="${CELLORA_FUZZ_MAX_LEN:-4194304}"
mkdir -p "$scratch"
run_one() {
    local fuzzer="$1" name
    name="$(basename "$fuzzer" _fuzz)"
    mkdir -p "$scratch/$name"
    if "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="$scratch/$name-" "$scratch/$name" "$root/fuzz/corpus/$name" \
            >"$scratch/$name.log" 2>&1; then
        echo "== $name ($seconds s): no finding"
    else
        echo "== $name ($seconds s): FAILED, see $scratch/$name.log"
    fi
    grep -E '^#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|stat::peak_rss' "$scratch/$name.log" | tail -n 3
}
export -f run_one
export seconds max_len scratch root
ls "$build"/fuzz/*_fuzz | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} | tee "$scratch/summary.txt"
! grep -q FAILED "$scratch/summary.txt"
