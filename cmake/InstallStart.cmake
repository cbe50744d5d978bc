# Run at the start of an install (cmake/Install.cmake says why). Expects vorbik_folders (the
# folders that install rules put files in, under the prefix unless absolute) and
# vorbik_manifest_folder (the build folder, where CMake writes the install manifest); sets
# vorbik_full_folders to their full paths and vorbik_made_folders to those of them and of their
# parents that do not exist yet.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE vorbik_prefix)
# The manifest names the files as they are on the machine that the tree is for, without DESTDIR
# (the folder where the tree is staged); so do the lists here, though the folders are looked for
# under DESTDIR. DESTDIR itself, and any folder above it, are outside the tree.
set(vorbik_full_folders)
set(vorbik_made_folders)
foreach(vorbik_folder IN LISTS vorbik_folders)
    if(NOT IS_ABSOLUTE "${vorbik_folder}")
        set(vorbik_folder "${vorbik_prefix}/${vorbik_folder}")
    endif()
    cmake_path(ABSOLUTE_PATH vorbik_folder NORMALIZE)
    string(REGEX REPLACE "(.)/$" "\\1" vorbik_folder "${vorbik_folder}")
    list(APPEND vorbik_full_folders "${vorbik_folder}")
    while(NOT EXISTS "$ENV{DESTDIR}${vorbik_folder}" AND NOT vorbik_folder STREQUAL "/")
        list(APPEND vorbik_made_folders "${vorbik_folder}")
        cmake_path(GET vorbik_folder PARENT_PATH vorbik_folder)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES vorbik_made_folders)

if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
    if(CMAKE_INSTALL_COMPONENT)
        set(vorbik_manifest "${vorbik_manifest_folder}/install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
    else()
        set(vorbik_manifest "${vorbik_manifest_folder}/install_manifest.txt")
    endif()
    execute_process(COMMAND test -w "${vorbik_manifest}" RESULT_VARIABLE vorbik_unwritable)
    if(EXISTS "${vorbik_manifest}" AND vorbik_unwritable)
        file(REMOVE "${vorbik_manifest}")
    endif()
    # CMake rewrites the file in place, which keeps its owner.
    execute_process(COMMAND id -u OUTPUT_VARIABLE vorbik_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(vorbik_uid STREQUAL "0")
        file(TOUCH "${vorbik_manifest}")
        execute_process(COMMAND chown --reference=${vorbik_manifest_folder} "${vorbik_manifest}")
    endif()
endif()
