# Checks kavo_stray_test_folders on a small tree made under WORK: a claimed
# folder, a stray one left behind by a rename, and a folder without sources.
#
#   cmake -DWORK=<empty folder> -P StrayTestFoldersCheck.cmake

include(${CMAKE_CURRENT_LIST_DIR}/StrayTestFolders.cmake)

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/tests/pane_lists/list_orders_test.cpp "")
file(WRITE ${WORK}/tests/panes/network/deep/network_page_test.cpp "")
file(WRITE ${WORK}/tests/shared/list_steps_test.cpp "")
file(WRITE ${WORK}/tests/section_nodes/fixtures/evdev.xml "")
file(WRITE ${WORK}/other/sections/section_query_test.cpp "")

kavo_stray_test_folders(stray
  ROOTS ${WORK}/tests ${WORK}/other
  CLAIMED ${WORK}/tests/pane_lists ${WORK}/tests/panes/network ${WORK}/tests/section_nodes
  BASE ${WORK})
set(expected "other/sections;tests/shared")
if(NOT stray STREQUAL expected)
  message(FATAL_ERROR "stray folders: \"${stray}\", expected \"${expected}\"")
endif()

# A claimed folder whose name only begins like a stray one's claims nothing else.
file(WRITE ${WORK}/tests/pane_lists_old/list_steps_test.cpp "")
kavo_stray_test_folders(stray ROOTS ${WORK}/tests CLAIMED ${WORK}/tests/pane_lists ${WORK}/tests/panes/network
  ${WORK}/tests/section_nodes ${WORK}/tests/shared BASE ${WORK})
if(NOT stray STREQUAL "tests/pane_lists_old")
  message(FATAL_ERROR "stray folders: \"${stray}\", expected \"tests/pane_lists_old\"")
endif()
file(REMOVE_RECURSE ${WORK})
