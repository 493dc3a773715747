# The home lists, the task strip and panel, the download manager and the file
# dialogs: their models on real library files, their screens offscreen.
tolvane_test_program(home)
if(TARGET home_tests)
    target_compile_definitions(home_tests PRIVATE
        TOLVANE_ARTIFACTS_DIR="${CMAKE_BINARY_DIR}/test-artifacts/home")
    find_program(XVFB_RUN xvfb-run)
    if(XVFB_RUN)
        add_test(NAME home_screens_xvfb
            COMMAND ${XVFB_RUN} -a -s "-screen 0 2000x1200x24" $<TARGET_FILE:home_tests> --gtest_filter=HomeScreens.*:*TaskScreens.*)
        set_tests_properties(home_screens_xvfb PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;TOLVANE_ARTIFACTS_SUFFIX=xvfb"
            LABELS "home_tests;xvfb")
    endif()
endif()
