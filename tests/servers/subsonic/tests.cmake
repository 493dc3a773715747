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

# The tests read the peer's port from its state folder (TOLVANE_SUPYSONIC_STATE overrides it).
tolvane_test_program(servers/subsonic/live NAME servers_subsonic_live_tests LABELS slow
    PROPERTIES "FIXTURES_REQUIRED;supysonic")
