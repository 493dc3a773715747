/*
 * Gives each test a freshly opened library database, hands it to the library stage and exposes
 * both that stage's repository and raw SQL on the same database.
 */
#pragma once

#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "support/TestLog.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A real library file in a temporary folder, and the repository the services
// build on it.
class LibraryFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        db = runTask(openLibraryDatabaseAt(dir.filePath(QStringLiteral("tolvane.db")), std::nullopt));
        ASSERT_NE(db, nullptr);
        library.emplace(services, db);
        repository = &library->repository();
        // Set last, so that log lines written while the database is opened stay out of logText().
        logMark.emplace();
    }

    SqlRows rows(const QString& sql, SqlArgs args = {}) { return runTask(db->query(sql, std::move(args))); }
    // Only this test's lines.
    QString logText() { return logMark ? logMark->since() : QString(); }

    // Declared first and therefore destroyed last, after the members that use the file inside it.
    QTemporaryDir dir;
    AppServices services;
    std::optional<LibraryStage> library;
    std::shared_ptr<LibraryDatabase> db;
    LibraryRepository* repository = nullptr;
    std::optional<LogMark> logMark;
};
