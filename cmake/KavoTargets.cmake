# How a module of this tree becomes targets: a folder of sources becomes one
# static library (or an interface library when it holds only headers), and a
# folder of tests becomes one GoogleTest executable registered with CTest.

include(GoogleTest)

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
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_TESTS_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${ARG_TESTS_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} kavo_test_support GTest::gmock GTest::gtest_main kavo_warnings)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # The discovery writes list-valued properties out word by word, which would
  # keep only the first variable; the environment is set after it instead.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_env.cmake)
  file(WRITE ${env_file} "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${KAVO_TEST_ENV}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# A module of the platform stand-in: platform/src/<name>, tests in platform/tests/<name>.
function(platform_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  kavo_library(${name}
    SOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR}
    INCLUDE_DIRS ${PROJECT_SOURCE_DIR}/platform/include
    DEPS ${ARG_DEPS}
    EXCLUDE ${ARG_EXCLUDE})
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
