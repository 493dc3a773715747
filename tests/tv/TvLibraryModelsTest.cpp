// The models behind the TV Libraries and Search tabs: the grids' geometry and
// paging on a real library file, the search's wait and history, the songs
// page's play buttons and the focus rules at the rows' edges.

#include "library/repository/FakeLibraryClient.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeNavigation.h"
#include "support/FakeUserPrompts.h"
#include "support/LibraryFileTest.h"
#include "support/ModelRows.h"
#include "support/TestSettings.h"

#include "browse/AlbumsPageModel.h"
#include "browse/ArtistsPageModel.h"
#include "browse/Browse.h"
#include "browse/SearchPageModel.h"
#include "browse/SongLists.h"
#include "core/Texts.h"
#include "model/Artist.h"
#include "shell/Scheduler.h"
#include "support/TestTask.h"
#include "tv/TvFocusRules.h"
#include "tv/TvGrid.h"
#include "tv/TvLibrariesModel.h"
#include "tv/TvSongsPageModel.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the event loop five times, so work that is queued by other queued work also gets its turn.
// No time is waited for, which suits the fakes that answer without a timer; anything resting on a
// real read or a sleep needs waitUntil instead.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// No QML engine creates the models here, so the two parser-status calls it would make are made by
// hand. The tests set the page's properties first, because componentComplete is where a page may
// start its first read with them.
template<class Model> void complete(Model& model)
{
    model.classBegin();
    model.componentComplete();
}

// The number is padded to four digits in both the id and the name, so that text order equals
// number order: 7 gives "ar0007" and "Artist 0007". Without the zeros "Artist 10" would sort
// before "Artist 9", and the tests that expect a given name at a given row would fail.
LibraryArtist storedArtist(int i)
{
    LibraryArtist artist(u"subsonic"_s, u"srv"_s, u"default"_s);
    artist.itemId = u"ar%1"_s.arg(i, 4, 10, QChar(u'0'));
    artist.rowId = u"subsonic_srv_default_"_s + artist.itemId;
    artist.name = u"Artist %1"_s.arg(i, 4, 10, QChar(u'0'));
    // Derived from the name, so it must come after the name is set.
    artist.indexType = artistIndexType(artist.name);
    return artist;
}

// Padded like the artists: album 1 is "Album 0001" and stands at row 1 when sorted by name.
LibraryAlbum storedAlbum(int i)
{
    LibraryAlbum album(u"subsonic"_s, u"srv"_s, u"default"_s);
    album.id = u"al%1"_s.arg(i, 4, 10, QChar(u'0'));
    album.rowId = u"subsonic_srv_default_"_s + album.id;
    album.title = u"Album %1"_s.arg(i, 4, 10, QChar(u'0'));
    album.artists = { u"Artist"_s };
    // Odd numbers get 1970, which the album page's subtitle shows as an unknown year; even numbers
    // get 2001. The test that opens album 1 relies on this.
    album.year = i % 2 ? 1970 : 2001;
    // Changes the album in place, and comes last so that the fields set above are there when the
    // keys are made.
    albumSortKeys(album);
    return album;
}

} // namespace

// Grid geometry

struct GridCase
{
    // The full width given to the grid, margins included; the other two fields are what TvGrid
    // must answer for it.
    qreal width;
    int columns;
    qreal tileWidth;
};

class TvGridGeometry : public testing::TestWithParam<GridCase>
{
};

TEST_P(TvGridGeometry, KeepsAtLeastOneColumn)
{
    EXPECT_EQ(TvGrid::columns(GetParam().width), GetParam().columns);
    EXPECT_DOUBLE_EQ(TvGrid::tileWidth(GetParam().width), GetParam().tileWidth);
}

// The expected values follow one rule: 32 goes off the width, every full 120 of the rest makes a
// column, and 16 lies between columns. Width 272 leaves 240, so two columns of (240 - 16) / 2 =
// 112; 1700 leaves 1668, so 13 columns sharing 1668 less twelve gaps. At 151 the rest is 119, too
// little for a column, yet one is kept; at width 0 the tile is 0 wide and not negative.
INSTANTIATE_TEST_SUITE_P(Widths, TvGridGeometry,
    testing::Values(GridCase { 0, 1, 0 }, GridCase { 100, 1, 68 }, GridCase { 151, 1, 119 }, GridCase { 152, 1, 120 },
        GridCase { 272, 2, 112 }, GridCase { 1700, 13, (1668 - 12 * 16) / 13.0 }));

