#!/usr/bin/env bash
# A user's checkout and build, with only the program built (as scripts/play builds it), installed
# from that one build folder by root (as with sudo) and by the user in turn, under the prefixes
# of a table, in order. After each install: the program is there, and nothing in the build folder
# belongs to anyone but the user; then the install is removed as the README tells, by the same
# installer, and the tree must be as it was before, the folders that were already there (with
# what they held) included. At the end the user can delete the build folder.
# Run as root, the test takes the unprivileged user nobody for the user; run as a user, it takes
# sudo for root where sudo needs no password. A row whose installer cannot be had is skipped with
# a message, and the test then reports itself skipped (exit code 77) unless a row failed.
# Arguments: the source folder.
set -euo pipefail
source=$1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"

failures=0 skipped=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# How to run a command as the user and as root; empty where that is not possible.
as_user=() as_root=() user_ok='' root_ok=''
if [ "$(id -u)" -eq 0 ]; then
    root_ok=1
    if id nobody >/dev/null 2>&1 &&
        setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups true 2>/dev/null; then
        as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
        user_ok=1
    fi
else
    user_ok=1
    if sudo -n true 2>/dev/null; then
        as_root=(sudo -n --preserve-env=HOME --)
        root_ok=1
    fi
fi
if [ -z "$user_ok" ]; then
    echo "SKIP: cannot run as an unprivileged user (nobody, through setpriv): nothing to test"
    exit 77
fi
home=$tmp/home checkout=$tmp/checkout
as() {
    local who=$1
    shift
    if [ "$who" = root ]; then
        HOME=$home "${as_root[@]}" "$@"
    else
        HOME=$home "${as_user[@]}" "$@"
    fi
}

# The user's checkout: the project's files without build folders, owned by the user.
mkdir "$home" "$checkout"
tar -C "$source" --exclude=./.git --exclude='./build*' --exclude='./obj-*' \
    --exclude=./debian/.debhelper --exclude=./debian/vorbik -cf - . | tar -C "$checkout" -xf -
[ "$(id -u)" -ne 0 ] || chown -R nobody: "$home" "$checkout"
build=$checkout/build/release
owner=$(stat -c %U "$checkout")
if ! log=$(cd "$checkout" && as user cmake --preset release 2>&1 &&
    as user cmake --build --preset release --target vorbik 2>&1); then
    echo "$log"
    fail "the user's build of the program failed"
    exit 1
fi

# Who installs, the prefix, where the tree is staged (DESTDIR; none: in the user's own home) and
# the folders that exist before the install, under the staged root or the home; the last of them
# holds another program's file.
rows=(
    "root|/opt/vorbik|$tmp/machine|opt"
    "user|$home/.local|-|.local/share/man/man6 .local/share/applications"
    "root|/usr/local|$tmp/machine|usr/local/games usr/local/share/man/man6 usr/local/share/applications"
    "user|$home/Vorbik Games|-|"
)
for row in "${rows[@]}"; do
    IFS='|' read -r who prefix destdir existing <<<"$row"
    if [ "$who" = root ] && [ -z "$root_ok" ]; then
        echo "SKIP: $prefix: cannot run as root (no sudo without a password)"
        skipped=$((skipped + 1))
        continue
    fi
    top=$home
    if [ "$destdir" != - ]; then
        top=$destdir
        as "$who" mkdir -p "$destdir"
    fi
    for folder in $existing; do
        as "$who" mkdir -p "$top/$folder"
    done
    # A shared folder that was there before holds another program's files.
    [ -z "$existing" ] || as "$who" touch "$top/${existing##* }/other"
    before=$(find "$top" | sort)

    stage=()
    [ "$destdir" = - ] || stage=(env "DESTDIR=$destdir")
    if ! log=$(as "$who" "${stage[@]}" cmake --install "$build" --prefix "$prefix" 2>&1); then
        echo "$log"
        fail "$who, $prefix: the install failed"
        continue
    fi
    root=${destdir#-}
    [ -x "$root$prefix/games/vorbik" ] || fail "$who, $prefix: the program is not installed"
    others=$(find "$build" ! -user "$owner")
    [ -z "$others" ] || fail "$who, $prefix: in the build folder, not the user's: $others"

    # The uninstall that the README gives.
    sed "s|^|$root|" "$build/install_manifest.txt" | as "$who" xargs -d '\n' rm -fd -- ||
        fail "$who, $prefix: removing the manifest's entries failed"
    after=$(find "$top" | sort)
    [ "$after" = "$before" ] ||
        fail "$who, $prefix: the tree differs from before the install:$(diff <(echo "$before") <(echo "$after"))"
done

as user rm -rf "$build" || fail "the user cannot delete the build folder"

[ "$failures" -eq 0 ] || exit 1
[ "$skipped" -eq 0 ] || exit 77
echo "every install from the one build folder removed without a trace"
