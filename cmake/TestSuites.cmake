# One ctest entry per test suite of a GoogleTest program, found when ctest
# starts (the program lists its tests; the list is made again whenever the
# program, the include file that hands over the entries' settings or the
# script that writes the list is newer than it), and one that runs the whole
# program shuffled (cmake/TestSuitesList.cmake). A suite's tests share one
# process: a sanitized test program costs most of a second to start, so
# starting it once per test would cost more than most tests do.
#
#   ostrivel_add_test_suites(<target> [ENVIRONMENT <var=value;...>])
#
# With OSTRIVEL_RELEASE_PROGRAM_DIR set to a Release build folder (scripts/test.sh sets it), each suite
# whose name ends in RunTest (the suites whose tests start a program) gets a second entry,
# "<suite>.Release" with the label "release", that starts the programs of that folder instead
# (OSTRIVEL_PROGRAM_DIR, read by tests/support/run_program.cpp).
set(OSTRIVEL_RELEASE_PROGRAM_DIR "" CACHE PATH
    "A Release build folder whose programs the suites that start a program run against too (none when empty)")

set(OSTRIVEL_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

function(ostrivel_add_test_suites target)
  cmake_parse_arguments(SUITES "" "" "ENVIRONMENT" ${ARGN})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  set(program $<TARGET_FILE:${target}>)
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(NOT EXISTS [==[${list_file}]==] OR [==[${program}]==] IS_NEWER_THAN [==[${list_file}]==]
   OR [==[${include_file}]==] IS_NEWER_THAN [==[${list_file}]==]
   OR [==[${OSTRIVEL_TEST_SUITES_SCRIPT}]==] IS_NEWER_THAN [==[${list_file}]==])
  execute_process(COMMAND [==[${CMAKE_COMMAND}]==] -D [==[PROGRAM=${program}]==]
                  -D [==[LIST_FILE=${list_file}]==] -D [==[ENVIRONMENT=${SUITES_ENVIRONMENT}]==]
                  -D [==[RELEASE_PROGRAM_DIR=${OSTRIVEL_RELEASE_PROGRAM_DIR}]==]
                  -P [==[${OSTRIVEL_TEST_SUITES_SCRIPT}]==]
                  RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR [==[listing the tests of ${program} failed]==])
  endif()
endif()
include([==[${list_file}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
