# The tag readers. Their audio files are written before the tests run by
# make_tag_fixtures.py (ffmpeg audio, tags laid out by the script and by mutagen),
# which needs the system Python that carries Debian's python3-mutagen.
find_program(TOLVANE_SYSTEM_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TOLVANE_SYSTEM_PYTHON3)
    find_program(TOLVANE_SYSTEM_PYTHON3 NAMES python3 REQUIRED)
endif()
set(tag_fixtures_dir ${CMAKE_CURRENT_BINARY_DIR}/tag-fixtures)
add_test(NAME tags_make_fixtures
    COMMAND ${TOLVANE_SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tags/make_tag_fixtures.py ${tag_fixtures_dir})
set_tests_properties(tags_make_fixtures PROPERTIES FIXTURES_SETUP tag_fixtures LABELS tags_tests)

tolvane_test_program(tags FLAT PROPERTIES FIXTURES_REQUIRED tag_fixtures)
target_compile_definitions(tags_tests PRIVATE
    TOLVANE_TAG_FIXTURES_DIR="${tag_fixtures_dir}"
    TOLVANE_TAG_FUZZ_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tags/fuzz/regressions")

# Fuzzing itself never runs in CI; the saved inputs are replayed by tags_tests.
option(TOLVANE_TAG_FUZZERS "Also build the libFuzzer targets of the tag readers with clang" OFF)
if(TOLVANE_TAG_FUZZERS)
    include(ExternalProject)
    ExternalProject_Add(tag_fuzzers
        SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tags/fuzz
        BINARY_DIR ${CMAKE_BINARY_DIR}/tag-fuzzers
        CMAKE_ARGS -DCMAKE_CXX_COMPILER=clang++ -G Ninja
        INSTALL_COMMAND "")
endif()
