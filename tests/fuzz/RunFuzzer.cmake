# Runs the fuzz target for a bounded time with a fixed seed: first every input of the kept
# corpus, then new ones, saved in a fresh working folder (never in the kept corpus). A crash
# leaves its input in the working folder as crash-*; copy it into the corpus as a regression case.
#   cmake -DFUZZER=... -DUNAVAILABLE=... -DCORPUS=... -DWORK=... -DSECONDS=... [-DLEAKS_UNCHECKED=...]
#         -P RunFuzzer.cmake
#
# libFuzzer's length control keeps its inputs short for a long while (under 600 bytes in ten
# minutes), and whole games take long inputs: the run goes without it, up to 4096 bytes an input.
# UNAVAILABLE: why the target could not be built here, as the build found when it was configured.
if(NOT FUZZER)
    message(STATUS "The fuzz test did not run: ${UNAVAILABLE}")
    return()
endif()
# LEAKS_UNCHECKED: why LeakSanitizer cannot run here, or nothing where it can.
if(LEAKS_UNCHECKED)
    message(STATUS "Leaks are not checked: ${LEAKS_UNCHECKED}")
    set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
    COMMAND ${FUZZER} -seed=1 -max_total_time=${SECONDS} -max_len=4096 -len_control=0
            -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus ${CORPUS}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The fuzzer failed (${result}); its input is in ${WORK}")
endif()

# The longest input the run kept, beside libFuzzer's own figures.
file(GLOB kept ${WORK}/corpus/*)
set(longest 0)
foreach(input IN LISTS kept)
    file(SIZE ${input} size)
    if(size GREATER longest)
        set(longest ${size})
    endif()
endforeach()
message(STATUS "The longest input kept: ${longest} bytes")
