#!/usr/bin/env bash
# Installs a build under each prefix of a table, each staged in a folder of its own (DESTDIR)
# that stands for the root of the machine, and checks that the installed menu entry starts the
# installed program for an ordinary user: its Exec line is read as a desktop launcher reads it
# (the value's escapes, then the command's quoting), the command is looked up in a user's PATH
# of Debian's when it names no folder, and must be the installed executable. Then every entry of
# the install manifest is removed, as the README tells, and nothing may be left behind.
# The same for the program's folder set elsewhere, as a packager may.
# Arguments: the cmake executable, the build folder, the application id, the source folder.
set -euo pipefail
cmake=$1 build=$2 id=$3 source=$4

# What a graphical session gives a user on Debian, where desktop launchers look programs up.
user_path=/usr/local/bin:/usr/bin:/bin:/usr/games

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The program that an Exec value starts, as a path on the machine: the value's own escapes
# (\s, \n, \t, \r, \\) undone, the command line split as the shell does (double quotes, with ",
# `, $ and \ escaped inside), "%%" made "%", and a bare name looked up in the PATH.
resolve() {
    python3 - "$1" "$user_path" <<'PY'
import os, re, shlex, sys
value, path = sys.argv[1], sys.argv[2]
value = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(m[1], m[1]), value)
program = shlex.split(value)[0].replace("%%", "%")
if "/" not in program:
    program = next((os.path.join(d, program) for d in path.split(":")
                    if os.path.isfile(os.path.join(os.environ["ROOT"], d.lstrip("/"), program))),
                   "not found in " + path)
print(program)
PY
}

# Checks that the entry (the first argument) starts the program (the second), both in the staged
# root ROOT, for a user; the third argument names the case.
check_entry() {
    local entry=$1 installed=$2 label=$3 exec_value program
    exec_value=$(sed -n 's/^Exec=//p' "$entry")
    program=$(resolve "$exec_value")
    if [ "${program:0:1}" != / ]; then
        fail "$label: Exec=$exec_value starts nothing: $program"
    elif ! [ -x "$ROOT$program" ] || ! [ "$ROOT$program" -ef "$installed" ]; then
        fail "$label: Exec=$exec_value starts $program, not the installed program"
    fi
    desktop-file-validate "$entry" || fail "$label: desktop-file-validate"
}

# The package's prefix, the usual unprivileged and add-on ones, and one that needs quoting.
prefixes=(/usr "$HOME/.local" /opt/vorbik "/opt/Vorbik Games")
for i in "${!prefixes[@]}"; do
    prefix=${prefixes[$i]}
    export ROOT=$tmp/root$i
    if ! DESTDIR=$ROOT "$cmake" --install "$build" --prefix "$prefix" >/dev/null; then
        fail "$prefix: the install failed"
        continue
    fi
    entry=$ROOT$prefix/share/applications/$id.desktop
    check_entry "$entry" "$ROOT$prefix/games/vorbik" "$prefix"
    # Debian's own tree keeps the entry as lintian and Debian's policy want it.
    if [ "$prefix" = /usr ] && ! grep -qx "Exec=vorbik" "$entry"; then
        fail "/usr: the package's entry says $(grep '^Exec=' "$entry"), not Exec=vorbik"
    fi

    # The uninstall that the README gives: the manifest names every installed file, then every
    # folder that the install made, deepest first; the staged root held nothing before.
    sed "s|^|$ROOT|" "$build/install_manifest.txt" | xargs -d '\n' rm -fd --
    left=$(find "$ROOT" -mindepth 1)
    [ -z "$left" ] || fail "$prefix: left after removing the manifest's entries: $left"
done

# The program's folder as a packager may set it (VORBIK_INSTALL_GAMESDIR, under the prefix or
# absolute), with the Exec line expected (plain: the program by its name alone, where the folder
# is on every user's PATH; full: by its path, a % in it doubled). The entry's own install step
# writes the entry, and a stand-in program sits where the folder says.
folders=("/usr|bin|plain" "/usr|/opt/games|full" "/usr/local|bin|full" "$HOME/.local|bin|full"
    "/opt/100%|bin|full")
for i in "${!folders[@]}"; do
    IFS='|' read -r prefix gamesdir expected <<<"${folders[$i]}"
    export ROOT=$tmp/folder$i
    label="$prefix with the program in $gamesdir"
    if ! DESTDIR=$ROOT "$cmake" -DCMAKE_INSTALL_PREFIX="$prefix" -Dvorbik_gamesdir="$gamesdir" \
        -Dvorbik_datadir=share -Dvorbik_entry="$source/packaging/$id.desktop" \
        -Dvorbik_name="$id.desktop" -P "$source/packaging/InstallMenuEntry.cmake" >/dev/null; then
        fail "$label: the entry's install failed"
        continue
    fi
    program=$gamesdir/vorbik
    [ "${program:0:1}" = / ] || program=$prefix/$program
    mkdir -p "$(dirname "$ROOT$program")"
    printf '#!/bin/sh\n' >"$ROOT$program"
    chmod +x "$ROOT$program"
    entry=$ROOT$prefix/share/applications/$id.desktop
    check_entry "$entry" "$ROOT$program" "$label"
    exec_value=$(sed -n 's/^Exec=//p' "$entry")
    case $expected in
    plain) [ "$exec_value" = vorbik ] || fail "$label: Exec=$exec_value, not the plain name" ;;
    full)
        [ "$exec_value" = "${program//'%'/%%}" ] ||
            fail "$label: Exec=$exec_value, not ${program//'%'/%%}"
        ;;
    esac
done

[ "$failures" -eq 0 ] && echo "each prefix's menu entry starts its installed program"
exit $((failures > 0))