TEST(TvGridPaging, AsksForTheNextPageWithin200OfTheEnd)
{
    // The arguments are the scroll position, the view's height and the content's height. With 2000
    // of content and a view of 500, the last position is 1500, so the limit lies at 1300: at 1299
    // there are still 201 left to scroll, at 1300 exactly 200.
    EXPECT_FALSE(TvGrid::nearEnd(0, 500, 2000));
    EXPECT_FALSE(TvGrid::nearEnd(1299, 500, 2000));
    EXPECT_TRUE(TvGrid::nearEnd(1300, 500, 2000));
    // A grid shorter than its view is at its end from the start.
    EXPECT_TRUE(TvGrid::nearEnd(0, 500, 300));
}

// The grids on a real library file

class TvGridsOnALibraryFile : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        // The base class goes first. The language is shared by the whole process, so it is set
        // here instead of relying on what an earlier test left; a subtitle checked below is
        // English text.
        LibraryFileTest::SetUp();
        setCurrentLanguage(AppLanguage::english);
    }
    // The library file's reads, counting the pages of artists asked.
    struct CountedReads final : BrowseReads
    {
        // Holds a reference and does not own the reads behind it, so those must live longer.
        explicit CountedReads(BrowseReads& inner)
            : inner(inner)
        {
        }
        BrowseReads& inner;
        // Points at a counter in the test; null means that nothing is counted.
        int* artistCalls = nullptr;

        // Like the other forwarding methods, a plain function and not a coroutine: it moves its
        // arguments on and hands back the inner task itself.
        QCoro::Task<PagedList<LibraryAlbum>> fetchAlbums(
            QList<LibraryFilter> filters, int page, QList<SortType> sorts, int size, bool force) override
        {
            return inner.fetchAlbums(std::move(filters), page, std::move(sorts), size, force);
        }
        QCoro::Task<QList<LibraryArtist>> fetchArtists(QList<LibraryFilter> filters, bool force) override
        {
            return inner.fetchArtists(std::move(filters), force);
        }
        QCoro::Task<PagedList<LibraryArtist>> fetchArtistsPage(
            QList<LibraryFilter> filters, int page, int size) override
        {
            // Counted at the call and not when the task is awaited, so a request the page holds
            // back can be told from one it makes and whose answer is late.
            if (artistCalls)
                ++*artistCalls;
            return inner.fetchArtistsPage(std::move(filters), page, size);
        }
        QCoro::Task<std::optional<int>> artistSongCount(LibraryArtist artist) override
        {
            return inner.artistSongCount(std::move(artist));
        }
        QCoro::Task<ArtistSongStats> artistSongStats(QStringList ids) override
        {
            return inner.artistSongStats(std::move(ids));
        }
        QCoro::Task<QList<Genre>> listGenres() override { return inner.listGenres(); }
        QCoro::Task<SearchResult> searchLibrary(QString keyword) override
        {
            return inner.searchLibrary(std::move(keyword));
        }
    };

    // Builds a Browse over the fixture's members, which it refers to, so it must be destroyed
    // before the fixture, as a local in a test is. The shared pointer to the client has no owner
    // behind it and so never deletes it; the client must be declared before the Browse and outlive
    // it.
    std::unique_ptr<Browse> makeBrowse(FakeLibraryClient& client, int* artistCalls = nullptr)
    {
        server.type = MusicServerType::subsonic;
        // The test owns the client.
        server.currentClient = std::shared_ptr<MusicServerClient>(std::shared_ptr<void>(), &client);
        library.library = repository;
        // Ascending names make the row of an album predictable from its number.
        files.settings.sortTypeSettings.albumSortType = SortType::nameAsc;
        // Set on every call, so a call without a counter also switches off the one before.
        counted.artistCalls = artistCalls;
        BrowseContext context(server, counted, UserPrompts::none(), navigation);
        context.settings = &files.settings;
        return std::make_unique<Browse>(context);
    }
    FakeCurrentServer server;
    FakeCurrentLibrary library;
    // Built from the two fakes above, and wrapped by the counter below: the order of these members
    // matters, since they are constructed from top to bottom.
    LibraryBrowseReads reads { library, server };
    CountedReads counted { reads };
    TestSettings files;
    FakeNavigation navigation;
    // A second name for the navigation's own list, so it must be declared after it.
    QStringList& pushed = navigation.pushed;
};

