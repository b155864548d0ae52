# libFuzzer targets, built with clang (which has libFuzzer) whatever compiler the rest of the
# project uses, so each target compiles its few sources itself. They are built and run, for a
# bounded time each, in the sanitizer tree only; TARNWICK_FUZZ is set when they can be.
# New inputs go to the build folder; the seeds are only read. TARNWICK_FUZZ_SECONDS in the
# environment overrides the configured time (`make fuzz` uses it).
set(TARNWICK_FUZZ OFF)
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
  return()
endif()
find_program(TARNWICK_CLANGXX NAMES clang++ clang++-14)
if(NOT TARNWICK_CLANGXX)
  message(STATUS "clang++ not found: no fuzz targets")
  return()
endif()
set(TARNWICK_FUZZ ON)
set(TARNWICK_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz test runs")

# tarnwick_add_fuzz_target(name SEEDS dir MAX_LEN bytes SOURCES ... HEADERS ...)
function(tarnwick_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "SEEDS;MAX_LEN" "SOURCES;HEADERS" ${ARGN})
  set(exe ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${exe}
    COMMAND ${TARNWICK_CLANGXX} -std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${CMAKE_SOURCE_DIR} ${ARG_SOURCES} -o ${exe}
    DEPENDS ${ARG_SOURCES} ${ARG_HEADERS}
    COMMENT "Building the fuzz target ${name} with clang")
  add_custom_target(${name}_target ALL DEPENDS ${exe})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
    COMMAND sh -c "exec \"$0\" -max_total_time=\${TARNWICK_FUZZ_SECONDS:-${TARNWICK_FUZZ_SECONDS}} -timeout=10 -rss_limit_mb=2048 -max_len=${ARG_MAX_LEN} \"$1\" \"$2\""
            ${exe} ${corpus} ${ARG_SEEDS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS fuzz ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()

