# Replayed answers: quick, no peer needed.
tolvane_test_program(servers/subsonic FLAT)

# A real Subsonic server on loopback, started once for every live test and
# stopped by its pid afterwards. Labelled slow so a quick local run can skip it.
set(supysonic_state ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
add_test(NAME supysonic_peer_start
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/supysonic/start.sh ${supysonic_state})
set_tests_properties(supysonic_peer_start PROPERTIES
    FIXTURES_SETUP supysonic LABELS slow TIMEOUT 120)
add_test(NAME supysonic_peer_stop
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/supysonic/stop.sh ${supysonic_state})
set_tests_properties(supysonic_peer_stop PROPERTIES
    FIXTURES_CLEANUP supysonic LABELS slow TIMEOUT 30)

tolvane_test_program(servers/subsonic/live NAME servers_subsonic_live_tests)
if(TARGET servers_subsonic_live_tests)
    # The tests read the peer's port from this folder (TOLVANE_SUPYSONIC_STATE overrides it).
    target_compile_definitions(servers_subsonic_live_tests PRIVATE
        TOLVANE_SUPYSONIC_STATE_DIR="${supysonic_state}")
    # gtest_discover_tests flattens list-valued PROPERTIES (two labels become a
    # label and a stray property), so the labels and the fixture are set on the
    # discovered tests afterwards, from a file CTest reads after the test list.
    set(live_properties ${CMAKE_CURRENT_BINARY_DIR}/servers_subsonic_live_tests_properties.cmake)
    file(WRITE ${live_properties}
        "if(servers_subsonic_live_tests_TESTS)\n"
        "  set_tests_properties(\${servers_subsonic_live_tests_TESTS} PROPERTIES\n"
        "    LABELS \"servers_subsonic_live_tests;slow\" FIXTURES_REQUIRED supysonic)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${live_properties})
endif()
