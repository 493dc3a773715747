/*
 * Times how soon browse pages have something to show, first as bare page models and then as drawn
 * frames. The first benchmark to run makes library() write one generated data set to a temporary
 * database, and the later ones reuse it. The model benchmarks build a fresh page in each
 * iteration, spin the event loop until it reports that it is done, and hand the elapsed time to
 * the benchmark themselves. The frame benchmark keeps one window over the same data, which main
 * has to delete before the data.
 */
#include "app/AppServices.h"
#include "browse/AlbumsPageModel.h"
#include "browse/ArtistsPageModel.h"
#include "browse/Browse.h"
#include "browse/SearchPageModel.h"
#include "browse/SongLists.h"
#include "core/Pinyin.h"
#include "library/LibraryRows.h"
#include "library/LibrarySchema.h"
#include "library/LibrarySearchIndex.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FakeLibraryClient.h"
#include "library/repository/LibraryRepository.h"

#include "shell/Shell.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeServerList.h"
#include "support/QmlWindow.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// The albums, artists and search pages' first view on a library file of
// 100,000 songs, 10,000 albums and 5,000 artists: from the page model's start
// to its first rows (the albums' first 100, every artist, a keyword's result),
// and in the shell's window (offscreen, at 1280x720) from the push of the
// route to the first frame that shows a tile. The artists' row details (song
// counts and the one duplicate read for a screen of rows) are the counter
// details_ms. Run with --benchmark_counters_tabular=true.
namespace {

// The counts divide evenly: 10 songs to an album, 2 albums and 20 songs to an artist. The album
// rows state 10 songs as a literal, so a change here has to reach that too.
constexpr int songCount = 100'000;
constexpr int albumCount = 10'000;
constexpr int artistCount = 5'000;

// Members are destroyed from the last to the first, so the pages' objects go before the reads,
// server, client and services they were built on, and the folder with the database file goes last.
struct Library
{
    QTemporaryDir folder;
    std::unique_ptr<AppServices> services;
    // The sole owner: server.currentClient is a shared_ptr with no control block that only points
    // here, so it never deletes the client.
    std::unique_ptr<FakeLibraryClient> client;
    std::unique_ptr<SongLists> lists;
    FakeCurrentServer server;
    std::unique_ptr<LibraryBrowseReads> reads;
    std::unique_ptr<Browse> browse;
};

// A plain pointer and not a static object, so that main can delete the library while the
// application still exists.
Library* shared = nullptr;

// Joins two words picked by n, the kind and n itself, so names of one kind never repeat though the
// word pairs do every 196 numbers. For 5000 and "Album": 5000 % 14 is 2, 5000 / 14 is 357 and 357
// % 14 is 7, which gives "Cedar Harbour Album 5000".
QString nameOf(int n, const QString& kind)
{
    static const QStringList words { u"Amber"_s, u"Blue"_s, u"Cedar"_s, u"Delta"_s, u"Ember"_s, u"Fjord"_s, u"Glass"_s,
        u"Harbour"_s, u"Iris"_s, u"Juniper"_s, u"Kite"_s, u"Lantern"_s, u"Meadow"_s, u"North"_s };
    return words.at(n % words.size()) + u' ' + words.at((n / words.size()) % words.size()) + u' ' + kind + u' '
        + QString::number(n);
}

// Builds the data on the first call, which takes long; each benchmark calls it ahead of its timed
// loop to keep that out of the result.
Library& library()
{
    if (shared)
        return *shared;
    auto* made = new Library;
    made->services = std::make_unique<AppServices>();
    made->client = std::make_unique<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
    preparePinyinTable();
    std::shared_ptr<LibraryDatabase> db
        = QCoro::waitFor(openLibraryDatabaseAt(QDir(made->folder.path()).filePath(u"tolvane.db"_s), std::nullopt));
    made->services->setLibraryDatabase(db);
    LibraryRepository* repository = made->services->libraryRepository();
    const QDateTime created(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    QList<LibrarySong> songs;
    songs.reserve(songCount);
    for (int n = 0; n < songCount; ++n) {
        // 7919 shares no factor with 100,000, so each title number comes up exactly once but out
        // of id order: s1 gets 7919 and s13 gets 2947. The largest product, about 792 million,
        // still fits an int.
        Song song = made->client->song(u"s"_s + QString::number(n), nameOf(n * 7919 % songCount, u"Song"_s));
        // Songs 2345 and 12345 fall on album 2345, song 17345 on album 7345, and both albums on
        // artist 2345. The album and artist loops below have to use the same formulas, or the rows
        // would name ids and titles that don't match.
        const int album = n % albumCount;
        const int artist = album % artistCount;
        song.album = nameOf(album, u"Album"_s);
        song.albumId = u"al"_s + QString::number(album);
        song.artists = { nameOf(artist, u"Artist"_s) };
        song.artistIds = { u"ar"_s + QString::number(artist) };
        song.albumArtists = song.artists;
        song.albumArtistIds = song.artistIds;
        song.duration = 60 + n % 400;
        song.createTime = created.addSecs(n);
        songSortKeys(song);
        songs.append(librarySongFromSong(song, u"sync-1"_s));
    }
    QCoro::waitFor(repository->saveSongs(songs));
    QList<LibraryAlbum> albums;
    for (int n = 0; n < albumCount; ++n) {
        Album album(u"subsonic"_s, u"srv"_s, u"default"_s);
        album.id = u"al"_s + QString::number(n);
        album.title = nameOf(n, u"Album"_s);
        album.artists = { nameOf(n % artistCount, u"Artist"_s) };
        album.artistIds = { u"ar"_s + QString::number(n % artistCount) };
        album.year = 1970 + n % 55;
        album.songCount = 10;
        album.createdTime = created.addSecs(n);
        albumSortKeys(album);
        albums.append(libraryAlbumFromAlbum(album, u"sync-1"_s));
    }
    QCoro::waitFor(repository->saveAlbumRows(albums));
    QList<LibraryArtist> artists;
    for (int n = 0; n < artistCount; ++n) {
        Artist artist(u"subsonic"_s, u"srv"_s, u"default"_s);
        artist.itemId = u"ar"_s + QString::number(n);
        artist.name = nameOf(n, u"Artist"_s);
        artist.indexType = artistIndexType(artist.name);
        artists.append(libraryArtistFromArtist(artist, u"sync-1"_s));
    }
    QCoro::waitFor(repository->saveArtistRows(artists));
    // The index is refreshed only once the songs are saved, so that it can take them in.
    QCoro::waitFor(refreshSongSearchIndex(*db));
    made->server.type = MusicServerType::subsonic;
    // The library owns its client.
    made->server.currentClient = std::shared_ptr<MusicServerClient>(std::shared_ptr<void>(), made->client.get());
    made->reads = std::make_unique<LibraryBrowseReads>(made->services->currentLibrary(), made->server);
    made->browse
        = std::make_unique<Browse>(BrowseContext(made->server, *made->reads, UserPrompts::none(), Navigation::none()));
    made->lists = std::make_unique<SongLists>(SongLists::Services {});
    // Set last, so an unfinished library is never handed out.
    shared = made;
    return *made;
}

// Runs the event loop until the page says it is done.
void spinUntil(const std::function<bool()>& done)
{
    // Sleeps until an event comes, so the condition has to turn true through an event on this
    // thread. It is checked first, so a page that is already done doesn't wait.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_AlbumsFirstView(benchmark::State& state)
{
    Library& lib = library();
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        AlbumsPageModel page;
        page.setBrowse(lib.browse.get());
        // Makes by hand the two calls the QML engine makes around setting an element's properties;
        // the properties are set before the second.
        page.classBegin();
        page.componentComplete();
        spinUntil([&] { return !page.loading(); });
        // Takes seconds, so 250,000,000 ns is reported as 0.25. The page is destroyed after this
        // point and its teardown isn't counted.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        rows = page.albums()->count();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_AlbumsFirstView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ArtistsFirstView(benchmark::State& state)
{
    Library& lib = library();
    int rows = 0;
    double details = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ArtistsPageModel page;
        page.setBrowse(lib.browse.get());
        page.classBegin();
        page.componentComplete();
        spinUntil([&] { return !page.loading(); });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        rows = page.artists()->count();
        // A screen of 12 rows: their counts and one duplicate read, without the half-second wait.
        QElapsedTimer detailTimer;
        detailTimer.start();
        // Both ends count, so 0 to 11 is twelve rows. This starts after the iteration time is set
        // and goes only into details_ms.
        page.rowsShown(0, 11);
        spinUntil([&] { return page.detailsLoaded(11); });
        details += double(detailTimer.nsecsElapsed()) / 1e6;
    }
    state.counters["rows"] = rows;
    // The sum is divided by the iterations: 4, 5 and 6 ms over three of them show as 5.
    state.counters["details_ms"] = benchmark::Counter(details, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ArtistsFirstView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One word, a word pair, a longer beginning of titles such as "Lantern North Song 4113", and a
// string that occurs in no generated name. The benchmarks pick by index, so their DenseRange has
// to end at the last one.
const QString keywords[] { u"Harbour"_s, u"Kite Blue"_s, u"Lantern North Song 4"_s, u"zzq"_s };

void BM_SearchResults(benchmark::State& state)
{
    Library& lib = library();
    const QString keyword = keywords[state.range(0)];
    state.SetLabel(keyword.toStdString());
    int found = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        SearchPageModel page;
        page.setBrowse(lib.browse.get());
        page.setLists(lib.lists.get());
        page.setKeyword(keyword);
        page.classBegin();
        page.componentComplete();
        spinUntil([&] { return page.searched(); });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Adds up the songs, the ids of further songs, the albums and the artists; a page without
        // a result counts as 0. The counter shows the last iteration.
        found = page.result() ? int(page.result()->songs.size() + page.result()->moreSongIds.size()
                    + page.result()->albums.size() + page.result()->artists.size())
                              : 0;
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_SearchResults)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The repository's search alone, for the page's share of the time above.
void BM_SearchQuery(benchmark::State& state)
{
    Library& lib = library();
    const QString keyword = keywords[state.range(0)];
    state.SetLabel(keyword.toStdString());
    for (auto _ : state) {
        const SearchResult result
            = QCoro::waitFor(lib.services->libraryRepository()->searchLibrary(*lib.client, keyword));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SearchQuery)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The pages as the window shows them: route pushed, first tile drawn.
struct PageWindow : qmltest::WindowProbe
{
    // Declared before the shell, which uses them until it goes.
    FakeLinkOpener links;
    FakeServerList servers = FakeServerList::one();
    std::unique_ptr<Shell> shell;
    // Declared after the shell, so the engine and its QML objects go before the shell that is
    // installed on it.
    QQmlApplicationEngine engine;

    PageWindow()
    {
        Library& lib = library();
        qmltest::registerTypesOnce();
        Shell::Parts parts;
        parts.links = &links;
        parts.servers = &servers;
        shell = std::make_unique<Shell>(std::move(parts));
        // Everything is installed before the load, so that the root QML can find it while it is
        // created.
        shell->installOn(engine);
        lib.lists->installOn(engine);
        lib.browse->installOn(engine);
        engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        window = qmltest::showRootWindow(engine, QSize(1280, 720));
    }
};

// One window serves all three routes; building it is left out of the times, and main deletes it.
PageWindow* pageWindow = nullptr;

void BM_PageFirstFrame(benchmark::State& state)
{
    static const std::pair<QString, QString> pages[] { { u"/albums"_s, u"albumTile"_s },
        { u"/artists"_s, u"artistListRow"_s }, { u"/search/Kite%20Blue"_s, u"songTile"_s } };
    const auto& [location, tile] = pages[state.range(0)];
    state.SetLabel(location.toStdString());
    if (!pageWindow)
        pageWindow = new PageWindow;
    PageWindow& view = *pageWindow;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bool swapped = false;
        bool shown = false;
        // A frame counts only if it is swapped after the tile was found visible; earlier frames
        // may show the page still empty. The lambda refers to this iteration's locals, so it is
        // disconnected before they go.
        const auto connection = QObject::connect(view.window, &QQuickWindow::frameSwapped, view.window, [&] {
            if (shown)
                swapped = true;
        });
        view.shell->router()->push(location);
        while (!swapped) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // The search for the tile stops once it was seen; from then on the loop only waits for
            // the requested frame.
            QQuickItem* first = shown ? nullptr : view.find(tile);
            if (first && first->isVisible()) {
                shown = true;
                view.window->requestUpdate();
            }
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QObject::disconnect(connection);
        // Goes back so that the next push starts from the same page, and handles the pending
        // events outside the measured time.
        view.shell->router()->pop();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PageFirstFrame)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application is constructed, which is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The window's shell and engine use the library's browse and lists, so it goes first, and both
    // go before app. Either pointer is null if no benchmark that needs it ran.
    delete pageWindow;
    delete shared;
    benchmark::Shutdown();
    return 0;
}
