# Read by cpack before it builds the package: Debian wants the maintainer as "Name <address>",
# and the game invents no address, so a package without one is refused here.
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "The Debian package needs its maintainer as \"Name <address>\". "
        "Set DEBFULLNAME and DEBEMAIL (or the CMake setting VORBIK_PACKAGE_MAINTAINER) and "
        "configure again.")
endif()
# Every member of the package dated by the release (the changelog's newest entry) rather than by
# the build, unless the builder names a time of its own.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VORBIK_SOURCE_DATE_EPOCH}")
endif()
