# Read by cpack before it builds the package: Debian wants the maintainer as "Name <address>",
# and the game invents no address, so a package without one is refused here.
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "The Debian package needs its maintainer as \"Name <address>\". "
        "Set DEBFULLNAME and DEBEMAIL (or the CMake setting VORBIK_PACKAGE_MAINTAINER) and "
        "configure again.")
endif()
