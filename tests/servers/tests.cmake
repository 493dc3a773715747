# The framework's own tests, then one program per server kind, so a kind's tests
# build and run on their own.
tolvane_test_program(servers FLAT)
file(GLOB server_kind_folders LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/servers/*)
foreach(dir IN LISTS server_kind_folders)
    if(IS_DIRECTORY ${dir})
        get_filename_component(kind ${dir} NAME)
        if(EXISTS ${dir}/tests.cmake)
            include(${dir}/tests.cmake)
        else()
            tolvane_test_program(servers/${kind})
        endif()
    endif()
endforeach()