// Walks 250 artists through pages of 100, 100 and 50, then asks once more past the end.
TEST_F(TvGridsOnALibraryFile, ArtistsComeAHundredAPageInIndexOrder)
{
    FakeLibraryClient client(MusicServerType::subsonic, u"srv"_s, false);
    QList<LibraryArtist> artists;
    // Saved from last to first, so the ascending order read back must come from the query and
    // cannot be the order of insertion.
    for (int i = 249; i >= 0; --i)
        artists.append(storedArtist(i));
    runTask(repository->saveArtistRows(artists));
    int calls = 0;
    auto browse = makeBrowse(client, &calls);
    ArtistsPageModel page;
    // Set before completion, so that the first read already asks for a page and not for the whole
    // list.
    page.setPaged(true);
    page.setBrowse(browse.get());
    complete(page);
    // A next page asked while one loads is not asked again. (On a busy
    // machine the first read may already be in by now.)
    if (page.loading())
        page.loadNextPage();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    // One call shows that the request made during loading was dropped and not queued for later.
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(page.artists()->count(), 100);
    EXPECT_EQ(page.loadedArtists().first().name, u"Artist 0000"_s);
    EXPECT_EQ(page.loadedArtists().last().name, u"Artist 0099"_s);
    EXPECT_TRUE(page.hasMore());
    page.loadNextPage();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    page.loadNextPage();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    EXPECT_EQ(page.artists()->count(), 250);
    EXPECT_FALSE(page.hasMore());
    // Row 100 is the first of the second page: the right name here means that nothing was skipped
    // or repeated where two pages meet.
    EXPECT_EQ(page.loadedArtists().at(100).name, u"Artist 0100"_s);
    EXPECT_EQ(page.loadedArtists().last().name, u"Artist 0249"_s);
    // With nothing more to load no read starts, so loading is false straight after the call and
    // the count stays at three.
    page.loadNextPage();
    EXPECT_FALSE(page.loading());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(client.calls, 0) << "outside direct mode the server is not asked";
    page.openArtist(0, QUrl(), true);
    ASSERT_TRUE(waitUntil([&] { return !pushed.isEmpty(); }));
    EXPECT_TRUE(pushed.first().startsWith(u"/artist_info?"_s)) << pushed.first().toStdString();
}

// The 130 albums make one full page of 100 and a last one of 30, after which hasMore turns false.
TEST_F(TvGridsOnALibraryFile, AlbumsComeAHundredAPageAndOpenWithTheirYear)
{
    FakeLibraryClient client(MusicServerType::subsonic, u"srv"_s, false);
    QList<LibraryAlbum> albums;
    for (int i = 0; i < 130; ++i)
        albums.append(storedAlbum(i));
    runTask(repository->saveAlbumRows(albums));
    auto browse = makeBrowse(client);
    AlbumsPageModel page;
    page.setBrowse(browse.get());
    complete(page);
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    ASSERT_EQ(page.albums()->count(), 100);
    page.loadNextPage();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    EXPECT_EQ(page.albums()->count(), 130);
    EXPECT_FALSE(page.hasMore());
    // Row 1 is album 1, whose year is 1970. The expected subtitle is "year: Unknown",
    // percent-encoded because it travels inside the location.
    page.openAlbum(1);
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_TRUE(pushed.first().contains(u"pageSubTitle=year%3A%20Unknown"_s)) << pushed.first().toStdString();
}

// A name of nothing but spaces counts as empty and gives the hash, too.
TEST(TvArtistPlaceholder, FirstCharacterOrHash)
{
    EXPECT_EQ(ArtistsPageModel::placeholderOf(u"Björk"_s), u"B"_s);
    EXPECT_EQ(ArtistsPageModel::placeholderOf(u"周杰伦"_s), u"周"_s);
    EXPECT_EQ(ArtistsPageModel::placeholderOf(QString()), u"#"_s);
    EXPECT_EQ(ArtistsPageModel::placeholderOf(u"  "_s), u"#"_s);
}

