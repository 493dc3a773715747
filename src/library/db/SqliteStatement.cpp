/*
 * Runs one compiled SQL statement through SQLite: the constructor compiles the text, the binds
 * fill its placeholders, step() moves to the next row, the column readers take values from that
 * row, and reset() makes it ready for new arguments. Both whole-list binds end in bindValue(),
 * which picks the SQLite call by the kind that sqlValueKind() gives. Once step() has returned a
 * row, reset() must come before the next bind, since SQLite refuses to bind to a running
 * statement.
 */
#include "library/db/SqliteStatement.h"

#include <QDate>
#include <QDateTime>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql)
    : m_db(db)
    , m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    // SQLite sets this to the first byte after the compiled statement, a position inside `text`,
    // so `text` has to outlive the check below.
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DatabaseError(message, rc);
    }
    // SQLite reports success but gives no statement for a text of only white space or comments.
    if (!m_stmt)
        throw DatabaseError(u"empty statement"_s, SQLITE_MISUSE);
    // Anything after the first statement would be silently ignored.
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        // Only white space may follow: "SELECT 1; " passes, "SELECT 1; SELECT 2" throws. A
        // constructor that throws gets no destructor call, so the statement is freed here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DatabaseError(u"more than one statement in one call"_s, SQLITE_MISUSE);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::fail(int rc) const
{
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)), rc);
}

void SqliteStatement::bind(int index, const QVariant& value)
{
    bindValue(index, value, false);
}

SqlValueKind sqlValueKind(const QVariant& value)
{
    // Qt 6 calls only an empty (or invalid) variant or a null pointer null; a null QString stays text.
    if (value.isNull())
        return SqlValueKind::null;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return SqlValueKind::integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return SqlValueKind::real;
    case QMetaType::QString:
        return SqlValueKind::text;
    case QMetaType::QByteArray:
        return SqlValueKind::blob;
    default:
        return SqlValueKind::convertedText;
    }
}

QByteArray sqlConvertedText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

// With `borrow`, SQLite keeps only a pointer to the text or blob (SQLITE_STATIC), so the data must
// live until reset(); otherwise SQLite makes its own copy during the call (SQLITE_TRANSIENT).
void SqliteStatement::bindValue(int index, const QVariant& value, bool borrow)
{
    int rc = SQLITE_OK;
    switch (sqlValueKind(value)) {
    case SqlValueKind::null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case SqlValueKind::integer:
        // toLongLong gives 0/1 for a bool.
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    case SqlValueKind::real:
        rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    case SqlValueKind::text: {
        // Refers to the string inside the variant; toString() would give a temporary, and a
        // borrowed pointer into it could dangle once this case ends. The size passed on is in
        // bytes: "abc" is 3 * 2 = 6.
        const QString& text = *static_cast<const QString*>(value.constData());
        // Null data would bind NULL; a null QString is the empty text.
        const void* data = text.isNull() ? static_cast<const void*>(u"") : static_cast<const void*>(text.constData());
        rc = sqlite3_bind_text16(
            m_stmt, index, data, int(text.size() * sizeof(char16_t)), borrow ? SQLITE_STATIC : SQLITE_TRANSIENT);
        break;
    }
    case SqlValueKind::blob: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
        // A null pointer would bind NULL instead of an empty blob.
        rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                             : sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                 borrow ? SQLITE_STATIC : SQLITE_TRANSIENT);
        break;
    }
    case SqlValueKind::convertedText: {
        // This text is a local, so it is copied even when `borrow` is set.
        const QByteArray text = sqlConvertedText(value);
        // Empty text must stay text: a null data pointer would bind NULL.
        rc = sqlite3_bind_text64(m_stmt, index, text.isNull() ? "" : text.constData(), sqlite3_uint64(text.size()),
            SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bindInteger(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bindReal(int index, double value)
{
    if (const int rc = sqlite3_bind_double(m_stmt, index, value); rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bindUtf8(int index, const char* text, qsizetype size)
{
    // A null pointer would bind NULL instead of the empty text.
    const int rc
        = sqlite3_bind_text64(m_stmt, index, text ? text : "", sqlite3_uint64(size), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bindBlob(int index, const char* data, qsizetype size)
{
    const int rc = size == 0 ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                             : sqlite3_bind_blob64(m_stmt, index, data, sqlite3_uint64(size), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bindAll(const SqlArgs& args)
{
    bindArgs(args, false);
}

void SqliteStatement::bindAllBorrowed(const SqlArgs& args)
{
    bindArgs(args, true);
}

void SqliteStatement::bindArgs(const SqlArgs& args, bool borrow)
{
    // Checked before the first bind, because SQLite itself reads an unbound placeholder as NULL
    // without an error. Placeholders count from 1, so args[0] goes to index 1.
    const int expected = parameterCount();
    if (args.size() != expected) {
        throw DatabaseError(u"statement expects %1 arguments, got %2"_s.arg(expected).arg(args.size()), SQLITE_RANGE);
    }
    for (int i = 0; i < expected; ++i)
        bindValue(i + 1, args[i], borrow);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The code and message belong to the connection and later calls on it may replace them, so
    // both are read before the reset.
    const int code = sqlite3_extended_errcode(m_db);
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    throw DatabaseError(message, code ? code : rc);
}

void SqliteStatement::reset()
{
    // sqlite3_reset() alone keeps the bindings. Clearing them drops the pointers taken by borrowed
    // binds, before the caller's arguments go away.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, index));
}

qint64 SqliteStatement::integer(int index) const
{
    return sqlite3_column_int64(m_stmt, index);
}

// Needs a current row, that is, a step() that returned true. The type is that of the value in this
// row, not the declared column type, so one column can give different QVariant types from row to
// row.
QVariant SqliteStatement::value(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_TEXT: {
        // The text is asked for before its length: sqlite3_column_text() may convert the value to
        // UTF-8, and the byte count has to be that of the converted form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
        const int size = sqlite3_column_bytes(m_stmt, index);
        // SQLite gives a null pointer for an empty blob; the non-null empty array keeps it apart
        // from a NULL column.
        return QVariant(data ? QByteArray(data, size) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}
