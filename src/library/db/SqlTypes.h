#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>

// Bound arguments, one per placeholder '?'.
using SqlArgs = QList<QVariant>;

// A WHERE fragment with its own arguments. Outside values only ever travel in
// `args`, never in `where`.
struct SqlCondition
{
    QString where;
    SqlArgs args;

    bool isEmpty() const { return where.trimmed().isEmpty(); }
    // Joins with AND; each side is wrapped in parentheses so that an OR inside
    // one side cannot widen the other.
    SqlCondition operator&&(const SqlCondition& other) const;
};

// One result row. All rows of one query share the same column list.
class SqlRow
{
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const QStringList> columns, QList<QVariant> values);
    // Convenience for tests: builds its own column list.
    SqlRow(const QStringList& columns, QList<QVariant> values);

    // Null QVariant when the column is absent or NULL.
    QVariant value(QStringView column) const;
    // "" when NULL or absent.
    QString text(QStringView column) const;
    qint64 integer(QStringView column, qint64 fallback = 0) const;
    double real(QStringView column, double fallback = 0) const;
    bool isNull(QStringView column) const;
    bool has(QStringView column) const;
    const QVariant& at(int index) const;
    int columnCount() const;
    QString columnName(int index) const;
    const QList<QVariant>& values() const { return m_values; }

private:
    int indexOf(QStringView column) const;

    std::shared_ptr<const QStringList> m_columns;
    QList<QVariant> m_values;
};
using SqlRows = QList<SqlRow>;

class DatabaseError : public std::exception
{
public:
    explicit DatabaseError(QString message, int code = 0);
    QString message() const { return m_message; }
    // The SQLite result code, or 0 for errors of this layer.
    int code() const { return m_code; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    int m_code;
    QByteArray m_what;
};

// The file was written by a newer program than this one; it is left untouched.
class DatabaseTooNewError : public DatabaseError
{
public:
    DatabaseTooNewError(int fileVersion, int supportedVersion);
    int fileVersion() const { return m_fileVersion; }

private:
    int m_fileVersion;
};

// An identifier (table or column name) quoted for SQL. Names come from code,
// but quoting keeps an odd name from changing the statement.
QString quoteSqlIdentifier(const QString& name);

// An insert of every column that updates the row with the same `key` in place:
// each other column takes the new value, except those `keepWhenNull` names,
// which keep the stored value when the new one is null.
QString upsertSql(const QString& table, const QStringList& columns, const QString& key,
    const std::function<bool(const QString& column)>& keepWhenNull);
