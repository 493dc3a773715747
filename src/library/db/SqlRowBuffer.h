#pragma once

#include "library/db/SqlTypes.h"

#include <memory>
#include <vector>

class QStringEncoder;
class SqliteStatement;

// Rows of bound values kept compactly until they are written: texts as UTF-8,
// numbers as they are, packed into a few large blocks. A sync queues 100,000
// rows; held as QVariant lists they cost several times the memory, and every
// text would still be converted while the transaction is open.
class SqlRowBuffer
{
public:
    SqlRowBuffer() = default;
    SqlRowBuffer(const SqlRowBuffer& other);
    SqlRowBuffer& operator=(const SqlRowBuffer& other);
    // A moved-from buffer is empty and can be filled again.
    SqlRowBuffer(SqlRowBuffer&& other) noexcept;
    SqlRowBuffer& operator=(SqlRowBuffer&& other) noexcept;

    // Converts by the rules of SqliteStatement::bind; answers the row's index.
    // Throws DatabaseError (and keeps nothing of the row) for a value SQLite cannot hold.
    qsizetype append(const SqlArgs& values);
    // A row written value by value, for writers that hold no QVariant per cell:
    // beginRow(), its values, then endRow(), which answers the row's index; a
    // writer that fails midway calls dropRow() instead. The values follow the
    // conversions of append(): a null text is the empty text.
    void beginRow();
    void addNull();
    void addInteger(qint64 value);
    void addReal(double value);
    void addText(QStringView text);
    qsizetype endRow();
    void dropRow();

    // The statement borrows the row's bytes until its reset(). Throws when the
    // number of values does not match its placeholders.
    void bind(qsizetype row, SqliteStatement& statement) const;

    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

private:
    struct Row
    {
        const char* data;
        quint32 bytes;
        quint32 count;
    };

    // Room for `bytes` more bytes of the row being written; moves the row's
    // start to a new block when the current one is full.
    char* room(qsizetype bytes);
    void appendBytes(const char* data, qsizetype bytes);
    void appendText(QStringEncoder& encoder, QStringView text);
    void appendSized(char tag, const char* data, qsizetype bytes);
    void appendRaw(const Row& row);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_lastBlockSize = 0;
    char* m_rowStart = nullptr;
    char* m_cursor = nullptr;
    char* m_end = nullptr;
    quint32 m_rowValues = 0;
    std::vector<Row> m_rows;
};
