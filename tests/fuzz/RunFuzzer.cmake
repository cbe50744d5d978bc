# Runs the fuzz target for a bounded time with a fixed seed: first every input of the kept
# corpus, then new ones, saved in a fresh working folder (never in the kept corpus). A crash
# leaves its input in the working folder as crash-*; copy it into the corpus as a regression case.
#   cmake -DFUZZER=... -DCORPUS=... -DWORK=... -DSECONDS=... -P RunFuzzer.cmake
#
# The time is spent in two rounds over one working corpus. libFuzzer's length control keeps its
# inputs short for a long while (under 600 bytes in ten minutes), and whole games take long
# inputs: the first quarter grows the corpus with the length control on, the rest goes on from
# there without it, up to 4096 bytes an input.
if(NOT FUZZER)
    message(FATAL_ERROR "The fuzz test needs clang++ with libFuzzer: install the Debian packages "
                        "clang and libclang-rt-14-dev (scripts/test installs them)")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
# Runs libFuzzer for some seconds over the working corpus and the kept one, with the options
# given; any failure ends the test.
function(fuzz seconds)
    if(seconds LESS_EQUAL 0)
        return()
    endif()
    execute_process(
        COMMAND ${FUZZER} -seed=1 -max_total_time=${seconds} -max_len=4096 ${ARGN}
                -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus ${CORPUS}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "The fuzzer failed (${result}); its input is in ${WORK}")
    endif()
endfunction()
math(EXPR with_length_control "(${SECONDS} + 3) / 4")
math(EXPR without_length_control "${SECONDS} - ${with_length_control}")
fuzz(${with_length_control})
fuzz(${without_length_control} -len_control=0)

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