// Search

namespace {

// Serves as the reads behind its own Browse, so a test sets the answers and sees the keywords
// asked in one place. Time moves only when a test advances the scheduler, which makes the
// half-second wait exact.
struct SearchHarness final : NoBrowseReads
{
    ManualScheduler scheduler;
    FakeCurrentServer server;
    FakeUserPrompts prompts;
    TestSettings files;
    QStringList asked;
    // The same list the settings hold and the page works on: a test that assigns to it changes the
    // stored history, and reads back what the page wrote.
    QStringList& history = files.settings.librarySettings->value().searchHistory;
    QStringList& toasts = prompts.toasts;
    // A keyword missing from this table gets an empty result, which is how a search that finds
    // nothing is played.
    QHash<QString, SearchResult> answers;
    SongLists lists { SongLists::Services {} };
    std::unique_ptr<Browse> browse;
    // Declared last and so destroyed first, while the Browse and the lists it was given still
    // exist.
    SearchPageModel page;

    SearchHarness()
    {
        server.type = MusicServerType::subsonic;
        server.currentClient = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
        BrowseContext c(server, *this, prompts, Navigation::none());
        c.settings = &files.settings;
        c.scheduler = &scheduler;
        browse = std::make_unique<Browse>(c);
        page.setBrowse(browse.get());
        page.setLists(&lists);
        // The remote's form.
        page.setKeepsLastFound(true);
        complete(page);
    }

    // Never suspends, so the answer is ready at once; the keyword is noted before, even when
    // nothing is found.
    QCoro::Task<SearchResult> searchLibrary(QString keyword) override
    {
        asked.append(keyword);
        co_return answers.value(keyword);
    }

    // Sets every prefix in turn with 100 ms after each one, the last included. After typing "abc"
    // the last letter is therefore already 100 ms old.
    void type(const QString& text)
    {
        for (qsizetype n = 1; n <= text.size(); ++n) {
            page.setText(text.left(n));
            scheduler.advance(100);
        }
    }
};

SearchResult found(const QString& keyword)
{
    SearchResult result;
    LibrarySong song(u"subsonic"_s, u"srv"_s, u"default"_s);
    song.id = keyword + u"-song"_s;
    song.rowId = u"subsonic_srv_default_"_s + song.id;
    song.title = keyword + u" song"_s;
    result.songs.append(song);
    return result;
}

} // namespace

// The wait is 500 ms from the last letter. Typing uses up 100 of them, 399 more make 499 and
// nothing is asked, and one more starts the search. "a" and "ab" are never asked, since the next
// letter came before their wait ran out.
TEST(TvSearch, SearchesHalfASecondAfterTheLastLetterAndOnceAKeyword)
{
    SearchHarness h;
    h.answers.insert(u"abc"_s, found(u"abc"_s));
    h.type(u"abc"_s);
    EXPECT_TRUE(h.asked.isEmpty()) << "each letter restarts the wait";
    h.scheduler.advance(399);
    EXPECT_TRUE(h.asked.isEmpty());
    h.scheduler.advance(1);
    settle();
    EXPECT_EQ(h.asked, QStringList { u"abc"_s });
    ASSERT_TRUE(h.page.hasResult());
    EXPECT_EQ(h.page.songs()->count(), 1);
    EXPECT_EQ(h.page.controller()->pageInfo().id, u"abc"_s);
    // Clearing the field keeps the result and does not bring the history back.
    h.history = { u"old"_s };
    h.page.setText(QString());
    h.scheduler.advance(500);
    EXPECT_TRUE(h.page.hasResult());
    EXPECT_FALSE(h.page.showHistory());
    EXPECT_TRUE(h.page.showResults());
    // The same keyword typed again searches nothing.
    h.type(u"abc"_s);
    // The prefixes typed on the way last 100 ms each and are not searched; what is left when the
    // wait ends is the keyword already searched.
    h.scheduler.advance(500);
    settle();
    EXPECT_EQ(h.asked.size(), 1);
}

