#!/usr/bin/env bash
# Installs the Debian 12 packages that building and playing the game need (the run set), plus
# those of the named sets, when they are missing.
#   scripts/setup.sh [test|package|bench|fuzz]...
# Each command installs only its own needs: scripts/run.sh the run set, scripts/test.sh adds the
# test set, scripts/package.sh the package set; the benchmarks (bench) and the fuzzers (fuzz) are
# set up by hand, as the README says. A package that only tests need goes in test_packages below,
# one that building or playing the game needs in run_packages.
# Idempotent: when everything is present it only checks and returns in about a second.
set -euo pipefail

# Building and playing the game.
run_packages=(
    # toolchain
    cmake ninja-build g++ pkg-config
    # Qt 6 (Core, Gui, Quick, Controls, Network, Concurrent, PrintSupport, Widgets, Test)
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-qpa-plugins
    qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
    qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
    libgl-dev libvulkan-dev libxkbcommon-dev
    # libraries
    nlohmann-json3-dev libicu-dev zlib1g-dev libfontconfig-dev
    # fonts copied into the game's assets by the build
    fonts-noto-core fonts-noto-extra fonts-noto-cjk fonts-roboto fonts-material-design-icons-iconfont
    # the application icon's PNG sizes, rendered from its SVG by the build
    librsvg2-bin
    # running without a display, and the renderer behind it
    xvfb xauth libgl1-mesa-dri
)

# The Debian package and the checks of its files (scripts/package.sh, and the test that builds it).
package_packages=(
    dpkg-dev lintian appstream desktop-file-utils
)

# The test suite (scripts/test.sh); it builds and checks the package too.
test_packages=(
    googletest libgtest-dev libgmock-dev
    # certificates: the tests' own HTTPS servers (and cellora-pix serve) make theirs with openssl
    openssl
    # the day and midnight tests run in named time zones (a minimal Debian system has none)
    tzdata
    # the live-player tests drive the game on their own X server through XTest
    libx11-dev libxtst-dev
    "${package_packages[@]}"
)

# The benchmarks in bench/ (the memory bench reports through googletest).
bench_packages=(
    libbenchmark-dev googletest libgtest-dev libgmock-dev
)

# The fuzz build: clang with its sanitizer and libFuzzer runtimes (and openssl, which makes the
# content fetch target's certificates).
fuzz_packages=(
    clang libclang-rt-14-dev openssl
)

sets=(run "$@")
packages=()
for set in "${sets[@]}"; do
    case "$set" in
        run) packages+=("${run_packages[@]}") ;;
        test) packages+=("${test_packages[@]}") ;;
        package) packages+=("${package_packages[@]}") ;;
        bench) packages+=("${bench_packages[@]}") ;;
        fuzz) packages+=("${fuzz_packages[@]}") ;;
        *)
            echo "setup: unknown set '$set' (run, test, package, bench, fuzz)" >&2
            exit 2
            ;;
    esac
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all ${#packages[@]} packages present (${sets[*]})"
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
