#include "library/db/DatabaseBatch.h"

#include "library/db/SqliteDatabase.h"
#include "library/db/SqliteStatement.h"
#include "library/db/SqliteTransaction.h"

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
void requireBatchSameCount(const QStringList& columns, const SqlArgs& values)
{
    // Checked when queued, so that the caller that built the row sees the fault.
    if (columns.isEmpty() || columns.size() != values.size())
        throw DatabaseError(u"%1 columns but %2 values"_s.arg(columns.size()).arg(values.size()));
}

bool sameText(const QString& a, const QString& b)
{
    // Rows of one table usually share one string; comparing the text is the fallback.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// The statements of the last few texts, so that alternating writes (a song row,
// then its local row) do not hash a long statement text per row. Held shared,
// because the connection's own cache may drop them while the batch runs.
class RecentStatements
{
public:
    explicit RecentStatements(SqliteDatabase& db)
        : m_db(db)
    {
    }

    SqliteStatement& statementFor(const QString& sql)
    {
        // The batch keeps every text alive while it runs, so an address seen
        // before still holds the same text.
        for (const Entry& entry : m_entries) {
            if (entry.statement && entry.text == sql.constData() && entry.size == sql.size())
                return *entry.statement;
        }
        Entry& slot = m_entries[m_next];
        m_next = (m_next + 1) % m_entries.size();
        slot = { sql.constData(), sql.size(), m_db.preparedShared(sql) };
        return *slot.statement;
    }

private:
    struct Entry
    {
        const QChar* text = nullptr;
        qsizetype size = 0;
        std::shared_ptr<SqliteStatement> statement;
    };
    SqliteDatabase& m_db;
    std::array<Entry, 4> m_entries;
    size_t m_next = 0;
};
} // namespace

void DatabaseBatch::add(const QString& sql, const SqlArgs& args)
{
    addRow(sql, m_rows.append(args));
}

void DatabaseBatch::addRow(const QString& sql, qsizetype row)
{
    if (!m_operations.empty()) {
        Operation& last = m_operations.back();
        if (last.firstRow + last.rowCount == row && sameText(last.sql, sql)) {
            ++last.rowCount;
            ++m_size;
            return;
        }
    }
    m_operations.push_back({ sql, row, 1 });
    ++m_size;
}

void DatabaseBatch::execute(QString sql, SqlArgs args)
{
    add(sql, args);
}

void DatabaseBatch::insertOrReplace(QString table, QStringList columns, SqlArgs values)
{
    requireBatchSameCount(columns, values);
    if (m_lastInsertSql.isEmpty() || table != m_lastInsertTable || columns != m_lastInsertColumns) {
        m_lastInsertSql = SqliteDatabase::insertOrReplaceSql(table, columns);
        m_lastInsertTable = std::move(table);
        m_lastInsertColumns = std::move(columns);
    }
    add(m_lastInsertSql, values);
}

void DatabaseBatch::update(QString table, QStringList columns, SqlArgs values, SqlCondition where)
{
    requireBatchSameCount(columns, values);
    add(SqliteDatabase::updateSql(table, columns, where), values + where.args);
}

void DatabaseBatch::remove(QString table, SqlCondition where)
{
    add(SqliteDatabase::removeSql(table, where), where.args);
}

void DatabaseBatch::applyTo(SqliteDatabase& db) const
{
    SqliteTransaction transaction(db);
    RecentStatements statements(db);
    for (const Operation& operation : m_operations) {
        SqliteStatement& statement = statements.statementFor(operation.sql);
        const qsizetype end = operation.firstRow + operation.rowCount;
        for (qsizetype row = operation.firstRow; row < end; ++row) {
            try {
                m_rows.bind(row, statement);
                while (statement.step()) { }
            } catch (...) {
                // Drops the borrowed values too; the buffer goes with the batch.
                statement.reset();
                throw;
            }
            statement.reset();
        }
    }
    transaction.commit();
}
