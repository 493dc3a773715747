// The album, artist, genre and search page models, on answers the test holds
// back and on a real library file.

#include "browse/FakeSongSource.h"
#include "library/repository/FakeLibraryClient.h"
#include "shell/FakeSongActions.h"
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
#include "browse/GenresPageModel.h"
#include "browse/SearchPageModel.h"
#include "browse/SongLists.h"
#include "core/EventBus.h"
#include "core/Texts.h"
#include "library/DuplicateSongs.h"
#include "shell/RouteTable.h"
#include "shell/Scheduler.h"
#include "support/TestTask.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the browse page models on a Browse built from FakeBrowse, which records the calls a page
// makes and can hold each answer behind a gate, so a test decides when and in what order answers
// arrive. The usual path is to set the browse and scope, complete() the page, settle() the event
// loop, open a gate and settle() again before reading the page. Delays run on a ManualScheduler
// that the test advances. One test puts the albums page on a real library file instead, and some
// check helper functions with no page at all.
LibraryAlbum numberedAlbum(int i)
{
    LibraryAlbum album(u"subsonic"_s, u"srv"_s, u"default"_s);
    // Padded to four digits so that text order is number order: al0002 comes before al0010. The
    // checks on the first and last title of a sorted list rest on this.
    album.id = u"al%1"_s.arg(i, 4, 10, QChar(u'0'));
    album.rowId = u"subsonic_srv_default_"_s + album.id;
    album.title = u"Album %1"_s.arg(i, 4, 10, QChar(u'0'));
    album.artists = { u"Artist"_s };
    // Years run from 1990 to 2019 and start over: album 29 is from 2019, album 30 from 1990 again.
    album.year = 1990 + i % 30;
    // Called last, once the title, artists and year are in place.
    albumSortKeys(album);
    return album;
}

// One call the page made, and the gate its answer waits behind.
template<class Answer> struct Held
{
    QList<LibraryFilter> filters;
    int page = 1;
    QList<SortType> sorts;
    int size = 0;
    bool force = false;
    // The text searched for. The search read gets it directly; the artists read takes it out of
    // its keyword filter.
    QString keyword;
    std::shared_ptr<SourceGate> gate;
    // Read only after the gate has opened, so a test may fill or replace it until then.
    Answer answer;
};

// An open gate lets the caller through at once. The check is needed because a signal sent earlier
// is not sent again, and waiting for it would never end. The gate is held by value, so it lives as
// long as the suspended coroutine.
QCoro::Task<void> waitFor(std::shared_ptr<SourceGate> gate)
{
    if (!gate->isOpen())
        co_await signalOnce(gate.get(), &SourceGate::opened);
}

// Library reads whose answers wait until the test opens their gates, on fake
// services and real settings.
struct FakeBrowse final : NoBrowseReads
{
    FakeCurrentServer server;
    FakeUserPrompts prompts;
    FakeNavigation navigation;
    TestSettings files;
    // Names for state inside the fakes, here and below: writing through them changes what the
    // services report, even after a Browse has been built.
    std::optional<MusicServerType>& kind = server.type;
    bool& direct = server.direct;
    // Decides how the gates of new calls start. Changing it does not open the gates of calls
    // already made.
    bool hold = true;
    // With pages of a hundred, 250 albums make two full pages and a short one of 50.
    int albumTotal = 250;
    bool albumsWithTotal = true;
    SortTypeSettings& sorts = files.settings.sortTypeSettings;
    QStringList& history = files.settings.librarySettings->value().searchHistory;
    QStringList& pushed = navigation.pushed;
    QList<QVariant>& extras = navigation.extras;
    QStringList& toasts = prompts.toasts;
    QList<std::shared_ptr<Held<PagedList<LibraryAlbum>>>> albumCalls;
    QList<std::shared_ptr<Held<QList<LibraryArtist>>>> artistCalls;
    QList<std::shared_ptr<Held<SearchResult>>> searchCalls;
    // One entry for each call, holding all the ids asked for together, so a test can tell one
    // check for five rows from five checks.
    QList<QStringList> duplicateCalls;
    QStringList countCalls;
    QSet<QString> duplicateArtists;
    // Has to be set before a page lists genres: calling an empty std::function throws.
    std::function<QList<Genre>()> genres;
    ManualScheduler scheduler;
    EventBus bus;

    FakeBrowse()
    {
        server.type = MusicServerType::subsonic;
        server.currentClient = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
    }

    BrowseContext context() { return context(*this); }
    // The same services on other reads.
    BrowseContext context(BrowseReads& reads)
    {
        BrowseContext c(server, reads, prompts, navigation);
        c.settings = &files.settings;
        // A fixed year, so that the decades offered do not change with the date the test runs on.
        c.year = 2026;
        c.scheduler = &scheduler;
        c.bus = &bus;
        return c;
    }

    QCoro::Task<PagedList<LibraryAlbum>> fetchAlbums(
        QList<LibraryFilter> filters, int page, QList<SortType> sorts, int size, bool force) override
    {
        auto call = std::make_shared<Held<PagedList<LibraryAlbum>>>();
        *call = { filters, page, sorts, size, force, {}, std::make_shared<SourceGate>(), {} };
        // Pages count from 1. Page 3 at size 100 starts at 200 and stops at the total of 250,
        // which gives 50 albums; a page past the end comes back empty but still states the total.
        const int first = (page - 1) * size;
        for (int i = first; i < std::min(albumTotal, first + size); ++i)
            call->answer.items.append(numberedAlbum(i));
        call->answer.total = albumsWithTotal ? std::optional<int>(albumTotal) : std::nullopt;
        call->answer.page = page;
        call->answer.pageSize = size;
        // Opened before answerAfter() looks at it, so the answer comes without a wait.
        if (!hold)
            call->gate->open();
        // Recorded when the call is made and not when it is answered, so tests can count the
        // questions still on their way.
        albumCalls.append(call);
        return answerAfter(call);
    }
    QCoro::Task<QList<LibraryArtist>> fetchArtists(QList<LibraryFilter> filters, bool force) override
    {
        auto call = std::make_shared<Held<QList<LibraryArtist>>>();
        *call = { filters, 1, {}, 0, force, {}, std::make_shared<SourceGate>(), {} };
        // Keeps the searched text at hand, so a test need not look through the filters for it.
        for (const LibraryFilter& filter : filters) {
            if (filter.type == FilterType::keyword)
                call->keyword = filter.valueText();
        }
        if (!hold)
            call->gate->open();
        artistCalls.append(call);
        return answerAfter(call);
    }
    QCoro::Task<std::optional<int>> artistSongCount(LibraryArtist artist) override
    {
        countCalls.append(artist.itemId);
        // Always 7, while artistSongStats() says 5, so the count shown on a row tells which of the
        // two reads filled it.
        co_return 7;
    }
    QCoro::Task<ArtistSongStats> artistSongStats(QStringList ids) override
    {
        duplicateCalls.append(ids);
        ArtistSongStats stats;
        for (const QString& id : ids)
            stats.songCounts.insert(id, 5);
        // The whole set, whether or not its ids were asked for.
        stats.withDuplicates = duplicateArtists;
        co_return stats;
    }
    QCoro::Task<QList<Genre>> listGenres() override { co_return genres(); }
    // The answer starts out empty. A test that wants results fills it in before opening the gate;
    // one that does not gets a search that found nothing.
    QCoro::Task<SearchResult> searchLibrary(QString keyword) override
    {
        auto call = std::make_shared<Held<SearchResult>>();
        call->keyword = keyword;
        call->gate = std::make_shared<SourceGate>();
        if (!hold)
            call->gate->open();
        searchCalls.append(call);
        return answerAfter(call);
    }

