#include "library/db/SqliteDatabase.h"

#include "library/db/SqlFunctions.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Statement texts differ per id-list length; a bounded cache keeps memory flat.
constexpr int maxCachedStatements = 200;
constexpr int busyTimeoutMs = 5000;

struct StatementReset
{
    SqliteStatement& statement;
    ~StatementReset() { statement.reset(); }
};

} // namespace

SqliteDatabase::SqliteDatabase(sqlite3* db, QString path)
    : m_db(db)
    , m_path(std::move(path))
{
}

SqliteDatabase::~SqliteDatabase()
{
    m_statements.clear();
    sqlite3_close_v2(m_db);
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString& path)
{
    return open(path, OpenOptions {});
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString& path, OpenOptions options)
{
    sqlite3* db = nullptr;
    // A connection lives on one thread at a time (the database thread), so
    // SQLite's own locking per call would only cost time.
    const int flags
        = (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseError(message + u" ("_s + path + u")"_s, rc);
    }
    sqlite3_extended_result_codes(db, 1);
    std::unique_ptr<SqliteDatabase> result(new SqliteDatabase(db, path));
    sqlite3_busy_timeout(db, busyTimeoutMs);
    addLibrarySqlFunctions(db);
    result->executeScript(u"PRAGMA foreign_keys = OFF"_s);
    // A library of 100,000 songs is a file of about 100 MB; with SQLite's
    // default 2 MB of cache every page of a sync's writes and of a long list
    // goes back to the kernel. The cache fills only as far as it is used.
    result->executeScript(u"PRAGMA cache_size = -65536"_s);
    if (options.writeAheadLog && !options.readOnly)
        result->useWriteAheadLog();
    return result;
}

void SqliteDatabase::useWriteAheadLog()
{
    query(u"PRAGMA journal_mode = WAL"_s);
    // Only safe with the log: in rollback-journal mode NORMAL could corrupt on a power cut.
    const SqlRows mode = query(u"PRAGMA journal_mode"_s);
    if (!mode.isEmpty() && mode.first().at(0).toString().compare(u"wal"_s, Qt::CaseInsensitive) == 0)
        executeScript(u"PRAGMA synchronous = NORMAL"_s);
    // A sync writes tens of megabytes; copying the log back into the file
    // every 4 MB (the default) made that copying a fifth of the sync's writes.
    executeScript(u"PRAGMA wal_autocheckpoint = 10000"_s);
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::openInMemory()
{
    return open(u":memory:"_s, OpenOptions { false, false });
}

void SqliteDatabase::executeScript(const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseError(message, sqlite3_extended_errcode(m_db));
    }
}

SqliteStatement& SqliteDatabase::prepared(const QString& sql)
{
    return *preparedShared(sql);
}

std::shared_ptr<SqliteStatement> SqliteDatabase::preparedShared(const QString& sql)
{
    auto found = m_statements.constFind(sql);
    if (found != m_statements.cend())
        return *found;
    if (m_statements.size() >= maxCachedStatements)
        m_statements.clear();
    auto statement = std::make_shared<SqliteStatement>(m_db, sql);
    m_statements.insert(sql, statement);
    return statement;
}

void SqliteDatabase::run(const QString& sql, const SqlArgs& args)
{
    SqliteStatement& statement = prepared(sql);
    StatementReset guard { statement };
    statement.bindAllBorrowed(args);
    while (statement.step()) { }
}

void SqliteDatabase::execute(const QString& sql, const SqlArgs& args)
{
    run(sql, args);
}

SqlRows SqliteDatabase::query(const QString& sql, const SqlArgs& args)
{
    SqliteStatement& statement = prepared(sql);
    StatementReset guard { statement };
    statement.bindAllBorrowed(args);
    SqlRows rows;
    std::shared_ptr<const QStringList> columns;
    const int count = statement.columnCount();
    while (statement.step()) {
        if (!columns) {
            QStringList names;
            names.reserve(count);
            for (int i = 0; i < count; ++i)
                names.append(statement.columnName(i));
            columns = std::make_shared<const QStringList>(std::move(names));
        }
        QList<QVariant> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(statement.value(i));
        rows.append(SqlRow(columns, std::move(values)));
    }
    return rows;
}

