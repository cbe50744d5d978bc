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
    echo "Installing: ${missing[*]}"
    apt_get_as_root "${missing[*]}" install "${missing[@]}"
}

# Runs apt-get as root with the arguments after the first (which says what is installed, for the
# message where that cannot be done), once the package lists are fresh: quietly, without
# recommended packages, waiting for another package manager's lock.
apt_get_as_root() {
    local sudo=() what=$1
    shift
    as_root sudo "$what" || return 1
    update_package_lists "${sudo[@]}"
    # apt-get waits for dpkg's lock itself, quietly.
    local holder
    if holder=$(lock_holder /var/lib/dpkg/lock-frontend); then
        echo "Waiting up to ${PACKAGE_LOCK_SECONDS} s for another package manager ($holder) to finish..."
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -qq -o "DPkg::Lock::Timeout=$PACKAGE_LOCK_SECONDS" \
        "$1" -y --no-install-recommends "${@:2}" >/dev/null
}

# Sets the array named in the first argument to the command prefix that runs apt-get as root:
# nothing for root, sudo for anyone else; fails, saying what could not be installed (the second
# argument), where there is no sudo (as on a minimal Debian).
as_root() {
    local -n prefix=$1
    prefix=()
    [ "$(id -u)" -eq 0 ] && return 0
    if ! command -v sudo >/dev/null; then
        echo "Installing $2 needs root, and there is no sudo: run this again as root (su -), or install that as root first" >&2
        return 1
    fi
    prefix=(sudo)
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

# What building the game and its tests needs is the Build-Depends of debian/control, the source
# package's, where the packages that only the tests need carry the nocheck build profile.
# install_build_dependencies installs it through apt-get build-dep, with the profiles named in
# its arguments (nocheck: the game without its tests); nothing when dpkg-checkbuilddeps finds it
# all installed already.
install_build_dependencies() {
    local profiles
    profiles=$(IFS=,; echo "$*")
    if command -v dpkg-checkbuilddeps >/dev/null &&
        dpkg-checkbuilddeps ${profiles:+-P "$profiles"} debian/control 2>/dev/null; then
        return 0
    fi
    echo "Installing the build dependencies of debian/control${profiles:+ (build profiles: $profiles)}"
    apt_get_as_root "the build dependencies of debian/control" build-dep ${profiles:+-P "$profiles"} ./
}

# The packages that the game needs at run time besides its libraries, as the package names
# them in debian/control (its Depends and Recommends, less the ones that dpkg fills in).
run_dependencies() {
    awk '/^Package:/ { binary = 1 }
        binary && /^[A-Za-z-]+:/ { field = $1 }
        binary && (field == "Depends:" || field == "Recommends:") {
            sub(/^[A-Za-z-]+:/, ""); gsub(/\([^)]*\)|\|/, ""); gsub(/,/, " ")
            for (i = 1; i <= NF; i++) if ($i !~ /^\$\{/) print $i
        }' debian/control
}

# Installs the game's run-time packages (run_dependencies) and those named in the arguments.
install_run_dependencies() {
    local packages
    mapfile -t packages < <(run_dependencies)
    install_packages "${packages[@]}" "$@"
}

# What checking the package needs besides the build.
CHECK_PACKAGES=(lintian)
# What the benchmarks need besides the build.
BENCH_PACKAGES=(libbenchmark-dev valgrind xvfb time)