    // Shares ownership of the call with the list of recorded calls, so clearing that list does not
    // pull the answer from under a waiting coroutine.
    template<class Answer> static QCoro::Task<Answer> answerAfter(std::shared_ptr<Held<Answer>> call)
    {
        co_await waitFor(call->gate);
        co_return call->answer;
    }
};

// Several rounds, since handling one event may queue the next, as when a resumed page starts
// another load. It does not wait for time to pass, so work on a real library file needs
// waitUntil() instead.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Does by hand what the QML engine does around setting properties. Here it comes after the
// setters, so that the first load already sees the browse, genre or keyword.
template<class Model> void complete(Model& model)
{
    model.classBegin();
    model.componentComplete();
}

QStringList keysOf(const QVariantList& entries, bool enabledOnly = false)
{
    QStringList keys;
    for (const QVariant& entry : entries) {
        const QVariantMap map = entry.toMap();
        // An entry without a key is listed by its label. With enabledOnly set, rows that are shown
        // but can't be chosen are left out.
        if (!enabledOnly || map.value(u"enabled"_s).toBool())
            keys.append(map.contains(u"key"_s) ? map.value(u"key"_s).toString() : map.value(u"label"_s).toString());
    }
    return keys;
}

class AlbumsPage : public testing::Test
{
protected:
    void SetUp() override { setCurrentLanguage(AppLanguage::english); }
    void makePage(const QVariantMap& genre = {})
    {
        browse = std::make_unique<Browse>(fake.context());
        page = std::make_unique<AlbumsPageModel>();
        // Attached before the first load, so the model tester watches the rows being inserted and
        // reset, and not just the finished list.
        tester = std::make_unique<QAbstractItemModelTester>(page->albums());
        page->setBrowse(browse.get());
        // An empty map means no genre scope: the page then lists all albums.
        page->setGenre(genre);
        complete(*page);
        settle();
    }
    // Opens only the newest call's gate, so at least one call must have been made.
    void openLast()
    {
        fake.albumCalls.last()->gate->open();
        settle();
    }

