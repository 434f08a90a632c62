cmake_minimum_required(VERSION 3.25)

# Run after a test executable is linked (cmake -P): lists its GoogleTest
# suites and writes to TESTS_FILE the CMake lists TEST_NAMES, TEST_FILTERS
# and TEST_SHARDS, one entry per CTest test: a suite, or for the suites named
# in CASE_SUITES (separated by commas) each of their cases, or for a suite
# named in SHARDED_SUITES as "Suite=N" N tests that each run every Nth of its
# cases (GoogleTest's sharding), named Suite.shard1ofN and on. A shard is
# "index/total" in TEST_SHARDS; a case of CASE_SUITES is "programs" there,
# any other test "-".
#   -D TEST_EXECUTABLE=<path> -D TESTS_FILE=<path> -D TEST_ENV_FILE=<path>
#   -D CASE_SUITES=<suite,suite…> -D SHARDED_SUITES=<suite=N,suite=N…>

# The listing runs the executable's static initialisers: give them the
# tests' own environment, never the host's folders.
include(${TEST_ENV_FILE})
foreach(entry IN LISTS KAVO_TEST_ENV)
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} name)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${entry}" ${at} -1 value)
  set(ENV{${name}} "${value}")
endforeach()

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

# A suite is a line that does not start with a space: "Suite." or
# "Prefix/Suite.  # TypeParam = …"; its cases follow, indented:
# "  Case" or "  Case/0  # GetParam() = …".
string(REPLACE "," ";" case_suites "${CASE_SUITES}")
string(REPLACE "," ";" sharded_suites "${SHARDED_SUITES}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
set(filters "")
set(shards "")
set(suite "")
set(per_case FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    # A parameterised suite is named with or without its instantiation.
    string(REGEX REPLACE "^.*/" "" bare "${suite}")
    set(per_case FALSE)
    if(suite IN_LIST case_suites OR bare IN_LIST case_suites)
      set(per_case TRUE)
    endif()
    # GoogleTest runs no disabled test unless asked to.
    if(suite MATCHES "(^|/)DISABLED_")
      set(suite "")
    elseif(NOT per_case)
      set(total 0)
      foreach(entry IN LISTS sharded_suites)
        # if() evaluates parentheses first: the match is tested on its own.
        if(entry MATCHES "^(.+)=([0-9]+)$")
          if(CMAKE_MATCH_1 STREQUAL suite OR CMAKE_MATCH_1 STREQUAL bare)
            set(total ${CMAKE_MATCH_2})
          endif()
        endif()
      endforeach()
      if(total GREATER 1)
        math(EXPR last "${total} - 1")
        foreach(index RANGE ${last})
          math(EXPR number "${index} + 1")
          list(APPEND names "${suite}.shard${number}of${total}")
          list(APPEND filters "${suite}.*")
          list(APPEND shards "${index}/${total}")
        endforeach()
      else()
        list(APPEND names "${suite}")
        list(APPEND filters "${suite}.*")
        list(APPEND shards "-")
      endif()
    endif()
  elseif(per_case AND NOT suite STREQUAL "" AND line MATCHES "^  ([A-Za-z0-9_/]+)")
    set(case "${CMAKE_MATCH_1}")
    if(NOT case MATCHES "^DISABLED_")
      list(APPEND names "${suite}.${case}")
      list(APPEND filters "${suite}.${case}")
      list(APPEND shards "programs")
    endif()
  endif()
endforeach()
if(NOT names)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test:\n${listing}")
endif()

file(WRITE "${TESTS_FILE}.new"
     "set(TEST_NAMES \"${names}\")\nset(TEST_FILTERS \"${filters}\")\nset(TEST_SHARDS \"${shards}\")\n")
file(RENAME "${TESTS_FILE}.new" "${TESTS_FILE}")