TEST(TvSearch, NothingFoundSaysSoAndKeepsThePreviousSongs)
{
    SearchHarness h;
    h.answers.insert(u"jazz"_s, found(u"jazz"_s));
    h.page.setText(u"jazz"_s);
    h.scheduler.advance(500);
    settle();
    ASSERT_EQ(h.page.songs()->count(), 1);
    // Has no entry in the answers, so the search ends with an empty result.
    h.page.setText(u"zzz"_s);
    h.scheduler.advance(500);
    EXPECT_TRUE(h.page.searched());
    EXPECT_FALSE(h.page.hasResult());
    EXPECT_TRUE(h.page.noData());
    EXPECT_FALSE(h.page.showResults());
    // The rows and their controller still belong to "jazz", though showResults hides them: an
    // empty answer does not replace the songs.
    EXPECT_EQ(h.page.songs()->count(), 1);
    EXPECT_EQ(h.page.controller()->pageInfo().id, u"jazz"_s);
}

TEST(TvSearch, HistoryEntriesSearchAtOnceAndALongPressRemovesThem)
{
    SearchHarness h;
    h.history = { u"rock"_s, u"jazz"_s };
    EXPECT_TRUE(h.page.showHistory());
    h.page.searchHistoryEntry(u"jazz"_s);
    EXPECT_EQ(h.asked, QStringList { u"jazz"_s }) << "without the half-second wait";
    EXPECT_EQ(h.page.keyword(), u"jazz"_s);
    // Taking the entry into the field leaves no wait behind that would search it a second time.
    EXPECT_EQ(h.scheduler.pendingCount(), 0u);
    h.page.removeHistoryEntry(u"rock"_s);
    EXPECT_EQ(h.history, QStringList { u"jazz"_s });
    EXPECT_EQ(h.toasts, QStringList { u"Delete Success"_s });
    // The keyboard's submit records the text, newest first; an empty one is not recorded.
    h.page.setText(u"blues"_s);
    h.page.submit();
    EXPECT_EQ(h.history, (QStringList { u"blues"_s, u"jazz"_s }));
    h.page.setText(QString());
    h.page.submit();
    EXPECT_EQ(h.history.size(), 2);
}

// Two searches overlap and the first one is answered last; its late answer must not replace the
// newer result.
TEST(TvSearch, AnOlderAnswerDoesNotEndTheNewerSearch)
{
    SearchHarness h;
    auto gate = std::make_shared<bool>(false);
    // "slow" is answered once the gate opens, every other keyword at once.
    struct GatedSearch final : NoBrowseReads
    {
        std::shared_ptr<bool> gate;
        QStringList asked;
        QCoro::Task<SearchResult> searchLibrary(QString keyword) override
        {
            asked.append(keyword);
            if (keyword == u"slow"_s) {
                // Sleeps on a real timer and not on the manual scheduler, so this needs the event
                // loop to run and not an advance. The keyword is taken by value and stays valid
                // across the waits.
                while (!*gate)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            }
            co_return found(keyword);
        }
    } gated;
    gated.gate = gate;
    const QStringList& asked = gated.asked;
    // The new Browse shares everything with the harness's own except the reads, which are replaced
    // by the gated ones.
    const BrowseContext shared = h.browse->context();
    BrowseContext c(shared.server, gated, shared.prompts, shared.navigation);
    c.settings = shared.settings;
    c.scheduler = shared.scheduler;
    Browse browse(c);
    h.page.setBrowse(&browse);
    h.page.searchHistoryEntry(u"slow"_s);
    EXPECT_TRUE(h.page.loading());
    h.page.searchHistoryEntry(u"fast"_s);
    settle();
    ASSERT_TRUE(h.page.hasResult());
    EXPECT_EQ(h.page.result()->songs.first().title, u"fast song"_s);
    *gate = true;
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }));
    QElapsedTimer clock;
    clock.start();
    // Gives the 5 ms polling several turns after the gate has opened, so the old answer has come
    // in by the time the result is looked at again.
    while (clock.elapsed() < 30)
        QCoreApplication::processEvents();
    EXPECT_EQ(h.page.result()->songs.first().title, u"fast song"_s);
}

// Songs page

