#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop and Debian need there: the
# program in games/ without a RUNPATH, its menu entry and AppStream metainfo (both passing their
# validators, both naming the application id), its icon in the hicolor theme at every usual size
# and as SVG, its manual pages in English and Japanese, its changelog and its copyright file with
# the licence.
# Arguments: the cmake executable, the build folder, the application id, the source folder, and
# whether the build installs the changelog and the copyright file (ON or OFF: where it leaves them
# to the packaging, debian/'s own are checked, which debhelper installs).
set -euo pipefail
cmake=$1 build=$2 id=$3 source=$4 doc_files=$5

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
[ -x "$prefix/games/vorbik" ] || fail "games/vorbik is not installed as an executable"
# The program carries no RUNPATH (nor the older RPATH): it finds its libraries where the system
# looks for them, as Debian wants of its packages.
search_path=$(readelf -d "$prefix/games/vorbik" 2>/dev/null | grep -E '\((RUNPATH|RPATH)\)' || true)
[ -z "$search_path" ] || fail "the installed program carries a library search path: $search_path"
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
# Outside Debian's /usr the entry names the program by its full path (MenuEntryTest.sh checks
# that it starts it).
for line in "Name=ゾボ" "Exec=$prefix/games/vorbik" "Icon=$id" "Categories=Game;LogicGame;" "Type=Application"; do
    grep -qxF "$line" "$desktop" 2>/dev/null || fail "the desktop entry lacks $line"
done
for element in "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "<binary>vorbik</binary>" "<name>ゾボ</name>" "<project_license>MIT</project_license>" \
    '<developer id="io.github.vorbik">'; do
    grep -qF "$element" "$metainfo" 2>/dev/null || fail "the metainfo lacks $element"
done
grep -q '<screenshot type="default">' "$metainfo" 2>/dev/null || fail "the metainfo has no screenshot"
# Software centres show the start-up board and a game in progress, and what the release brings.
[ "$(grep -c '<image>.*\.png</image>' "$metainfo" 2>/dev/null)" -ge 2 ] ||
    fail "the metainfo does not show both the start-up and a game in progress"
sed -n '/<release /,/<\/release>/p' "$metainfo" 2>/dev/null | grep -q '<description>' ||
    fail "the metainfo's release has no notes"
grep -qE '<summary>(A|An|The) ' "$metainfo" 2>/dev/null && fail "the metainfo's summary starts with an article"
grep -q '<description>' "$metainfo" 2>/dev/null || fail "the metainfo has no description"
# The board takes the mouse alone: a pointer is recommended, the keyboard not claimed.
grep -A1 '<recommends>' "$metainfo" 2>/dev/null | grep -qF '<control>pointing</control>' ||
    fail "the metainfo does not ask for a pointer"
grep -qF '<requires>' "$metainfo" 2>/dev/null && fail "the metainfo requires something (appstreamcli: relation-control-in-requires)"
grep -qF '<control>keyboard</control>' "$metainfo" 2>/dev/null && fail "the metainfo claims the keyboard"

desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate --pedantic"
# The installed tree as a whole: the metainfo's launchable and icon found where it says.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"

# The manual pages, compressed: each formats without a warning from groff (the Japanese one
# breaking its lines between characters) and tells of every button with its accelerator and of
# both end messages.
for page in man/man6/vorbik.6.gz man/ja/man6/vorbik.6.gz; do
    if ! gzip -t "$share/$page" 2>/dev/null; then
        fail "no compressed manual page $page"
        continue
    fi
    # The Japanese page is left-adjusted itself: groff 1.23 and later warn that they cannot
    # spread a line of Japanese, which has no spaces to widen (docs/workarounds.md, entry V4).
    warnings=$(zcat "$share/$page" | preconv | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page: groff says (re-check docs/workarounds.md, entry V4): $warnings"
    # Set on lines long enough that no word is broken (Japanese breaks between any two characters).
    text=$(zcat "$share/$page" | preconv | groff -man -Tutf8 -rLL=1000n -P-cbou 2>/dev/null)
    for words in "vorbik -" サイズ 小 中 大 "ゾボセット(S)" "ゲーム開始(B)" "ゲーム終了(E)" "終了(X)" \
        Alt+S Alt+B Alt+E Alt+X おめでとう 残念でした; do
        grep -qF -- "$words" <<<"$text" || fail "$page does not mention $words"
    done
done
# The pages as a user's man shows them: man-db's own lookup and pipeline (its preprocessors, its
# groff options, its warnings) in a UTF-8 locale, in the English and the Japanese page, at a
# narrow, the usual and a wide terminal; nothing may come on standard error.
for width in 60 80 120; do
    for language in en ja; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=$width MANPAGER=cat man -M "$share/man" -L "$language" 6 vorbik \
            2>&1 >/dev/null) || fail "man -L $language 6 vorbik failed: $warnings"
        [ -z "$warnings" ] || fail "man -L $language 6 vorbik at $width columns says: $warnings"
    done
done
[ "$(LC_ALL=C.UTF-8 MANPAGER=cat man -M "$share/man" -L ja 6 vorbik 2>/dev/null | grep -c ゲーム開始)" -gt 0 ] ||
    fail "man -L ja 6 vorbik does not show the Japanese page"
# Japanese sets no space after its full stop and comma, not even at the end of a source line.
ja_text=$(zcat "$share/man/ja/man6/vorbik.6.gz" 2>/dev/null | preconv | groff -man -Tutf8 -rLL=1000n \
    -P-cbou 2>/dev/null)
spaced=$(grep -F -e "。 " -e "、 " <<<"$ja_text" || true)
[ -z "$spaced" ] || fail "the Japanese manual page has a space after 。 or 、: $spaced"

# The changelog and the copyright file in Debian's machine-readable format, its licence text
# that of LICENSE (one space in, a blank line as " .").
if [ "$doc_files" = ON ]; then
    changelog=$share/doc/vorbik/changelog.gz copyright=$share/doc/vorbik/copyright
else
    changelog=$source/CHANGELOG.md copyright=$source/debian/copyright
    [ ! -e "$share/doc" ] || fail "share/doc is installed, though the packaging installs its own"
fi
zcat -f "$changelog" 2>/dev/null | grep -m1 '^## ' | grep -qE '^## [0-9.]+ \([0-9]{4}-[0-9]{2}-[0-9]{2}\)$' ||
    fail "no changelog $changelog"
grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "$copyright" 2>/dev/null || fail "the copyright file is not in the machine-readable format"
for field in "Files: *" "License: Expat" "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")"; do
    grep -qxF "$field" "$copyright" 2>/dev/null || fail "the copyright file lacks $field"
done
# The licence's text is the stanza of its own, the last "License: Expat" (the Files stanzas name it).
licence=$(awk '/^License: Expat$/ { text = ""; on = 1; next } on { text = text $0 "\n" } END { printf "%s", text }' \
    "$copyright" 2>/dev/null | sed 's/^ //; s/^\.$//')
[ "$licence" = "$(sed -n '/^Permission/,$p' "$source/LICENSE")" ] ||
    fail "the copyright file's licence is not the text of LICENSE"

[ "$failures" -eq 0 ] && echo "installed tree as expected"
exit $((failures > 0))
