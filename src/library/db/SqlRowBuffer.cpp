/*
 * Packs rows of SQL values into large byte blocks and later binds them to a statement without
 * rebuilding a QVariant. A value is a tag byte and its payload: nothing for null, eight bytes for
 * a number, a 32-bit length and the bytes for a text or blob. Rows arrive whole through append()
 * or value by value between beginRow() and endRow(); both get their space from room() and end as
 * an entry in m_rows. bind() walks the same encoding, so writer and reader must change together.
 * m_rowStart and m_cursor describe one row in progress, so two rows can't be built at once.
 */
#include "library/db/SqlRowBuffer.h"

#include "library/db/SqliteStatement.h"

#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Small batches stay small; a large one ends up in blocks of a megabyte.
constexpr qsizetype firstBlockSize = 16 * 1024;
constexpr qsizetype largestBlockSize = 1024 * 1024;
// Keeps a row's size and each length inside it within the quint32 fields that store them.
constexpr qsizetype largestRowSize = std::numeric_limits<qint32>::max();

// Text and blob share one layout; the tag alone tells bind() which of the two to bind.
constexpr char nullTag = 'n';
constexpr char integerTag = 'i';
constexpr char realTag = 'r';
constexpr char textTag = 't';
constexpr char blobTag = 'b';

[[noreturn]] void tooBig()
{
    throw DatabaseError(u"value too large for the database"_s, SQLITE_TOOBIG);
}

// Copied with memcpy because a payload follows a one-byte tag and so may lie at an unaligned
// address. Answers the position after the value.
template<typename T> const char* readPlain(const char* in, T& value)
{
    std::memcpy(&value, in, sizeof(T));
    return in + sizeof(T);
}

} // namespace

// Row entries point into the blocks of their own buffer, so the bytes are appended afresh instead
// of copying the entries. Only finished rows are taken over.
SqlRowBuffer::SqlRowBuffer(const SqlRowBuffer& other)
{
    m_rows.reserve(other.m_rows.size());
    for (const Row& row : other.m_rows)
        appendRaw(row);
}

