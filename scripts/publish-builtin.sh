#!/usr/bin/env bash
# Publishes the built-in pictures (content/<batch id>/*.pix) into the catalogue that ships inside
# the game (assets/mock-cdn), batch by batch in the order of their release days. The result is a
# pure function of the sources: a test rebuilds it and compares it byte for byte.
# usage: scripts/publish-builtin.sh [OUT_DIR]   (default: assets/mock-cdn, rebuilt from scratch)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CELLORA_BUILD_DIR:-$root/build}"
out="${1:-$root/assets/mock-cdn}"
rm -rf "$out"
for batch in $(cd "$root/content" && ls -d */ | tr -d / | sort); do
    "$build/tools/cellora-pix" publish "$root/content/$batch" "$batch" "$out"
done
