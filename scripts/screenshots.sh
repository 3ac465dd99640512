#!/usr/bin/env bash
# Makes the screenshots of the AppStream metadata (data/screenshots/*.png) with the game's own
# --screenshot, offscreen, from a fresh data folder. Needs the build (scripts/build.sh).
# Commit the pictures with the release whose address they are published under.
#   scripts/screenshots.sh [OUT_DIR]   (default: data/screenshots)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CELLORA_BUILD_DIR:-$root/build}"
out="${1:-$root/data/screenshots}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
# name and route of each screenshot
shots=(
    "paint /paint/cat-02"
    "library /library"
    "daily /daily"
)
for shot in "${shots[@]}"; do
    read -r name route <<<"$shot"
    "$build/cellora" --data-dir "$data" --route "$route" --screenshot "$out/$name.png"
    echo "$out/$name.png"
done
