# The program a user starts, not a test main: started, left running, then ended.
add_test(NAME Program.StartsStaysUpAndEndsCleanly
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/program_test.py $<TARGET_FILE:Tolvane>)
set_tests_properties(Program.StartsStaysUpAndEndsCleanly PROPERTIES LABELS "program" TIMEOUT 180)

# Three starts on one home, on a private session bus with a keyring of its own:
# the queue one start leaves is the queue the next one shows.
add_test(NAME Program.RestoresTheQueueOfTheLastRun
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
        ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/queue_restore_test.py $<TARGET_FILE:Tolvane>)
set_tests_properties(Program.RestoresTheQueueOfTheLastRun PROPERTIES LABELS "program" TIMEOUT 240)

# A start whose audio engine does not load: the window comes up, then the
# program ends with the engine's framed message and 1.
add_test(NAME Program.EndsWithTheEnginesMessageWhenItsLibraryDoesNotLoad
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/engine_check_test.py $<TARGET_FILE:Tolvane>)
set_tests_properties(Program.EndsWithTheEnginesMessageWhenItsLibraryDoesNotLoad PROPERTIES LABELS "program" TIMEOUT 120)

add_executable(coroutine_probe ${CMAKE_CURRENT_SOURCE_DIR}/launcher/coroutine_probe.cpp)
target_link_libraries(coroutine_probe PRIVATE Qt6::Core QCoro6::Core)
add_test(NAME CoroutineShapes.MatchTheRulesForThisCompiler COMMAND coroutine_probe)
set_tests_properties(CoroutineShapes.MatchTheRulesForThisCompiler PROPERTIES LABELS "program")

# The shapes the probe shows unsafe stay out of the tree.
add_test(NAME CoroutineShapes.NoBannedShapeInTheSources
    COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-coroutines
        ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
add_test(NAME CoroutineShapes.CheckRejectsEachBannedShape
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/check_coroutines_test.py)

# The program as a desktop window in a real X server (Xvfb), on a private
# session bus with a keyring of its own.
find_program(XVFB_PROGRAM Xvfb)
if(XVFB_PROGRAM)
    add_test(NAME Program.BehavesAsADesktopWindow
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/window_test.py $<TARGET_FILE:Tolvane>)
    set_tests_properties(Program.BehavesAsADesktopWindow PROPERTIES
        LABELS "program;xvfb" TIMEOUT 300
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # A first start that connects to the shared Subsonic peer with typed keys,
    # and a second that plays one of its songs through the proxy.
    add_test(NAME Program.FirstStartConnectsSyncsAndPlaysThroughTheProxy
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/login_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.FirstStartConnectsSyncsAndPlaysThroughTheProxy PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # A user who has just logged in opens the library's songs and plays one
    # with a double click, then the next with Down and Enter.
    add_test(NAME Program.PlaysASongOfTheLibraryListByDoubleClickAndEnter
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/song_list_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.PlaysASongOfTheLibraryListByDoubleClickAndEnter PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # The control bar and the now-playing panel on a queue of the Subsonic
    # peer's songs, driven with real mouse and key events.
    add_test(NAME Program.ControlBarShowsAndSteersWhatPlays
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/nowplaying_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.ControlBarShowsAndSteersWhatPlays PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 400 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # The lyrics of a song of the Subsonic peer whose file carries timed lyrics:
    # shown in time, picked by a drag, carried by the media controls.
    add_test(NAME Program.ShowsTheLyricsOfWhatPlaysInTime
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/lyrics_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.ShowsTheLyricsOfWhatPlaysInTime PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 400 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # The same first start ends on the home page with its sections filled from the server's library.
    add_test(NAME Program.FirstStartLandsOnAFilledHomePage
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/home_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.FirstStartLandsOnAFilledHomePage PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
endif()
