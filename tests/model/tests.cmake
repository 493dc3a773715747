# Entity readers against recorded answers: quick, no peer needed.
tolvane_test_program(model FLAT)

# The Subsonic readers against a real Subsonic server's answers. The peer is the
# CTest fixture "supysonic" that the Subsonic client tests start and stop.
tolvane_test_program(model/live NAME model_live_tests)
if(TARGET model_live_tests)
    target_compile_definitions(model_live_tests PRIVATE
        TOLVANE_SUPYSONIC_STATE_DIR="${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer")
    # Labels and the fixture are set on the discovered tests afterwards: a list
    # value passed through gtest_discover_tests would be split.
    set(model_live_properties ${CMAKE_CURRENT_BINARY_DIR}/model_live_tests_properties.cmake)
    file(WRITE ${model_live_properties}
        "if(model_live_tests_TESTS)\n"
        "  set_tests_properties(\${model_live_tests_TESTS} PROPERTIES\n"
        "    LABELS \"model_live_tests;slow\" FIXTURES_REQUIRED supysonic)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${model_live_properties})
endif()
