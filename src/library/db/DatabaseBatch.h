#pragma once

#include "library/db/SqlRowBuffer.h"
#include "library/db/SqlTypes.h"

#include <vector>

class SqliteDatabase;

// Many writes committed as one transaction, without reading results. Rows of
// the same table and columns share one prepared statement.
class DatabaseBatch
{
public:
    void execute(QString sql, SqlArgs args = {});
    void insertOrReplace(QString table, QStringList columns, SqlArgs values);
    void update(QString table, QStringList columns, SqlArgs values, SqlCondition where);
    void remove(QString table, SqlCondition where);
    // One row written in place by fill(SqlRowBuffer&) between its beginRow and
    // endRow, without a QVariant per value: a sync queues millions of values.
    template<class Fill> void executeFilled(const QString& sql, Fill&& fill)
    {
        m_rows.beginRow();
        try {
            fill(m_rows);
        } catch (...) {
            m_rows.dropRow();
            throw;
        }
        addRow(sql, m_rows.endRow());
    }

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // Begins and commits its own transaction (a savepoint inside an open one).
    // The first failing statement throws and nothing of the batch remains.
    void applyTo(SqliteDatabase& db) const;

private:
    // Consecutive writes of one statement text form one run over their rows.
    struct Operation
    {
        QString sql;
        qsizetype firstRow;
        qsizetype rowCount;
    };
    void add(const QString& sql, const SqlArgs& args);
    void addRow(const QString& sql, qsizetype row);

    std::vector<Operation> m_operations;
    // The arguments are kept in compact form from the moment they are queued.
    SqlRowBuffer m_rows;
    int m_size = 0;
    // The text of the last insertOrReplace, shared by the rows of the same table
    // and columns that follow, so a large batch builds it once.
    QString m_lastInsertTable;
    QStringList m_lastInsertColumns;
    QString m_lastInsertSql;
};
