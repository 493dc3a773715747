/*
 * Checks how daily recommendations are drawn from stored songs and how library searches are
 * ranked, stored and answered when the server cannot help. The database tests save rows through
 * the repository, run the query under test with runTask, and read local_song directly where the
 * returned list cannot show the effect. A recommendation set exists only as marks: the id string
 * passed to the fetch is what recommend_date holds afterwards. The search tests go from sorting in
 * memory, through the database alone, to server answers that must be found again later.
 */
#include "library/repository/FakeLibraryClient.h"

#include "app/AppServices.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/AlbumRepository.h"
#include "library/repository/ArtistRepository.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/LibrarySearch.h"
#include "library/repository/SongRepository.h"
#include "support/LibraryFileTest.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LibraryQueries : public LibraryFileTest
{
protected:
    // `count` songs of the client's library, `seconds` long each.
    QStringList storeSongs(const FakeLibraryClient& client, const QString& prefix, int count, int seconds = 200)
    {
        QList<LibrarySong> songs;
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            Song song = client.song(prefix + QString::number(i), u"Title "_s + prefix + QString::number(i));
            song.duration = seconds;
            // Times one second apart give every song its own place in the order. With equal times
            // the sort check on createTime would pass for any order.
            song.createTime = QDateTime::fromSecsSinceEpoch(1700000000 + i);
            songs.append(librarySongFromSong(song));
            // The returned ids are row ids, the values bound to _id in the SQL of these tests, not
            // the short ids given to client.song.
            ids.append(songs.last().rowId);
        }
        runTask(repository->saveSongs(songs));
        return ids;
    }

    // Reads the marks without joining song or limiting the library, so marks on another library's
    // songs show up too. The result is in _id order, so an expected list has to be sorted before
    // it is compared.
    QStringList marked(const QString& id)
    {
        const SqlRows rows
            = runTask(db->query(u"SELECT _id FROM local_song WHERE recommend_date = ? ORDER BY _id"_s, { id }));
        QStringList ids;
        for (const SqlRow& row : rows)
            ids.append(row.text(u"_id"));
        return ids;
    }

    // Keeps the order of the answer, unlike marked, so comparing two of these lists also compares
    // their sorting.
    static QStringList idsOf(const QList<LibrarySong>& songs)
    {
        QStringList ids;
        for (const LibrarySong& song : songs)
            ids.append(song.rowId);
        return ids;
    }
};

// ---- Daily recommendations ---------------------------------------------------

TEST_F(LibraryQueries, DailySetIsDrawnOnceAndKeptForTheSameId)
{
    FakeLibraryClient client(MusicServerType::navidrome, u"srv"_s, false);
    storeSongs(client, u"s"_s, 80);
    const QString day = u"2026-12-15 abc"_s;

    // All 80 songs last 200 seconds, under the limit of 420, so there are more candidates than the
    // 50 places and the draw has to choose.
    const PagedList<LibrarySong> first
        = runTask(repository->fetchDailyRecommendations(client, SortType::addTimeAsc, 420, 50, day));
    ASSERT_EQ(first.items.size(), 50);
    // The total counts the drawn set, not the 80 songs in the library.
    EXPECT_EQ(first.total, 50);
    EXPECT_EQ(first.pageSize, 50);
    EXPECT_EQ(marked(day).size(), 50);
    QStringList byTime = idsOf(first.items);
    const QList<LibrarySong> items = first.items;
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
        [](const LibrarySong& a, const LibrarySong& b) { return a.createTime < b.createTime; }));

    // Same id and no refresh: the marks written by the first call decide the answer, so the same
    // songs must return in the same order.
    const PagedList<LibrarySong> again
        = runTask(repository->fetchDailyRecommendations(client, SortType::addTimeAsc, 420, 50, day));
    EXPECT_EQ(idsOf(again.items), byTime);

    // A refresh draws again: the old marks are gone, a full new set is marked.
    runTask(repository->fetchDailyRecommendations(client, SortType::addTimeAsc, 420, 50, day, std::nullopt, true));
    // Marks left over from the first draw would push the count above 50 unless both draws picked
    // the same songs. The sets themselves are not compared, because a new draw may overlap the old
    // one.
    EXPECT_EQ(marked(day).size(), 50);
}

