#!/usr/bin/env bash
# Renders every active built-in picture (those no newer version replaces) with its id and title
# into one PNG, for looking at the whole catalogue at once. Needs the build (scripts/build.sh).
# usage: scripts/contact-sheet.sh [OUT.png]   (default: build/contact-sheet.png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CELLORA_BUILD_DIR:-$root/build}"
out="${1:-$build/contact-sheet.png}"
mapfile -t files < <(find "$root/content" -name '*.pix' | sort)
# The ids that a newer version names in its "replaces" header line.
declare -A replaced=()
while read -r _ id; do
    replaced["$id"]=1
done < <(grep -h '^replaces ' "${files[@]}")
active=()
for f in "${files[@]}"; do
    id="$(basename "$f" .pix)"
    if [ -z "${replaced[$id]:-}" ]; then
        active+=("$f")
    fi
done
exec "$build/tools/cellora-pix" sheet "$out" "${active[@]}"
