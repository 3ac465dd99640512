#!/usr/bin/env bash
# Installs what is missing, builds and starts the game. Arguments go to the game
# (for example --data-dir DIR, or --screenshot FILE).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
build="${CELLORA_BUILD_DIR:-$root/build}"
# A new build folder leaves the tests out: playing needs neither them nor their packages.
if [ -f "$build/build.ninja" ]; then
    "$root/scripts/build.sh"
else
    "$root/scripts/build.sh" -DCELLORA_BUILD_TESTS=OFF
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<MSG
cellora: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so there is no screen
to show the game on. Run it inside a virtual X server instead:

    xvfb-run -a -s "-screen 0 1280x1024x24" scripts/run.sh

or take a picture of the first screen without any display:

    QT_QPA_PLATFORM=offscreen $build/cellora --screenshot cellora.png
MSG
    exit 1
fi
exec "$build/cellora" "$@"
