#include "library/repository/FakeLibraryClient.h"
#include "support/LibraryFileTest.h"

#include "library/LibrarySearchIndex.h"
#include "library/repository/SongPages.h"
#include "library/repository/SongRepository.h"

#include <QSet>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList idsOf(const PagedList<LibrarySong>& page)
{
    QStringList ids;
    for (const LibrarySong& song : page.items)
        ids.append(song.id);
    return ids;
}

// A library whose columns repeat and hold gaps, as real ones do: many songs
// share a play count, a year or a creation second, most were never starred or
// played, and one artist is rare enough that a page must look past its order's
// first few thousand songs.
class SongPages : public LibraryFileTest
{
protected:
    static constexpr int songCount = 2600;

    void SetUp() override
    {
        LibraryFileTest::SetUp();
        const QDateTime created(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
        QList<LibrarySong> songs;
        for (int n = 0; n < songCount; ++n) {
            Song song
                = client.song(u"s%1"_s.arg(n), u"%1 %2"_s.arg(n % 9 == 0 ? u"Live (x)"_s : u"Song"_s).arg(n % 97));
            song.album = u"Album %1"_s.arg(n / 12);
            song.albumId = u"al%1"_s.arg(n / 12);
            song.artists = { u"Artist %1"_s.arg(n % 40) };
            song.artistIds = { n % 300 == 7 ? u"ar7"_s : u"ar%1"_s.arg(100 + n % 40) };
            if (n % 50 == 3)
                song.albumArtistIds = { u"Mixed/Case"_s, u"AR7"_s };
            song.discNumber = 1 + n % 2;
            song.track = n % 12;
            if (n % 11 != 0)
                song.year = 1990 + n % 7;
            song.suffix = QStringList { u"flac"_s, u"mp3"_s, u"ogg"_s }[n % 3];
            if (n % 4 == 0)
                song.starred = created.addDays(n % 5);
            song.duration = 100 + n % 50;
            song.playCount = n % 5;
            if (n % 6 == 0)
                song.lastPlayTime = created.addSecs(n % 13);
            song.createTime = created.addSecs(n / 3);
            song.rating = n % 3;
            songSortKeys(song);
            songs.append(librarySongFromSong(song));
        }
        // Rows of another library and deleted rows leave gaps among the row ids.
        FakeLibraryClient other(MusicServerType::subsonic, u"other"_s);
        for (int n = 0; n < 200; ++n)
            songs.insert(n * 7, librarySongFromSong(other.song(u"o%1"_s.arg(n))));
        runTask(repository->saveSongs(songs));
        runTask(db->execute(u"DELETE FROM song WHERE server_id = 'srv' AND rowid % 17 = 0"_s));
    }

    // Any write drops what the lists kept, as a played song does.
    void changeLibrary() { runTask(db->execute(u"UPDATE song SET play_count = play_count WHERE rowid = 2"_s)); }

    QList<LibraryFilter> scope(QList<LibraryFilter> filters = {}) const
    {
        return addLibraryScope(client, std::move(filters));
    }

    FakeLibraryClient client;
};

// The page read alone (from its order's index, stopping once it is full) and
// the page cut from every match must agree in every order and filter kind,
// rows that compare equal included, and the count must be the total.
TEST_F(SongPages, APageAloneHasTheRowsOfTheCountedPage)
{
    const QList<std::pair<const char*, QList<LibraryFilter>>> filterKinds {
        { "scope", {} },
        { "stars", { LibraryFilter::stars(2) } },
        { "favorite", { LibraryFilter::favorite() } },
        { "rareArtist", { LibraryFilter::artist(u"ar7"_s) } },
        { "album", { LibraryFilter::album(u"al5"_s) } },
        { "fileType", { LibraryFilter::fileType(u"MP3"_s) } },
        { "multipleVersions", { LibraryFilter::multipleVersions() } },
        { "decade", { LibraryFilter::decade({ 1992, 1993 }) } },
        { "maxDuration", { LibraryFilter::maxDuration(104) } },
        { "keyword", { LibraryFilter::keyword(u"live"_s) } },
        { "nothing", { LibraryFilter::keyword(u"no such song"_s) } },
        { "twoKinds", { LibraryFilter::favorite(), LibraryFilter::fileType(u"OGG"_s) } },
    };
    QList<QList<SortType>> orders;
    for (const SortType sort : enumValues<SortType>())
        orders.append({ sort });
    orders.append({ SortType::playCountDesc, SortType::nameAsc });
    const quint64 seed = drawShuffleSeed();
    for (const auto& [name, kind] : filterKinds) {
        const QList<LibraryFilter> filters = scope(kind);
        for (const QList<SortType>& sorts : std::as_const(orders)) {
            SCOPED_TRACE(std::string(name) + " " + enumName(sorts.first()).toStdString());
            const int total = runTask(repository->querySongs(filters, 1, 1, sorts, client.kind, seed)).total.value();
            const int size = 100;
            for (const int page : { 1, 2, total / size + 1, total / size + 2 }) {
                changeLibrary();
                const PagedList<LibrarySong> alone
                    = runTask(repository->querySongPage(filters, page, size, sorts, client.kind, seed));
                changeLibrary();
                const PagedList<LibrarySong> counted
                    = runTask(repository->querySongs(filters, page, size, sorts, client.kind, seed));
                EXPECT_EQ(idsOf(alone), idsOf(counted)) << "page " << page;
                EXPECT_EQ(counted.total, total);
                if (alone.total) {
                    EXPECT_EQ(*alone.total, total) << "page " << page;
                }
            }
            changeLibrary();
            EXPECT_EQ(runTask(repository->countSongs(filters, sorts, client.kind, seed)), total);
        }
    }
}

// Drawn once, the random order pages through the whole list: every song comes
// exactly once, whether the pages are read alone, after the count, or with
// the library changing between them; another draw gives another order.
TEST_F(SongPages, TheRandomOrderOfOneDrawListsEverySongOnce)
{
    const QList<LibraryFilter> filters = scope();
    const int total = runTask(repository->countSongs(filters, { SortType::random }, client.kind));
    QSet<QString> library;
    for (const SqlRow& row : rows(u"SELECT item_id FROM song WHERE server_id = 'srv'"_s))
        library.insert(row.text(u"item_id"));
    ASSERT_EQ(total, library.size());

    const quint64 seed = drawShuffleSeed();
    const auto pageThrough = [&](int size, bool counted, bool changing) {
        QStringList order;
        if (counted)
            runTask(repository->countSongs(filters, { SortType::random }, client.kind, seed));
        for (int page = 1;; ++page) {
            if (changing)
                changeLibrary();
            const QStringList ids = idsOf(
                runTask(repository->querySongPage(filters, page, size, { SortType::random }, client.kind, seed)));
            if (ids.isEmpty())
                break;
            order += ids;
        }
        return order;
    };
    const QStringList alone = pageThrough(97, false, false);
    EXPECT_EQ(alone.size(), library.size());
    EXPECT_EQ(QSet<QString>(alone.cbegin(), alone.cend()), library);
    EXPECT_EQ(pageThrough(97, true, false), alone);
    EXPECT_EQ(pageThrough(97, false, true), alone);
    EXPECT_EQ(pageThrough(500, false, true), alone) << "the order does not depend on the page size";

    const QStringList favourites = idsOf(runTask(
        repository->querySongs(scope({ LibraryFilter::favorite() }), 1, 0, { SortType::random }, client.kind, seed)));
    QSet<QString> starred;
    for (const SqlRow& row : rows(u"SELECT item_id FROM song WHERE server_id = 'srv' AND starred IS NOT NULL"_s))
        starred.insert(row.text(u"item_id"));
    QStringList expected;
    for (const QString& id : alone) {
        if (starred.contains(id))
            expected.append(id);
    }
    EXPECT_EQ(favourites, expected) << "a filter keeps the draw's order of the songs it leaves";

    EXPECT_NE(pageThrough(97, false, false).mid(0, 20),
        idsOf(runTask(repository->querySongPage(filters, 1, 20, { SortType::random }, client.kind, seed + 1))));
}

// The artist filter reads its songs from the artist links while the keyword
// index is current, and scans them otherwise: both give the same songs in
// every order, as LIKE matches the ids (ASCII case aside, whole ids only, in
// the artist and the album artist ids).
TEST_F(SongPages, TheArtistLinksFindTheSongsTheScanFinds)
{
    const QStringList artistIds { u"ar7"_s, u"AR7"_s, u"ar10"_s, u"ar101"_s, u"mixed/case"_s, u"Mixed"_s, u"Case"_s,
        u"ar_7"_s, u"ar%"_s, u"nobody"_s };
    const QList<QList<SortType>> orders { { SortType::nameAsc }, { SortType::addTimeDesc }, { SortType::random } };
    const quint64 seed = drawShuffleSeed();
    const auto read = [&](const QString& id, const QList<SortType>& sorts) {
        const QList<LibraryFilter> filters = scope({ LibraryFilter::artist(id) });
        changeLibrary();
        const QStringList first = idsOf(runTask(repository->querySongPage(filters, 1, 20, sorts, client.kind, seed)));
        changeLibrary();
        const int total = runTask(repository->countSongs(filters, sorts, client.kind, seed));
        const QStringList whole = idsOf(runTask(repository->querySongs(filters, 1, 0, sorts, client.kind, seed)));
        return std::make_tuple(first, total, whole);
    };
    runTask(refreshSongSearchIndex(*db));
    std::vector<std::tuple<QStringList, int, QStringList>> linked;
    for (const QString& id : artistIds) {
        for (const QList<SortType>& sorts : orders)
            linked.push_back(read(id, sorts));
    }
    runTask(db->execute(u"UPDATE song_search_state SET state = ?"_s, { int(SongSearchIndexState::stale) }));
    size_t at = 0;
    for (const QString& id : artistIds) {
        for (const QList<SortType>& sorts : orders) {
            SCOPED_TRACE(id.toStdString() + " " + enumName(sorts.first()).toStdString());
            EXPECT_EQ(linked.at(at++), read(id, sorts));
        }
    }
    // Songs of the artist and of the album artist, which the scan finds too.
    EXPECT_GT(std::get<1>(read(u"ar7"_s, orders.first())), std::get<1>(read(u"mixed/case"_s, orders.first())));
    EXPECT_GT(std::get<1>(read(u"mixed/case"_s, orders.first())), 40);
}

// An artist's count is taken from the kept artist lists, which keeps none of
// its matches: the pages read after it, cut from what an earlier page's walk
// found ahead or walked again, are the whole list's, while the keyword index
// is stale (the walks test each song) and current (the artist links).
TEST_F(SongPages, ThePagesAfterAnArtistsCountAreTheWholeLists)
{
    const QList<QList<SortType>> orders { { SortType::nameAsc }, { SortType::addTimeDesc }, { SortType::random } };
    const quint64 seed = drawShuffleSeed();
    for (const bool current : { false, true }) {
        if (current)
            runTask(refreshSongSearchIndex(*db));
        for (const QString& id : { u"ar101"_s, u"AR7"_s }) {
            const QList<LibraryFilter> filters = scope({ LibraryFilter::artist(id) });
            for (const QList<SortType>& sorts : orders) {
                SCOPED_TRACE(
                    id.toStdString() + " " + enumName(sorts.first()).toStdString() + (current ? " current" : " stale"));
                const QStringList whole
                    = idsOf(runTask(repository->querySongs(filters, 1, 0, sorts, client.kind, seed)));
                ASSERT_GT(whole.size(), 40);
                changeLibrary();
                const int size = 10;
                QStringList paged
                    = idsOf(runTask(repository->querySongPage(filters, 1, size, sorts, client.kind, seed)));
                EXPECT_EQ(runTask(repository->countSongs(filters, sorts, client.kind, seed)), whole.size());
                for (int page = 2; page <= int(whole.size()) / size + 1; ++page)
                    paged += idsOf(runTask(repository->querySongPage(filters, page, size, sorts, client.kind, seed)));
                EXPECT_EQ(paged, whole);
            }
        }
    }
}

// A library where filters that have an index of their own hold most of its
// songs: such a list is read from that index and the order's
// index instead of sorting the rows. Columns repeat, so that ties abound.
class ManySongPages : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        const QDateTime created(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
        QList<LibrarySong> songs;
        for (int n = 0; n < 16'500; ++n) {
            Song song = client.song(u"s%1"_s.arg(n), u"Song %1"_s.arg(n % 89));
            song.album = u"Album %1"_s.arg(n / 12);
            song.artists = { u"Artist %1"_s.arg(n % 31) };
            song.discNumber = 1 + n % 2;
            song.track = n % 12;
            if (n % 13 != 0)
                song.year = 1990 + n % 9;
            song.suffix = n % 9 == 0 ? u"flac"_s : u"mp3"_s;
            if (n % 20 != 0)
                song.starred = created.addDays(n % 4);
            song.playCount = n % 5;
            if (n % 3 == 0)
                song.lastPlayTime = created.addSecs(n % 7);
            song.createTime = created.addSecs(n / 5);
            song.rating = (n % 7 == 0 ? 1 : 4) * starFactor(client.kind);
            songSortKeys(song);
            songs.append(librarySongFromSong(song));
        }
        FakeLibraryClient other(MusicServerType::subsonic, u"other"_s);
        for (int n = 0; n < 100; ++n)
            songs.insert(n * 37, librarySongFromSong(other.song(u"o%1"_s.arg(n))));
        runTask(repository->saveSongs(songs));
    }

