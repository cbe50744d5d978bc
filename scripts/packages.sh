# Installs the Debian packages named in the arguments that are not installed yet, through
# apt-get (with sudo when not root). Sourced by the other scripts.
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
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# What building and running the game needs.
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
    libgl-dev libx11-dev fonts-ipafont-gothic fonts-ipafont-mincho)
# What the tests need besides.
TEST_PACKAGES=(libgtest-dev libgmock-dev xvfb xdotool x11-utils clang libclang-rt-14-dev
    libxtst-dev python3 python3-pil librsvg2-bin desktop-file-utils appstream groff-base
    fonts-dejavu-core)
# What building the Debian package needs besides the build (Debian's build flags, CPack's
# dependency search).
PACKAGE_PACKAGES=(dpkg-dev file)
# What checking the package needs besides.
CHECK_PACKAGES=(lintian)
# What the benchmarks need besides the build.
BENCH_PACKAGES=(libbenchmark-dev valgrind xvfb time)
