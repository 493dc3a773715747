#pragma once

#include "library/db/SqlTypes.h"
#include "library/db/SqliteStatement.h"

#include <QCache>
#include <QHash>

#include <memory>

struct sqlite3;

// One SQLite connection. Used only on the database thread.
class SqliteDatabase
{
public:
    struct OpenOptions
    {
        bool readOnly = false;
        // Off for a read-only look, which must not touch the file.
        bool writeAheadLog = true;
    };

    // Creates the file when missing. WAL, foreign keys off, busy timeout. Throws DatabaseError.
    static std::unique_ptr<SqliteDatabase> open(const QString& path);
    static std::unique_ptr<SqliteDatabase> open(const QString& path, OpenOptions options);
    static std::unique_ptr<SqliteDatabase> openInMemory();
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // One statement, values bound to its placeholders.
    void execute(const QString& sql, const SqlArgs& args = {});
    SqlRows query(const QString& sql, const SqlArgs& args = {});
    // The first column of every row as an integer, for long lists of row ids.
    QList<qint64> queryIntegers(const QString& sql, const SqlArgs& args = {});
    // Several statements without arguments (schema scripts).
    void executeScript(const QString& sql);

    // Switches the journal to write-ahead logging with NORMAL syncing: a commit
    // no longer waits for the disk, and a power cut can only lose the last
    // commits, never corrupt the file.
    void useWriteAheadLog();

    int changes() const;
    qint64 lastInsertRowId() const;
    int userVersion();
    void setUserVersion(int version);
    bool inTransaction() const;

    // Cached by SQL text; the reference is valid until the next call of prepared().
    SqliteStatement& prepared(const QString& sql);
    // The same statement, kept alive by the caller even when the cache drops it.
    std::shared_ptr<SqliteStatement> preparedShared(const QString& sql);

    // Table helpers; values are always bound.
    void insertOrReplace(const QString& table, const QStringList& columns, const SqlArgs& values);
    int update(const QString& table, const QStringList& columns, const SqlArgs& values, const SqlCondition& where);
    int remove(const QString& table, const SqlCondition& where);

    static QString insertOrReplaceSql(const QString& table, const QStringList& columns);
    static QString updateSql(const QString& table, const QStringList& columns, const SqlCondition& where);
    static QString removeSql(const QString& table, const SqlCondition& where);

    // Ordered row ids that a caller read from the file, kept under its own key
    // until any row or the schema changes (through this connection or another
    // one): a list screen pages through one query many times. Nothing is kept
    // or answered inside a transaction, whose changes may still be rolled back.
    std::shared_ptr<const QList<qint64>> rememberedRowIds(const QString& key);
    void rememberRowIds(const QString& key, std::shared_ptr<const QList<qint64>> ids);

    sqlite3* handle() { return m_db; }
    QString path() const { return m_path; }

private:
    SqliteDatabase(sqlite3* db, QString path);
    // Binds, runs to the end and resets a cached statement.
    void run(const QString& sql, const SqlArgs& args);

    sqlite3* m_db;
    QString m_path;
    QHash<QString, std::shared_ptr<SqliteStatement>> m_statements;

    struct FileState
    {
        qint64 changes = -1;
        qint64 dataVersion = -1;
        qint64 schemaVersion = -1;
        bool operator==(const FileState&) const = default;
    };
    FileState fileState();
    // Drops what was remembered when the file changed since it was read.
    void forgetIfChanged();

    FileState m_rememberedState;
    // A few lists at most, each a few hundred kilobytes; the least recently
    // asked for goes first.
    QCache<QString, std::shared_ptr<const QList<qint64>>> m_rememberedRowIds { 8 };
};
