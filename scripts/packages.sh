# shellcheck shell=bash
# Installs the Debian packages that the other scripts need, through apt-get (with sudo when not
# root). Sourced by the other scripts. A script names what it needs (need_packages,
# need_build_dependencies, need_run_dependencies) and then installs it all at once
# (install_needed), showing apt's own progress; everything installed is marked as installed
# automatically, so that `apt-get autoremove` takes it back once nothing installed by hand needs
# it. Without root and without sudo, it prints the one command to run as root, and fails.
# When another package manager (apt-get, dpkg, unattended-upgrades, a software centre) holds its
# lock, it waits for it, up to PACKAGE_LOCK_SECONDS, and says so, rather than failing at once.
PACKAGE_LOCK_SECONDS=${PACKAGE_LOCK_SECONDS:-300}

# What install_needed will install: for each step, what it is (for the messages) and apt-get's
# arguments, quoted for the shell.
NEEDED_WHAT=()
NEEDED_ARGS=()

# Adds the packages named in the arguments that are not installed yet.
need_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    NEEDED_WHAT+=("${missing[*]}")
    NEEDED_ARGS+=("install -y --no-install-recommends --mark-auto$(printf ' %q' "${missing[@]}")")
}

# What building the game and its tests needs is the Build-Depends of debian/control, the source
# package's, where the packages that only the tests need carry the nocheck build profile. Adds it,
# with the build profiles named in the arguments (nocheck: the game without its tests), unless
# dpkg-checkbuilddeps finds it all installed already. apt-get build-dep marks what it installs as
# installed by hand unless told otherwise. With HOST_ARCH set, for a cross build to that Debian
# architecture: its libraries, and the tools of this machine's.
need_build_dependencies() {
    local profiles host=${HOST_ARCH:+-a $HOST_ARCH}
    profiles=$(IFS=,; echo "$*")
    # shellcheck disable=SC2086 # the option and its value are words
    if command -v dpkg-checkbuilddeps >/dev/null &&
        dpkg-checkbuilddeps $host ${profiles:+-P "$profiles"} debian/control 2>/dev/null; then
        return 0
    fi
    NEEDED_WHAT+=("the build dependencies of debian/control${HOST_ARCH:+ for $HOST_ARCH}${profiles:+ (build profiles: $profiles)}")
    NEEDED_ARGS+=("build-dep -y --no-install-recommends -o APT::Get::Build-Dep-Automatic=true${host:+ $host}${profiles:+ -P $profiles} $(printf '%q' "$PWD/")")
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

# Adds the game's run-time packages (run_dependencies) and those named in the arguments.
need_run_dependencies() {
    local packages
    mapfile -t packages < <(run_dependencies)
    need_packages "${packages[@]}" "$@"
}

# Installs what the need_ functions added, as root (through sudo when not root), once the package
# lists are fresh, waiting for another package manager's lock; apt-get shows what it downloads
# and installs. Without root and sudo, prints the one command that installs it all as root.
install_needed() {
    [ ${#NEEDED_ARGS[@]} -eq 0 ] && return 0
    local sudo=() i
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            local what command="apt-get update"
            what=$(printf '%s and ' "${NEEDED_WHAT[@]}")
            for i in "${!NEEDED_ARGS[@]}"; do command+=" && apt-get ${NEEDED_ARGS[$i]}"; done
            {
                echo "Installing ${what% and } needs root, and there is no sudo here."
                echo "Run this one command as root (in a root shell, su -), then $0 again as yourself:"
                echo
                echo "    $command"
                echo
            } >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Updating the package lists (apt-get update)"
    update_package_lists "${sudo[@]}" || return 1
    # apt-get waits for dpkg's lock itself, quietly.
    local holder
    if holder=$(lock_holder /var/lib/dpkg/lock-frontend); then
        echo "Waiting up to ${PACKAGE_LOCK_SECONDS} s for another package manager ($holder) to finish..."
    fi
    local progress=()
    # shellcheck disable=SC2034 # read by the eval below
    [ -t 1 ] && progress=(-o Dpkg::Progress-Fancy=1)
    for i in "${!NEEDED_ARGS[@]}"; do
        echo "Installing ${NEEDED_WHAT[$i]}, marked as installed automatically (apt-get autoremove takes it back)"
        eval "DEBIAN_FRONTEND=noninteractive \"\${sudo[@]}\" apt-get -o DPkg::Lock::Timeout=$PACKAGE_LOCK_SECONDS \
            \"\${progress[@]}\" ${NEEDED_ARGS[$i]}" || return 1
    done
    NEEDED_WHAT=() NEEDED_ARGS=()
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

# At once: the packages named, the build dependencies with the profiles named, the run-time
# packages and those named.
install_packages() { need_packages "$@" && install_needed; }
install_build_dependencies() { need_build_dependencies "$@" && install_needed; }
install_run_dependencies() { need_run_dependencies "$@" && install_needed; }

# What checking the package needs besides the build: lintian, and autopkgtest to run the
# installed package's tests (debian/tests) as Debian's CI does.
# shellcheck disable=SC2034 # read by the scripts that source this file
CHECK_PACKAGES=(lintian autopkgtest)
# What scripts/shellcheck needs: the check of the shell files, which CI runs apart from the build.
# shellcheck disable=SC2034 # read by the scripts that source this file
SHELL_CHECK_PACKAGES=(shellcheck)
# What the benchmarks need besides the build.
# shellcheck disable=SC2034 # read by the scripts that source this file
BENCH_PACKAGES=(libbenchmark-dev valgrind xvfb time)
