/*
 * Times the repository's album, playlist and import queries on one generated library in a
 * temporary database. The first call of library() opens the database, sets up the stage and writes
 * the rows; every benchmark makes that call before its loop and then sends its query through
 * repository(), waiting for each result on this thread. The queries rely on the formulas in
 * writeLibrary for what they should find, so the numbers in both have to change together.
 */
#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/Pinyin.h"
#include "library/LibraryFilters.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/AlbumRepository.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/PlaylistRepository.h"
#include "library/repository/SongRepository.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int songCount = 100'000;
constexpr int songsPerAlbum = 10;
constexpr int playlistLength = 5'000;
// These strings are initialised in the order they stand, before main, so the playlist's row id has
// to stay below the two it is made from.
const QString serverId = u"1712345678901"_s;
const QString sectionId = u"lib-1"_s;
const QString playlistRowId = libraryRowId(u"jellyfin"_s, serverId, sectionId, u"pl1"_s);

// Uses the same "e" and number that writeLibrary gives the songs; the playlist entries refer to
// songs by this id and would find none if the two differed.
QString songRowId(int n)
{
    return libraryRowId(u"jellyfin"_s, serverId, sectionId, u"e"_s + QString::number(n));
}

// 100,000 songs in 10,000 albums, a third of them played; one playlist of 5,000
// entries; a tenth of the songs with local data.
void writeLibrary(LibraryRepository& repository)
{
    const QDateTime created(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    QList<LibrarySong> songs;
    songs.reserve(songCount);
    for (int n = 0; n < songCount; ++n) {
        const QString id = QString::number(n);
        Song song(u"jellyfin"_s, serverId, sectionId);
        song.id = u"e"_s + id;
        song.title = u"Title "_s + id;
        // Neighbouring songs share an album: 50070 to 50079 are all on album 5007.
        song.album = u"Album "_s + QString::number(n / songsPerAlbum);
        song.albumId = u"al"_s + QString::number(n / songsPerAlbum);
        song.artists = { u"Artist "_s + QString::number(n % 500) };
        song.artistIds = { u"ar"_s + QString::number(n % 500) };
        song.type = u"Audio"_s;
        song.path = u"/music/"_s + QString::number(n / songsPerAlbum) + u'/' + id + u".flac"_s;
        song.createTime = created.addSecs(n);
        // The play count runs from 0 to 96, and song 291 has a play time with a count of 0. The
        // times are scattered so that they don't follow the song number: song 30000 was last
        // played 10,000 seconds after the start date, since 210,000 wraps at 100,000.
        if (n % 3 == 0) {
            song.playCount = n % 97;
            song.lastPlayTime = created.addSecs(n * 7 % songCount);
        }
        songSortKeys(song);
        LibrarySong row = librarySongFromSong(song);
        // With ten songs to an album, this is the first song of each.
        if (n % 10 == 0) {
            LocalSongInfo local;
            local.cachedFilePath = u"/cache/"_s + id + u".flac"_s;
            row.localSongInfo = local;
        }
        songs.append(std::move(row));
    }
    QCoro::waitFor(repository.saveSongsWithFolders(std::move(songs)));

    QList<LibraryAlbum> albums;
    for (int a = 0; a < songCount / songsPerAlbum; ++a) {
        Album album(u"jellyfin"_s, serverId, sectionId);
        album.id = u"al"_s + QString::number(a);
        album.title = u"Album "_s + QString::number(a);
        album.artists = { u"Artist "_s + QString::number(a % 500) };
        album.artistIds = { u"ar"_s + QString::number(a % 500) };
        album.songCount = songsPerAlbum;
        album.createdTime = created.addSecs(a);
        albumSortKeys(album);
        albums.append(libraryAlbumFromAlbum(album));
    }
    QCoro::waitFor(repository.saveAlbumRows(std::move(albums)));

    QList<PlaylistSongRelation> entries;
    for (int i = 0; i < playlistLength; ++i) {
        // The largest value is 4999 * 17 = 84,983, so nothing wraps and no song is in the playlist
        // twice. Entry 99 is song 1683, which the membership benchmark asks for.
        const int n = i * 17 % songCount;
        entries.append(
            { playlistRowId, u"Big"_s, songRowId(n), u"Title "_s + QString::number(n), i, QString::number(i) });
    }
    QCoro::waitFor(repository.savePlaylistEntries(std::move(entries)));
}

// Declared in the order they are built: the folder holds the database file, and the stage is made
// on the services.
struct Library
{
    QTemporaryDir folder;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<LibraryStage> libraryStage;
};

Library& library()
{
    // The static's initialiser runs once, on the first call, and each later call only returns the
    // pointer.
    static Library* shared = [] {
        auto* made = new Library;
        // Kept for a look at the query plans when asked for.
        if (qEnvironmentVariableIsSet("TOLVANE_BENCH_KEEP_DB")) {
            made->folder.setAutoRemove(false);
            qInfo("library in %s", qPrintable(made->folder.path()));
        }
        made->services = std::make_unique<AppServices>();
        preparePinyinTable();
        std::shared_ptr<LibraryDatabase> db
            = QCoro::waitFor(openLibraryDatabaseAt(QDir(made->folder.path()).filePath(u"tolvane.db"_s), std::nullopt));
        made->libraryStage = std::make_unique<LibraryStage>(*made->services, db);
        writeLibrary(made->libraryStage->repository());
        return made;
    }();
    return *shared;
}

// Would build the library if it were the first call, which inside a timed loop would count as
// query time; so the benchmarks call library() beforehand.
LibraryRepository& repository()
{
    return library().libraryStage->repository();
}

// The two home-page lists.
void BM_PlayedAlbums(benchmark::State& state)
{
    library();
    // Argument 1 asks for the recently played albums and 0 for the most played.
    const bool recent = state.range(0) == 1;
    state.SetLabel(recent ? "recentlyPlayed" : "mostPlayed");
    for (auto _ : state) {
        QList<LibraryAlbum> albums = QCoro::waitFor(recent ? repository().queryRecentlyPlayedAlbums(sectionId, serverId)
                                                           : repository().queryMostPlayedAlbums(sectionId, serverId));
        benchmark::DoNotOptimize(albums);
    }
}
BENCHMARK(BM_PlayedAlbums)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A page of 50 albums with the count, as the album screen asks.
void BM_AlbumPage(benchmark::State& state)
{
    library();
    // Built once, as the scope is the same in each iteration and isn't part of the query's cost.
    const QList<LibraryFilter> filters = addLibraryScope(serverId, sectionId, std::nullopt);
    for (auto _ : state) {
        PagedList<LibraryAlbum> page = QCoro::waitFor(
            repository().queryAlbums(filters, 20, 50, { SortType::nameAsc }, MusicServerType::jellyfin));
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_AlbumPage)->Unit(benchmark::kMillisecond);

// A page of 100 songs of a 5,000-entry playlist with their local data.
void BM_PlaylistPage(benchmark::State& state)
{
    library();
    // Both orders read the same playlist, so the difference between the two results is the cost of
    // the sort order.
    const SortType sort = state.range(0) == 0 ? SortType::addTimeAsc : SortType::nameAsc;
    state.SetLabel(state.range(0) == 0 ? "playlistOrder" : "byTitle");
    for (auto _ : state) {
        PagedList<LibrarySong> page
            = QCoro::waitFor(repository().queryPlaylistSongs(3, sectionId, serverId, 100, playlistRowId, sort));
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_PlaylistPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One entry of an imported playlist file: a song found by its title and artist.
void BM_ImportEntry(benchmark::State& state)
{
    library();
    for (auto _ : state) {
        // Song 50077 has this title, and 50077 % 500 gives its artist 77. Stored paths all begin
        // with "/music/", so the path given here matches none and the title and artist have to
        // find the song.
        QList<LibrarySong> found = QCoro::waitFor(repository().findSongsForImport(
            u"/elsewhere/x.flac"_s, u"Artist 77"_s, u"Title 50077"_s, serverId, sectionId));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ImportEntry)->Unit(benchmark::kMillisecond);

// A whole imported file of 3,000 entries, half found by path and half by title
// and artist, matched in batches.
void BM_ImportFile(benchmark::State& state)
{
    library();
    QList<LibraryRepository::ImportEntry> entries;
    for (int i = 0; i < 3000; ++i) {
        // The largest value is 2999 * 31 = 92,969, so all 3,000 entries name different songs.
        const int n = i * 31 % songCount;
        const QString id = QString::number(n);
        // Entry 2 is song 62 and has only the path "/music/6/62.flac" to go by, as no song is
        // titled "x". Entry 3 is song 93 and has no path, just "Artist 93" and "Title 93". The
        // paths and names have to be spelled as in writeLibrary.
        if (i % 2 == 0)
            entries.append(
                { u"/music/"_s + QString::number(n / songsPerAlbum) + u'/' + id + u".flac"_s, std::nullopt, u"x"_s });
        else
            entries.append({ std::nullopt, u"Artist "_s + QString::number(n % 500), u"Title "_s + id });
    }
    for (auto _ : state) {
        QList<std::optional<QString>> found
            = QCoro::waitFor(repository().matchSongsForImport(entries, serverId, sectionId));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ImportFile)->Unit(benchmark::kMillisecond);

void BM_PlaylistMembership(benchmark::State& state)
{
    library();
    for (auto _ : state) {
        // Song 1683 is entry 99 of the one playlist, so the query has a match to count.
        int count = QCoro::waitFor(repository().countPlaylistsContainingSong(songRowId(17 * 99)));
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_PlaylistMembership)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before the benchmarks run, since waiting for a query runs an event loop.
    // Nothing is drawn here, so the core application is enough.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
