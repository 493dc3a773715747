# The database layer: rows, filters, schema and deletions on real files.
tolvane_test_program(library FLAT)

# The repository operations on real database files with a fake client.
tolvane_test_program(library/repository NAME library_repository_tests)

# Every other subfolder is a program of its own (library_<folder>_tests), or
# registers itself with a tests.cmake of its own.
file(GLOB library_test_folders LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/library
    ${CMAKE_CURRENT_SOURCE_DIR}/library/*)
foreach(folder IN LISTS library_test_folders)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/library/${folder} OR folder STREQUAL "repository"
       OR folder STREQUAL "live")
        continue()
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/library/${folder}/tests.cmake)
        include(${CMAKE_CURRENT_SOURCE_DIR}/library/${folder}/tests.cmake)
    else()
        tolvane_test_program(library/${folder})
    endif()
endforeach()

# The repository round trip through a real Subsonic server on loopback, in
# direct mode. The peer is the CTest fixture "supysonic" that the Subsonic
# client tests start and stop.
tolvane_test_program(library/live NAME library_live_tests LABELS slow PROPERTIES "FIXTURES_REQUIRED;supysonic")
