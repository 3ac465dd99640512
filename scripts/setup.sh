#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and playing Cellora needs.
# Idempotent: when everything is present it only checks and returns in about a second.
set -euo pipefail

packages=(
    # toolchain
    cmake ninja-build g++ pkg-config
    # Qt 6 (Core, Gui, Quick, Controls, Network, Concurrent, PrintSupport, Widgets, Test)
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-qpa-plugins
    qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
    qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
    libgl-dev libvulkan-dev libxkbcommon-dev
    # libraries
    nlohmann-json3-dev libicu-dev zlib1g-dev libfontconfig-dev
    # certificates: the tests' own HTTPS servers and cellora-pix serve make theirs with openssl
    openssl
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # fuzzing (clang with its sanitizer and libFuzzer runtimes)
    clang libclang-rt-14-dev
    # fonts copied into the game's assets by the build
    fonts-noto-core fonts-noto-extra fonts-noto-cjk fonts-roboto fonts-material-design-icons-iconfont
    # running without a display, and the renderer behind it; the live-player tests' own X
    # server with its XTest input
    xvfb xauth libgl1-mesa-dri libx11-dev libxtst-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all ${#packages[@]} packages present"
    exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "setup: need root (or sudo) to install: ${missing[*]}" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
