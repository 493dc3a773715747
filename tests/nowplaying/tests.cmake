# The now-playing views' rules and view models, on real player globals with
# players whose reports the tests make.
tolvane_test_program(nowplaying)
