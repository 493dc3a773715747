// The song list's controller and paged loader: what each source kind asks of
// the library, paging with overlapping loads, and the upkeep on events.

#include "browse/FakeSongSource.h"
#include "library/repository/FakeLibraryClient.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeSongListFrame.h"
#include "support/LibraryFileTest.h"
#include "support/TestSettings.h"

#include "browse/SongListController.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "shell/Scheduler.h"
#include "support/TestTask.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Keeps the rows in list order, so comparing the result with expectedIds finds a missing, doubled
// or misplaced song in one check.
QStringList idsOf(const SongListLoader& loader)
{
    QStringList ids;
    for (const ListedSong& song : loader.songs())
        ids.append(song.id);
    return ids;
}

// Only a source and a scheduler: no playback, selection or upkeep.
SongListContext sourceOnlyContext(SongListSource* source, Scheduler* scheduler)
{
    SongListContext context;
    context.source = source;
    context.scheduler = scheduler;
    return context;
}

// The range is half open: expectedIds(0, 250) ends with song 249. The prefix must match the one
// the fake source numbers its songs with.
QStringList expectedIds(int from, int to, const QString& prefix = u"s"_s)
{
    QStringList ids;
    for (int i = from; i < to; ++i)
        ids.append(numberedSong(i, prefix).id);
    return ids;
}

// What a view is told.
struct ModelSignals
{
    // The spies connect here, so they count only what the model signals afterwards. Build this
    // before the first load to include its rows, or after it to watch just the later changes.
    explicit ModelSignals(QAbstractItemModel* model)
        : inserted(model, &QAbstractItemModel::rowsInserted)
        , changed(model, &QAbstractItemModel::dataChanged)
        , reset(model, &QAbstractItemModel::modelReset)
    {
    }
    QSignalSpy inserted;
    QSignalSpy changed;
    QSignalSpy reset;
};

// An id or title left out stays an empty string, which is how the cases below describe a page
// without one.
PageInfo source(const QString& type, const QString& id = {}, const QString& title = {})
{
    PageInfo info;
    info.type = type;
    info.id = id;
    info.pageTitle = title;
    return info;
}

// Writes the filters as type=value in request order, such as "keyword=love stars=4", so a
// comparison also fails when the same filters come in another order.
QString filtersText(const QList<LibraryFilter>& filters)
{
    QStringList parts;
    for (const LibraryFilter& f : filters)
        parts.append(enumName(f.type) + u"="_s + f.valueText());
    return parts.join(u' ');
}

// Order counts here too: "random nameAsc" means that random is the first sort and the configured
// one follows. No sorts give an empty text.
QString sortsText(const QList<SortType>& sorts)
{
    QStringList parts;
    for (SortType s : sorts)
        parts.append(enumName(s));
    return parts.join(u' ');
}

} // namespace

