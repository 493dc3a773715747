# Entity readers against recorded answers: quick, no peer needed.
tolvane_test_program(model FLAT)

# The Subsonic readers against a real Subsonic server's answers. The peer is the
# CTest fixture "supysonic" that the Subsonic client tests start and stop.
tolvane_test_program(model/live NAME model_live_tests LABELS slow PROPERTIES "FIXTURES_REQUIRED;supysonic")
