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
# Each of these tests has its own X server (a display number Xvfb picks), session
# and accessibility bus, keyring and home, and ports the system picks; all they
# share is the Subsonic peer, which they leave as they found it. So they need no
# lock and run side by side: a loaded machine only makes them slower, and they
# wait for what they check.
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
    # A user plays a song of the library's songs and puts another right after
    # it with its action sheet's "Play Next"; the queue sheet shows it there.
    add_test(NAME Program.PlayNextPutsASongRightAfterTheOnePlaying
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/play_next_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.PlayNextPutsASongRightAfterTheOnePlaying PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # A user makes two playlists from the sidebar, adds three songs to one
    # through the song menu, and drags the playlists into an order of their own.
    add_test(NAME Program.MakesPlaylistsAddsSongsAndSortsThemByDrag
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/playlist_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.MakesPlaylistsAddsSongsAndSortsThemByDrag PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        # Its playlists on the shared peer move the sidebar's rows of the others.
        RESOURCE_LOCK supysonic_playlists
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # A user opens an artist, plays from its Albums tab and acts on the copies
    # of its duplicate songs, on a Subsonic peer of the test's own.
    add_test(NAME Program.PlaysFromAnArtistsAlbumsAndActsOnItsDuplicates
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/artist_page_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/artist-page-peer)
    set_tests_properties(Program.PlaysFromAnArtistsAlbumsAndActsOnItsDuplicates PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # A server whose main line goes down and then stops: the next start moves to
    # the backup line, and with the server gone the library still opens from
    # the library file while the window says the connection failed. A Subsonic
    # peer of the test's own, which it stops.
    add_test(NAME Program.MovesToTheBackupLineAndOpensTheLibraryOfflineWhenTheServerStops
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/offline_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/offline-peer)
    set_tests_properties(Program.MovesToTheBackupLineAndOpensTheLibraryOfflineWhenTheServerStops PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 360
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # A user who has just logged in searches the songs page, sorts it through
    # the More menu, opens a song's details and stars it on the server.
    add_test(NAME Program.FindsSortsOpensAndStarsASongOnTheSongsPage
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/songs_page_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.FindsSortsOpensAndStarsASongOnTheSongsPage PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # A user selects two songs of the songs page, one by click and one by key,
    # and makes a playlist of them from the selection bar in the control bar.
    add_test(NAME Program.SelectsSongsAndMakesAPlaylistOfThemFromTheSelectionBar
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/songs_selection_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.SelectsSongsAndMakesAPlaylistOfThemFromTheSelectionBar PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 400 FIXTURES_REQUIRED supysonic
        # Its playlists on the shared peer move the sidebar's rows of the others.
        RESOURCE_LOCK supysonic_playlists
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # A playlist page closed with the keys while its refresh waits for the
    # server: the loading overlay goes with it.
    add_test(NAME Program.AClosedPageTakesItsLoadingOverlayAlong
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/closed_page_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.AClosedPageTakesItsLoadingOverlayAlong PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        # Its playlists on the shared peer move the sidebar's rows of the others.
        RESOURCE_LOCK supysonic_playlists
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
    # The now-playing panel's suggestions, one of them played with a click.
    add_test(NAME Program.NowPlayingSuggestionsPlayWithAClick
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/suggestions_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.NowPlayingSuggestionsPlayWithAClick PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 400 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # TV mode from the keyboard alone: the tab bar, Discover, the Playing tab,
    # Back to the bar and the exit dialog, Exit; the next start has the queue.
    add_test(NAME Program.TvHomeIsWalkedWithTheRemoteAndExitKeepsTheQueue
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/tv_home_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.TvHomeIsWalkedWithTheRemoteAndExitKeepsTheQueue PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 400 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # TV mode switched on, off and on by holding the confirm key on the connect
    # page of a first start: each time the page keeps the focus and the keys.
    add_test(NAME Program.SwitchingTvModeOnTheConnectPageKeepsItsFocus
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/tv_switch_test.py $<TARGET_FILE:Tolvane>)
    set_tests_properties(Program.SwitchingTvModeOnTheConnectPageKeepsItsFocus PROPERTIES
        LABELS "program;xvfb" TIMEOUT 180
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # Two starts on 127.0.0.1: one sends its Subsonic server by the other's QR
    # code, the other rejects once, then accepts, saves and logs in with it.
    add_test(NAME Program.MovesAServerToASecondDeviceThatThenLogsInWithIt
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/transfer_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh)
    set_tests_properties(Program.MovesAServerToASecondDeviceThatThenLogsInWithIt PROPERTIES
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
    # On a desktop with a window manager, a compositor and a tray host: the
    # desktop lyrics open when another window takes the focus and close when
    # the user comes back; the floating bar and the tray item beside them.
    find_program(OPENBOX_PROGRAM openbox)
    find_program(TRAYER_PROGRAM trayer)
    find_program(XCOMPMGR_FOR_PROGRAM xcompmgr)
    if(OPENBOX_PROGRAM AND TRAYER_PROGRAM AND XCOMPMGR_FOR_PROGRAM)
        add_test(NAME Program.DesktopLyricsOpenWhenTheUserLeavesTheWindow
            COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
                /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/desktop_lyrics_test.py $<TARGET_FILE:Tolvane>
                    ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
        set_tests_properties(Program.DesktopLyricsOpenWhenTheUserLeavesTheWindow PROPERTIES
            LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
            ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    endif()
    # A whole album downloaded from its page's More menu, followed in the
    # download manager, and kept byte for byte as the peer holds it.
    add_test(NAME Program.DownloadsAnAlbumThatMatchesThePeersFiles
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/album_download_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.DownloadsAnAlbumThatMatchesThePeersFiles PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # The same first start ends on the home page with its sections filled from the server's library.
    add_test(NAME Program.FirstStartLandsOnAFilledHomePage
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/home_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.FirstStartLandsOnAFilledHomePage PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # A word typed into the sidebar's search box finds the peer's artist, album
    # and songs; the album opens from the results and one of its songs plays.
    add_test(NAME Program.SearchFindsAnAlbumFromTheSidebarAndPlaysIt
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/search_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.SearchFindsAnAlbumFromTheSidebarAndPlaysIt PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # The settings opened from the toolbar: a switch and the theme type change at
    # once, the next start keeps them, and a Chinese locale shows them in Chinese.
    add_test(NAME Program.SettingsChangeAtOnceAndAreKeptAfterARestart
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/settings_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.SettingsChangeAtOnceAndAreKeptAfterARestart PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 400 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # The status-bar lyric and the desktop lyrics turned on from the lyric
    # settings page, and a custom API address typed and stored.
    add_test(NAME Program.TurnsTheLyricsOutsideTheWindowOnFromTheSettings
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/lyric_settings_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.TurnsTheLyricsOutsideTheWindowOnFromTheSettings PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # The custom content, storage and lyric style pages driven with the mouse and
    # the keys: the typed texts, the quote types and the alignment are stored.
    add_test(NAME Program.SettingsOfWhatTheProgramShowsAreStored
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/settings_look_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.SettingsOfWhatTheProgramShowsAreStored PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 400 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
    # In TV mode, with key events only: the Libraries tab, an album of its
    # grid, a song played, the TV now-playing page, and Back out again.
    add_test(NAME Program.TvLibrariesPlayAnAlbumSongByKeys
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/tv_library_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer)
    set_tests_properties(Program.TvLibrariesPlayAnAlbumSongByKeys PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 400 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
endif()

# The launcher's status item and host, against a fake status bar and a test
# playing the application's end of the channel.
file(GLOB launcher_statusbar_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/launcher/statusbar/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/launcher/statusbar/*.h)
add_executable(launcher_tests ${launcher_statusbar_sources})
target_include_directories(launcher_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/launcher)
target_link_libraries(launcher_tests PRIVATE test_support TolvaneLauncher)
set_target_properties(launcher_tests PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:App>")
gtest_discover_tests(launcher_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS launcher_tests)

# The tray item, the bar window and the overlay window in a real X server on a
# private session bus, with a StatusNotifier watcher of the test's own and,
# for the overlay, a compositor.
find_program(XCOMPMGR_PROGRAM xcompmgr)
if(XVFB_PROGRAM AND XCOMPMGR_PROGRAM)
    add_executable(sni_watcher ${CMAKE_CURRENT_SOURCE_DIR}/launcher/desktop/SniWatcher.cpp)
    set_target_properties(sni_watcher PROPERTIES AUTOMOC ON)
    target_link_libraries(sni_watcher PRIVATE Qt6::Core Qt6::DBus)
    add_executable(launcher_desktop_tests ${CMAKE_CURRENT_SOURCE_DIR}/launcher/desktop/DesktopHostsTest.cpp)
    target_link_libraries(launcher_desktop_tests PRIVATE TolvaneLauncher GTest::gtest Qt6::Test)
    target_include_directories(launcher_desktop_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    set_target_properties(launcher_desktop_tests PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:App>")
    add_dependencies(launcher_desktop_tests sni_watcher)
    add_test(NAME LauncherDesktop.TrayBarWindowAndOverlay
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/launcher/desktop/with-desktop.sh $<TARGET_FILE:launcher_desktop_tests>)
    set_tests_properties(LauncherDesktop.TrayBarWindowAndOverlay PROPERTIES
        LABELS "launcher_tests;xvfb" TIMEOUT 120
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/launcher")
endif()
if(XVFB_PROGRAM AND TARGET sni_watcher)
    add_test(NAME Program.ShowsItsStatusItemInTheTrayAndTheBarWindow
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/statusitem_test.py $<TARGET_FILE:Tolvane>
                $<TARGET_FILE:sni_watcher>)
    set_tests_properties(Program.ShowsItsStatusItemInTheTrayAndTheBarWindow PROPERTIES
        LABELS "program;xvfb" TIMEOUT 180
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
endif()
if(XVFB_PROGRAM AND TARGET sni_watcher)
    # The tray item's menu plays and pauses a queue of the shared Subsonic peer's songs.
    add_test(NAME Program.TrayMenuPlaysAndPausesTheQueue
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/with-test-keyring.sh
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/launcher/statusitem_play_test.py $<TARGET_FILE:Tolvane>
                ${CMAKE_CURRENT_BINARY_DIR}/supysonic-peer $<TARGET_FILE:sni_watcher>)
    set_tests_properties(Program.TrayMenuPlaysAndPausesTheQueue PROPERTIES
        LABELS "program;xvfb;slow" TIMEOUT 300 FIXTURES_REQUIRED supysonic
        ENVIRONMENT "TOLVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts/program")
endif()

# A program test waits on what it checks until one deadline for the whole run:
# the seconds ctest gives it, less what ending the program and reporting take.
get_property(launcher_defined_tests DIRECTORY PROPERTY TESTS)
foreach(launcher_test IN LISTS launcher_defined_tests)
    if(launcher_test MATCHES "^(Program|LauncherDesktop)\\.")
        get_test_property(${launcher_test} TIMEOUT launcher_test_seconds)
        if(launcher_test_seconds)
            set_property(TEST ${launcher_test} APPEND PROPERTY ENVIRONMENT "TOLVANE_TEST_SECONDS=${launcher_test_seconds}")
        endif()
    endif()
endforeach()