// Every source kind asks its own operation with its own sort, filters and page size.
TEST(SongSourceRequest, EachSourceKindMapsToItsQuery)
{
    // One row of the table: the page and random flag that go in, then the operation, sorts,
    // filters, server flag and page size that must come out.
    struct Case
    {
        PageInfo page;
        bool random;
        SongSourceOperation operation;
        QString sorts;
        QString filters;
        bool forced;
        int pageSize;
    };
    // Each sort setting gets a different value, so a source kind that reads another kind's setting
    // shows up as a wrong sort name. The ratingDesc expected for artist_song is none of the values
    // set here.
    SongSourceSettings settings;
    settings.sorts.allSongSortType = SortType::nameAsc;
    settings.sorts.starredSongSortType = SortType::starTimeDesc;
    settings.sorts.albumSongSortType = SortType::albumAsc;
    settings.sorts.genreSortType = SortType::nameDesc;
    settings.sorts.localSongSortType = SortType::addTimeAsc;
    settings.sorts.suggestSongSortType = SortType::artistAsc;
    settings.sorts.songListSongSortType = SortType::idAsc;
    // Random goes in front of the configured sort for all_music but changes nothing for
    // local_music. A folder without an id sends no folder filter, a playlist drops even the
    // keyword and the stars, and search and recentlyPlayed map to no operation at all. Genre is
    // the one kind here that forces the server.
    const Case cases[] = {
        { source(u"all_music"_s), false, SongSourceOperation::songs, u"nameAsc"_s, u"keyword=love stars=4"_s, false,
            100 },
        { source(u"all_music"_s), true, SongSourceOperation::songs, u"random nameAsc"_s, u"keyword=love stars=4"_s,
            false, 100 },
        { source(u"starred_music"_s), false, SongSourceOperation::songs, u"starTimeDesc"_s,
            u"keyword=love stars=4 favorite=true"_s, false, 100 },
        { source(u"album"_s, u"42"_s, u"Blue"_s), false, SongSourceOperation::songs, u"albumAsc"_s,
            u"keyword=love stars=4 album=42 albumName=Blue"_s, false, 100 },
        { source(u"artist_song"_s, u"ar7"_s), false, SongSourceOperation::songs, u"ratingDesc"_s,
            u"keyword=love stars=4 artist=ar7"_s, false, 100 },
        { source(u"genre"_s, u"Jazz"_s), false, SongSourceOperation::songs, u"nameDesc"_s,
            u"keyword=love stars=4 genre=Jazz"_s, true, 200 },
        { source(u"folder"_s, u"f1"_s), false, SongSourceOperation::folders, u""_s, u"keyword=love stars=4 folder=f1"_s,
            false, 1000 },
        { source(u"folder"_s), false, SongSourceOperation::folders, u""_s, u"keyword=love stars=4"_s, false, 1000 },
        { source(u"song_list"_s, u"p1"_s, u"Mix"_s), false, SongSourceOperation::playlistSongs, u"idAsc"_s, u""_s,
            false, 100 },
        { source(u"local_music"_s), true, SongSourceOperation::localMusic, u"addTimeAsc"_s, u"keyword=love stars=4"_s,
            false, 100 },
        { source(u"suggest"_s), false, SongSourceOperation::dailyRecommendations, u"artistAsc"_s,
            u"keyword=love stars=4"_s, false, 100 },
        { source(u"search"_s), false, SongSourceOperation::none, u""_s, u""_s, false, 100 },
        { source(u"recentlyPlayed"_s), false, SongSourceOperation::none, u""_s, u""_s, false, 100 },
    };
    for (const Case& c : cases) {
        const std::string name = (c.page.type + u"/"_s + c.page.id).toStdString();
        // Page 3 is passed so that a request which falls back to the first page is noticed. The
        // page size comes from songListPageSize, so the table checks that function as well.
        const SongSourceRequest request = songSourceRequest(
            c.page, u"love"_s, LibraryFilter::stars(4), 3, songListPageSize(c.page.type), c.random, false, settings);
        EXPECT_EQ(request.operation, c.operation) << name;
        EXPECT_EQ(sortsText(request.sorts), c.sorts) << name;
        EXPECT_EQ(filtersText(request.filters), c.filters) << name;
        EXPECT_EQ(request.forceServer, c.forced) << name;
        EXPECT_EQ(request.page, 3) << name;
        EXPECT_EQ(request.pageSize, c.pageSize) << name;
        // For a playlist the id and title travel in the request's own fields. The other kinds that
        // use an id carry it as a filter, which the filter text has already checked.
        if (c.operation == SongSourceOperation::playlistSongs) {
            EXPECT_EQ(request.id, u"p1"_s);
            EXPECT_EQ(request.title, u"Mix"_s);
        }
    }
}

