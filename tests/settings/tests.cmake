# The settings pages: their rows and actions on a temporary settings file, and
# the pages drawn by the settings-list kit offscreen (and under Xvfb).
tolvane_test_program(settings)
if(TARGET settings_tests)
    target_compile_definitions(settings_tests PRIVATE
        TOLVANE_ARTIFACTS_DIR="${CMAKE_BINARY_DIR}/test-artifacts/settings")
    find_program(XVFB_RUN xvfb-run)
    if(XVFB_RUN)
        add_test(NAME settings_screens_xvfb
            COMMAND ${XVFB_RUN} -a -s "-screen 0 2000x1200x24" $<TARGET_FILE:settings_tests> --gtest_filter=SettingsScreenPages.*)
        set_tests_properties(settings_screens_xvfb PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;TOLVANE_ARTIFACTS_SUFFIX=xvfb"
            LABELS "settings_tests;xvfb")
    endif()
endif()
