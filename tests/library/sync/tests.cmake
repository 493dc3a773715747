# The library synchronisation, recommendations and search on real database
# files with a fake client, and a synchronisation killed in the middle of a write.
tolvane_test_program(library/sync FLAT NAME library_sync_tests)

# The synchronisation against its own Subsonic peer on loopback: tracks are
# added and removed, so it does not share the fixture's peer. Slow.
tolvane_test_program(library/sync/live NAME library_sync_live_tests LABELS slow PROPERTIES "TIMEOUT;600")