TEST(SongListLoader, ThePagingRule)
{
    // One answer from a source and whether another page should be asked after it. A total without
    // a value stands for a source that does not say how many songs there are.
    struct Case
    {
        int items;
        std::optional<qint64> total;
        int page;
        int pageSize;
        bool more;
    };
    // With a total, page times size decides: 2 x 100 is below 250, so more follow, while 3 x 100
    // is not. A short page also ends the list, as 80 of 100 does despite a total of 900. Without a
    // total just an empty page ends it, so 7 songs still lead to another request. Page size 0
    // means everything came at once.
    const Case cases[] = {
        { 100, 250, 1, 100, true },
        { 100, 250, 2, 100, true },
        { 50, 250, 3, 100, false },
        { 100, std::nullopt, 1, 100, true },
        { 0, std::nullopt, 2, 100, false },
        { 7, std::nullopt, 2, 100, true },
        { 250, 250, 1, 0, false },
        { 100, 100, 1, 100, false },
        { 80, 900, 1, 100, false },
    };
    for (const Case& c : cases) {
        // The answer is built by hand and no loader is needed, because the rule is a static
        // function of the answer alone.
        PagedList<SongListItem> answer;
        for (int i = 0; i < c.items; ++i)
            answer.items.append(numberedSong(i));
        answer.total = c.total;
        answer.page = c.page;
        answer.pageSize = c.pageSize;
        EXPECT_EQ(SongListLoader::hasMorePages(answer), c.more)
            << c.items << " items, page " << c.page << " of " << c.pageSize;
    }
}

class SongListPaging : public testing::Test
{
protected:
    // The new controller is built before the old one is destroyed, so for a moment both share the
    // fakes. A reference to the old controller or its loader must not be used after this call.
    SongListController& makeController(const PageInfo& page = source(u"all_music"_s))
    {
        const SongListContext context { .source = &songs, .scheduler = &clock, .bus = &bus, .frame = frame };
        controller = std::make_unique<SongListController>(context, page);
        return *controller;
    }
    // Looks the loader up through the current controller at each call, so it follows a second
    // makeController. Call makeController first, as the pointer is null until then.
    SongListLoader& loader() { return controller->loader(); }
    // Moves the manual clock over the start delay, then waits for the answer. A failed ASSERT in
    // here leaves just this helper: the failure is recorded, but the calling test goes on.
    void firstLoad()
    {
        clock.advance(SongListController::firstLoadDelayMs);
        ASSERT_TRUE(waitUntil([&] { return !loader().isLoading(); }));
    }
    void releaseAll()
    {
        // The size is read again on each round, so a request added while an earlier one is
        // released is let go too. Gates already open are skipped.
        for (int i = 0; i < songs.asked.size(); ++i) {
            if (!songs.asked.at(i).gate->isOpen())
                songs.release(i);
        }
    }
    // Gives page number and page size in the order asked, which shows repeated and skipped pages.
    // Clearing songs.asked starts the record afresh.
    QList<std::pair<int, int>> pagesAsked() const
    {
        QList<std::pair<int, int>> pages;
        for (const auto& a : songs.asked)
            pages.append({ a.request.page, a.request.pageSize });
        return pages;
    }
    // Runs before the fixture's members are destroyed. Answers still held are let go and their
    // tasks get a moment to finish while the controller and the source they use exist.
    void TearDown() override
    {
        releaseAll();
        waitUntil([] { return false; }, std::chrono::milliseconds(1));
    }

    FakeSongSource songs;
    ManualScheduler clock;
    EventBus bus;
    // What the list hands the control bar while songs are selected.
    FakeSongListFrame frame;
    // Declared last and so destroyed first, while the source, clock, bus and frame named in its
    // context are still there. Keep it below them.
    std::unique_ptr<SongListController> controller;
};

