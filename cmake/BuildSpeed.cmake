# Build speed: the Qt, QCoro and standard headers that most files include are
# compiled once per flag set instead of once per file. Only system headers go
# in: a change to one of the project's own headers still rebuilds just the files
# that include it.
option(TOLVANE_PRECOMPILED_HEADERS "Precompile the Qt and standard headers" ON)

set(TOLVANE_PCH_HEADERS
    <algorithm> <chrono> <cmath> <functional> <memory> <optional> <stdexcept> <utility> <vector>
    <QByteArray> <QColor> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash> <QImage>
    <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QMap> <QObject> <QPointer>
    <QQmlEngine> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QUrlQuery>
    <QVariant> <QVariantList> <QVariantMap> <QtQml/qqmlregistration.h>
    <QCoro/QCoroTask>)

set(TOLVANE_TEST_PCH_HEADERS ${TOLVANE_PCH_HEADERS}
    <gmock/gmock.h> <gtest/gtest.h>
    <QCoreApplication> <QElapsedTimer> <QProcess> <QQmlApplicationEngine> <QQuickItem> <QQuickWindow>
    <QSignalSpy> <QTemporaryDir> <QTest> <QCoro/QCoroTimer>)

# A precompiled header is only taken by a compile with the same flags; a
# mismatch would silently parse the headers again, so it is reported.
function(tolvane_precompile target)
    if(NOT TOLVANE_PRECOMPILED_HEADERS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "REUSE_FROM" "HEADERS" ${ARGN})
    if(ARG_REUSE_FROM)
        target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
    else()
        target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
    endif()
    target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# The programs of a folder share precompiled headers: those built on the test
# support the one made with test_support, the others (benches on the App
# library alone) one made with the first of them. Qt's targets bring -fPIC to
# every compile, so executables and libraries match.
function(tolvane_speed_up_programs directory)
    if(TARGET test_support AND TOLVANE_PRECOMPILED_HEADERS)
        get_target_property(donor_has_pch test_support PRECOMPILE_HEADERS)
        if(NOT donor_has_pch)
            tolvane_precompile(test_support HEADERS ${TOLVANE_TEST_PCH_HEADERS})
        endif()
    endif()
    set(app_donor "")
    set(support_donor "")
    set(test_support_dir "")
    if(TARGET test_support)
        get_target_property(test_support_dir test_support SOURCE_DIR)
    endif()
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(type STREQUAL "OBJECT_LIBRARY" AND "test_support" IN_LIST libraries)
            tolvane_precompile(${target} REUSE_FROM test_support)
            continue()
        endif()
        if(NOT type STREQUAL "EXECUTABLE" OR NOT libraries)
            continue()
        endif()
        if("TolvaneLauncher" IN_LIST libraries)
            # The launcher's parts bring Qt Widgets, which the shared headers were made without.
            continue()
        elseif("test_support" IN_LIST libraries AND libraries MATCHES "PkgConfig::")
            # A pkg-config library's flags (the audio engine's -D_REENTRANT) change
            # what the system headers define: a header of the program's own.
            tolvane_precompile(${target} HEADERS ${TOLVANE_TEST_PCH_HEADERS})
        elseif("test_support" IN_LIST libraries AND NOT directory STREQUAL test_support_dir)
            # Qt Test defines the program's own build folder, so a program of
            # another folder cannot take the test support's header.
            if(support_donor)
                tolvane_precompile(${target} REUSE_FROM ${support_donor})
            else()
                tolvane_precompile(${target} HEADERS ${TOLVANE_TEST_PCH_HEADERS})
                set(support_donor ${target})
            endif()
        elseif("test_support" IN_LIST libraries)
            tolvane_precompile(${target} REUSE_FROM test_support)
        elseif("App" IN_LIST libraries)
            if(app_donor)
                tolvane_precompile(${target} REUSE_FROM ${app_donor})
            else()
                tolvane_precompile(${target} HEADERS ${TOLVANE_PCH_HEADERS})
                set(app_donor ${target})
            endif()
        endif()
    endforeach()
endfunction()

# Unity build: the files of one folder compile together in batches, so the
# headers and the inline and template code they share are compiled once per
# batch (about half the compile time of the App library). Batches never span
# folders, so a file added to one folder moves only its neighbours, and names
# private to a file only have to differ within its folder. A file that cannot
# share a batch gets SKIP_UNITY_BUILD_INCLUSION. Generated sources (moc, QML
# cache) stay on their own.
option(TOLVANE_UNITY_BUILD "Compile the files of a folder together in batches" ON)
set(TOLVANE_UNITY_BATCH_SIZE 8 CACHE STRING "Files of one folder compiled together")

function(tolvane_unity_build target)
    if(NOT TOLVANE_UNITY_BUILD)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(keys "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
        get_source_file_property(generated ${path} GENERATED)
        get_source_file_property(skip ${path} SKIP_UNITY_BUILD_INCLUSION)
        if(generated OR skip)
            continue()
        endif()
        cmake_path(GET path PARENT_PATH folder)
        cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        string(MAKE_C_IDENTIFIER "${target}_${folder}" key)
        if(NOT DEFINED count_${key})
            set(count_${key} 0)
        endif()
        math(EXPR batch "${count_${key}} / ${TOLVANE_UNITY_BATCH_SIZE}")
        math(EXPR count_${key} "${count_${key}} + 1")
        set_source_files_properties(${path} PROPERTIES UNITY_GROUP ${key}_${batch})
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # In a batch every file is an included one, so g++ takes a coroutine frame
    # holding a file's private type for a header's type with internal parts.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