TEST(TvSongsPage, ButtonsStoreTheirModeAndTheCoverPanelEntersOnIt)
{
    TestSettings files;
    PlayModeSettings& stored = files.settings.playModeSettings;
    SongLists lists(SongLists::Services { .settings = &files.settings });
    TvSongsPageModel page;
    page.setLists(&lists);
    // The "type" of the source is the key under which the play mode is stored, here "album".
    page.setSource({ { u"type"_s, u"album"_s }, { u"pageTitle"_s, u"A"_s }, { u"id"_s, u"al1"_s } });
    complete(page);
    ASSERT_NE(page.controller(), nullptr);
    EXPECT_EQ(page.coverEntryPosition(), 0);
    page.playWithMode(true);
    EXPECT_EQ(stored.playModeFor(u"album"_s), PlayMode::shuffle);
    EXPECT_EQ(page.controller()->playMode(), PlayMode::shuffle);
    EXPECT_EQ(page.coverEntryPosition(), 2) << "no button has that position: the last, Shuffle Play, is taken";
    // Mode one leads to the same position as shuffle, 2.
    stored.setPlayModeFor(u"album"_s, PlayMode::one);
    EXPECT_EQ(page.coverEntryPosition(), 2);
    page.playWithMode(false);
    EXPECT_EQ(page.controller()->playMode(), PlayMode::all);
    EXPECT_EQ(page.coverEntryPosition(), 0);
}

// Embedded pages enter on the header whatever their type. Standalone ones enter on the cover
// panel, except a folder, which goes straight to its list. The page is not completed here: the
// source alone decides.
TEST(TvSongsPage, EntryRowByFormAndSource)
{
    SongLists lists { SongLists::Services {} };
    struct Case
    {
        QString type;
        bool embedded;
        int row;
    };
    for (const Case& c : { Case { u"folder"_s, false, TvSongsPageModel::ListRow },
             Case { u"album"_s, false, TvSongsPageModel::CoverRow },
             Case { u"folder"_s, true, TvSongsPageModel::HeaderRow },
             Case { u"all_music"_s, true, TvSongsPageModel::HeaderRow } }) {
        TvSongsPageModel page;
        page.setLists(&lists);
        page.setSource({ { u"type"_s, c.type } });
        EXPECT_EQ(page.entryRow(c.embedded), c.row) << c.type.toStdString() << " embedded " << c.embedded;
    }
}

// Libraries menu

TEST(TvLibrariesMenu, SixSectionsOpeningOnSongs)
{
    setCurrentLanguage(AppLanguage::english);
    TvLibrariesModel menu;
    const QVariantList sections = rowsOf(menu.sections());
    ASSERT_EQ(sections.size(), 6);
    QStringList titles;
    for (const QVariant& s : sections)
        titles.append(s.toMap().value(u"title"_s).toString());
    EXPECT_EQ(
        titles, (QStringList { u"Library List"_s, u"Songs"_s, u"Albums"_s, u"Artists"_s, u"Folders"_s, u"Genres"_s }));
    EXPECT_EQ(menu.currentPage(), TvLibrariesModel::Songs);
    // The six sections are numbered 0 to 5, so 9 is out of range and leaves the page as it was.
    menu.setCurrentPage(9);
    EXPECT_EQ(menu.currentPage(), TvLibrariesModel::Songs);
    EXPECT_EQ(menu.folderSource().value(u"type"_s), u"folder"_s);
    EXPECT_EQ(menu.folderSource().value(u"pageTitle"_s), u"Root folder"_s);
    EXPECT_EQ(menu.songsSource().value(u"isSmartPlaylist"_s), u"false"_s);
    // The menu object stays the same, so its titles and sources must follow the language and not
    // keep the words they were made with.
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(rowsOf(menu.sections()).at(4).toMap().value(u"title"_s), u"文件夹"_s);
    EXPECT_EQ(menu.songsSource().value(u"pageTitle"_s), u"全部音乐"_s);
    // Put back for the tests that follow in the same process.
    setCurrentLanguage(AppLanguage::english);
}

// Edge rules

struct EdgeCase
{
    // Used in failure messages only, to tell which table a case came from.
    const char* where;
    int key;
    int edge;
};

