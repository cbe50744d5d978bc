#!/usr/bin/env bash
# Installs a build under each prefix of a table, each staged in a folder of its own (DESTDIR)
# that stands for the root of the machine, and checks that the installed menu entry starts the
# installed program for an ordinary user: its Exec line is read as a desktop launcher reads it
# (the value's escapes, then the command's quoting), the command is looked up in a user's PATH
# of Debian's when it names no folder, and must be the installed executable. Then every entry of
# the install manifest is removed, as the README tells, and nothing may be left behind.
# Arguments: the cmake executable, the build folder, the application id.
set -euo pipefail
cmake=$1 build=$2 id=$3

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

# The package's prefix, the usual unprivileged and add-on ones, and one that needs quoting.
prefixes=(/usr "$HOME/.local" /opt/vorbik "/opt/Vorbik Games")
for i in "${!prefixes[@]}"; do
    prefix=${prefixes[$i]} root=$tmp/root$i
    if ! DESTDIR=$root "$cmake" --install "$build" --prefix "$prefix" >/dev/null; then
        fail "$prefix: the install failed"
        continue
    fi
    entry=$root$prefix/share/applications/$id.desktop
    installed=$root$prefix/games/vorbik
    exec_value=$(sed -n 's/^Exec=//p' "$entry")
    program=$(ROOT=$root resolve "$exec_value")
    if [ "${program:0:1}" != / ]; then
        fail "$prefix: Exec=$exec_value starts nothing: $program"
    elif ! [ -x "$root$program" ] || ! [ "$root$program" -ef "$installed" ]; then
        fail "$prefix: Exec=$exec_value starts $program, not the installed program"
    fi
    desktop-file-validate "$entry" || fail "$prefix: desktop-file-validate"
    # Debian's own tree keeps the entry as lintian and Debian's policy want it.
    if [ "$prefix" = /usr ] && [ "$exec_value" != vorbik ]; then
        fail "/usr: the package's entry says Exec=$exec_value, not Exec=vorbik"
    fi

    # The uninstall that the README gives: the manifest names every installed file, then every
    # folder that the install made, deepest first; the staged root held nothing before.
    sed "s|^|$root|" "$build/install_manifest.txt" | xargs -d '\n' rm -fd --
    left=$(find "$root" -mindepth 1)
    [ -z "$left" ] || fail "$prefix: left after removing the manifest's entries: $left"
done

[ "$failures" -eq 0 ] && echo "each prefix's menu entry starts its installed program"
exit $((failures > 0))