// The first page waits 200 ms; pages then come as inserted rows to the end,
// and each change of the loading state is told 100 ms later.
TEST_F(SongListPaging, FirstPageAfterTheDelayThenPagesToTheEnd)
{
    // The same walk is done for a source that tells its total and for one that does not. The rows
    // must come out the same, and the difference is one more request.
    for (const bool withTotal : { true, false }) {
        // The fake source outlives the round, so its record is cleared for the counts below to
        // start from zero.
        songs.asked.clear();
        songs.withTotal = withTotal;
        makeController();
        ModelSignals seen(controller->songs());
        QSignalSpy told(controller.get(), &SongListController::changed);
        // One millisecond short of the delay nothing may have been asked, and canFetchMore must
        // say no, since a view would otherwise fetch the first page itself.
        clock.advance(SongListController::firstLoadDelayMs - 1);
        EXPECT_TRUE(songs.asked.isEmpty());
        EXPECT_FALSE(loader().canFetchMore({})) << "the view does not start the list before its delay";
        clock.advance(1);
        ASSERT_TRUE(waitUntil([&] { return !loader().isLoading(); }));
        // The load has finished, but the controller's notice hangs on the manual clock, which has
        // not moved since. Advancing it by the notify delay brings both changes.
        EXPECT_EQ(told.count(), 0);
        clock.advance(SongListController::notifyDelayMs);
        EXPECT_EQ(told.count(), 2) << "loading, then success";
        EXPECT_FALSE(controller->loading());

        // This is how a view pages: ask whether there is more, fetch, wait. After pages of 100,
        // 100 and 50 a known total stops the loop, while without one a fourth, empty page has to
        // come first.
        while (loader().canFetchMore({})) {
            loader().fetchMore({});
            ASSERT_TRUE(waitUntil([&] { return !loader().isLoading(); }));
        }
        EXPECT_EQ(idsOf(loader()), expectedIds(0, 250)) << withTotal;
        EXPECT_FALSE(loader().hasMore());
        EXPECT_TRUE(loader().atEnd());
        EXPECT_EQ(loader().total(), 250);
        EXPECT_EQ(seen.reset.count(), 0);
        // Three pages with songs make three insertions, the first page included. The empty fourth
        // page must not announce rows, and no step may reset the model, which would cost a view
        // its position.
        EXPECT_EQ(seen.inserted.count(), 3);
        const QList<std::pair<int, int>> pages { { 1, 100 }, { 2, 100 }, { 3, 100 } };
        // Without a total the list ends only at an empty page.
        EXPECT_EQ(pagesAsked().mid(0, 3), pages) << withTotal;
        EXPECT_EQ(songs.asked.size(), withTotal ? 3 : 4);
    }
}

TEST_F(SongListPaging, AnEmptyFirstPageIsTheEmptyStateAndANoneAnswerEndsPaging)
{
    QList<LoadingState> states;
    songs.count = 0;
    makeController();
    // Keeps the callback already installed and calls it from the new one, so whoever set it still
    // hears each state. The swap has to come before firstLoad, or the loading state would be
    // missed.
    auto callback = loader().onStateChanged;
    loader().onStateChanged = [&](LoadingState s) {
        states.append(s);
        callback(s);
    };
    firstLoad();
    EXPECT_EQ(states, (QList<LoadingState> { LoadingState::loading, LoadingState::empty }));

    // The search kind maps to no operation. Paging has to end after that one try, since hasMore
    // staying true would let a view ask again and again.
    makeController(source(u"search"_s));
    firstLoad();
    EXPECT_FALSE(loader().hasMore());
    EXPECT_TRUE(loader().atEnd());
}

// A reload while the next page is on its way: the late page is dropped, the
// list holds the first page once, and the next page is asked again after it.
TEST_F(SongListPaging, AReloadDuringPagingNeitherDuplicatesNorSkips)
{
    makeController();
    firstLoad();
    // From here on answers wait at their gates until release is called with their index in
    // songs.asked: 0 was the first page, 1 is the next page and 2 will be the reload.
    songs.hold = true;
    loader().fetchMore({});
    // A second fetch while one is on its way must be ignored. Two requests in total are the first
    // page and a single second one.
    loader().fetchMore({});
    EXPECT_EQ(songs.asked.size(), 2) << "one page at a time";
    // The reload does not wait for the page in flight. It is answered first, so page 2 arrives at
    // a list that has already started over.
    auto reload = loader().reloadFromStart();
    songs.release(2);
    runTask(std::move(reload));
    songs.release(1);
    // Gives a late page that was wrongly kept the time to appear before the rows are counted.
    waitUntil([] { return false; }, std::chrono::milliseconds(5));
    EXPECT_EQ(idsOf(loader()), expectedIds(0, 100));
    EXPECT_FALSE(loader().isLoading());

    songs.hold = false;
    // The dropped page must not have moved the page counter. If it had, this load would ask for
    // page 3 and songs 100 to 199 would be missing.
    EXPECT_TRUE(runTask(loader().loadNextSongPage()));
    EXPECT_EQ(idsOf(loader()), expectedIds(0, 200));
}

