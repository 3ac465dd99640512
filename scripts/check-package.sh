#!/usr/bin/env bash
# Checks a Debian package of the game: lintian with no error (its other findings are printed),
# the AppStream metadata (appstreamcli, pedantic, without the network: the screenshots' addresses
# are the release's, published when it is) and the desktop entry (desktop-file-validate).
#   scripts/check-package.sh cellora_VERSION_ARCH.deb
set -euo pipefail
deb="$(realpath "$1")"
id=com.quillmere.cellora
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
status=0

echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes, $(dpkg-deb -f "$deb" Installed-Size) KiB installed"
echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" || status=1

dpkg-deb -x "$deb" "$root"
echo "== appstreamcli validate --pedantic --no-net"
appstreamcli validate --pedantic --no-net --no-color "$root/usr/share/metainfo/$id.metainfo.xml" || status=1
echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || status=1
[ "$status" -eq 0 ] && echo "== package checks passed" || echo "== package checks FAILED" >&2
exit "$status"
