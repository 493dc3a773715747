# The now-playing views' rules and view models, on real player globals with
# players whose reports the tests make.
tolvane_test_program(nowplaying FLAT)

# The suggestions against a real Subsonic server on loopback: the CTest fixture
# "supysonic" that the Subsonic client tests start and stop.
tolvane_test_program(nowplaying/live NAME nowplaying_live_tests LABELS slow PROPERTIES "FIXTURES_REQUIRED;supysonic")
if(TARGET nowplaying_tests)
    target_compile_definitions(nowplaying_tests PRIVATE
        TOLVANE_ARTIFACTS_DIR="${CMAKE_BINARY_DIR}/test-artifacts/nowplaying")
endif()