// An older keyword's answer that comes after the newer one does not win.
TEST_F(SongListPaging, AStaleKeywordAnswerIsDropped)
{
    makeController();
    firstLoad();
    songs.hold = true;
    loader().setKeyword(u"a"_s);
    // Set before the reload is started, so the ids in the list can tell which keyword its rows
    // belong to.
    songs.prefix = u"a"_s;
    auto older = loader().reloadFromStart();
    loader().setKeyword(u"ab"_s);
    songs.prefix = u"ab"_s;
    auto newer = loader().reloadFromStart();
    // Index 2 is the newer request and is answered first. The older one comes afterwards, when it
    // must neither replace the rows nor report success, so its task gives false.
    songs.release(2);
    EXPECT_TRUE(runTask(std::move(newer)));
    songs.release(1);
    EXPECT_FALSE(runTask(std::move(older)));
    EXPECT_EQ(idsOf(loader()), expectedIds(0, 100, u"ab"_s));
    EXPECT_EQ(filtersText(songs.asked.at(2).request.filters), u"keyword=ab"_s);
}

TEST_F(SongListPaging, AFailedPageKeepsTheRowsAndIsAskedAgain)
{
    makeController();
    firstLoad();
    // Just the next request fails, so the retry further down succeeds.
    songs.failuresLeft = 1;
    EXPECT_FALSE(runTask(loader().loadNextSongPage()));
    EXPECT_TRUE(loader().failed());
    EXPECT_EQ(loader().errorText(), u"songs error"_s);
    EXPECT_EQ(loader().rowCount(), 100);
    // After a failure the view must not fetch by itself, or it would repeat a failing request
    // without end. Paging goes on through retry.
    EXPECT_FALSE(loader().canFetchMore({}));
    loader().retry();
    ASSERT_TRUE(waitUntil([&] { return !loader().isLoading(); }));
    EXPECT_FALSE(loader().failed());
    EXPECT_EQ(idsOf(loader()), expectedIds(0, 200));
    // Page 2 stands here twice: a failed page does not count as loaded, so the retry asks for it
    // again and not for page 3.
    const QList<std::pair<int, int>> pages { { 1, 100 }, { 2, 100 }, { 2, 100 } };
    EXPECT_EQ(pagesAsked(), pages);
}

// The whole list (page size 0) is for that one load; the next loads page again.
TEST_F(SongListPaging, TheWholeListIsOneLoadOnly)
{
    makeController();
    firstLoad();
    EXPECT_TRUE(runTask(loader().loadWholeList()));
    EXPECT_EQ(idsOf(loader()), expectedIds(0, 250));
    EXPECT_FALSE(loader().hasMore());
    // The loader's own page size stays 100 although the request went out with size 0. The reload
    // after it therefore shrinks the list back to 100 rows, and the next load adds page 2.
    EXPECT_EQ(loader().pageSize(), 100);
    EXPECT_TRUE(runTask(loader().reloadFromStart()));
    EXPECT_TRUE(runTask(loader().loadNextSongPage()));
    const QList<std::pair<int, int>> pages { { 1, 100 }, { 1, 0 }, { 1, 100 }, { 2, 100 } };
    EXPECT_EQ(pagesAsked(), pages);
    EXPECT_EQ(idsOf(loader()), expectedIds(0, 200));
}

// A local-songs change asks the loaded rows and one page more in one query,
// reads their local data once, and tells the rows as changed, not reset; the
// next page goes on right after them.
TEST_F(SongListPaging, ALocalSongsChangeReloadsTheLoadedSongsInOneRead)
{
    makeController();
    firstLoad();
    runTask(loader().loadNextSongPage());
    // Two pages, 200 rows, are loaded by now. Both records are cleared so that what follows counts
    // the reload alone.
    songs.asked.clear();
    songs.localInfoReads = 0;
    // Song 5 is selected before the event, because the reload replaces the items and must carry
    // the selection over to the new ones.
    controller->toggleMultiSelect();
    controller->toggleSelectedIndex(5);
    ModelSignals seen(controller->songs());
    bus.fire(LocalSongsChangedEvent {});
    // Waits for a request as well as for the end of loading, since the loader is also idle before
    // it has reacted to the event.
    ASSERT_TRUE(waitUntil([&] { return !songs.asked.isEmpty() && !loader().isLoading(); }));
    // 200 loaded rows and one page of 100 make a single request of 300. The source has 250 songs,
    // so the answer falls short of that size and the list knows it is complete.
    EXPECT_EQ(pagesAsked(), (QList<std::pair<int, int>> { { 1, 300 } }));
    EXPECT_EQ(songs.localInfoReads, 1);
    EXPECT_EQ(idsOf(loader()), expectedIds(0, 250));
    EXPECT_EQ(seen.reset.count(), 0);
    EXPECT_TRUE(loader().at(5).selected);
    EXPECT_FALSE(loader().hasMore());
}

