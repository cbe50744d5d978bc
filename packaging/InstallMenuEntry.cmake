# Installs the menu entry, run at install time so that it knows the prefix the tree goes to (which
# `cmake --install --prefix` may choose after the build). Where the program's folder is on every
# user's PATH (/usr/games, as in Debian's package, or /usr/bin) the entry starts "vorbik" through
# the PATH, as Debian's policy for packaged games wants. Under any other prefix (~/.local,
# /opt/..., /usr/local, /app) the program's folder is on no one's PATH for certain, so the entry
# names the program by its full path. The entry is written straight into the tree, never into the
# build folder, which may belong to another user than the one installing.
# Expects vorbik_entry (the entry as written, with "Exec=vorbik"), vorbik_name (its file name),
# vorbik_datadir (the data folder, under the prefix unless absolute) and vorbik_gamesdir (the
# program's folder, likewise).
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE vorbik_prefix)
string(REGEX REPLACE "(.)/$" "\\1" vorbik_prefix "${vorbik_prefix}")
foreach(vorbik_dir datadir gamesdir)
    if(NOT IS_ABSOLUTE "${vorbik_${vorbik_dir}}")
        set(vorbik_${vorbik_dir} "${vorbik_prefix}/${vorbik_${vorbik_dir}}")
    endif()
    cmake_path(NORMAL_PATH vorbik_${vorbik_dir})
    string(REGEX REPLACE "(.)/$" "\\1" vorbik_${vorbik_dir} "${vorbik_${vorbik_dir}}")
endforeach()
file(READ "${vorbik_entry}" vorbik_text)
if(NOT vorbik_gamesdir MATCHES "^/usr/(games|bin)$")
    set(vorbik_exec "${vorbik_gamesdir}/vorbik")
    if(vorbik_exec MATCHES "[\n\r]")
        message(FATAL_ERROR "A menu entry cannot name a program in a folder with a line break")
    endif()
    # The Exec key's rules: a path with any of the reserved characters goes in double quotes,
    # with ", `, $ and \ escaped inside them; % is doubled; and the value as a whole escapes \.
    string(REPLACE "%" "%%" vorbik_exec "${vorbik_exec}")
    if(vorbik_exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
        string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" vorbik_exec "${vorbik_exec}")
        set(vorbik_exec "\"${vorbik_exec}\"")
    endif()
    string(REPLACE "\\" "\\\\" vorbik_exec "${vorbik_exec}")
    string(REPLACE "\nExec=vorbik\n" "\nExec=${vorbik_exec}\n" vorbik_text "${vorbik_text}")
endif()
# The manifest names the file without DESTDIR, as install(FILES) does.
set(vorbik_installed "${vorbik_datadir}/applications/${vorbik_name}")
set(vorbik_staged "$ENV{DESTDIR}${vorbik_installed}")
message(STATUS "Installing: ${vorbik_staged}")
cmake_path(GET vorbik_staged PARENT_PATH vorbik_folder)
file(MAKE_DIRECTORY "${vorbik_folder}")
file(WRITE "${vorbik_staged}" "${vorbik_text}")
# As install(FILES) leaves a file, whatever the umask.
file(CHMOD "${vorbik_staged}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${vorbik_installed}")
