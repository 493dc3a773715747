tolvane_test_program(playback FLAT)
# The media-controls test drives the audio engine directly, without the program's loader.
target_link_libraries(playback_tests PRIVATE PkgConfig::MPV)

# Songs played, downloaded and reported against a real Subsonic server on
# loopback: the CTest fixture "supysonic" that the Subsonic client tests start and stop.
tolvane_test_program(playback/live NAME playback_live_tests LABELS slow PROPERTIES "FIXTURES_REQUIRED;supysonic")

# Hides the loopback flag from the DLNA renderer under test, which otherwise
# refuses to serve on "lo"; loaded only inside a private network namespace.
add_library(loopback_shim MODULE ${CMAKE_CURRENT_LIST_DIR}/LoopbackShim.cc)
target_link_libraries(loopback_shim PRIVATE ${CMAKE_DL_LIBS})
# Preloaded into a program built without sanitizers, so it must not need their runtime.
target_compile_options(loopback_shim PRIVATE -fno-sanitize=all)
target_link_options(loopback_shim PRIVATE -fno-sanitize=all)
add_dependencies(playback_tests loopback_shim)
target_compile_definitions(playback_tests PRIVATE
    TOLVANE_LOOPBACK_SHIM="$<TARGET_FILE:loopback_shim>"
    TOLVANE_NODE_DIR="${CMAKE_BINARY_DIR}/test-node"
    TOLVANE_PLAYBACK_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")
