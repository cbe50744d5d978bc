# Run at the end of an install (cmake/Install.cmake says why): lists the folders that the install
# made in its manifest after the files, deepest first. Expects what InstallStart.cmake set.
foreach(vorbik_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    cmake_path(GET vorbik_file PARENT_PATH vorbik_folder)
    cmake_path(ABSOLUTE_PATH vorbik_folder NORMALIZE)
    list(FIND vorbik_full_folders "${vorbik_folder}" vorbik_index)
    if(vorbik_index EQUAL -1)
        message(FATAL_ERROR "${vorbik_file} went into a folder that no vorbik_install_folders() "
            "names, so removing the install's files would leave the folder behind")
    endif()
endforeach()
set(vorbik_made)
foreach(vorbik_folder IN LISTS vorbik_made_folders)
    if(IS_DIRECTORY "$ENV{DESTDIR}${vorbik_folder}")
        list(APPEND vorbik_made "${vorbik_folder}")
    endif()
endforeach()
# A folder's name sorts before the names of the folders inside it.
list(SORT vorbik_made ORDER DESCENDING)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${vorbik_made})