    // Members are destroyed from the last to the first: the tester before the list it watches, the
    // page before its browse, and the browse before the fake whose services it uses.
    FakeBrowse fake;
    std::unique_ptr<Browse> browse;
    std::unique_ptr<AlbumsPageModel> page;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

// Page 1 replaces, later pages append; the end comes with the short page; a
// next page asked while one loads is not asked twice.
TEST_F(AlbumsPage, PagesAHundredAtATimeUntilTheShortPage)
{
    makePage();
    ASSERT_EQ(fake.albumCalls.size(), 1);
    const auto& first = *fake.albumCalls.first();
    EXPECT_EQ(first.page, 1);
    EXPECT_EQ(first.size, 100);
    EXPECT_EQ(first.sorts, QList<SortType> { SortType::addTimeDesc });
    EXPECT_FALSE(first.force);
    EXPECT_TRUE(page->loading());
    page->loadNextPage();
    EXPECT_EQ(fake.albumCalls.size(), 1) << "a next page while the first loads";
    openLast();
    EXPECT_EQ(page->albums()->count(), 100);
    EXPECT_TRUE(page->hasMore());
    // Asked twice in a row, yet only one call for page 2 goes out.
    page->loadNextPage();
    page->loadNextPage();
    ASSERT_EQ(fake.albumCalls.size(), 2);
    EXPECT_EQ(fake.albumCalls.last()->page, 2);
    openLast();
    page->loadNextPage();
    openLast();
    // 100, 100 and 50. The third page is short, which ends the list, so the request after it makes
    // no fourth call.
    EXPECT_EQ(page->albums()->count(), 250);
    EXPECT_FALSE(page->hasMore());
    EXPECT_TRUE(page->albums()->atEnd());
    page->loadNextPage();
    EXPECT_EQ(fake.albumCalls.size(), 3);
}

// One answer as a page receives it, and whether another page should follow.
struct PagingCase
{
    int items;
    std::optional<int> total;
    int page;
    int pageSize;
    bool more;
};

class AlbumPaging : public testing::TestWithParam<PagingCase>
{
};

TEST_P(AlbumPaging, FollowsTheListPagingRule)
{
    const PagingCase& c = GetParam();
    PagedList<LibraryAlbum> answer;
    for (int i = 0; i < c.items; ++i)
        answer.items.append(numberedAlbum(i));
    answer.total = c.total;
    answer.page = c.page;
    answer.pageSize = c.pageSize;
    EXPECT_EQ(hasMorePages(answer), c.more);
}

// With a total, a full page 1 of 250 has more, 99 rows out of 100 end the list although 250 is not
// reached, and page 2 of 200 ends it because 2 x 100 covers the total. Without a total, 40 rows
// still mean more and only an empty page ends the list. A page size of 0 has no next page, even
// with ten rows.
INSTANTIATE_TEST_SUITE_P(Answers, AlbumPaging,
    testing::Values(PagingCase { 100, 250, 1, 100, true }, PagingCase { 99, 250, 1, 100, false },
        PagingCase { 100, 200, 2, 100, false }, PagingCase { 40, std::nullopt, 1, 100, true },
        PagingCase { 0, std::nullopt, 3, 100, false }, PagingCase { 10, std::nullopt, 1, 0, false }));

// A filter, order or search change made while a page loads is not lost: the
// answer on its way is dropped and page 1 is asked again with what is chosen now.
TEST_F(AlbumsPage, AChangeWhileAPageLoadsReloadsOnceItIsIn)
{
    makePage();
    // Two changes during one load end in a single reload that carries both.
    page->chooseFilterMenu(u"starred"_s);
    page->chooseAlbumSort(int(SortType::nameAsc));
    EXPECT_EQ(fake.albumCalls.size(), 1) << "loads never overlap";
    // Checked while the first answer is still held back: saving the order does not wait for the
    // reload.
    const std::optional<SortTypeSettings> saved = fake.files.stored<SortTypeSettings>();
    ASSERT_TRUE(saved) << "the order is saved";
    EXPECT_EQ(saved->albumSortType, SortType::nameAsc);
    openLast();
    ASSERT_EQ(fake.albumCalls.size(), 2) << "the pending reload";
    EXPECT_EQ(page->albums()->count(), 0) << "the answer for the old filter is not shown";
    const auto& again = *fake.albumCalls.last();
    EXPECT_EQ(again.page, 1);
    EXPECT_EQ(again.sorts, QList<SortType> { SortType::nameAsc });
    ASSERT_EQ(again.filters.size(), 1);
    EXPECT_EQ(again.filters.first().type, FilterType::favorite);
    openLast();
    EXPECT_EQ(page->albums()->count(), 100);

    // A search typed while a next page loads: that page is dropped and page 1 asked with the text.
    page->loadNextPage();
    ASSERT_EQ(fake.albumCalls.size(), 3);
    // The text takes effect after 500 ms without typing: nothing at 499, due at 500. Even then no
    // call goes out, because page 2 is still loading; the reload follows when that page comes in.
    page->setSearchText(u"Album 01"_s);
    fake.scheduler.advance(499);
    EXPECT_EQ(fake.albumCalls.size(), 3);
    fake.scheduler.advance(1);
    EXPECT_EQ(fake.albumCalls.size(), 3);
    openLast();
    ASSERT_EQ(fake.albumCalls.size(), 4);
    const auto& searched = *fake.albumCalls.last();
    // The search is added to the starred filter chosen earlier and does not replace it.
    ASSERT_EQ(searched.filters.size(), 2);
    EXPECT_EQ(searched.filters.at(1).type, FilterType::keyword);
    EXPECT_EQ(searched.filters.at(1).valueText(), u"Album 01"_s);
    openLast();
    // The fake ignores filters, so 100 rows show that the reload replaced the list: the dropped
    // page 2 would have made it 200.
    EXPECT_EQ(page->albums()->count(), 100);
    EXPECT_EQ(page->page(), 1);
    // An equal order does nothing.
    page->chooseAlbumSort(int(SortType::nameAsc));
    EXPECT_EQ(fake.albumCalls.size(), 4);
}

// Scoped to a genre the page asks the server (the library file's albums carry
// no genre) for the genre's albums by name, whatever the stored order.
TEST_F(AlbumsPage, AGenreScopeAsksTheServerByName)
{
    // Deliberately not the order by name, so the check on sorts proves that the stored order is
    // passed over.
    fake.sorts.albumSortType = SortType::publishTimeDesc;
    makePage({ { u"itemId"_s, u"g7"_s }, { u"title"_s, QString() } });
    ASSERT_EQ(fake.albumCalls.size(), 1);
    const auto& call = *fake.albumCalls.first();
    EXPECT_TRUE(call.force);
    EXPECT_EQ(call.sorts, QList<SortType> { SortType::nameAsc });
    ASSERT_EQ(call.filters.size(), 1);
    EXPECT_EQ(call.filters.first().type, FilterType::genre);
    EXPECT_EQ(call.filters.first().valueText(), u"g7"_s);
    EXPECT_EQ(page->title(), u"Unknown Genre"_s);
    EXPECT_FALSE(page->showSearchRow());
    // The name given to a genre without a title stays the same when the language changes.
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(page->title(), u"Unknown Genre"_s);
    // The language is shared by the whole process, so it is set back for the tests that run after
    // this one.
    setCurrentLanguage(AppLanguage::english);
}

// A server kind and mode with the controls it should show. The keys in present are the menu's
// rows, those in enabled the ones that can be chosen.
struct MenuCase
{
    MusicServerType kind;
    bool direct;
    bool searchRow;
    bool filterButton;
    QStringList present;
    QStringList enabled;
};

class AlbumMenus : public testing::TestWithParam<MenuCase>
{
};

TEST_P(AlbumMenus, FollowTheServerKindAndDirectMode)
{
    const MenuCase& c = GetParam();
    // The page is never completed, so nothing is loaded: the menus follow from the server's kind
    // and mode alone.
    FakeBrowse fake;
    fake.kind = c.kind;
    fake.direct = c.direct;
    Browse browse(fake.context());
    AlbumsPageModel page;
    page.setBrowse(&browse);
    EXPECT_EQ(page.showSearchRow(), c.searchRow);
    EXPECT_EQ(page.showFilterButton(), c.filterButton);
    EXPECT_EQ(keysOf(rowsOf(page.filterMenu())), c.present);
    EXPECT_EQ(keysOf(rowsOf(page.filterMenu()), true), c.enabled);
}

// A row can be present yet closed: audioStation lists three rows and opens none of them. The clear
// row appears for each kind but is enabled for none, as no filter is set here.
INSTANTIATE_TEST_SUITE_P(Kinds, AlbumMenus,
    testing::Values(
        MenuCase { MusicServerType::subsonic, true, false, false,
            { u"starred"_s, u"rating"_s, u"decade"_s, u"albumType"_s, u"clear"_s }, { u"starred"_s, u"rating"_s } },
        MenuCase { MusicServerType::audioStation, true, true, false, { u"decade"_s, u"albumType"_s, u"clear"_s }, {} },
        MenuCase { MusicServerType::jellyfin, true, true, true,
            { u"starred"_s, u"decade"_s, u"albumType"_s, u"clear"_s }, { u"starred"_s, u"decade"_s } },
        MenuCase { MusicServerType::navidrome, false, true, true,
            { u"starred"_s, u"rating"_s, u"decade"_s, u"albumType"_s, u"clear"_s },
            { u"starred"_s, u"rating"_s, u"decade"_s, u"albumType"_s } }));

TEST(AlbumSortMenu, SubsonicInDirectModeOffersOnlyWhatItCanSort)
{
    FakeBrowse fake;
    fake.direct = true;
    fake.sorts.albumSortType = SortType::nameAsc;
    Browse browse(fake.context());
    AlbumsPageModel page;
    page.setBrowse(&browse);
    // Turns the chosen rows' numeric values back into names, so a failed check prints readable
    // orders.
    QStringList enabled;
    for (const QVariant& entry : rowsOf(page.sortMenu())) {
        if (entry.toMap().value(u"enabled"_s).toBool())
            enabled.append(enumName(SortType(entry.toMap().value(u"value"_s).toInt())));
    }
    // The stored order by name is not among the two, and having it stored does not open its row.
    EXPECT_EQ(enabled, (QStringList { u"addTimeDesc"_s, u"artistAsc"_s }));
    // A stored order the server does not allow is still the one loaded.
    fake.sorts.albumSortType = SortType::publishTimeDesc;
    fake.direct = false;
    EXPECT_EQ(page.sortMenu()->count(), 8);
}

// Each choice replaces the filter before it. openLast() comes between the choices because a change
// made during a load would wait for that load, and the calls counted at the end would be fewer.
TEST_F(AlbumsPage, SheetsSetOneFilterAtATime)
{
    makePage();
    openLast();
    // The fake's year is 2026, so the list starts with the 2020s and goes back to the 1970s.
    EXPECT_EQ(keysOf(page->decadeSheet()),
        (QStringList { u"2020"_s, u"2010"_s, u"2000"_s, u"1990"_s, u"1980"_s, u"1970"_s }));
    page->chooseFilterMenu(u"rating"_s);
    // Rows count from 0 and stars from 1, so row 2 means three stars. Row 5, the last one, is
    // Unrated and gives 0.
    page->chooseSheetRow(u"rating"_s, 2);
    ASSERT_TRUE(page->filter());
    EXPECT_EQ(page->filter()->type, FilterType::stars);
    EXPECT_EQ(page->filter()->intValue(), 3);
    openLast();
    page->chooseSheetRow(u"rating"_s, 5);
    EXPECT_EQ(page->filter()->intValue(), 0) << "Unrated";
    openLast();
    page->chooseSheetRow(u"decade"_s, 0);
    // The first row is the newest decade, with both end years included.
    EXPECT_EQ(page->filter()->decadeValue(), (DecadeRange { 2020, 2029 }));
    EXPECT_TRUE(page->decadeSheet().first().toMap().value(u"checked"_s).toBool());
    openLast();
    // Subsonic counts songs per album: the single and compilation rows are open.
    page->chooseSheetRow(u"albumType"_s, 1);
    EXPECT_EQ(std::get<AlbumType>(page->filter()->value), AlbumType::track);
    openLast();
    page->chooseFilterMenu(u"clear"_s);
    EXPECT_FALSE(page->filter());
    openLast();
    // The first load and one each for three stars, unrated, the decade, the album type and clear.
    ASSERT_EQ(fake.albumCalls.size(), 6);
    EXPECT_TRUE(fake.albumCalls.last()->filters.isEmpty());
}

TEST_F(AlbumsPage, ATileOpensTheAlbumsSongsWithItsYear)
{
    // Set before makePage(), which already asks for the first page.
    fake.albumTotal = 3;
    makePage();
    openLast();
    page->openAlbum(0);
    ASSERT_EQ(fake.pushed.size(), 1);
    // Splitting the location also decodes it, so the values can be compared as plain text.
    const auto [path, query] = splitLocation(fake.pushed.first());
    EXPECT_EQ(path, u"/songs"_s);
    EXPECT_EQ(query.value(u"type"_s), u"album"_s);
    EXPECT_EQ(query.value(u"id"_s), u"al0000"_s);
    // Album 0 is from 1990 + 0 % 30.
    EXPECT_EQ(query.value(u"pageSubTitle"_s), u"year: 1990"_s);
    EXPECT_EQ(query.value(u"pageTitle"_s), u"Album 0000"_s);
}

TEST(AlbumYear, UnknownFor1970AndBefore)
{
    setCurrentLanguage(AppLanguage::english);
    // 1971 is the first year shown as it is; 0 is treated like 1970.
    for (const auto& [year, text] : { std::pair { 1970, u"year: Unknown"_s }, std::pair { 0, u"year: Unknown"_s },
             std::pair { 1971, u"year: 1971"_s } }) {
        LibraryAlbum album;
        album.id = u"a"_s;
        album.year = year;
        EXPECT_EQ(splitLocation(albumSongsLocation(album)).second.value(u"pageSubTitle"_s), text) << year;
    }
}

// The same page on a real library file: the database answers, a page at a time.
class AlbumsOnALibraryFile : public LibraryFileTest
{
};

TEST_F(AlbumsOnALibraryFile, PagesTheStoredAlbumsAndFiltersThem)
{
    setCurrentLanguage(AppLanguage::english);
    auto client = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
    QList<LibraryAlbum> albums;
    // 230 albums make pages of 100, 100 and 30. Each tenth is starred, so the starred filter has
    // to find 23.
    for (int i = 0; i < 230; ++i) {
        LibraryAlbum album = numberedAlbum(i);
        album.starred = i % 10 == 0 ? std::optional<QDateTime>(QDateTime::currentDateTimeUtc()) : std::nullopt;
        albums.append(album);
    }
    // Finished before the page is built, so its first read already finds the rows.
    runTask(repository->saveAlbumRows(albums));
    FakeCurrentServer server;
    server.type = MusicServerType::subsonic;
    server.currentClient = client;
    FakeCurrentLibrary library;
    library.library = repository;
    LibraryBrowseReads reads(library, server);
    TestSettings files;
    // Ordered by title, so the padded numbers fix which album comes first and which last.
    files.settings.sortTypeSettings.albumSortType = SortType::nameAsc;
    BrowseContext context(server, reads, UserPrompts::none(), Navigation::none());
    context.settings = &files.settings;
    Browse browse(context);
    AlbumsPageModel page;
    page.setBrowse(&browse);
    complete(page);
    // Here the database answers in its own time, so the test waits for the page itself and not for
    // a fixed number of event rounds.
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    ASSERT_EQ(page.albums()->count(), 100);
    EXPECT_EQ(page.loadedAlbums().first().title, u"Album 0000"_s);
    EXPECT_TRUE(page.hasMore());
    page.loadNextPage();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    page.loadNextPage();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    EXPECT_EQ(page.albums()->count(), 230);
    EXPECT_FALSE(page.hasMore());
    EXPECT_EQ(page.loadedAlbums().last().title, u"Album 0229"_s);
    page.chooseFilterMenu(u"starred"_s);
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    // Filtering starts again from page 1: the 230 loaded rows give way to the 23 starred ones.
    EXPECT_EQ(page.albums()->count(), 23);
    EXPECT_EQ(client->calls, 0) << "outside direct mode the server is not asked";
}

// Artists

namespace {

// The fake's reads, but the artists answered at once with a list of the test's.
struct ArtistsAnswered final : BrowseReads
{
    // Holds the fake by reference and borrows its services, so the fake has to be declared first
    // and live longer.
    ArtistsAnswered(FakeBrowse& fake, QList<LibraryArtist> artists)
        : fake(fake)
        , artists(std::move(artists))
    {
    }
    FakeBrowse& fake;
    QList<LibraryArtist> artists;