TEST(TvEdges, LibrariesMenuAndPages)
{
    using R = TvFocusRules;
    // The first argument of librariesEdge is true for the menu and false for the page beside it.
    const EdgeCase menu[] { { "menu", Qt::Key_Right, R::FocusPage }, { "menu", Qt::Key_Left, R::PassOn },
        { "menu", Qt::Key_Up, R::PassOn }, { "menu", Qt::Key_Down, R::Ignored }, { "menu", Qt::Key_Back, R::Ignored } };
    for (const EdgeCase& c : menu)
        EXPECT_EQ(R::librariesEdge(true, c.key), c.edge) << c.where << " key " << c.key;
    const EdgeCase page[] { { "page", Qt::Key_Left, R::FocusMenu }, { "page", Qt::Key_Up, R::PassOn },
        { "page", Qt::Key_Right, R::PassOn }, { "page", Qt::Key_Down, R::Ignored } };
    for (const EdgeCase& c : page)
        EXPECT_EQ(R::librariesEdge(false, c.key), c.edge) << c.where << " key " << c.key;
    // The first argument is true for a key from the server rows and false for one from the header
    // above them, hence Down leading to the list in the second group.
    EXPECT_EQ(R::libraryListEdge(true, Qt::Key_Right), R::OpenLibrarySettings);
    EXPECT_EQ(R::libraryListEdge(true, Qt::Key_Up), R::FocusHeader);
    EXPECT_EQ(R::libraryListEdge(true, Qt::Key_Left), R::Ignored) << "reaches the tab, which returns to the menu";
    EXPECT_EQ(R::libraryListEdge(false, Qt::Key_Down), R::FocusList);
    EXPECT_EQ(R::libraryListEdge(false, Qt::Key_Left), R::Ignored);
}

TEST(TvEdges, SongsPageRows)
{
    using R = TvFocusRules;
    struct SongsCase
    {
        int row;
        int key;
        bool embedded;
        int edge;
    };
    // Row 0 is the cover panel, 1 the header and 2 the list. Embedded pages have no way to the
    // cover, so Left from their header or list is ignored and left to whatever holds the page.
    const SongsCase cases[] {
        { 0, Qt::Key_Right, false, R::FocusList },
        { 0, Qt::Key_Left, false, R::Ignored },
        { 1, Qt::Key_Left, false, R::FocusCover },
        { 1, Qt::Key_Left, true, R::Ignored },
        { 1, Qt::Key_Down, true, R::FocusList },
        { 1, Qt::Key_Up, true, R::Ignored },
        { 2, Qt::Key_Up, true, R::FocusHeader },
        { 2, Qt::Key_Up, false, R::Ignored },
        { 2, Qt::Key_Left, false, R::FocusCover },
        { 2, Qt::Key_Left, true, R::Ignored },
        { 2, Qt::Key_Down, true, R::Ignored },
    };
    for (const SongsCase& c : cases)
        EXPECT_EQ(R::songsPageEdge(c.row, c.key, c.embedded), c.edge)
            << "row " << c.row << " key " << c.key << " embedded " << c.embedded;
}

TEST(TvEdges, SearchGroups)
{
    using R = TvFocusRules;
    // The last two arguments tell whether the history and the results can be entered. The history
    // wins when both can; with neither, Down is consumed, so it does not leave the field or reach
    // the home.
    EXPECT_EQ(R::searchEdge(R::FieldGroup, Qt::Key_Down, true, true), R::FocusHistory);
    EXPECT_EQ(R::searchEdge(R::FieldGroup, Qt::Key_Down, false, true), R::FocusResults);
    EXPECT_EQ(R::searchEdge(R::FieldGroup, Qt::Key_Down, false, false), R::Consumed);
    for (int key : { Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Back })
        EXPECT_EQ(R::searchEdge(R::FieldGroup, key, true, true), R::PassOn) << key;
    // Up returns to the field from either group, while moves inside a group are not decided here.
    for (int group : { R::ResultsGroup, R::HistoryGroup }) {
        EXPECT_EQ(R::searchEdge(group, Qt::Key_Up, true, true), R::FocusField);
        EXPECT_EQ(R::searchEdge(group, Qt::Key_Down, true, true), R::Ignored);
        EXPECT_EQ(R::searchEdge(group, Qt::Key_Left, true, true), R::Ignored);
    }
}
