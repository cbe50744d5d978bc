# Installs the menu entry, run at install time so that it knows the prefix the tree goes to (which
# `cmake --install --prefix` may choose after the build). In Debian's /usr the entry starts
# "vorbik" through the PATH, as Debian's policy for packaged games wants: /usr/games is on every
# user's PATH. Under any other prefix (~/.local, /opt/..., /usr/local, /app) the program's folder
# is on no one's PATH for certain, so the entry names the program by its full path.
# Expects vorbik_entry (the entry as written, with "Exec=vorbik"), vorbik_name (its file name),
# vorbik_entries (a build folder for the installed versions: file(INSTALL) from there puts the
# entry in the install manifest) and vorbik_datadir (the data folder under the prefix).
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE vorbik_prefix)
string(REGEX REPLACE "(.)/$" "\\1" vorbik_prefix "${vorbik_prefix}")
file(READ "${vorbik_entry}" vorbik_text)
if(NOT vorbik_prefix STREQUAL "/usr")
    set(vorbik_exec "${vorbik_prefix}/games/vorbik")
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
# Written first into the build folder, one file for each prefix so that installs to two prefixes
# at once do not meet.
string(MD5 vorbik_key "${vorbik_prefix}")
set(vorbik_built "${vorbik_entries}/${vorbik_key}/${vorbik_name}")
file(WRITE "${vorbik_built}" "${vorbik_text}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${vorbik_datadir}/applications"
    TYPE FILE FILES "${vorbik_built}")
