#pragma once

#include "core/Enums.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class LibraryDatabase;
class SqliteDatabase;

inline constexpr int librarySchemaVersion = 19;

// "tolvane.db" in the application-support folder.
QString libraryDatabasePath();

// The statements that build the schema of the current version, in order.
QStringList librarySchemaStatements();
// The statements of one upgrade from `oldVersion` to `newVersion`, in order.
// `currentServerType` is the kind of the current server, if any; one step
// depends on it.
QStringList libraryUpgradeStatements(int oldVersion, int newVersion, std::optional<MusicServerType> currentServerType);

// The indexes that serve the list orders of songs and albums within one library.
// They are not part of the versioned schema: every open creates the missing
// ones, so that a file written by any build of version 19 gets them.
QStringList libraryListIndexStatements();
// Creates the missing list indexes; a failure only costs list speed, so it is logged.
void ensureLibraryListIndexes(SqliteDatabase& db);

// Creates the table of libraries whose synchronisation did not finish, when
// missing; like the list indexes it is outside the versioned schema.
void ensureLibrarySyncState(SqliteDatabase& db);

// The open callbacks; each runs on the database thread inside the open transaction.
void createLibrarySchema(SqliteDatabase& db, int version);
void upgradeLibrarySchema(
    SqliteDatabase& db, int oldVersion, int newVersion, std::optional<MusicServerType> currentServerType);
void logDatabaseVersion(SqliteDatabase& db);

// Opens (creating or upgrading) the library database at `path`. Null when the
// file belongs to a newer version of the program: it is left untouched. Other
// failures throw DatabaseError and leave the file as it was.
QCoro::Task<std::shared_ptr<LibraryDatabase>> openLibraryDatabaseAt(
    QString path, std::optional<MusicServerType> currentServerType);
// The same for the application's own file.
QCoro::Task<std::shared_ptr<LibraryDatabase>> openLibraryDatabase(std::optional<MusicServerType> currentServerType);
