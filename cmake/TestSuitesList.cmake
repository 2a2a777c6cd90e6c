# Run at ctest time by the include file of ostrivel_add_test_suites: lists
# PROGRAM's tests and writes LIST_FILE, one add_test per suite, with
# RELEASE_PROGRAM_DIR a second one per suite that starts a program, and one
# entry that runs the whole program shuffled.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
endif()

# Suites that run the whole program through minutes of software-drawn frames:
# on a two-core machine beside other tests they can outlast the default limit.
set(long_suites ProgramRunTest)
# Two whole runs from power-on: the first through the intro screens, the attract demo, the title, the slot
# check and the main menu, the new game's save and sequence, the level select, a level played, paused and
# won, and a level lost; then a restart to the level's record. Some 15 minutes on a large machine, over
# half an hour sanitized on two cores beside the Release run.
set(longer_suites LevelEndRoadRunTest)

# The longest entries, with about the seconds each took in a two-core run: where ctest has no timings of
# its own yet (a clean clone, as in CI) it starts the entries of the highest cost first, so that none of
# these is left to run alone at the end while the other core has nothing to do.
set(entry_costs LevelEndRoadRunTest=500 LevelEndRoadRunTest.Release=400 renderer_tests.Shuffled=180
    translated_tests.Shuffled=90 host_tests.Shuffled=70 ApplicationOnDevice=30 RasterShaderDrawTest=25
    FramebufferRendererDrawTest=25 ProgramRunTest=25 RenderContextTest=20 ProgramRunTest.Release=20
    StartupRomRunTest=20 StartupRomRunTest.Release=15)
macro(set_entry_cost name)
  foreach(entry_cost IN LISTS entry_costs)
    if(entry_cost MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL "${name}")
      string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES COST ${CMAKE_MATCH_2})\n")
    endif()
  endforeach()
endmacro()

# Suites whose tests start a program (tests/support/run_program.cpp holds its callers to the name): with
# RELEASE_PROGRAM_DIR each runs a second time, as "<suite>.Release" with the label "release", against the
# programs of that folder.
set(program_suite "RunTest(/[0-9]+)?$")

macro(add_entry name environment)
  string(APPEND content "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
  string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${environment}]==])\n")
  if(suite IN_LIST longer_suites)
    string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT 3600)\n")
  elseif(suite IN_LIST long_suites)
    string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT 1200)\n")
  endif()
  set_entry_cost("${name}")
endmacro()

# The whole program in one process, its tests in an order of their own (--gtest_shuffle), the suites that
# start a program left out: "<program>.Shuffled", with the label "shuffled". A test that passes only after
# another, or only without it, fails here. The order's seed is GoogleTest's GTEST_RANDOM_SEED from the
# environment (scripts/test.sh sets and prints it), else one of GoogleTest's choosing; either way the
# entry's output names it ("Randomizing tests' orders with a seed of ..."), and
#   <program> --gtest_shuffle --gtest_random_seed=<seed> --gtest_filter='-*RunTest.*:*RunTest/*'
# runs the same order again. Listed first, so that ctest starts it before the program's suites (the three
# longest have a cost as well, above); some six minutes of processor time for the renderer's program
# sanitized.
get_filename_component(program_name "${PROGRAM}" NAME)
set(shuffled "${program_name}.Shuffled")
set(content "add_test([==[${shuffled}]==] [==[${PROGRAM}]==] --gtest_shuffle [==[--gtest_filter=-*RunTest.*:*RunTest/*]==])\n")
string(APPEND content "set_tests_properties([==[${shuffled}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==]"
                      " LABELS shuffled TIMEOUT 1200)\n")
set_entry_cost("${shuffled}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start at the margin and end in a dot (a typed suite adds a comment); tests are indented.
  if(line MATCHES "^([^ #]+)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      continue()
    endif()
    add_entry("${suite}" "${ENVIRONMENT}")
    if(NOT RELEASE_PROGRAM_DIR STREQUAL "" AND suite MATCHES "${program_suite}")
      add_entry("${suite}.Release" "${ENVIRONMENT};OSTRIVEL_PROGRAM_DIR=${RELEASE_PROGRAM_DIR}")
      string(APPEND content "set_tests_properties([==[${suite}.Release]==] PROPERTIES LABELS release)\n")
    endif()
  endif()
endforeach()
file(WRITE "${LIST_FILE}" "${content}")
