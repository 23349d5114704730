# zev_add_test(NAME name SOURCES ... LIBS ... [TIMEOUT s] [LABELS ...] [ENVIRONMENT VAR=value...]
#              [ISOLATED] [SEPARATE sources...])
# A GoogleTest executable whose cases CTest lists one by one (NAME.Suite.Case), so a failure
# names its case and one case can be run alone (ctest -R). The cases are listed when the
# tests run, not when building, so cross builds list them through CMAKE_CROSSCOMPILING_EMULATOR
# (wine64) like they run them.
# Under Wine a process start is costly: the test NAME.batch runs every case in one process, the
# per-case tests read their results from it and NAME.run says whether that process ended well
# (scripts/wine-batch.sh). ISOLATED keeps one process per case for an executable whose cases
# must not share a process.
include(GoogleTest)
option(ZEV_WINE_BATCH "Run each Windows test executable once under Wine for all its cases" ON)
function(zev_add_test)
  cmake_parse_arguments(T "ISOLATED" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;SEPARATE" ${ARGN})
  if(NOT ZEV_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${T_SEPARATE})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gmock gtest_main)
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  if(T_SEPARATE)
    set_source_files_properties(${T_SEPARATE} TARGET_DIRECTORY ${T_NAME}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(properties TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(T_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(CMAKE_CROSSCOMPILING AND ZEV_WINE_BATCH AND NOT T_ISOLATED)
    set(results ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.results)
    set(batch ${PROJECT_SOURCE_DIR}/scripts/wine-batch.sh)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${batch};case;${results}")
    # NAME.batch runs the process; every other test of NAME needs it (and fails only when the
    # process could not start, so that the cases still give their own verdicts).
    add_test(NAME ${T_NAME}.batch COMMAND ${batch} run ${results} $<TARGET_FILE:${T_NAME}>)
    math(EXPR run_timeout "${T_TIMEOUT} * 4")
    set_tests_properties(${T_NAME}.batch PROPERTIES TIMEOUT ${run_timeout}
                         FIXTURES_SETUP ${T_NAME}.batch
                         ENVIRONMENT "ZEV_BATCH_TIMEOUT=${T_TIMEOUT};${T_ENVIRONMENT}")
    # NAME.run: how the process ended (its closing line and exit code 0).
    add_test(NAME ${T_NAME}.run COMMAND ${batch} exit ${results} $<TARGET_FILE:${T_NAME}>)
    set_tests_properties(${T_NAME}.run PROPERTIES TIMEOUT 60 FIXTURES_REQUIRED ${T_NAME}.batch)
    if(T_LABELS)
      set_tests_properties(${T_NAME}.batch ${T_NAME}.run PROPERTIES LABELS "${T_LABELS}")
    endif()
    list(APPEND properties FIXTURES_REQUIRED ${T_NAME}.batch)
  endif()
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${T_NAME}."
    EXTRA_ARGS --gtest_color=no
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${properties})
endfunction()

# zev_add_fuzzer(NAME name SOURCES ... LIBS ... SECONDS n [SEEDS folder] [ARGS libFuzzer options...])
# A libFuzzer target, built only in the fuzz preset (clang), run by CTest for a bounded time;
# the target "fuzzers" builds them all and nothing else.
# SEEDS is a folder of seed inputs in the source tree; it is read, never written (new inputs
# go to the corpus folder in the build tree). An undefined-behaviour report ends the run as a
# finding, like a crash.
function(zev_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;SECONDS;SEEDS" "SOURCES;LIBS;ARGS" ${ARGN})
  if(NOT ZEV_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 60)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined
                         -fno-sanitize-recover=undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(seeds)
  if(F_SEEDS)
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/${F_SEEDS})
  endif()
  math(EXPR limit "${F_SECONDS} + 120")
  add_test(NAME ${F_NAME}
           COMMAND ${F_NAME} -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048
                   -print_final_stats=1 ${F_ARGS} ${corpus} ${seeds})
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT ${limit} LABELS fuzz)
  set_property(GLOBAL APPEND PROPERTY ZEV_FUZZERS ${F_NAME})
endfunction()

# Header-only libraries from Debian (CLI11, nlohmann-json). Their own package configs point at
# /usr/include, which a cross compiler must never see, so both builds reach them through a
# folder that holds only links to those headers.
set(ZEV_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${ZEV_HEADER_ONLY_DIR})
foreach(entry CLI nlohmann)
  if(EXISTS /usr/include/${entry} AND NOT EXISTS ${ZEV_HEADER_ONLY_DIR}/${entry})
    file(CREATE_LINK /usr/include/${entry} ${ZEV_HEADER_ONLY_DIR}/${entry} SYMBOLIC)
  endif()
endforeach()
if(NOT EXISTS /usr/include/CLI/CLI.hpp OR NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "CLI11 and nlohmann-json are needed: run scripts/deps.sh")
endif()
add_library(zev_header_only INTERFACE)
target_include_directories(zev_header_only SYSTEM INTERFACE ${ZEV_HEADER_ONLY_DIR})