    // The services, settings and scheduler are the fake's own, so advancing its scheduler also
    // moves pages built on these reads.
    BrowseContext context() { return fake.context(*this); }
    QCoro::Task<PagedList<LibraryAlbum>> fetchAlbums(
        QList<LibraryFilter> filters, int page, QList<SortType> sorts, int size, bool force) override
    {
        return fake.fetchAlbums(std::move(filters), page, std::move(sorts), size, force);
    }
    // The filters are ignored: each load gets the same list. The reads below and above pass
    // through to the fake, which still records them.
    QCoro::Task<QList<LibraryArtist>> fetchArtists(QList<LibraryFilter>, bool) override { co_return artists; }
    QCoro::Task<PagedList<LibraryArtist>> fetchArtistsPage(QList<LibraryFilter> filters, int page, int size) override
    {
        return fake.fetchArtistsPage(std::move(filters), page, size);
    }
    QCoro::Task<std::optional<int>> artistSongCount(LibraryArtist artist) override
    {
        return fake.artistSongCount(std::move(artist));
    }
    QCoro::Task<ArtistSongStats> artistSongStats(QStringList ids) override
    {
        return fake.artistSongStats(std::move(ids));
    }
    QCoro::Task<QList<Genre>> listGenres() override { return fake.listGenres(); }
    QCoro::Task<SearchResult> searchLibrary(QString keyword) override { return fake.searchLibrary(std::move(keyword)); }
};

LibraryArtist namedArtist(const QString& id, const QString& name)
{
    LibraryArtist artist(u"subsonic"_s, u"srv"_s, u"default"_s);
    artist.itemId = id;
    artist.name = name;
    artist.indexType = artistIndexType(name);
    return artist;
}

} // namespace

// Overlapping loads: the answer for the older keyword never wins, however late it comes.
TEST(ArtistsPage, TheOlderKeywordsAnswerDoesNotWin)
{
    FakeBrowse fake;
    Browse browse(fake.context());
    ArtistsPageModel page;
    page.setBrowse(&browse);
    complete(page);
    settle();
    // Lets the first load finish, so that only the two searches overlap from here on.
    fake.artistCalls.first()->gate->open();
    settle();
    page.setSearchText(u"a"_s);
    fake.scheduler.advance(500);
    page.setSearchText(u"ab"_s);
    fake.scheduler.advance(500);
    // Unlike the albums page, this one asks again while a load is out: the first load, "a" and
    // "ab" make three calls.
    ASSERT_EQ(fake.artistCalls.size(), 3);
    // One artist for the newer keyword and two for the older, so the number of rows tells whose
    // answer is shown.
    fake.artistCalls.at(2)->answer = { namedArtist(u"1"_s, u"Abba"_s) };
    fake.artistCalls.at(1)->answer = { namedArtist(u"1"_s, u"Abba"_s), namedArtist(u"2"_s, u"Alan"_s) };
    fake.artistCalls.at(2)->gate->open();
    settle();
    // The page counts as loaded once the newest answer is in, although the older call is still
    // waiting.
    EXPECT_FALSE(page.loading());
    fake.artistCalls.at(1)->gate->open();
    settle();
    ASSERT_EQ(page.loadedArtists().size(), 1);
    EXPECT_EQ(page.loadedArtists().first().name, u"Abba"_s);
    EXPECT_EQ(fake.artistCalls.at(2)->keyword, u"ab"_s);
}

// The rows in view half a second get their counts, and one duplicate check for all of them.
TEST(ArtistsPage, RowsInViewLoadTheirDetailsWithOneDuplicateCheck)
{
    FakeBrowse fake;
    fake.hold = false;
    fake.duplicateArtists = { u"2"_s };
    Browse browse(fake.context());
    ArtistsPageModel page;
    page.setBrowse(&browse);
    complete(page);
    settle();
    ASSERT_EQ(fake.artistCalls.size(), 1);
    fake.artistCalls.first()->answer.clear();
    page.loadArtists();
    fake.artistCalls.last()->answer = {};
    QList<LibraryArtist> artists;
    for (int i = 0; i < 30; ++i)
        artists.append(namedArtist(QString::number(i), u"Name %1"_s.arg(i)));
    // The one artist whose count is known beforehand; 12 differs from both the 5 and the 7 the
    // fake hands out.
    artists[1].songCount = 12;
    // Answered at once: the next load takes these.
    fake.hold = false;
    ArtistsAnswered answered(fake, artists);
    Browse second(answered.context());
    ArtistsPageModel shown;
    shown.setBrowse(&second);
    complete(shown);
    settle();
    ASSERT_EQ(shown.loadedArtists().size(), 30);
    shown.rowsShown(0, 9);
    fake.scheduler.advance(300);
    // A new range starts the half second again. At 300 + 499 ms nothing has been asked, and one
    // more millisecond sends the check for rows 0 to 4 only, since 5 to 9 are out of view.
    shown.rowsShown(0, 4);
    fake.scheduler.advance(499);
    EXPECT_TRUE(fake.duplicateCalls.isEmpty()) << "a row must stay half a second";
    fake.scheduler.advance(1);
    settle();
    ASSERT_EQ(fake.duplicateCalls.size(), 1);
    // Artist 1 is asked about too: its song count is known, but not whether it has duplicates.
    EXPECT_EQ(fake.duplicateCalls.first(), (QStringList { u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s }));
    EXPECT_TRUE(fake.countCalls.isEmpty()) << "the library file's read counts the songs too";
    EXPECT_TRUE(shown.hasDuplicates(2));
    EXPECT_FALSE(shown.hasDuplicates(0));
    EXPECT_EQ(shown.loadedArtists().at(1).songCount, 12) << "a known count stays";
    EXPECT_EQ(shown.loadedArtists().at(0).songCount, 5);
    // Loaded rows are not asked again; in direct mode the server counts and no duplicate check is made.
    fake.direct = true;
    shown.rowsShown(3, 6);
    fake.scheduler.advance(500);
    settle();
    EXPECT_EQ(fake.duplicateCalls.size(), 1);
    // Rows 3 and 4 were filled by the first check, so of 3 to 6 only 5 and 6 are asked, one call
    // each.
    EXPECT_EQ(fake.countCalls, (QStringList { u"5"_s, u"6"_s }));
    EXPECT_EQ(shown.loadedArtists().at(5).songCount, 7);
}

TEST(ArtistsPage, HeaderControlsFollowTheServerKind)
{
    // A kind with no control gives an empty name, but its header is still shown.
    for (const auto& [kind, control] : { std::pair { MusicServerType::subsonic, u"filter"_s },
             std::pair { MusicServerType::plex, u"filter"_s }, std::pair { MusicServerType::emby, u"starred"_s },
             std::pair { MusicServerType::audioStation, QString() } }) {
        FakeBrowse fake;
        fake.kind = kind;
        Browse browse(fake.context());
        ArtistsPageModel page;
        page.setBrowse(&browse);
        EXPECT_EQ(page.headerControl(), control) << enumName(kind).toStdString();
        EXPECT_TRUE(page.showHeader());
    }
    // Subsonic again, with direct mode as the only difference, and the header is gone.
    FakeBrowse fake;
    fake.direct = true;
    Browse browse(fake.context());
    ArtistsPageModel page;
    page.setBrowse(&browse);
    EXPECT_FALSE(page.showHeader());
}

TEST(ArtistsPage, TheStarredToggleAndTheLetterIndex)
{
    FakeBrowse fake;
    fake.hold = false;
    Browse browse(fake.context());
    ArtistsPageModel page;
    page.setBrowse(&browse);
    complete(page);
    settle();
    page.toggleStarred();
    settle();
    EXPECT_TRUE(page.starredOn());
    // The toggle works through the read: a new load goes out with a favorite filter, rather than
    // the loaded rows being hidden.
    EXPECT_EQ(fake.artistCalls.last()->filters.first().type, FilterType::favorite);
    fake.artistCalls.clear();
    ArtistsAnswered answered(
        fake, { namedArtist(u"1"_s, u"Bob"_s), namedArtist(u"2"_s, u"Cat"_s), namedArtist(u"3"_s, u"Cow"_s) });
    Browse lettered(answered.context());
    ArtistsPageModel letters;
    letters.setBrowse(&lettered);
    complete(letters);
    settle();
    // Cat and Cow share a letter, so three artists give two entries, and C points to row 1, the
    // first of its artists. A letter that no artist has leads to the top of the list, row 0.
    EXPECT_EQ(roleTexts(letters.letterIndex(), u"letter"_s), (QStringList { u"B"_s, u"C"_s }));
    EXPECT_EQ(letters.indexOfLetter(u"C"_s), 1);
    EXPECT_EQ(letters.indexOfLetter(u"Z"_s), 0);
    page.toggleStarred();
    EXPECT_FALSE(page.starredOn());
    // Switching the form keeps the artists.
    letters.toggleGrid();
    EXPECT_TRUE(letters.grid());
    EXPECT_EQ(letters.loadedArtists().size(), 3);
}

// The duplicate check on a real file: one read for every artist asked.
class DuplicatesOnALibraryFile : public LibraryFileTest
{
};

TEST_F(DuplicatesOnALibraryFile, FindsTheArtistsWithCopiesInOneRead)
{
    QList<LibrarySong> songs;
    // Uses one list as both ids and names of the artists, as only the ids matter to the check.
    // Each song gets its own number, id and row id, so none overwrites another.
    auto add = [&](const QString& id, const QString& title, const QStringList& artists) {
        LibrarySong song = numberedSong(songs.size());
        song.id = id;
        song.rowId = u"subsonic_srv_default_"_s + id;
        song.title = title;
        song.artistIds = artists;
        song.artists = artists;
        songs.append(song);
    };
    // The two titles for ar1 are the same once case and the bracketed ending are put aside,
    // full-width brackets included.
    add(u"a1"_s, u"Yesterday"_s, { u"ar1"_s });
    add(u"a2"_s, u"yesterday（Remastered 2009）"_s, { u"ar1"_s });
    // Shared by ar2 and ar3, but its live copy belongs to ar2 alone, so only ar2 has a duplicate.
    add(u"b1"_s, u"Hello World"_s, { u"ar2"_s, u"ar3"_s });
    add(u"b2"_s, u"HelloWorld (Live)"_s, { u"ar2"_s });
    add(u"c1"_s, u"One"_s, { u"ar3"_s });
    add(u"c2"_s, u"Two"_s, { u"ar3"_s });
    // The percent sign is a wildcard in SQL's LIKE. Taken as a pattern, this id would also match
    // ar3, giving it a second "One" and four songs.
    add(u"d1"_s, u"One"_s, { u"ar%"_s });
    runTask(repository->saveSongs(songs));
    const ArtistSongStats stats
        = runTask(readArtistSongStats(*db, u"srv"_s, u"default"_s, { u"ar1"_s, u"ar2"_s, u"ar3"_s, u"ar4"_s }));
    EXPECT_EQ(stats.withDuplicates, (QSet<QString> { u"ar1"_s, u"ar2"_s }));
    // "Hello World", "One" and "Two"; the song shared with ar2 counts for both.
    EXPECT_EQ(stats.songCounts.value(u"ar3"_s), 3);
    EXPECT_EQ(stats.songCounts.value(u"ar4"_s), 0);
    EXPECT_EQ(duplicateSongKey(u"Hello World"_s), duplicateSongKey(u"HelloWorld (Live)"_s));
    // Nothing is left of a title that is all in brackets, so its key is empty.
    EXPECT_EQ(duplicateSongKey(u"(Intro)"_s), QString());
}

// Genres

TEST(GenresPage, AFailedLoadShowsTheErrorFooterAndAsksAgainOnRetry)
{
    FakeBrowse fake;
    int asked = 0;
    // Only the first ask throws. listGenres() is a coroutine, so the exception reaches the page
    // when it awaits the answer and not when it makes the call.
    fake.genres = [&]() -> QList<Genre> {
        if (++asked == 1)
            throw std::runtime_error("connection refused");
        Genre rock(u"subsonic"_s, u"srv"_s, u"default"_s);
        rock.id = u"Rock"_s;
        rock.name = u"Rock"_s;
        // A copy with its own id and no name, to bring out the text shown for an unnamed genre.
        Genre none = rock;
        none.id = u"x"_s;
        none.name = QString();
        return { rock, none };
    };
    Browse browse(fake.context());
    GenresPageModel page;
    page.setBrowse(&browse);
    complete(page);
    settle();
    EXPECT_FALSE(page.loading());
    EXPECT_TRUE(page.genres()->failed());
    page.genres()->retry();
    settle();
    EXPECT_TRUE(page.genres()->atEnd());
    ASSERT_EQ(page.genres()->count(), 2);
    // The role number comes from the typed model behind the list, which is why the cast has to
    // name the same row type as the page uses.
    const int titleRole = static_cast<RowListModel<GenreTile>*>(page.genres())->role("title");
    EXPECT_EQ(page.genres()->data(page.genres()->index(1), titleRole).toString(), u"Unknown Genre"_s);
    page.openGenre(0);
    EXPECT_EQ(fake.pushed.last(), u"/genres/detail"_s);
    EXPECT_EQ(fake.extras.last().toMap().value(u"itemId"_s), u"Rock"_s);
    // The kind is read when the genre is opened: the same page now leads to the albums list
    // instead of the genre's own page.
    fake.kind = MusicServerType::plex;
    page.openGenre(0);
    EXPECT_EQ(fake.pushed.last(), u"/albums"_s);
}

TEST(GenreGradient, ShiftsTheLightnessOfTheSecondColourByAFifth)
{
    int next = 0;
    // Three draws for each first colour, used up across both calls: the 99s for the light theme,
    // the zeros for the dark one. A seventh draw would run past the end of the list.
    const QList<int> draws { 99, 99, 99, 0, 0, 0 };
    auto draw = [&](int) { return draws.at(next++); };
    const auto [light, lightEnd] = genreGradient(false, draw);
    EXPECT_EQ(light, QColor::fromRgb(219, 219, 219));
    // The light theme goes down: 219 of 255 is a lightness of about 0.86, so the second colour
    // lies near 0.66. The dark theme goes up, from 0 to 0.2.
    EXPECT_NEAR(lightEnd.lightnessF(), light.lightnessF() - 0.2, 0.01);
    const auto [dark, darkEnd] = genreGradient(true, draw);
    EXPECT_EQ(dark, QColor::fromRgb(0, 0, 0));
    EXPECT_NEAR(darkEnd.lightnessF(), 0.2, 0.01);
}

TEST(GenreDetail, AsksTheServerForTwentyAlbumsByNameAndTheArtists)
{
    FakeBrowse fake;
    fake.hold = false;
    FakeSongSource source;
    SongLists::Services services;
    // The source lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // usual one would delete an object that was never allocated.
    services.source = std::shared_ptr<SongListSource>(&source, [](SongListSource*) {});
    services.scheduler = &fake.scheduler;
    SongLists lists(services);
    Browse browse(fake.context());
    GenreDetailModel page;
    page.setBrowse(&browse);
    page.setLists(&lists);
    page.setGenre({ { u"itemId"_s, u"g1"_s }, { u"title"_s, u"Jazz"_s } });
    complete(page);
    settle();
    ASSERT_EQ(fake.albumCalls.size(), 1);
    EXPECT_TRUE(fake.albumCalls.first()->force);
    // A preview and not a page of a hundred: 20 of the fake's 250 albums.
    EXPECT_EQ(fake.albumCalls.first()->size, 20);
    EXPECT_EQ(fake.albumCalls.first()->sorts, QList<SortType> { SortType::nameAsc });
    ASSERT_EQ(fake.artistCalls.size(), 1);
    EXPECT_TRUE(fake.artistCalls.first()->force);
    EXPECT_EQ(fake.artistCalls.first()->filters.first().valueText(), u"g1"_s);
    EXPECT_EQ(page.albums()->count(), 20);
    // The song list runs on the same manual scheduler, so time has to be advanced before its
    // request is looked for.
    fake.scheduler.advance(200);
    settle();
    ASSERT_FALSE(source.asked.isEmpty());
    EXPECT_EQ(source.asked.first().request.pageSize, 200);
    EXPECT_TRUE(source.asked.first().request.forceServer);
    page.openAlbums();
    EXPECT_EQ(fake.pushed.last(), u"/albums"_s);
}

// Search

struct RelevanceCase
{
    QStringList names;
    QString keyword;
    QStringList sorted;
};

class SearchRelevance : public testing::TestWithParam<RelevanceCase>
{
};

TEST_P(SearchRelevance, SortsByLengthDifferenceOfCaseSensitiveMatches)
{
    SearchResult result;
    // Each name goes in as both an artist and an album title, so one list of cases checks both
    // sorts.
    for (const QString& name : GetParam().names) {
        LibraryArtist artist;
        artist.name = name;
        result.artists.append(artist);
        LibraryAlbum album;
        album.title = name;
        result.albums.append(album);
    }
    sortSearchResultsByRelevance(result, GetParam().keyword);
    QStringList artists;
    QStringList albums;
    for (int i = 0; i < result.artists.size(); ++i) {
        artists.append(result.artists.at(i).name);
        albums.append(result.albums.at(i).title);
    }
    EXPECT_EQ(artists, GetParam().sorted);
    EXPECT_EQ(albums, GetParam().sorted);
}

// For "abc" the length differences are 0 for abc, 1 for abcd and 2 for xabcx, while ABC does not
// match in that case and goes last. An empty name is no match either. In the last case blues is
// closer in length to jazz, but the long name contains it, and a match comes before any name
// without one.
INSTANTIATE_TEST_SUITE_P(Names, SearchRelevance,
    testing::Values(RelevanceCase { { u"ABC"_s, u"xabcx"_s, u"abcd"_s, u"abc"_s }, u"abc"_s,
                        { u"abc"_s, u"abcd"_s, u"xabcx"_s, u"ABC"_s } },
        RelevanceCase { { QString(), u"jazz"_s, u"jazz age"_s }, u"jazz"_s, { u"jazz"_s, u"jazz age"_s, QString() } },
        RelevanceCase { { u"zzzzzzzzzzzzzzzzzzzzzzzz jazz"_s, u"blues"_s }, u"jazz"_s,
            { u"zzzzzzzzzzzzzzzzzzzzzzzz jazz"_s, u"blues"_s } }));

TEST(SearchHistory, KeepsTenNewestFirstWithoutCopies)
{
    FakeBrowse fake;
    Browse browse(fake.context());
    // Eleven entries, 0 to 10, for ten places: the oldest, 0, drops out and 1 becomes the last.
    for (int i = 0; i < 11; ++i)
        browse.addSearchHistory(QString::number(i));
    EXPECT_EQ(fake.history.size(), 10);
    EXPECT_EQ(fake.history.first(), u"10"_s);
    EXPECT_EQ(fake.history.last(), u"1"_s);
    // Already in the list, so it moves to the front and the size stays at ten.
    browse.addSearchHistory(u"5"_s);
    EXPECT_EQ(fake.history.size(), 10);
    EXPECT_EQ(fake.history.first(), u"5"_s);
}

// The box acts on Enter only; a plain word is searched and remembered; a
// suggestion is never probed as a transfer address; the probe's "yes" stops the search.
TEST(SidebarSearch, EnterSearchesAndTheProbeMayTakeTheText)
{
    FakeBrowse fake;
    // Takes one address, remembering every text it was asked about.
    struct Probe final : SearchTransfer
    {
        QStringList probed;
        QCoro::Task<bool> openTransfer(QString text) override
        {
            probed.append(text);
            co_return text == u"192.168.1.9"_s;
        }
    } probe;
    QStringList& probed = probe.probed;
    BrowseContext context = fake.context();
    // Set before the Browse is built from this context.
    context.transfer = &probe;
    Browse browse(context);
    // Text without a line break is only typing: it comes back unchanged and nothing is opened.
    EXPECT_EQ(browse.submitSidebarSearch(u"jaz"_s), u"jaz"_s);
    settle();
    EXPECT_TRUE(fake.pushed.isEmpty());
    // The line break at the end stands for Enter. It is taken off before the text is probed,
    // searched and remembered.
    EXPECT_EQ(browse.submitSidebarSearch(u"jazz\n"_s), u"jazz"_s);
    settle();
    EXPECT_EQ(fake.pushed, QStringList { u"/search/jazz"_s });
    EXPECT_EQ(fake.history, QStringList { u"jazz"_s });
    browse.submitSidebarSearch(u"192.168.1.9\n"_s);
    settle();
    EXPECT_EQ(fake.pushed.size(), 1) << "the transfer page took the address";
    browse.chooseSidebarSuggestion(u"blue note"_s);
    // The space is encoded because the keyword is part of the path.
    EXPECT_EQ(fake.pushed.last(), u"/search/blue%20note"_s);
    EXPECT_EQ(probed, (QStringList { u"jazz"_s, u"192.168.1.9"_s }));
    EXPECT_EQ(fake.history.first(), u"blue note"_s);
}

namespace {

struct SearchFixture
{
    // The fake and the song source come first and the page last, so the page is destroyed before
    // the lists and browse it points to, and those before the services they use.
    FakeBrowse fake;
    FakeSongSource source;
    std::unique_ptr<SongLists> lists;
    std::unique_ptr<Browse> browse;
    std::unique_ptr<SearchPageModel> page;

