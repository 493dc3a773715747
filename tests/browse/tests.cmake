# The library screens' list controllers and models, on fake sources and real library files.
tolvane_test_program(browse FLAT)
if(TARGET browse_tests)
    target_compile_definitions(browse_tests PRIVATE
        TOLVANE_ARTIFACTS_DIR="${CMAKE_BINARY_DIR}/test-artifacts/browse")
    # The genres page reads a recorded Emby answer through the real client, and
    # the artist page's automatic match recorded Plex answers.
    target_link_libraries(browse_tests PRIVATE MediaBrowserHarness_objects PlexHarness_objects)
    # The screenshots once more in a real X server.
    find_program(XVFB_RUN xvfb-run)
    if(XVFB_RUN)
        add_test(NAME browse_screens_xvfb
            COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1200x24" $<TARGET_FILE:browse_tests>
                --gtest_filter=SongListScreens.*)
        set_tests_properties(browse_screens_xvfb PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;TOLVANE_ARTIFACTS_SUFFIX=xvfb"
            LABELS "browse_tests;xvfb")
    endif()
endif()

# The genres page on the shared Subsonic peer (the CTest fixture "supysonic").
tolvane_test_program(browse/live NAME browse_live_tests LABELS slow PROPERTIES "FIXTURES_REQUIRED;supysonic")