TEST_F(LibraryQueries, DrawSkipsLongSongsAndRecommendsNothingWhenTheSetCannotBeFilled)
{
    FakeLibraryClient client(MusicServerType::navidrome, u"srv"_s, false);
    storeSongs(client, u"s"_s, 30);
    storeSongs(client, u"long"_s, 40, 600);
    const QString day = u"2026-12-15 xyz"_s;

    // The limit is 7 * 60 = 420 seconds. Of the 70 stored songs the 40 of 600 seconds drop out,
    // which leaves 30 for 50 places.
    const PagedList<LibrarySong> result
        = runTask(repository->fetchDailyRecommendations(client, SortType::addTimeAsc, 7 * 60, 50, day));
    // A short set is not handed out in part: the answer is empty although 30 songs carry the mark.
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_EQ(result.total, 0);
    // Every song under the limit was drawn, no long one.
    EXPECT_EQ(marked(day).size(), 30);
    for (const QString& id : marked(day))
        EXPECT_FALSE(id.contains(u"long"));
}

TEST_F(LibraryQueries, DrawKeepsOtherLibrariesMarksAndLocalDataAndFiltersOnlyTheAnswer)
{
    FakeLibraryClient client(MusicServerType::navidrome, u"srv"_s, false);
    FakeLibraryClient other(MusicServerType::navidrome, u"srv"_s, false);
    // Both clients have the same server type and server id, so the section alone separates the two
    // libraries.
    other.section = u"other"_s;
    const QStringList ids = storeSongs(client, u"s"_s, 4);
    const QStringList otherIds = storeSongs(other, u"o"_s, 2);
    const QString day = u"2026-12-15 q"_s;
    // This mark has the same id string but belongs to the other library. A refresh that cleared
    // marks by recommend_date alone would remove it.
    runTask(db->execute(u"INSERT INTO local_song (_id, recommend_date) VALUES (?, ?)"_s, { otherIds.first(), day }));
    // This song has a local_song row before the draw, so marking it must change that row and keep
    // its other columns. Replacing the row would lose the lyrics and the progress.
    runTask(db->execute(
        u"INSERT INTO local_song (_id, saved_lyrics, last_play_progress) VALUES (?, 'words', 42)"_s, { ids.first() }));
    runTask(db->execute(u"UPDATE song SET starred = '2026-01-01T00:00:00Z' WHERE _id = ?"_s, { ids.at(1) }));

    const QList<LibraryFilter> favourites { LibraryFilter::favorite() };
    // Four places for four songs, so the set can be filled. Were the favourites filter applied to
    // the draw, one candidate would remain for four places and the answer would be empty, as for
    // any set that falls short.
    const PagedList<LibrarySong> result
        = runTask(repository->fetchDailyRecommendations(client, SortType::addTimeAsc, 420, 4, day, favourites, true));

    EXPECT_EQ(idsOf(result.items), QStringList { ids.at(1) });
    EXPECT_EQ(result.total, 1);
    // Four marks from the new draw plus the one kept in the other library make five, sorted to
    // match the order of marked.
    QStringList expected = ids;
    expected.append(otherIds.first());
    expected.sort();
    EXPECT_EQ(marked(day), expected);
    const SqlRows local = runTask(
        db->query(u"SELECT saved_lyrics, last_play_progress FROM local_song WHERE _id = ?"_s, { ids.first() }));
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local.first().text(u"saved_lyrics"), u"words"_s);
    EXPECT_EQ(local.first().integer(u"last_play_progress"), 42);
}

// ---- Search ------------------------------------------------------------------

TEST(SearchRelevance, ExactLengthFirstAndCaseMismatchesLast)
{
    SearchResult result;
    // The order is mixed so that leaving the list untouched fails, and the empty title checks that
    // a text without the keyword is handled.
    for (const QString& title : { u"xabcx"_s, u"ABC"_s, u"abcd"_s, u""_s, u"abc"_s }) {
        LibrarySong song;
        song.title = title;
        result.songs.append(song);
        LibraryArtist artist;
        artist.name = title;
        result.artists.append(artist);
    }
    sortSearchResultsByRelevance(result, u"abc"_s);
    QStringList titles;
    for (const LibrarySong& song : result.songs)
        titles.append(song.title);
    // For a keyword of three letters these titles have zero, one and two extra characters, and
    // rank in that order.
    EXPECT_EQ(titles.mid(0, 3), (QStringList { u"abc"_s, u"abcd"_s, u"xabcx"_s }));
    EXPECT_EQ(result.artists.first().name, u"abc"_s);
    // The last two places hold "ABC" and the empty title. Their order between themselves is left
    // open.
    EXPECT_TRUE(titles.mid(3).contains(u"ABC"_s));
}

