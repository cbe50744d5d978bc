# Installs the Debian packages named in the arguments that are not installed yet, through
# apt-get (with sudo when not root). Sourced by the other scripts. When another package manager
# (apt-get, dpkg, unattended-upgrades, a software centre) holds its lock, it waits for it, up to
# PACKAGE_LOCK_SECONDS, and says so, rather than failing at once.
PACKAGE_LOCK_SECONDS=${PACKAGE_LOCK_SECONDS:-300}
install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    update_package_lists "${sudo[@]}"
    # apt-get waits for dpkg's lock itself, quietly.
    local holder
    if holder=$(lock_holder /var/lib/dpkg/lock-frontend); then
        echo "Waiting up to ${PACKAGE_LOCK_SECONDS} s for another package manager ($holder) to finish..."
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -qq -o "DPkg::Lock::Timeout=$PACKAGE_LOCK_SECONDS" \
        install -y --no-install-recommends "${missing[@]}" >/dev/null
}

# The process holding the lock that apt and dpkg take on the file named (a POSIX write lock, which
# /proc/locks lists for everyone to read), as "process PID (name)"; fails when it is free.
lock_holder() {
    local inode pid
    inode=$(stat -c %i "$1" 2>/dev/null) || return 1
    pid=$(awk -v inode="$inode" '$2 == "POSIX" && $4 == "WRITE" && $6 ~ (":" inode "$") { print $5; exit }' \
        /proc/locks 2>/dev/null)
    [ -n "$pid" ] || return 1
    echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo "?"))"
}

# apt-get update, run again while another apt-get holds the lock of the package lists (which
# apt-get's lock timeout does not cover), up to PACKAGE_LOCK_SECONDS. Arguments: sudo, or none.
update_package_lists() {
    local errors deadline=$((SECONDS + PACKAGE_LOCK_SECONDS)) said=
    until errors=$("$@" apt-get update -qq 2>&1 >/dev/null); do
        if ! grep -q "Could not get lock" <<<"$errors" || [ "$SECONDS" -ge "$deadline" ]; then
            echo "$errors" >&2
            return 1
        fi
        if [ -z "$said" ]; then
            echo "Waiting up to ${PACKAGE_LOCK_SECONDS} s for another package manager" \
                "($(lock_holder /var/lib/apt/lists/lock || echo "process unknown")) to finish" \
                "updating the package lists..."
            said=1
        fi
        sleep 2
    done
    [ -z "$errors" ] || echo "$errors" >&2
}

# What building and running the game needs.
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
    libgl-dev libfontconfig-dev libx11-dev fonts-ipafont-gothic fonts-ipafont-mincho)
# What the tests need besides.
TEST_PACKAGES=(libgtest-dev libgmock-dev xvfb xdotool x11-utils clang libclang-rt-dev
    libxtst-dev python3 python3-pil librsvg2-bin desktop-file-utils appstream groff-base
    fonts-dejavu-core weston sway qt6-wayland dbus-daemon at-spi2-core)
# What building the Debian package needs besides the build (Debian's build flags, CPack's
# dependency search).
PACKAGE_PACKAGES=(dpkg-dev file)
# What checking the package needs besides.
CHECK_PACKAGES=(lintian)
# What the benchmarks need besides the build.
BENCH_PACKAGES=(libbenchmark-dev valgrind xvfb time)
