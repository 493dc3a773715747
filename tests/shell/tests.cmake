# Shell view models and helpers, and the shell's QML loaded offscreen.
tolvane_test_program(shell)
if(TARGET shell_tests)
    target_compile_definitions(shell_tests PRIVATE
        TOLVANE_ARTIFACTS_DIR="${CMAKE_BINARY_DIR}/test-artifacts/shell")
    # The screenshots once more in a real X server.
    find_program(XVFB_RUN xvfb-run)
    if(XVFB_RUN)
        add_test(NAME shell_screens_xvfb
            COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1200x24" $<TARGET_FILE:shell_tests> --gtest_filter=Screens.*:ViewScreens.*)
        set_tests_properties(shell_screens_xvfb PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;TOLVANE_ARTIFACTS_SUFFIX=xvfb"
            LABELS "shell_tests;xvfb")
    endif()
endif()
