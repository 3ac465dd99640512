#!/usr/bin/env bash
# The long kill run, outside the test run: the game killed with SIGKILL while it saves, again and
# again, and the data folder opened after every kill; it must hold the last save the game saw
# complete (or the one in flight), with a complete backup behind it.
#   scripts/kill-run.sh [SAVE_KILLS] [PAINT_KILLS] [LOCK_KILLS]
# SAVE_KILLS (default 10000): a process writing the state file through the game's storage as
# fast as it can, killed 0 to 40 ms after a save completed (storage_crash_test).
# LOCK_KILLS (default 1000): a copy of the game's storage killed at any moment of opening (around
# taking the data folder's lock, before its first write), on a disk with room and on a full one (a
# small file system of its own, when the run may mount one: run as root); the next start must
# open the save every time.
# PAINT_KILLS (default 200): the real paint screen painting a picture with mouse events, killed
# at a random moment (paint_kill_test); each kill starts the whole game, so these are slower.
# Build first (scripts/build.sh). Each part prints its own pass or failure and its time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CELLORA_BUILD_DIR:-$root/build}"
save_kills="${1:-10000}"
paint_kills="${2:-200}"
lock_kills="${3:-1000}"
export QT_QPA_PLATFORM=offscreen
status=0
start=$(date +%s)
CELLORA_CRASH_KILLS="$save_kills" "$build/tests/state/storage_crash_test" \
    --gtest_filter='StorageCrashTest.EveryKill*' || status=1
echo "kills during state flushes: $save_kills in $(( $(date +%s) - start )) s"
start=$(date +%s)
CELLORA_LOCK_KILLS="$lock_kills" "$build/tests/state/storage_crash_test" \
    --gtest_filter='StorageCrashTest.KillsWhileOpening*' || status=1
echo "kills while opening: $lock_kills on each disk in $(( $(date +%s) - start )) s"
if [ "$paint_kills" -gt 0 ]; then
    start=$(date +%s)
    CELLORA_PAINT_KILLS="$paint_kills" "$build/tests/screens/paint_kill_test" || status=1
    echo "kills while painting: $paint_kills in $(( $(date +%s) - start )) s"
fi
exit "$status"
