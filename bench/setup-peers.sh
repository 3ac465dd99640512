#!/usr/bin/env bash
# Installs what the benchmarks compare against and the game never needs: ImageMagick, the peer
# of services_import_bench. Idempotent.
set -euo pipefail
if dpkg-query -W -f='${Status}' imagemagick 2>/dev/null | grep -q "install ok installed"; then
    echo "setup-peers: imagemagick present"
    exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends imagemagick
