# How a module of this tree becomes targets: a folder of sources becomes one
# static library (or an interface library when it holds only headers), and a
# folder of tests becomes one GoogleTest executable registered with CTest.

add_library(kavo_warnings INTERFACE)
target_compile_options(kavo_warnings INTERFACE -Wall -Wextra -Werror)
# g++ 12 at -O3 reports false -Wrestrict overlaps inside libstdc++'s
# std::string (GCC bug 105329) and false uninitialised reads through
# std::optional and std::string members; neither is a finding of our code, so
# they stay warnings there instead of stopping optimised builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kavo_warnings INTERFACE -Wno-restrict -Wno-error=maybe-uninitialized)
endif()

# In a unity build every source is an included file, so GCC takes a type from
# a source's unnamed namespace used in a class outside it (a test fixture and
# its TEST_F classes) for one shared between translation units.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(kavo_warnings INTERFACE -Wno-subobject-linkage)
endif()

# Tests never see the host's configuration: every test process gets its own
# XDG roots under the build tree, and fixtures point them at temporary folders.
set(KAVO_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
set(KAVO_TEST_ENV
    "HOME=${KAVO_TEST_HOME}"
    "XDG_CONFIG_HOME=${KAVO_TEST_HOME}/config"
    "XDG_STATE_HOME=${KAVO_TEST_HOME}/state"
    "XDG_DATA_HOME=${KAVO_TEST_HOME}/data"
    "XDG_DATA_DIRS=${KAVO_TEST_HOME}/data-dirs"
    "XDG_RUNTIME_DIR=${KAVO_TEST_HOME}/runtime"
    "KAVO_UI_HEADLESS=1"
    "KAVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
# The tests' temporary folders go to a file system in memory where there is
# one: the program syncs every file it saves, and on a busy disk those syncs
# were most of many tests' time.
if(IS_DIRECTORY /dev/shm)
  list(APPEND KAVO_TEST_ENV "TMPDIR=/dev/shm")
endif()
# Read by the suite listing and by CTest; a bracket argument keeps the list.
# A TMPDIR set where CTest runs is the tests' temporary folder instead, so
# the tests run in whatever folder the machine gives them.
set(KAVO_TEST_ENV_FILE ${CMAKE_BINARY_DIR}/kavo_test_env.cmake)
file(WRITE ${KAVO_TEST_ENV_FILE} "set(KAVO_TEST_ENV [==[${KAVO_TEST_ENV}]==])
if(NOT \"\$ENV{TMPDIR}\" STREQUAL \"\")
  list(FILTER KAVO_TEST_ENV EXCLUDE REGEX \"^TMPDIR=\")
  list(APPEND KAVO_TEST_ENV \"TMPDIR=\$ENV{TMPDIR}\")
endif()
")
set(KAVO_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KavoTestSuites.cmake)

# kavo_library(<target> SOURCES_DIR <dir> [INCLUDE_DIRS ...] [DEPS ...])
function(kavo_library target)
  cmake_parse_arguments(ARG "" "SOURCES_DIR" "INCLUDE_DIRS;DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${ARG_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE kavo_warnings)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${ARG_INCLUDE_DIRS})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# kavo_tests(<target> TESTS_DIR <dir> [DEPS ...])
function(kavo_tests target)
  cmake_parse_arguments(ARG "" "TESTS_DIR" "DEPS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KAVO_CLAIMED_TEST_DIRS ${ARG_TESTS_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_TESTS_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${ARG_TESTS_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} kavo_test_support GTest::gmock GTest::gtest_main kavo_warnings)
  kavo_test_suites(${target})
endfunction()

# Stops the configure when a test source lies in no folder that a module's
# tests claim: after a module is renamed, its old test folder would otherwise
# be built by nothing and its tests would silently stop running.
include(${CMAKE_CURRENT_LIST_DIR}/StrayTestFolders.cmake)
function(kavo_check_test_folders)
  get_property(claimed GLOBAL PROPERTY KAVO_CLAIMED_TEST_DIRS)
  kavo_stray_test_folders(stray ROOTS ${ARGN} CLAIMED ${claimed} BASE ${PROJECT_SOURCE_DIR})
  if(stray)
    list(JOIN stray "\n  " folders)
    message(FATAL_ERROR "These folders hold test sources that no module builds; move them to the test "
                        "folder of the module they test (its folder's name):\n  ${folders}")
  endif()
endfunction()

# One CTest test per GoogleTest suite, named after the suite and running its
# cases in one process: a sanitized test process spends most of a second
# before and after its tests, so one per case cost more than most cases.
# Suites whose every case starts programs of its own (an X server, the
# program itself) gain nothing from sharing a process and run one case per
# test instead, named Suite.Case: list them in the executable's property
# KAVO_TEST_CASE_SUITES; such a test counts as two processors for
# `ctest -j`, since the programs it starts run beside it. A suite whose cases
# share a process well but take long together runs as N tests of every Nth
# case each: list it as "Suite=N" in KAVO_TEST_SHARDED_SUITES. The tests are
# listed once the executable is linked.
function(kavo_test_suites target)
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_list.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}> -D TESTS_FILE=${tests_file}
            -D TEST_ENV_FILE=${KAVO_TEST_ENV_FILE}
            "-D CASE_SUITES=$<JOIN:$<TARGET_PROPERTY:${target},KAVO_TEST_CASE_SUITES>,$<COMMA>>"
            "-D SHARDED_SUITES=$<JOIN:$<TARGET_PROPERTY:${target},KAVO_TEST_SHARDED_SUITES>,$<COMMA>>"
            -P ${KAVO_TEST_SUITES_SCRIPT}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT "include([==[${KAVO_TEST_ENV_FILE}]==])
if(EXISTS [==[${tests_file}]==])
  include([==[${tests_file}]==])
  foreach(name filter shard IN ZIP_LISTS TEST_NAMES TEST_FILTERS TEST_SHARDS)
    add_test(\"\${name}\" [==[$<TARGET_FILE:${target}>]==] \"--gtest_filter=\${filter}\")
    set(environment \"\${KAVO_TEST_ENV}\")
    set(processors 1)
    if(shard MATCHES \"^([0-9]+)/([0-9]+)$\")
      list(APPEND environment \"GTEST_SHARD_INDEX=\${CMAKE_MATCH_1}\" \"GTEST_TOTAL_SHARDS=\${CMAKE_MATCH_2}\")
    elseif(shard STREQUAL \"programs\")
      set(processors 2)
    endif()
    set_tests_properties(\"\${name}\" PROPERTIES
      ENVIRONMENT \"\${environment}\" PROCESSORS \${processors} TIMEOUT 300 LABELS ${target}
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
  endforeach()
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Code that runs once per page, request or command rather than every frame
# is optimised for size in the optimised build: it is most of the program,
# and smaller code keeps less of it resident (about 2 MiB once every page has
# been opened). The toolkit's per-frame code (kavo_ui*) stays at -O2.
function(kavo_optimise_for_size target)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Os>)
  endif()
endfunction()

# A module of the platform stand-in: platform/src/<name>, tests in platform/tests/<name>.
function(platform_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  kavo_library(${name}
    SOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR}
    INCLUDE_DIRS ${PROJECT_SOURCE_DIR}/platform/include
    DEPS ${ARG_DEPS}
    EXCLUDE ${ARG_EXCLUDE})
  if(TARGET ${name} AND NOT name MATCHES "^kavo_ui")
    kavo_optimise_for_size(${name})
  endif()
  kavo_tests(${name}_tests
    TESTS_DIR ${PROJECT_SOURCE_DIR}/platform/tests/${name}
    DEPS ${name} ${ARG_TEST_DEPS})
endfunction()

# A module of the program: apps/settings/src/<name>, tests in apps/settings/tests/<name>;
# a module in a deeper folder (a pane: panes/<name>) names it with FOLDER.
function(settings_module name)
  cmake_parse_arguments(ARG "" "FOLDER" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${name})
  endif()
  kavo_library(settings_${name}
    SOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR}
    INCLUDE_DIRS ${PROJECT_SOURCE_DIR}/apps/settings/src
    DEPS ${ARG_DEPS}
    EXCLUDE ${ARG_EXCLUDE})
  if(TARGET settings_${name})
    kavo_optimise_for_size(settings_${name})
  endif()
  kavo_tests(settings_${name}_tests
    TESTS_DIR ${PROJECT_SOURCE_DIR}/apps/settings/tests/${ARG_FOLDER}
    DEPS settings_${name} ${ARG_TEST_DEPS})
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(kavo_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kavo_bench(<target> SOURCES ... DEPS ...): a Google Benchmark executable.
function(kavo_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main kavo_warnings)
endfunction()
