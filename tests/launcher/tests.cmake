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

add_executable(coroutine_probe ${CMAKE_CURRENT_SOURCE_DIR}/launcher/coroutine_probe.cpp)
target_link_libraries(coroutine_probe PRIVATE Qt6::Core QCoro6::Core)
add_test(NAME CoroutineShapes.MatchTheRulesForThisCompiler COMMAND coroutine_probe)
set_tests_properties(CoroutineShapes.MatchTheRulesForThisCompiler PROPERTIES LABELS "program")

# The shapes the probe shows unsafe stay out of the tree.
add_test(NAME CoroutineShapes.NoBannedShapeInTheSources
    COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-coroutines
        ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
