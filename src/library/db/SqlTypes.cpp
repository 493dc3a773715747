/*
 * Combines WHERE conditions, reads typed values from result rows, carries database errors and
 * builds quoted SQL. The named getters of SqlRow go through value() and indexOf(), so to them a
 * missing column looks like an invalid value; has() tells the two apart.
 */
#include "library/db/SqlTypes.h"

using namespace Qt::StringLiterals;

// The parentheses keep an OR inside its own side: "a = ? OR b = ?" and "c = ?" give "(a = ? OR b =
// ?) AND (c = ?)". The arguments are joined in the same order, to match the placeholders.
SqlCondition SqlCondition::operator&&(const SqlCondition& other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    SqlCondition joined;
    joined.where = u"("_s + where + u") AND ("_s + other.where + u")"_s;
    joined.args = args + other.args;
    return joined;
}

SqlRow::SqlRow(std::shared_ptr<const QStringList> columns, QList<QVariant> values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{
}

SqlRow::SqlRow(const QStringList& columns, QList<QVariant> values)
    : SqlRow(std::make_shared<const QStringList>(columns), std::move(values))
{
}

int SqlRow::indexOf(QStringView column) const
{
    if (!m_columns)
        return -1;
    // A row with three names and two values doesn't find its third column, so value() can't read
    // past the end. Of duplicate names the first wins.
    const qsizetype count = std::min(m_columns->size(), m_values.size());
    for (qsizetype i = 0; i < count; ++i) {
        if ((*m_columns)[i] == column)
            return int(i);
    }
    return -1;
}

QVariant SqlRow::value(QStringView column) const
{
    const int index = indexOf(column);
    return index < 0 ? QVariant() : m_values[index];
}

QString SqlRow::text(QStringView column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return u""_s;
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// The text "3.7" is no whole number, so it is read as a double and cut to 3; "abc" fails both ways
// and gives the fallback.
qint64 SqlRow::integer(QStringView column, qint64 fallback) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const qint64 result = v.toLongLong(&ok);
    if (ok)
        return result;
    // A real stored where an integer was expected.
    const double d = v.toDouble(&ok);
    return ok ? qint64(d) : fallback;
}

double SqlRow::real(QStringView column, double fallback) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const double result = v.toDouble(&ok);
    return ok ? result : fallback;
}

bool SqlRow::isNull(QStringView column) const
{
    return !value(column).isValid();
}

bool SqlRow::has(QStringView column) const
{
    return indexOf(column) >= 0;
}

const QVariant& SqlRow::at(int index) const
{
    // Static, so that the returned reference stays valid for an index out of range.
    static const QVariant none;
    if (index < 0 || index >= m_values.size())
        return none;
    return m_values[index];
}

int SqlRow::columnCount() const
{
    return m_columns ? int(m_columns->size()) : 0;
}

QString SqlRow::columnName(int index) const
{
    if (!m_columns || index < 0 || index >= m_columns->size())
        return {};
    return (*m_columns)[index];
}

// m_what is built from m_message, as the parameter has been moved from; m_message must therefore
// be declared first.
DatabaseError::DatabaseError(QString message, int code)
    : m_message(std::move(message))
    , m_code(code)
    , m_what(m_message.toUtf8())
{
}

DatabaseTooNewError::DatabaseTooNewError(int fileVersion, int supportedVersion)
    : DatabaseError(
        u"database version %1 is newer than the supported version %2"_s.arg(fileVersion).arg(supportedVersion))
    , m_fileVersion(fileVersion)
{
}

// Doubling inner quotes keeps them from ending the identifier: a"b becomes "a""b".
QString quoteSqlIdentifier(const QString& name)
{
    QString escaped = name;
    escaped.replace(u'"', u"\"\""_s);
    return u"\""_s + escaped + u"\""_s;
}

// Placeholders follow the order of `columns`, and so must the bound values. SQLite needs a unique
// constraint or primary key on `key`, and at least one other column to fill the SET list.
QString upsertSql(const QString& table, const QStringList& columns, const QString& key,
    const std::function<bool(const QString& column)>& keepWhenNull)
{
    QStringList quoted;
    QStringList sets;
    for (const QString& column : columns) {
        const QString name = quoteSqlIdentifier(column);
        quoted.append(name);
        if (column == key)
            continue;
        // "excluded" is the row that failed to insert. For a column "name" of table "t" this gives
        // "name" = COALESCE(excluded."name", "t"."name"): a new NULL keeps the stored value.
        if (keepWhenNull && keepWhenNull(column))
            sets.append(
                name + u" = COALESCE(excluded."_s + name + u", "_s + quoteSqlIdentifier(table) + u'.' + name + u')');
        else
            sets.append(name + u" = excluded."_s + name);
    }
    const QStringList marks(columns.size(), u"?"_s);
    return u"INSERT INTO "_s + quoteSqlIdentifier(table) + u" ("_s + quoted.join(u", "_s) + u") VALUES ("_s
        + marks.join(u", "_s) + u") ON CONFLICT("_s + quoteSqlIdentifier(key) + u") DO UPDATE SET "_s
        + sets.join(u", "_s);
}
