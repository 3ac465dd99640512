#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks that it is complete and self-contained:
#   1. cpack makes cellora_VERSION-1_ARCH.deb; lintian, appstreamcli and desktop-file-validate
#      pass (scripts/check-package.sh);
#   2. its dependencies name real packages (each is installed here, where the game was built and
#      runs), among them the Qt libraries, QML modules and plugins, ICU, fontconfig and the fonts;
#   3. every file lies under /usr; the icon comes as SVG and as PNGs of 16 to 512 pixels; every
#      font the build bundles is a relative link to the same file of a package it depends on;
#   4. the game extracted with dpkg -x into a scratch root, with the system's own fonts hidden
#      from fontconfig, draws the library exactly as the build tree's game does and shows the same
#      texts: it found its fonts, texts and pictures through its installed paths alone;
#   5. as root, apt-get installs the package, the installed game draws the same picture, and
#      apt-get remove leaves none of its files behind.
# usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(realpath "$1")"
source="$(realpath "$2")"
id=com.quillmere.cellora
tmp="$(mktemp -d)"
chmod 755 "$tmp" # apt reads the package as its own unprivileged user
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# --- 1. the package and its checks
if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    fail "cpack did not make the package"
fi
version="$(grep -o 'set(CPACK_PACKAGE_VERSION "[^"]*"' "$build/CPackConfig.cmake" | cut -d'"' -f2)"
arch="$(dpkg --print-architecture)"
deb="$tmp/out/cellora_${version}-1_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb") in $(ls "$tmp/out")"
"$source/scripts/check-package.sh" "$deb" || fail "the package's checks failed (above)"

# --- 2. dependencies by name
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for needed in libqt6core6 libqt6gui6 libqt6quick6 libqt6qml6 libqt6network6 \
              libicu72 libfontconfig1 qml6-module-qtquick qml6-module-qtquick-controls \
              qml6-module-qtquick-templates qml6-module-qtquick-window qt6-qpa-plugins \
              fonts-noto-core fonts-noto-extra fonts-noto-cjk fonts-roboto-unhinted \
              fonts-material-design-icons-iconfont; do
    grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done
