# The login flow against recorded answers on loopback, the address rules and
# the connect page loaded offscreen.
tolvane_test_program(accounts FLAT)
if(TARGET accounts_tests)
    target_compile_definitions(accounts_tests PRIVATE
        TOLVANE_ARTIFACTS_DIR="${CMAKE_BINARY_DIR}/test-artifacts/accounts")
    # The screenshots once more in a real X server, typed with real key events.
    find_program(XVFB_RUN xvfb-run)
    if(XVFB_RUN)
        add_test(NAME accounts_screens_xvfb
            COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1200x24" $<TARGET_FILE:accounts_tests>
                --gtest_filter=ConnectScreens.*:ServerScreens.*)
        set_tests_properties(accounts_screens_xvfb PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;TOLVANE_ARTIFACTS_SUFFIX=xvfb"
            LABELS "accounts_tests;xvfb")
    endif()
endif()

# A login through a real Subsonic server (the CTest fixture "supysonic" that the
# Subsonic client tests start and stop), with the secret kept by a Secret
# Service of the test's own.
file(GLOB accounts_live_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/accounts/live/*.cpp)
if(accounts_live_sources)
    add_executable(accounts_live_tests ${accounts_live_sources})
    target_link_libraries(accounts_live_tests PRIVATE test_support)
    target_compile_definitions(accounts_live_tests PRIVATE
        TOLVANE_SUPYSONIC_STATE_DIR="${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer")
    # The emulator is read when the tests are discovered, so it is set first.
    set_target_properties(accounts_live_tests PROPERTIES
        BUILD_RPATH "$<TARGET_FILE_DIR:App>"
        CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh")
    gtest_discover_tests(accounts_live_tests
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    set(accounts_live_properties ${CMAKE_CURRENT_BINARY_DIR}/accounts_live_tests_properties.cmake)
    file(WRITE ${accounts_live_properties}
        "if(accounts_live_tests_TESTS)\n"
        "  set_tests_properties(\${accounts_live_tests_TESTS} PROPERTIES\n"
        "    LABELS \"accounts_live_tests;slow\" FIXTURES_REQUIRED supysonic)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${accounts_live_properties})
endif()
