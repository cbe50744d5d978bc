#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop needs there: the program,
# its menu entry and AppStream metainfo (both passing their validators, both naming the
# application id), and its icon in the hicolor theme at every usual size and as SVG.
# Arguments: the cmake executable, the build folder, the application id.
set -euo pipefail
cmake=$1 build=$2 id=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

share=$prefix/share
desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml
[ -x "$prefix/bin/vorbik" ] || fail "bin/vorbik is not installed as an executable"
[ -f "$desktop" ] || fail "no desktop entry $desktop"
[ -f "$metainfo" ] || fail "no metainfo $metainfo"

# The PNG's width and height from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for size in 16 22 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x$size/apps/$id.png
    if [ ! -f "$icon" ]; then
        fail "no $size x $size icon"
    elif [ "$(png_size "$icon")" != "${size}x$size" ]; then
        fail "the $size x $size icon measures $(png_size "$icon")"
    fi
done
grep -q '<svg' "$share/icons/hicolor/scalable/apps/$id.svg" 2>/dev/null || fail "no scalable icon"

# What the entry says, line by line.
for line in "Name=ゾボ" "Exec=vorbik" "Icon=$id" "Categories=Game;LogicGame;" "Type=Application"; do
    grep -qxF "$line" "$desktop" 2>/dev/null || fail "the desktop entry lacks $line"
done
for element in "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "<binary>vorbik</binary>" "<name>ゾボ</name>"; do
    grep -qF "$element" "$metainfo" 2>/dev/null || fail "the metainfo lacks $element"
done
grep -q '<screenshot type="default">' "$metainfo" 2>/dev/null || fail "the metainfo has no screenshot"
grep -q '<description>' "$metainfo" 2>/dev/null || fail "the metainfo has no description"

desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The installed tree as a whole: the metainfo's launchable and icon found where it says.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"

[ "$failures" -eq 0 ] && echo "installed tree as expected"
exit $((failures > 0))