mapfile -t depended < <(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/:any//; s/ //g' | grep . | sort -u)
for package in "${depended[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || fail "Depends names $package, which is not an installed package here"
done

# --- 3. the files
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/files"
if grep -v '^\./usr/' "$tmp/files" | grep -vx '\./' | grep -q .; then
    fail "files outside /usr: $(grep -v '^\./usr/' "$tmp/files" | grep -vx '\./' | head -5)"
fi
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
for file in usr/games/cellora "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
            "usr/share/icons/hicolor/scalable/apps/$id.svg" usr/share/cellora/assets/privacy/privacy.html \
            usr/share/man/man6/cellora.6.gz usr/share/doc/cellora/copyright usr/share/doc/cellora/changelog.Debian.gz; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
for size in 16 22 24 32 48 64 128 256 512; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    # The PNG header's width and height (big-endian, bytes 16 to 23).
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
    w=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 ))
    h=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
    [ "$w" -eq "$size" ] && [ "$h" -eq "$size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
desktop="$root/usr/share/applications/$id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"
zcat "$root/usr/share/doc/cellora/changelog.Debian.gz" | head -1 | grep -q "^cellora ($version-1) " \
    || fail "the package's changelog does not begin with $version-1"
# What the metadata and the desktop entry name is in the package.
launchable="$(sed -n 's/.*<launchable type="desktop-id">\([^<]*\)<.*/\1/p' "$metainfo")"
[ -f "$root/usr/share/applications/$launchable" ] || fail "the metadata launches '$launchable', which is not installed"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon '$icon' is not installed"
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[ -x "$root/usr/games/$exec_name" ] || fail "the desktop entry starts '$exec_name', which is not in /usr/games"
if readelf -d "$root/usr/games/cellora" | grep -Eq 'R(UN)?PATH'; then
    fail "the installed game keeps a library path: $(readelf -d "$root/usr/games/cellora" | grep -E 'R(UN)?PATH')"
fi

fonts_dir=usr/share/cellora/assets/fonts
count=0
for copy in "$build"/assets/fonts/*; do
    name="$(basename "$copy")"
    link="$root/$fonts_dir/$name"
    [ -L "$link" ] || fail "/$fonts_dir/$name is not a link"
    target="$(readlink "$link")"
    [ "${target#/}" = "$target" ] || fail "/$fonts_dir/$name links to the absolute $target"
    # Where the link points once installed.
    system="$(realpath -m "/$fonts_dir/$target")"
    owner="$(dpkg-query -S "$system" 2>/dev/null | cut -d: -f1)" || fail "no package holds $system"
    printf '%s\n' "${depended[@]}" | grep -qx "$owner" || fail "$system belongs to $owner, which the package does not depend on"
    cmp -s "$copy" "$system" || fail "/$fonts_dir/$name is not the font the build bundles"
    count=$((count + 1))
done
[ "$count" -gt 0 ] || fail "the build bundles no fonts"
[ "$(find "$root/$fonts_dir" -mindepth 1 | wc -l)" -eq "$count" ] || fail "/$fonts_dir holds more than the bundled fonts"

# --- 4. the extracted game, from its own files
# The scratch root's /usr/share/fonts stands for the installed font packages.
ln -s /usr/share/fonts "$root/usr/share/fonts"
# A fontconfig configuration without a single font: only what the game sets up itself is seen.
cat >"$tmp/no-fonts.conf" <<'CONF'
<?xml version="1.0"?>
<fontconfig></fontconfig>
CONF
play() { # play NAME EXECUTABLE: a screenshot and the texts of the library from a fresh data folder
    local name="$1" exe="$2"
    mkdir -p "$tmp/data-$name"
    for mode in screenshot dump-texts; do
        if ! QT_QPA_PLATFORM=offscreen FONTCONFIG_FILE="$tmp/no-fonts.conf" XDG_CACHE_HOME="$tmp/cache-$name" timeout 120 \
                "$exe" --data-dir "$tmp/data-$name" --"$mode" "$tmp/$name.$mode" >"$tmp/$name.log" 2>&1; then
            cat "$tmp/$name.log" >&2
            fail "$exe --$mode failed"
        fi
    done
    [ -s "$tmp/$name.screenshot" ] || fail "$exe wrote no screenshot"
}
play build "$build/cellora"
play extracted "$root/usr/games/cellora"
grep -q '"text"' "$tmp/build.dump-texts" || fail "the build's game shows no text"
cmp -s "$tmp/build.dump-texts" "$tmp/extracted.dump-texts" \
    || fail "the extracted game shows other texts: $(diff "$tmp/build.dump-texts" "$tmp/extracted.dump-texts" | head -5)"
cmp -s "$tmp/build.screenshot" "$tmp/extracted.screenshot" \
    || fail "the extracted game draws the library differently from the build's game"
echo "the extracted game draws and says what the build's game does"

# --- 5. a real install and removal
if [ "$(id -u)" -ne 0 ]; then
    echo "not root: apt-get install and remove skipped"
    exit 0
fi
# One install at a time on this machine, whichever build tree it comes from.
exec 9>/var/lock/cellora-package-test.lock
flock -w 300 9 || fail "another package test holds /var/lock/cellora-package-test.lock"
if dpkg-query -W -f='${Status}' cellora 2>/dev/null | grep -q "install ok installed"; then
    echo "cellora is installed on this system already: apt-get install and remove left alone"
    exit 0
fi
export DEBIAN_FRONTEND=noninteractive
# Every dependency is installed already (checked above), so apt fetches nothing.
apt=(apt-get -y -q --no-install-recommends -o DPkg::Lock::Timeout=300)
"${apt[@]}" install "$deb" >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get install failed"; }
dpkg-query -L cellora >"$tmp/installed"
trap '"${apt[@]}" remove cellora >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
[ -x /usr/games/cellora ] || fail "no /usr/games/cellora once installed"
play installed /usr/games/cellora
cmp -s "$tmp/build.screenshot" "$tmp/installed.screenshot" \
    || fail "the installed game draws the library differently from the build's game"
cmp -s "$tmp/build.dump-texts" "$tmp/installed.dump-texts" || fail "the installed game shows other texts"
"${apt[@]}" remove cellora >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get remove failed"; }
trap 'rm -rf "$tmp"' EXIT
if dpkg-query -W -f='${Status}' cellora 2>/dev/null | grep -Eq "ok (installed|config-files|half)"; then
    fail "dpkg still knows cellora after removal: $(dpkg-query -W -f='${Status}' cellora)"
fi
left=()
while read -r path; do
    if [ -L "$path" ] || [ -f "$path" ]; then
        left+=("$path")
    fi
done <"$tmp/installed"
for dir in /usr/share/cellora /usr/share/doc/cellora; do
    [ ! -e "$dir" ] || left+=("$dir")
done
[ ${#left[@]} -eq 0 ] || fail "apt-get remove left ${left[*]}"
echo "installed with apt-get, played, removed without leftovers ($(wc -l <"$tmp/installed") paths)"
