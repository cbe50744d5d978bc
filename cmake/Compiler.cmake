# How every target of the project is compiled: C++20 without compiler extensions, the warnings
# (errors with VORBIK_WERROR), and with VORBIK_SANITIZE AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report ends the program. Included by the main build and
# by the fuzzer's own build, which is always sanitized.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

if(MSVC)
    # The sources and their narrow string literals are UTF-8: the Japanese texts reach Qt so.
    add_compile_options(/utf-8 /W4 /permissive-)
    set(warnings_as_errors /WX)
else()
    add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast)
    set(warnings_as_errors -Werror)
endif()
if(VORBIK_WERROR)
    add_compile_options(${warnings_as_errors})
endif()

if(VORBIK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