QList<qint64> SqliteDatabase::queryIntegers(const QString& sql, const SqlArgs& args)
{
    SqliteStatement& statement = prepared(sql);
    StatementReset guard { statement };
    statement.bindAllBorrowed(args);
    QList<qint64> values;
    while (statement.step())
        values.append(statement.integer(0));
    return values;
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::userVersion()
{
    const SqlRows rows = query(u"PRAGMA user_version"_s);
    return rows.isEmpty() ? 0 : int(rows.first().at(0).toLongLong());
}

void SqliteDatabase::setUserVersion(int version)
{
    // PRAGMA takes no bound arguments; the value is a number from code.
    executeScript(u"PRAGMA user_version = %1"_s.arg(version));
}

bool SqliteDatabase::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

SqliteDatabase::FileState SqliteDatabase::fileState()
{
    // Row changes of this connection, commits of any other, and schema changes
    // (a dropped table changes rows without counting as changes).
    FileState state;
    state.changes = sqlite3_total_changes64(m_db);
    state.dataVersion = queryIntegers(u"PRAGMA data_version"_s).value(0, -1);
    state.schemaVersion = queryIntegers(u"PRAGMA schema_version"_s).value(0, -1);
    return state;
}

void SqliteDatabase::forgetIfChanged()
{
    const FileState now = fileState();
    if (now != m_rememberedState) {
        m_rememberedRowIds.clear();
        m_rememberedState = now;
    }
}

std::shared_ptr<const QList<qint64>> SqliteDatabase::rememberedRowIds(const QString& key)
{
    if (inTransaction())
        return nullptr;
    // The state read here is the one a list stored next is filed under: a
    // change in between only makes the next look miss.
    forgetIfChanged();
    const std::shared_ptr<const QList<qint64>>* found = m_rememberedRowIds.object(key);
    return found ? *found : nullptr;
}

void SqliteDatabase::rememberRowIds(const QString& key, std::shared_ptr<const QList<qint64>> ids)
{
    // Rows changed here since the look that missed: the list may be older
    // than the file.
    if (inTransaction() || !ids || m_rememberedState.changes != sqlite3_total_changes64(m_db))
        return;
    m_rememberedRowIds.insert(key, new std::shared_ptr<const QList<qint64>>(std::move(ids)));
}

QString SqliteDatabase::insertOrReplaceSql(const QString& table, const QStringList& columns)
{
    QStringList quoted;
    QStringList marks;
    quoted.reserve(columns.size());
    for (const QString& column : columns) {
        quoted.append(quoteSqlIdentifier(column));
        marks.append(u"?"_s);
    }
    return u"INSERT OR REPLACE INTO %1 (%2) VALUES (%3)"_s.arg(
        quoteSqlIdentifier(table), quoted.join(u", "_s), marks.join(u", "_s));
}

QString SqliteDatabase::updateSql(const QString& table, const QStringList& columns, const SqlCondition& where)
{
    QStringList sets;
    sets.reserve(columns.size());
    for (const QString& column : columns)
        sets.append(quoteSqlIdentifier(column) + u" = ?"_s);
    QString sql = u"UPDATE %1 SET %2"_s.arg(quoteSqlIdentifier(table), sets.join(u", "_s));
    if (!where.isEmpty())
        sql += u" WHERE "_s + where.where;
    return sql;
}

QString SqliteDatabase::removeSql(const QString& table, const SqlCondition& where)
{
    QString sql = u"DELETE FROM "_s + quoteSqlIdentifier(table);
    if (!where.isEmpty())
        sql += u" WHERE "_s + where.where;
    return sql;
}

namespace {
void requireSameCount(const QStringList& columns, const SqlArgs& values)
{
    if (columns.isEmpty() || columns.size() != values.size()) {
        throw DatabaseError(u"%1 columns but %2 values"_s.arg(columns.size()).arg(values.size()), SQLITE_RANGE);
    }
}
} // namespace

void SqliteDatabase::insertOrReplace(const QString& table, const QStringList& columns, const SqlArgs& values)
{
    requireSameCount(columns, values);
    run(insertOrReplaceSql(table, columns), values);
}

int SqliteDatabase::update(
    const QString& table, const QStringList& columns, const SqlArgs& values, const SqlCondition& where)
{
    requireSameCount(columns, values);
    run(updateSql(table, columns, where), values + where.args);
    return changes();
}

int SqliteDatabase::remove(const QString& table, const SqlCondition& where)
{
    run(removeSql(table, where), where.args);
    return changes();
}