TEST_F(SongListPaging, EventsKeepTheLoadedSongsCurrent)
{
    makeController();
    firstLoad();
    ModelSignals seen(controller->songs());
    auto changed = std::make_shared<LibrarySong>(numberedSong(7));
    changed->title = u"New title"_s;
    auto elsewhere = std::make_shared<LibrarySong>(numberedSong(900));
    // Song 900 is not in the list. Its event goes first, so any row it wrongly touched would be
    // counted together with the change of row 7.
    bus.fire(SongUpdatedEvent { elsewhere, std::nullopt, nullptr, nullptr });
    bus.fire(SongUpdatedEvent { changed, std::nullopt, nullptr, nullptr });
    ASSERT_TRUE(waitUntil([&] { return seen.changed.count() > 0; }));
    // A second dataChanged could still be on its way when the first arrives, so the count is read
    // after a short pause.
    waitUntil([] { return false; }, std::chrono::milliseconds(5));
    ASSERT_EQ(seen.changed.count(), 1) << "only the loaded song's row";
    EXPECT_EQ(seen.changed.at(0).at(0).toModelIndex().row(), 7);
    EXPECT_EQ(loader().data(loader().index(7), loader().role("title")).toString(), u"New title"_s);
    EXPECT_TRUE(std::get<ListedSong>(loader().at(7).item).localInfo);

    bus.fire(SongsDeletedEvent { { numberedSong(3).id } });
    ASSERT_TRUE(waitUntil([&] { return loader().rowCount() == 99; }));
    EXPECT_FALSE(idsOf(loader()).contains(numberedSong(3).id));
}

TEST_F(SongListPaging, MultiSelectEndsOnNavigationAndSelectAllToggles)
{
    makeController();
    firstLoad();
    QObject bar;
    controller->toggleMultiSelect(&bar);
    EXPECT_EQ(frame.selectionBar.data(), &bar);
    controller->toggleSelectedIndex(2);
    controller->toggleSelectedIndex(4);
    // The second toggle of row 2 takes it out again, which leaves row 4 alone.
    controller->toggleSelectedIndex(2);
    EXPECT_EQ(controller->selectedIndices(), QList<int> { 4 });
    EXPECT_TRUE(loader().data(loader().index(4), loader().role("selected")).toBool());
    // With one row selected this selects all 100 and does not invert the selection. Once
    // everything is selected, the next call clears it.
    controller->toggleSelectAll();
    EXPECT_EQ(controller->selectedCount(), 100);
    controller->toggleSelectAll();
    EXPECT_EQ(controller->selectedCount(), 0);
    controller->toggleSelectedIndex(9);

    bus.fire(RouteChangedEvent {});
    ASSERT_TRUE(waitUntil([&] { return !controller->multiSelect(); }));
    // The bar object is still alive at this point, so the null shows that the frame was told to
    // let go of it.
    EXPECT_EQ(frame.selectionBar.data(), nullptr);
    EXPECT_TRUE(controller->selectedIndices().isEmpty());
    EXPECT_FALSE(loader().at(9).selected);
}

