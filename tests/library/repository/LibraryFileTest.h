/*
 * Gives each test its own library database in a temporary folder and passes it to the application
 * services, so a test can work through the services or query the file directly.
 */
#pragma once

#include "core/AppServices.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A real library file in a temporary folder behind the process-wide services.
class LibraryFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        db = runTask(openLibraryDatabaseAt(dir.filePath(QStringLiteral("tolvane.db")), std::nullopt));
        ASSERT_NE(db, nullptr);
        services.setLibraryDatabase(db);
    }

    SqlRows rows(const QString& sql, SqlArgs args = {}) { return runTask(db->query(sql, std::move(args))); }
    QString logText() { return runTask(readLatestLog()).value_or(QString()); }

    // Declared first, so it is destroyed last, after the services and the database handle.
    QTemporaryDir dir;
    AppServices services;
    std::shared_ptr<LibraryDatabase> db;
};
