# Fails, naming each file and line, when a C++ source under ROOT starts a
# process itself (spawn, spawn_prepared, posix_spawn, popen, system, fork,
# vfork or an exec call) outside the folders that ALLOWED lists, relative to
# ROOT and separated by ';'. The window's thread must never wait on a
# process: commands run in jobs that the worker starter puts on workers.
#
#   cmake -DROOT=<folder> [-DALLOWED=<folder>;...] -P NoProcessStarts.cmake

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT must name a folder, not \"${ROOT}\"")
endif()

set(starts "spawn|spawn_prepared|posix_spawnp?|popen|system|v?fork|exec[lv]p?e?|execvpe|execveat|fexecve")
# The name as a whole word, then the call's parenthesis.
set(call "(^|[^A-Za-z0-9_])(${starts})[ \t]*\\(")

file(GLOB_RECURSE sources LIST_DIRECTORIES false "${ROOT}/*.cpp" "${ROOT}/*.hpp" "${ROOT}/*.h" "${ROOT}/*.cc")
list(SORT sources)

set(found "")
set(scanned 0)
foreach(source IN LISTS sources)
  file(RELATIVE_PATH relative "${ROOT}" "${source}")
  set(allowed FALSE)
  foreach(folder IN LISTS ALLOWED)
    if(relative MATCHES "^${folder}/")
      set(allowed TRUE)
    endif()
  endforeach()
  if(allowed)
    continue()
  endif()
  math(EXPR scanned "${scanned} + 1")
  file(READ "${source}" text)
  # Escapes, brackets and semicolons would change how the text splits into
  # lines: only the calls matter here, so they become plain characters.
  string(REGEX REPLACE "\\\\[^\n]" "%%" text "${text}")
  string(REPLACE "\\" "%" text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  set(in_comment FALSE)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # Comments and the contents of string literals say nothing is called.
    if(in_comment)
      if(NOT line MATCHES "\\*/")
        continue()
      endif()
      string(REGEX REPLACE "^.*\\*/" "" line "${line}")
      set(in_comment FALSE)
    endif()
    string(REGEX REPLACE "'(%%|[^'])'" "''" line "${line}")
    string(REGEX REPLACE "\"[^\"]*\"" "\"\"" line "${line}")
    string(REGEX REPLACE "/\\*.*\\*/" "" line "${line}")
    string(REGEX REPLACE "//.*$" "" line "${line}")
    if(line MATCHES "/\\*")
      string(REGEX REPLACE "/\\*.*$" "" line "${line}")
      set(in_comment TRUE)
    endif()
    if(line MATCHES "${call}")
      list(APPEND found "${source}:${number}: ${CMAKE_MATCH_2}(")
    endif()
  endforeach()
endforeach()

if(scanned EQUAL 0)
  message(FATAL_ERROR "no sources to scan under ${ROOT}")
endif()
if(found)
  list(JOIN found "\n" report)
  message(FATAL_ERROR
    "A process is started outside the worker starter; run the command in a job "
    "started through the worker starter (workers/worker_starter.hpp), for "
    "instance with bounded_command::run:\n${report}")
endif()
message(STATUS "${scanned} sources start no process of their own")