TEST(SongListController, QueueKeys)
{
    // Neither a scheduler nor a bus is given: the key is made from the page's type and id without
    // any load. With an id it is type=id, otherwise the type alone.
    FakeSongSource songs;
    SongListContext context;
    context.source = &songs;
    EXPECT_EQ(
        SongListController(context, source(u"all_music"_s), PlayMode::all, QList<SongListItem> {}).songListQueueKey(),
        u"all_music"_s);
    EXPECT_EQ(SongListController(context, source(u"album"_s, u"42"_s), PlayMode::all, QList<SongListItem> {})
                  .songListQueueKey(),
        u"album=42"_s);
}

// The same paging over a real library file through the repository's source.
class SongListOnALibrary : public LibraryFileTest
{
};

TEST_F(SongListOnALibrary, PagesReloadsAndTheWholeListReadEveryRowOnce)
{
    auto client = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
    QList<LibrarySong> stored;
    QStringList all;
    for (int i = 0; i < 250; ++i) {
        // The number is padded to four digits, s0000 to s0249, so that sorting the ids as text
        // gives the order they were stored in. Unpadded, s10 would come before s2.
        stored.append(librarySongFromSong(client->song(u"s%1"_s.arg(i, 4, 10, QChar(u'0')))));
        all.append(stored.last().id);
    }
    runTask(repository->saveSongs(stored));
    FakeCurrentLibrary library;
    library.library = repository;
    FakeCurrentServer server;
    server.currentClient = client;
    TestSettings files;
    // Sorting by id makes the order of the list known, so it can be compared with the stored ids
    // one by one.
    files.settings.sortTypeSettings.allSongSortType = SortType::idAsc;
    LibrarySongSourceContext context(library, &server);
    context.settings = &files.settings;
    LibrarySongListSource songs(context);
    ManualScheduler clock;
    SongListController controller(sourceOnlyContext(&songs, &clock), source(u"all_music"_s));
    SongListLoader& loader = controller.loader();
    ModelSignals seen(&loader);
    clock.advance(SongListController::firstLoadDelayMs);
    ASSERT_TRUE(waitUntil([&] { return !loader.isLoading() && loader.rowCount() > 0; }));

    // A page and a reload at once: the reload wins and the list goes on after it.
    auto page = loader.loadNextSongPage();
    auto reload = loader.reloadFromStart();
    // Both tasks are finished before the rows are compared, so the overtaken page has had its
    // chance to add songs that do not belong there.
    runTask(std::move(page));
    runTask(std::move(reload));
    EXPECT_EQ(idsOf(loader), all.mid(0, 100));
    while (loader.canFetchMore({})) {
        loader.fetchMore({});
        ASSERT_TRUE(waitUntil([&] { return !loader.isLoading(); }));
    }
    EXPECT_EQ(idsOf(loader), all);
    EXPECT_EQ(loader.total(), 250);
    EXPECT_TRUE(std::get<ListedSong>(loader.at(0).item).localInfo);

    EXPECT_TRUE(runTask(loader.reloadFromStart()));
    EXPECT_TRUE(runTask(loader.loadWholeList()));
    EXPECT_EQ(idsOf(loader), all);
    EXPECT_TRUE(runTask(loader.reloadFromStart()));
    EXPECT_EQ(loader.rowCount(), 100) << "the whole list was one load";
    EXPECT_EQ(seen.reset.count(), 0);
}

// What a view sees of the list: the model's own checks while a view pages it.
TEST(SongListController, TheModelHoldsUpWhileAViewPagesIt)
{
    FakeSongSource songs;
    ManualScheduler clock;
    SongListController controller(sourceOnlyContext(&songs, &clock), source(u"all_music"_s));
    // In fatal mode a broken model rule ends the test program at once. The tester is attached
    // before the first load, so the insertion of the first page is checked too.
    QAbstractItemModelTester tester(controller.songs(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    clock.advance(SongListController::firstLoadDelayMs);
    ASSERT_TRUE(waitUntil([&] { return controller.loader().rowCount() > 0; }));
    while (controller.loader().canFetchMore({})) {
        controller.loader().fetchMore({});
        ASSERT_TRUE(waitUntil([&] { return !controller.loader().isLoading(); }));
    }
    EXPECT_TRUE(controller.loader().atEnd());
    EXPECT_EQ(idsOf(controller.loader()), expectedIds(0, 250));
}
