# Runs the fuzz target for a bounded time with a fixed seed: first every input of the kept
# corpus, then new ones, saved in a fresh working folder (never in the kept corpus). A crash
# leaves its input in the working folder as crash-*; copy it into the corpus as a regression case.
#   cmake -DFUZZER=... -DCORPUS=... -DWORK=... -DSECONDS=... -P RunFuzzer.cmake
if(NOT FUZZER)
    message(FATAL_ERROR "The fuzz test needs clang++ with libFuzzer: install the Debian packages "
                        "clang and libclang-rt-14-dev (scripts/test installs them)")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
    COMMAND ${FUZZER} -seed=1 -max_total_time=${SECONDS} -max_len=4096 -print_final_stats=1
            -artifact_prefix=${WORK}/ ${WORK}/corpus ${CORPUS}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The fuzzer failed (${result}); its input is in ${WORK}")
endif()