    // An empty keyword opens the history page; any other starts a search at once, whose answer
    // waits unless hold was turned off before this call.
    void make(const QString& keyword)
    {
        SongLists::Services services;
        services.source = std::shared_ptr<SongListSource>(&source, [](SongListSource*) {});
        lists = std::make_unique<SongLists>(services);
        browse = std::make_unique<Browse>(fake.context());
        page = std::make_unique<SearchPageModel>();
        page->setBrowse(browse.get());
        page->setLists(lists.get());
        page->setKeyword(keyword);
        complete(*page);
        settle();
    }
};

// The keyword goes into the song, the album and the artist, so a test can see from each of them
// which search it came from.
SearchResult foundFor(const QString& keyword)
{
    SearchResult result;
    LibrarySong song = numberedSong(1);
    song.title = keyword + u" song"_s;
    result.songs.append(song);
    LibraryAlbum album = numberedAlbum(1);
    album.title = keyword + u" album"_s;
    result.albums.append(album);
    result.artists.append(namedArtist(u"ar1"_s, keyword));
    return result;
}

} // namespace

// Two searches of one page overlap: only the newest keeps its result.
TEST(SearchPage, OnlyTheNewestSearchShowsItsResult)
{
    SearchFixture f;
    f.make(u"jazz"_s);
    ASSERT_EQ(f.fake.searchCalls.size(), 1);
    EXPECT_TRUE(f.page->loading());
    // Started while the first search is still held back, so two answers are now on their way.
    f.page->searchHistoryEntry(u"blues"_s);
    ASSERT_EQ(f.fake.searchCalls.size(), 2);
    f.fake.searchCalls.at(0)->answer = foundFor(u"jazz"_s);
    f.fake.searchCalls.at(1)->answer = foundFor(u"blues"_s);
    // The newer answer comes first and the older one after it, the order in which a late answer
    // could overwrite the right one.
    f.fake.searchCalls.at(1)->gate->open();
    settle();
    f.fake.searchCalls.at(0)->gate->open();
    settle();
    EXPECT_FALSE(f.page->loading());
    EXPECT_TRUE(f.page->searched());
    ASSERT_TRUE(f.page->hasResult());
    EXPECT_EQ(f.page->result()->artists.first().name, u"blues"_s);
    EXPECT_EQ(f.page->songs()->count(), 1);
    EXPECT_EQ(f.page->controller()->pageInfo().id, u"blues"_s);
    // The same keyword again searches nothing.
    f.page->runSearch();
    EXPECT_EQ(f.fake.searchCalls.size(), 2);
    // An album opens its songs; a song's more button its action sheet.
    f.page->openAlbum(0);
    EXPECT_TRUE(f.fake.pushed.last().startsWith(u"/songs?type=album"_s));
    FakeSongActions actions;
    // The cast makes the variant hold a SongActions pointer instead of one to the fake's own type.
    f.page->setProperty("actions", QVariant::fromValue(static_cast<SongActions*>(&actions)));
    const LibrarySong found = f.page->result()->songs.first();
    f.source.answered.insert(found.rowId, found);
    f.page->rows()->openMenu(0);
    ASSERT_TRUE(waitUntil([&] { return !actions.calls.isEmpty(); }));
    EXPECT_EQ(actions.calls.first(), u"showPanel SongActionSheet"_s);
}

// A big answer brings its first songs whole and the rest by id: the list
// pages on through them in their order, a song deleted since is left out
// without ending the list early, and a newer result starts from its own.
TEST(SearchPage, TheSongsAnsweredByIdArePagedInTheirOrder)
{
    SearchFixture f;
    f.make(u"jazz"_s);
    SearchResult found = foundFor(u"jazz"_s);
    found.songs.clear();
    QStringList expected;
    // Counts down, so a list put back into number order would fail the comparison.
    for (int i = 249; i >= 0; --i) {
        const LibrarySong song = numberedSong(i);
        f.source.answered.insert(song.rowId, song);
        // 249 to 150 are the 100 songs answered whole; 149 to 0 follow as 150 row ids.
        if (i > 149)
            found.songs.append(song);
        else
            found.moreSongIds.append(song.rowId);
        // Both missing songs are among those answered by id, so 248 of the 250 should be listed.
        if (i != 120 && i != 60)
            expected.append(song.rowId);
    }
    f.source.forgotten = { numberedSong(120).rowId, numberedSong(60).rowId };
    f.fake.searchCalls.at(0)->answer = found;
    f.fake.searchCalls.at(0)->gate->open();
    settle();
    SongListLoader& loader = f.page->controller()->loader();
    // Just the songs answered whole; nothing has been fetched by id so far.
    ASSERT_EQ(loader.rowCount(), 100);
    EXPECT_TRUE(loader.canFetchMore({}));
    // A page with a missing song comes back short, and that must not be taken for the end. Each
    // fetch has to succeed, or the loop would go on asking.
    while (loader.canFetchMore({}))
        ASSERT_TRUE(runTask(loader.loadNextSongPage()));
    QStringList listed;
    for (const ListedSong& song : loader.songs())
        listed.append(song.rowId);
    EXPECT_EQ(listed, expected);
    EXPECT_FALSE(loader.hasMore());

    f.page->searchHistoryEntry(u"blues"_s);
    // The old rows go as soon as the new search starts, before its answer is in.
    EXPECT_EQ(loader.rowCount(), 0);
    f.fake.searchCalls.at(1)->answer = foundFor(u"blues"_s);
    f.fake.searchCalls.at(1)->gate->open();
    settle();
    EXPECT_EQ(loader.rowCount(), 1);
    // None of the ids left by the earlier answer may be fetched under the new keyword.
    EXPECT_FALSE(loader.canFetchMore({}));
}

TEST(SearchPage, TheHistoryPageSearchesNothingAndNoResultSaysSo)
{
    SearchFixture f;
    f.fake.hold = false;
    // Set before the page is made. The empty keyword below then shows these entries and starts no
    // search.
    f.fake.history = { u"jazz"_s, u"rock"_s };
    f.make(QString());
    EXPECT_TRUE(f.fake.searchCalls.isEmpty());
    EXPECT_TRUE(f.page->showHistory());
    f.page->removeHistoryEntry(u"rock"_s);
    EXPECT_EQ(f.fake.history, QStringList { u"jazz"_s });
    EXPECT_EQ(f.fake.toasts, QStringList { u"Delete Success"_s });
    // No answer was prepared and nothing is held, so an empty result comes straight back: the page
    // has searched, has no result and leaves the history view.
    f.page->searchHistoryEntry(u"nothing"_s);
    settle();
    EXPECT_TRUE(f.page->searched());
    EXPECT_FALSE(f.page->hasResult());
    EXPECT_FALSE(f.page->showHistory());
    f.page->clearHistory();
    EXPECT_TRUE(f.fake.history.isEmpty());
}
