#pragma once

#include "library/db/SqlTypes.h"

#include <QByteArray>

struct sqlite3;
struct sqlite3_stmt;

// How bind() stores a value; shared with the compact rows of a batch so that
// both follow one rule.
enum class SqlValueKind {
    null,
    integer,
    real,
    text,
    blob,
    // Dates and other types, stored as the UTF-8 text of sqlConvertedText().
    convertedText,
};
SqlValueKind sqlValueKind(const QVariant& value);
// QDateTime -> ISO-8601 with milliseconds, QDate -> ISO-8601, anything else -> its text form.
QByteArray sqlConvertedText(const QVariant& value);

// One prepared statement. Used only on the database thread.
class SqliteStatement
{
public:
    // Throws DatabaseError when the text does not compile or holds more than one statement.
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // bool -> 0/1, integers -> int64, floating point -> double, QString -> text
    // (a null QString is the empty text), QByteArray -> blob, invalid QVariant
    // -> NULL, QDateTime/QDate -> ISO-8601 text, anything else -> its text form.
    void bind(int oneBasedIndex, const QVariant& value);
    // Throws when the number of arguments does not match the placeholders.
    void bindAll(const SqlArgs& args);
    // Like bindAll, without copying texts and blobs: `args` must stay alive and
    // unchanged until reset(). For the write paths of this layer.
    void bindAllBorrowed(const SqlArgs& args);
    // Typed binds for the write paths. Texts (UTF-8) and blobs are borrowed:
    // they must stay alive and unchanged until reset(). An empty blob stays a blob.
    void bindNull(int oneBasedIndex);
    void bindInteger(int oneBasedIndex, qint64 value);
    void bindReal(int oneBasedIndex, double value);
    void bindUtf8(int oneBasedIndex, const char* text, qsizetype size);
    void bindBlob(int oneBasedIndex, const char* data, qsizetype size);
    // True while a row is available; false when done. Throws on error.
    bool step();
    // Ready for the next run; bindings are cleared.
    void reset();

    int parameterCount() const;
    int columnCount() const;
    QString columnName(int index) const;
    // integer -> qint64, real -> double, text -> QString, blob -> QByteArray, NULL -> QVariant().
    QVariant value(int index) const;
    // The column as an integer, without a QVariant per value (NULL reads as 0).
    qint64 integer(int index) const;
    QString sql() const { return m_sql; }

private:
    [[noreturn]] void fail(int rc) const;
    void bindValue(int index, const QVariant& value, bool borrow);
    void bindArgs(const SqlArgs& args, bool borrow);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
};
