/*
 * Maps each list order to its database, server and in-memory forms. The ORDER BY texts and the
 * server sort come from one static table, looked up by the enum's index, so those three lookups
 * share a row and its fallback. The in-memory comparators do not read that table: they switch on
 * the order themselves, so a changed order has to be edited in both places. They return a sign,
 * and a descending order is the ascending comparison with its arguments swapped.
 */
#include "library/LibrarySort.h"

#include <iterator>

using namespace Qt::StringLiterals;

namespace {

struct SortRow
{
    QString song;
    QString album;
    Sort server;
    bool descending;
};

const SortRow& sortRow(SortType sort)
{
    static const QString newestFirst = u"create_time DESC"_s;
    // The position is the key: a row serves the SortType whose enumIndex equals its place here, so
    // rows must follow the enum's order.
    static const SortRow rows[] = {
        { u"create_time ASC"_s, u"create_time ASC"_s, Sort::recentAdd, false },
        { u"create_time DESC"_s, u"create_time DESC"_s, Sort::recentAdd, true },
        { u"title_alpha ASC"_s, u"title_alpha ASC"_s, Sort::title, false },
        { u"title_alpha DESC"_s, u"title_alpha DESC"_s, Sort::title, true },
        { u"artist_alpha ASC"_s, u"artist_alpha ASC"_s, Sort::artist, false },
        { u"artist_alpha DESC"_s, u"artist_alpha DESC"_s, Sort::artist, true },
        { u"random()"_s, u"random()"_s, Sort::random, false },
        // Disc and track first, so that one album's songs come in their order.
        { u"disc_number, track, album_alpha ASC"_s, newestFirst, Sort::album, false },
        { u"album_alpha DESC"_s, newestFirst, Sort::album, true },
        { u"starred ASC"_s, newestFirst, Sort::starTime, false },
        { u"starred DESC"_s, newestFirst, Sort::starTime, true },
        { u"year ASC"_s, u"year ASC"_s, Sort::productionYear, false },
        { u"year DESC"_s, u"year DESC"_s, Sort::productionYear, true },
        { u"last_play_time ASC"_s, newestFirst, Sort::recentPlay, false },
        { u"last_play_time DESC"_s, newestFirst, Sort::recentPlay, true },
        { u"play_count ASC"_s, newestFirst, Sort::oftenPlay, false },
        { u"play_count DESC"_s, newestFirst, Sort::oftenPlay, true },
        { u"rating DESC"_s, u"rating DESC"_s, Sort::rating, true },
        { u"_id ASC"_s, u"_id ASC"_s, Sort::id, false },
        { u"_id DESC"_s, u"_id DESC"_s, Sort::id, true },
    };
    // Catches a missing or extra row, but not two rows in swapped places.
    static_assert(std::size(rows) == std::size_t(enumCount<SortType>()));
    const int index = enumIndex(sort);
    // An index outside the table takes the addTimeDesc row instead of reading past the array.
    return rows[index >= 0 && index < enumCount<SortType>() ? index : enumIndex(SortType::addTimeDesc)];
}

int compareTexts(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseSensitive);
}

// A missing time counts as the oldest.
int compareTimes(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    const bool hasA = a && a->isValid();
    const bool hasB = b && b->isValid();
    if (!hasA || !hasB)
        return int(hasA) - int(hasB);
    // Both times are valid from here on, so dereferencing is allowed.
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

} // namespace

QString songOrderBy(SortType sort)
{
    return sortRow(sort).song;
}

QString albumOrderBy(SortType sort)
{
    return sortRow(sort).album;
}

SortOption serverSortOf(SortType sort)
{
    const SortRow& row = sortRow(sort);
    return { row.server, row.descending };
}

int compareSongsBySort(SortType sort, const LibrarySong& a, const LibrarySong& b)
{
    switch (sort) {
    case SortType::addTimeAsc:
        return compareTimes(a.createTime, b.createTime);
    case SortType::nameAsc:
        return compareTexts(a.title, b.title);
    case SortType::nameDesc:
        return compareTexts(b.title, a.title);
    case SortType::artistAsc:
        // The joined text is compared, separator included: "A/C" comes before "AB", since '/' is a
        // lower code unit than 'B'.
        return compareTexts(a.artists.join(u'/'), b.artists.join(u'/'));
    case SortType::artistDesc:
        return compareTexts(b.artists.join(u'/'), a.artists.join(u'/'));
    case SortType::albumAsc:
        return compareTexts(a.album, b.album);
    case SortType::albumDesc:
        return compareTexts(b.album, a.album);
    default:
        // Serves addTimeDesc and every order without a case above. With the arguments swapped,
        // songs lacking a time come last.
        return compareTimes(b.createTime, a.createTime);
    }
}

int compareArtistsByIndex(const LibraryArtist& a, const LibraryArtist& b)
{
    return compareTexts(a.indexType, b.indexType);
}