TEST_F(LibraryQueries, DatabaseSearchMatchesAnyCaseAndOrdersByRelevance)
{
    FakeLibraryClient client(MusicServerType::navidrome, u"srv"_s, false);
    FakeLibraryClient otherServer(MusicServerType::emby, u"emby1"_s, false);
    QList<LibrarySong> songs;
    int i = 0;
    for (const QString& title : { u"xabcx"_s, u"ABC"_s, u"abcd"_s, u"abc"_s, u"it's abc"_s }) {
        Song song = client.song(u"s%1"_s.arg(i++), title);
        songs.append(librarySongFromSong(song));
    }
    songs.append(librarySongFromSong(otherServer.song(u"e1"_s, u"abc again"_s)));
    runTask(repository->saveSongs(songs));

    const SearchResult result = runTask(repository->searchLibrary(client, u"abc"_s));
    QStringList titles;
    for (const LibrarySong& song : result.songs)
        titles.append(song.title);
    // Every library is searched; the upper-case match trails the case-exact ones.
    ASSERT_EQ(titles.size(), 6);
    EXPECT_EQ(titles.mid(0, 3), (QStringList { u"abc"_s, u"abcd"_s, u"xabcx"_s }));
    // "ABC" is as long as the keyword and still comes after "abc again" with its six extra
    // characters, so case outweighs length.
    EXPECT_EQ(titles.last(), u"ABC"_s);

    // A quote is a plain character of the keyword.
    const SearchResult quoted = runTask(repository->searchLibrary(client, u"it's"_s));
    ASSERT_EQ(quoted.songs.size(), 1);
    EXPECT_EQ(quoted.songs.first().title, u"it's abc"_s);
}

TEST_F(LibraryQueries, DirectSearchIsStoredAndFoundAgainOffline)
{
    FakeLibraryClient client(MusicServerType::navidrome, u"srv"_s, true);
    client.onSearchAll = [&](const QString&, const SearchOptions& options) {
        EXPECT_TRUE(options.full);
        ServerSearchResult found;
        // The directory of this path becomes part of the folder id: server "srv", section
        // "default" and "/m/a" give "srv_default_/m/a".
        found.songs.append(client.song(u"s1"_s, u"Blue Moon"_s, u"/m/a/blue.mp3"_s));
        Album album(u"navidrome"_s, u"srv"_s, u"default"_s);
        album.id = u"al1"_s;
        album.title = u"Moonlight"_s;
        album.artists = { u"Artist"_s };
        found.albums.append(album);
        Artist artist(u"navidrome"_s, u"srv"_s, u"default"_s);
        artist.itemId = u"ar1"_s;
        artist.name = u"Moon Band"_s;
        found.artists.append(artist);
        return found;
    };
    const SearchResult online = runTask(repository->searchLibrary(client, u"Moon"_s));
    EXPECT_EQ(online.songs.size(), 1);
    EXPECT_EQ(online.songs.first().folderId, u"srv_default_/m/a"_s);

    // From here the same keyword is answered from the database, so the song, album and artist can
    // only be found if the online search stored all three.
    client.server().directMode = false;
    const SearchResult offline = runTask(repository->searchLibrary(client, u"Moon"_s));
    ASSERT_EQ(offline.songs.size(), 1);
    EXPECT_EQ(offline.songs.first().title, u"Blue Moon"_s);
    ASSERT_EQ(offline.albums.size(), 1);
    ASSERT_EQ(offline.artists.size(), 1);
    EXPECT_EQ(offline.artists.first().name, u"Moon Band"_s);

    // A failing server is logged and answered from the database.
    client.server().directMode = true;
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void.
    client.onSearchAll
        = [](const QString&, const SearchOptions&) -> ServerSearchResult { throw FakeLibraryClient::serverDown(); };
    const SearchResult fallback = runTask(repository->searchLibrary(client, u"Moon"_s));
    EXPECT_EQ(fallback.songs.size(), 1);
    EXPECT_TRUE(runTask(readLatestLog()).value_or(QString()).contains(u"search error: "));
}

TEST_F(LibraryQueries, AudioStationArtistSearchStaysInItsLibrary)
{
    FakeLibraryClient station(MusicServerType::audioStation, u"ds"_s, false);
    FakeLibraryClient elsewhere(MusicServerType::navidrome, u"nd"_s, false);
    QList<LibraryArtist> artists;
    // Both artists share the item id "a1" and differ in server and name, "moon ds" and "moon nd",
    // so the keyword matches both.
    for (FakeLibraryClient* c : { &station, &elsewhere }) {
        Artist artist(enumName(c->kind), c->server().id, c->section);
        artist.itemId = u"a1"_s;
        artist.name = u"moon "_s + c->server().id;
        artists.append(libraryArtistFromArtist(artist));
    }
    runTask(repository->saveArtistRows(artists));

    EXPECT_EQ(runTask(repository->searchLibrary(station, u"moon"_s)).artists.size(), 1);
    // The other server type is not confined to its own library: it finds its own artist and the
    // station's.
    EXPECT_EQ(runTask(repository->searchLibrary(elsewhere, u"moon"_s)).artists.size(), 2);
}

} // namespace
