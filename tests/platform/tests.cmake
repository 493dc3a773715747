# The credential store needs a Secret Service: every case runs through a wrapper
# that gives it a private D-Bus session with an unlocked keyring of its own.
# The NoSecretService cases run without one, on a bus address that leads nowhere.
file(GLOB platform_test_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/platform/*.h)
if(platform_test_sources)
    add_executable(platform_tests ${platform_test_sources})
    target_link_libraries(platform_tests PRIVATE test_support)
    set_target_properties(platform_tests PROPERTIES
        BUILD_RPATH "$<TARGET_FILE_DIR:App>"
        CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh")
    gtest_discover_tests(platform_tests
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_FILTER "-NoSecretService.*"
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS platform_tests)
    add_test(NAME NoSecretService.SecretsStayInMemoryAndOutOfTheFile
        COMMAND $<TARGET_FILE:platform_tests> --gtest_filter=NoSecretService.*)
    set_tests_properties(NoSecretService.SecretsStayInMemoryAndOutOfTheFile PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tolvane-test-bus"
        LABELS "platform_tests")
endif()