    FakeLibraryClient client;
};

// The list and its count, as the count reads them once for the later pages,
// are those of the sorted rows in every order, ties included.
TEST_F(ManySongPages, AFilterOfManySongsListsThemAsTheSortedRows)
{
    const QList<std::pair<const char*, LibraryFilter>> filterKinds {
        { "favorite", LibraryFilter::favorite() },
        { "decade", LibraryFilter::decade({ 1990, 1999 }) },
    };
    // Each order's index once, in either direction.
    const QList<SortType> orders { SortType::addTimeAsc, SortType::nameDesc, SortType::artistAsc, SortType::albumAsc,
        SortType::albumDesc, SortType::starTimeDesc, SortType::publishTimeAsc, SortType::playTimeDesc,
        SortType::playCountAsc, SortType::ratingDesc, SortType::idDesc };
    for (const auto& [name, filter] : filterKinds) {
        const QList<LibraryFilter> filters = addLibraryScope(client, QList { filter });
        for (const SortType sort : orders) {
            SCOPED_TRACE(std::string(name) + " " + enumName(sort).toStdString());
            runTask(db->execute(u"UPDATE song SET play_count = play_count WHERE rowid = 2"_s));
            // A size of 0 sorts every matching row in one statement.
            const QStringList sorted = idsOf(runTask(repository->querySongs(filters, 1, 0, { sort }, client.kind)));
            ASSERT_GT(sorted.size(), 15'000);
            EXPECT_EQ(runTask(repository->countSongs(filters, { sort }, client.kind)), sorted.size());
            // Pages cut from what the count kept, from its start, middle and end.
            const int size = 1000;
            for (const int page : { 1, 3, int(sorted.size() + size - 1) / size }) {
                EXPECT_EQ(idsOf(runTask(repository->querySongPage(filters, page, size, { sort }, client.kind))),
                    sorted.mid((page - 1) * size, size))
                    << "page " << page;
            }
        }
    }
}

TEST(RowShuffle, IsABijectionOfItsPositions)
{
    for (const qint64 maxRowId : { 0, 1, 3, 4, 1000, 65536, 70000 }) {
        const RowShuffle shuffle(42, maxRowId);
        ASSERT_GT(shuffle.size(), quint64(maxRowId));
        QSet<qint64> seen;
        for (quint64 position = 0; position < shuffle.size(); ++position) {
            const qint64 row = shuffle.rowAt(position);
            ASSERT_LT(quint64(row), shuffle.size());
            EXPECT_EQ(shuffle.positionOf(row), position);
            seen.insert(row);
        }
        EXPECT_EQ(quint64(seen.size()), shuffle.size()) << maxRowId;
    }
}

} // namespace
