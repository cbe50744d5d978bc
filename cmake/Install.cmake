# Where an install puts the program, and what it records so that it can be undone. Included by
# the main build before its folders.
#
# VORBIK_INSTALL_GAMESDIR is the program's folder, under the prefix unless absolute: games, where
# Debian and the FHS put games (/usr/games in the Debian package); a packager may choose another.
#
# Every folder that install rules put files in is named with vorbik_install_folders(). An install
# notes which of them, and of the folders above them, do not exist yet when it starts, and at its
# end lists those it made in the install manifest after the files, deepest first; so removing the
# manifest's entries in order (rm -fd) takes out every folder the install made and none that was
# there before it, such as a shared share/applications. An install into a folder left unnamed
# fails at its end, so that the record cannot go stale.
#
# The manifest itself is CMake's, written into the build folder at the end of every install. An
# install as root (sudo) would leave it owned by root in the user's build folder, where the user's
# next install could not rewrite it: it is given to the build folder's owner before CMake writes
# it, and one that the installing user cannot write is removed first.
set(VORBIK_INSTALL_GAMESDIR games CACHE STRING
    "The program's install folder, under the prefix unless absolute (default: games)")

function(vorbik_install_folders)
    set_property(GLOBAL APPEND PROPERTY VORBIK_INSTALL_FOLDERS ${ARGN})
endfunction()

# The first install rule: the folder names are written out once every rule is known. Only for
# freedesktop.org systems, where the install puts files in such shared folders.
set(VORBIK_INSTALL_FOLDERS_FILE ${PROJECT_BINARY_DIR}/InstallFolders.cmake)
if(UNIX AND NOT APPLE)
    install(CODE "set(vorbik_manifest_folder \"${PROJECT_BINARY_DIR}\")
        include(\"${VORBIK_INSTALL_FOLDERS_FILE}\")
        include(\"${CMAKE_CURRENT_LIST_DIR}/InstallStart.cmake\")")
endif()

# Ends the install rules: writes the names of the folders and adds the rule that records the
# folders made. Called after the last folder with install rules.
function(vorbik_install_end)
    if(APPLE OR NOT UNIX)
        return()
    endif()
    get_property(folders GLOBAL PROPERTY VORBIK_INSTALL_FOLDERS)
    file(CONFIGURE OUTPUT ${VORBIK_INSTALL_FOLDERS_FILE}
        CONTENT "set(vorbik_folders \"@folders@\")\n" @ONLY)
    install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallEnd.cmake)
endfunction()