SqlRowBuffer& SqlRowBuffer::operator=(const SqlRowBuffer& other)
{
    if (this != &other) {
        // The copy is complete before anything here changes, so a failed allocation leaves this
        // buffer as it was.
        SqlRowBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Moving the vector hands over the blocks without relocating their bytes, so the row entries and
// the cursor stay valid. The nulled pointers make the other buffer's next write allocate a block
// of its own.
SqlRowBuffer::SqlRowBuffer(SqlRowBuffer&& other) noexcept
    : m_blocks(std::move(other.m_blocks))
    , m_lastBlockSize(std::exchange(other.m_lastBlockSize, 0))
    , m_rowStart(std::exchange(other.m_rowStart, nullptr))
    , m_cursor(std::exchange(other.m_cursor, nullptr))
    , m_end(std::exchange(other.m_end, nullptr))
    , m_rows(std::move(other.m_rows))
{
    other.m_blocks.clear();
    other.m_rows.clear();
}

SqlRowBuffer& SqlRowBuffer::operator=(SqlRowBuffer&& other) noexcept
{
    if (this != &other) {
        m_blocks = std::move(other.m_blocks);
        m_lastBlockSize = std::exchange(other.m_lastBlockSize, 0);
        m_rowStart = std::exchange(other.m_rowStart, nullptr);
        m_cursor = std::exchange(other.m_cursor, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        m_rows = std::move(other.m_rows);
        other.m_blocks.clear();
        other.m_rows.clear();
    }
    return *this;
}

// Makes sure that `bytes` can be written at the returned position but doesn't advance m_cursor;
// the caller does that after writing. Since m_rowStart and m_cursor may move to another block, no
// pointer into the current row may be kept across this call. A fresh buffer has only null
// pointers, so its first non-empty request allocates.
char* SqlRowBuffer::room(qsizetype bytes)
{
    if (m_end - m_cursor >= bytes)
        return m_cursor;
    const qsizetype partial = m_cursor - m_rowStart;
    if (bytes > largestRowSize - partial)
        tooBig();
    // Sizes double from 16 KB up to 1 MB, unless the row needs more. With a last block of 16,384
    // bytes, 10,000 already written and 40,000 wanted, doubling gives 32,768, so the block gets
    // the needed 50,000.
    const qsizetype size = std::max(std::clamp(m_lastBlockSize * 2, firstBlockSize, largestBlockSize), partial + bytes);
    auto block = std::make_unique_for_overwrite<char[]>(size_t(size));
    // A row never spans two blocks: what is written of it moves along.
    if (partial > 0)
        std::memcpy(block.get(), m_rowStart, size_t(partial));
    m_rowStart = block.get();
    m_cursor = m_rowStart + partial;
    m_end = m_rowStart + size;
    m_lastBlockSize = size;
    // Older blocks are kept, as finished rows still point into them.
    m_blocks.push_back(std::move(block));
    return m_cursor;
}

void SqlRowBuffer::appendBytes(const char* data, qsizetype bytes)
{
    char* out = room(bytes);
    // An empty row may come with a null pointer, which memcpy must not get even for zero bytes.
    if (bytes > 0)
        std::memcpy(out, data, size_t(bytes));
    m_cursor = out + bytes;
}

void SqlRowBuffer::appendSized(char tag, const char* data, qsizetype bytes)
{
    if (bytes > largestRowSize)
        tooBig();
    const quint32 length = quint32(bytes);
    // Tag, length and bytes are requested together, so that one check covers the three writes.
    char* out = room(1 + qsizetype(sizeof(length)) + bytes);
    *out++ = tag;
    std::memcpy(out, &length, sizeof(length));
    out += sizeof(length);
    if (bytes > 0)
        std::memcpy(out, data, size_t(bytes));
    m_cursor = out + bytes;
}

void SqlRowBuffer::appendText(QStringEncoder& encoder, QStringView text)
{
    // Encoded straight into the block: no temporary QByteArray per value.
    const qsizetype bound = encoder.requiredSpace(text.size());
    if (bound > largestRowSize)
        tooBig();
    char* out = room(1 + qsizetype(sizeof(quint32)) + bound);
    *out = textTag;
    char* start = out + 1 + sizeof(quint32);
    char* end = encoder.appendToBuffer(start, text);
    // The length is known only after encoding, so its four bytes are skipped first and filled in
    // here. "abc" takes 1 + 4 + 3 = 8 bytes; whatever else the bound reserved is left for the next
    // value, because m_cursor stops at the real end.
    const quint32 length = quint32(end - start);
    std::memcpy(out + 1, &length, sizeof(length));
    m_cursor = end;
}

void SqlRowBuffer::appendRaw(const Row& row)
{
    m_rowStart = m_cursor;
    appendBytes(row.data, row.bytes);
    m_rows.push_back({ m_rowStart, row.bytes, row.count });
}

qsizetype SqlRowBuffer::append(const SqlArgs& values)
{
    m_rowStart = m_cursor;
    // One encoder serves the whole row; stateless, it carries no half surrogate pair from one text
    // into the next.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    try {
        for (const QVariant& value : values) {
            switch (sqlValueKind(value)) {
            case SqlValueKind::null:
                *room(1) = nullTag;
                // Advanced only after room(), which may have moved m_cursor to a new block.
                ++m_cursor;
                break;
            case SqlValueKind::integer: {
                const qint64 number = value.toLongLong();
                char* out = room(1 + sizeof(number));
                *out = integerTag;
                std::memcpy(out + 1, &number, sizeof(number));
                m_cursor = out + 1 + sizeof(number);
                break;
            }
            case SqlValueKind::real: {
                const double number = value.toDouble();
                char* out = room(1 + sizeof(number));
                *out = realTag;
                std::memcpy(out + 1, &number, sizeof(number));
                m_cursor = out + 1 + sizeof(number);
                break;
            }
            case SqlValueKind::text:
                appendText(encoder, *static_cast<const QString*>(value.constData()));
                break;
            case SqlValueKind::blob: {
                const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
                appendSized(blobTag, bytes.constData(), bytes.size());
                break;
            }
            case SqlValueKind::convertedText: {
                const QByteArray text = sqlConvertedText(value);
                appendSized(textTag, text.constData(), text.size());
                break;
            }
            }
        }
    } catch (...) {
        // Rewinds to the row's start, which room() may have moved to a newer block, so the next
        // row overwrites the partial one.
        m_cursor = m_rowStart;
        throw;
    }
    const qsizetype bytes = m_cursor - m_rowStart;
    m_rows.push_back({ m_rowStart, quint32(bytes), quint32(values.size()) });
    return qsizetype(m_rows.size()) - 1;
}

void SqlRowBuffer::beginRow()
{
    m_rowStart = m_cursor;
    m_rowValues = 0;
}

void SqlRowBuffer::addNull()
{
    *room(1) = nullTag;
    ++m_cursor;
    ++m_rowValues;
}

void SqlRowBuffer::addInteger(qint64 value)
{
    char* out = room(1 + sizeof(value));
    *out = integerTag;
    std::memcpy(out + 1, &value, sizeof(value));
    m_cursor = out + 1 + sizeof(value);
    ++m_rowValues;
}

void SqlRowBuffer::addReal(double value)
{
    char* out = room(1 + sizeof(value));
    *out = realTag;
    std::memcpy(out + 1, &value, sizeof(value));
    m_cursor = out + 1 + sizeof(value);
    ++m_rowValues;
}

void SqlRowBuffer::addText(QStringView text)
{
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    appendText(encoder, text);
    ++m_rowValues;
}

qsizetype SqlRowBuffer::endRow()
{
    // The start is read only now, since it may have changed with the block after beginRow().
    m_rows.push_back({ m_rowStart, quint32(m_cursor - m_rowStart), m_rowValues });
    m_rowValues = 0;
    return qsizetype(m_rows.size()) - 1;
}

// Valid only between beginRow() and endRow(): after endRow(), m_rowStart still marks the finished
// row, and rewinding would let the next row overwrite it.
void SqlRowBuffer::dropRow()
{
    m_cursor = m_rowStart;
    m_rowValues = 0;
}

// `index` must be one that append() or endRow() answered; it isn't checked. Texts and blobs are
// bound as pointers into the blocks, so this buffer must not be destroyed or assigned to while the
// statement still uses them.
void SqlRowBuffer::bind(qsizetype index, SqliteStatement& statement) const
{
    const Row& row = m_rows[size_t(index)];
    const int expected = statement.parameterCount();
    if (qsizetype(row.count) != expected) {
        throw DatabaseError(u"statement expects %1 arguments, got %2"_s.arg(expected).arg(row.count), SQLITE_RANGE);
    }
    const char* in = row.data;
    // SQLite numbers its parameters from 1.
    for (int i = 1; i <= expected; ++i) {
        const char tag = *in++;
        switch (tag) {
        case nullTag:
            statement.bindNull(i);
            break;
        case integerTag: {
            qint64 number = 0;
            in = readPlain(in, number);
            statement.bindInteger(i, number);
            break;
        }
        case realTag: {
            double number = 0;
            in = readPlain(in, number);
            statement.bindReal(i, number);
            break;
        }
        case textTag:
        case blobTag: {
            quint32 length = 0;
            in = readPlain(in, length);
            if (tag == textTag)
                statement.bindUtf8(i, in, length);
            else
                statement.bindBlob(i, in, length);
            in += length;
            break;
        }
        // Without a known tag the payload's length is unknown too, so the values after it can't be
        // found.
        default:
            throw DatabaseError(u"damaged row buffer"_s, SQLITE_INTERNAL);
        }
    }
}
