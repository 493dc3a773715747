#pragma once

#include "core/Enums.h"
#include "library/LibraryFilters.h"
#include "library/db/SqlTypes.h"

#include <QList>
#include <QString>

#include <optional>

class SqliteDatabase;

// One song list as the pages of a screen read it: its conditions, its order
// and, for the random order, the draw it keeps while it pages.
struct SongListRead
{
    QList<LibraryFilter> filters;
    QString where; // " WHERE ..." or empty
    SqlArgs args;
    // The same conditions with each keyword and artist tested song by song
    // (see KeywordTest), for a walk; the conditions above without either.
    QString probeWhere;
    SqlArgs probeArgs;
    QList<SortType> sorts;
    // The random order's draw; the same seed lists the same order.
    quint64 shuffleSeed = 0;
    // A draw made for one read only is not worth keeping.
    bool keepShuffle = true;

    static SongListRead of(QList<LibraryFilter> filters, QList<SortType> sorts, MusicServerType serverType,
        std::optional<quint64> shuffleSeed);
    bool isRandom() const;
};

struct SongPageRows
{
    SqlRows rows;
    std::optional<qint64> total;
};

// The rows of one page (a size of 0 reads every row), on the database thread.
// With `withTotal` every match is read once and kept for the list's later
// pages and its count; without, a page whose order has an index reads no more
// rows than it needs, and tells the total only where it learnt it.
SongPageRows readSongPage(SqliteDatabase& db, const SongListRead& list, qint64 offset, int size, bool withTotal);

// The number of matches, on the database thread; the ordered matches are kept
// for the list's later pages.
qint64 countSongList(SqliteDatabase& db, const SongListRead& list);

// A shuffled order of the row ids up to maxRowId drawn from a seed: a
// bijection of the positions 0..size()-1 (size() a little above maxRowId), so
// that every row id has exactly one position. A list in this order reads from the first positions up, skipping
// row ids that do not match, and needs no pass over the library.
class RowShuffle
{
public:
    RowShuffle(quint64 seed, qint64 maxRowId);
    qint64 rowAt(quint64 position) const;
    quint64 positionOf(qint64 rowId) const;
    quint64 size() const { return m_size; }

private:
    quint64 round(quint64 half, int round) const;
    quint64 encrypt(quint64 value) const;
    quint64 decrypt(quint64 value) const;

    quint64 m_keys[4] {};
    int m_halfBits = 1;
    quint64 m_halfMask = 1;
    quint64 m_size = 1;
};
