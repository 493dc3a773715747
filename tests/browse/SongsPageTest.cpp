// The songs page's rules per source kind, server kind and mode, and its page
// model over a fake source and a test clock: search, filters, sort, refresh,
// locating the playing song and the album rating.

#include "browse/FakeSongSource.h"

#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "app/Stages.h"
#include "servers/MusicService.h"

#include "browse/SongListPageModel.h"
#include "browse/SongLists.h"
#include "browse/SongsPageRules.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "library/LibraryRows.h"
#include "playback/AudioInfo.h"
#include "playback/PlaybackState.h"
#include "shell/Scheduler.h"
#include "shell/Shell.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentServer.h"
#include "support/FakePlaybackControl.h"
#include "support/FakeSongListEdits.h"
#include "support/FakeSongListFrame.h"
#include "support/FakeUserPrompts.h"
#include "support/ModelRows.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The rows of the entries a sheet was opened with.
QVariantList sheetRows(const QVariantMap& properties)
{
    return rowsOf(qobject_cast<const QAbstractItemModel*>(properties.value(u"entries"_s).value<QObject*>()));
}

using Kind = MusicServerType;

QString controlsText(const SongsPageControls& c)
{
    QStringList on;
    if (c.searchFieldEnabled)
        on.append(u"search"_s);
    if (c.filterMenuEnabled)
        on.append(u"filter"_s);
    if (c.multipleVersionsFilterEnabled)
        on.append(u"versions"_s);
    if (c.decadeFilterEnabled)
        on.append(u"decade"_s);
    if (c.fileTypeFilterEnabled)
        on.append(u"fileType"_s);
    if (c.sortMenuEnabled)
        on.append(u"sort"_s);
    return on.join(u' ');
}

QString keysOf(const QList<SongsPageEntry>& entries, bool enabledOnly = false)
{
    QStringList keys;
    for (const SongsPageEntry& entry : entries) {
        if (!enabledOnly || entry.enabled)
            keys.append(entry.key);
    }
    return keys.join(u' ');
}

QString sortsOf(const QList<SongsSortOption>& options)
{
    QStringList names;
    for (const SongsSortOption& option : options)
        names.append(enumName(option.sort));
    return names.join(u' ');
}

} // namespace

// The enabling rules of the search field, the filter menu and its entries,
// and the sort menu, by source kind, server kind and mode.
TEST(SongsPageRules, ControlsFollowTheSourceTheServerKindAndTheMode)
{
    struct Case
    {
        QString type;
        std::optional<SongsPageServer> server;
        QString on;
    };
    const QString all = u"search filter versions decade fileType sort"_s;
    const Case cases[] = {
        // Without a current server nothing is offered.
        { u"all_music"_s, std::nullopt, u""_s },
        // From the library: every kind but the playlist searches, every kind
        // but folders and playlists filters, folders do not sort, playlists
        // sort only where the server orders them.
        { u"all_music"_s, SongsPageServer { Kind::subsonic, false }, all },
        { u"starred_music"_s, SongsPageServer { Kind::audioStation, false }, all },
        { u"folder"_s, SongsPageServer { Kind::navidrome, false }, u"search versions decade fileType"_s },
        { u"song_list"_s, SongsPageServer { Kind::subsonic, false }, u"versions decade fileType"_s },
        { u"song_list"_s, SongsPageServer { Kind::plex, false }, u"versions decade fileType"_s },
        { u"song_list"_s, SongsPageServer { Kind::navidrome, false }, u"versions decade fileType sort"_s },
        { u"song_list"_s, SongsPageServer { Kind::emby, false }, u"versions decade fileType sort"_s },
        // Direct on Subsonic: the library's songs search but offer no filter;
        // favourites and albums neither search nor filter.
        { u"all_music"_s, SongsPageServer { Kind::subsonic, true }, u"search fileType"_s },
        { u"starred_music"_s, SongsPageServer { Kind::subsonic, true }, u"fileType"_s },
        { u"album"_s, SongsPageServer { Kind::subsonic, true }, u"fileType"_s },
        { u"suggest"_s, SongsPageServer { Kind::subsonic, true }, all },
        { u"local_music"_s, SongsPageServer { Kind::subsonic, true }, all },
        // Direct on Audio Station: the library's songs filter while the search
        // takes no input; favourites neither.
        { u"all_music"_s, SongsPageServer { Kind::audioStation, true }, u"filter sort"_s },
        { u"starred_music"_s, SongsPageServer { Kind::audioStation, true }, u"sort"_s },
        { u"album"_s, SongsPageServer { Kind::audioStation, true }, u"filter sort"_s },
        { u"folder"_s, SongsPageServer { Kind::audioStation, true }, u"search versions decade fileType"_s },
        // Direct elsewhere: decades on Jellyfin and Emby, file types on
        // Subsonic and Navidrome, both for the lists filtered on this device.
        { u"all_music"_s, SongsPageServer { Kind::navidrome, true }, u"search filter fileType sort"_s },
        { u"all_music"_s, SongsPageServer { Kind::jellyfin, true }, u"search filter decade sort"_s },
        { u"album"_s, SongsPageServer { Kind::emby, true }, u"search filter decade sort"_s },
        { u"all_music"_s, SongsPageServer { Kind::plex, true }, u"search filter sort"_s },
        { u"song_list"_s, SongsPageServer { Kind::plex, true }, u""_s },
        { u"song_list"_s, SongsPageServer { Kind::jellyfin, true }, u"decade sort"_s },
        { u"folder"_s, SongsPageServer { Kind::plex, true }, u"search versions decade fileType"_s },
    };
    for (const Case& c : cases) {
        const QString where = c.type + u" on "_s + (c.server ? enumName(c.server->kind) : u"none"_s)
            + (c.server && c.server->direct ? u" direct"_s : u""_s);
        EXPECT_EQ(controlsText(songsPageControls(c.type, c.server)), c.on) << where.toStdString();
    }
}

// The filter menu's entries and which of them can be chosen.
TEST(SongsPageRules, FilterMenuEntriesByKindModeAndTheFilterInForce)
{
    struct Case
    {
        QString type;
        SongsPageServer server;
        std::optional<LibraryFilter> current;
        QString entries;
        QString enabled;
    };
    const Case cases[] = {
        { u"all_music"_s, { Kind::subsonic, false }, std::nullopt,
            u"starred multipleVersions rating decade fileType clear"_s,
            u"starred multipleVersions rating decade fileType"_s },
        // Only one filter at a time: the one in force cannot be chosen again,
        // and "Clear Filter" is there only while one is set.
        { u"all_music"_s, { Kind::subsonic, false }, LibraryFilter::favorite(true),
            u"starred multipleVersions rating decade fileType clear"_s,
            u"multipleVersions rating decade fileType clear"_s },
        { u"all_music"_s, { Kind::navidrome, false }, LibraryFilter::multipleVersions(),
            u"starred multipleVersions rating decade fileType clear"_s, u"starred rating decade fileType clear"_s },
        // Jellyfin and Emby rate on their own terms: no rating filter.
        { u"all_music"_s, { Kind::jellyfin, true }, std::nullopt, u"starred multipleVersions decade fileType clear"_s,
            u"starred decade"_s },
        { u"all_music"_s, { Kind::emby, false }, std::nullopt, u"starred multipleVersions decade fileType clear"_s,
            u"starred multipleVersions decade fileType"_s },
        { u"all_music"_s, { Kind::navidrome, true }, std::nullopt,
            u"starred multipleVersions rating decade fileType clear"_s, u"starred rating fileType"_s },
        { u"local_music"_s, { Kind::plex, true }, std::nullopt,
            u"starred multipleVersions rating decade fileType clear"_s,
            u"starred multipleVersions rating decade fileType"_s },
    };
    for (const Case& c : cases) {
        const auto entries = songsFilterMenu(c.type, c.server, c.current);
        EXPECT_EQ(keysOf(entries), c.entries) << c.type.toStdString() << " " << enumName(c.server.kind).toStdString();
        EXPECT_EQ(keysOf(entries, true), c.enabled)
            << c.type.toStdString() << " " << enumName(c.server.kind).toStdString();
    }
}

TEST(SongsPageRules, FilterSheetsOfferTheirOptionsAndMarkTheOneInForce)
{
    const auto rating = ratingFilterOptions(LibraryFilter::stars(3));
    ASSERT_EQ(rating.size(), 6);
    EXPECT_EQ(rating.first().label, u"5 Stars"_s);
    EXPECT_EQ(rating.first().filter.intValue(), 5);
    EXPECT_EQ(rating.last().label, u"Unrated"_s);
    EXPECT_EQ(rating.last().filter.intValue(), 0);
    EXPECT_TRUE(rating.at(2).checked);
    EXPECT_EQ(std::count_if(rating.cbegin(), rating.cend(), [](const auto& o) { return o.checked; }), 1);

    const auto decades = decadeFilterOptions(2026, std::nullopt);
    QStringList labels;
    for (const auto& option : decades)
        labels.append(option.label);
    EXPECT_EQ(labels,
        (QStringList { u"2020 Decade"_s, u"2010 Decade"_s, u"2000 Decade"_s, u"1990 Decade"_s, u"1980 Decade"_s,
            u"1970 Decade"_s }));
    EXPECT_EQ(decades.at(3).filter.decadeValue(), (DecadeRange { 1990, 1999 }));
    EXPECT_EQ(decadeFilterOptions(1979, std::nullopt).size(), 1);

    const auto types = fileTypeFilterOptions(LibraryFilter::fileType(u"FLAC"_s));
    ASSERT_EQ(types.size(), 10);
    EXPECT_EQ(types.first().label, u"AAC"_s);
    EXPECT_EQ(types.last().label, u"WMA"_s);
    EXPECT_TRUE(types.at(2).checked);

    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(ratingFilterOptions(std::nullopt).first().label, u"5 星"_s);
    EXPECT_EQ(decadeFilterOptions(2026, std::nullopt).first().label, u"2020 年代"_s);
    setCurrentLanguage(AppLanguage::english);
}

// The sort dialog's options by source kind and server kind.
TEST(SongsPageRules, SortDialogOffersTheSortsOfTheKind)
{
    struct Case
    {
        QString type;
        std::optional<Kind> kind;
        QString sorts;
    };
    const QString common = u"nameAsc nameDesc albumAsc albumDesc artistAsc artistDesc"_s;
    const Case cases[] = {
        { u"all_music"_s, Kind::subsonic, u"addTimeAsc addTimeDesc "_s + common },
        // A playlist's "add time" is its own order.
        { u"song_list"_s, Kind::navidrome, u"idAsc idDesc "_s + common },
        // An album has no descending album sort and no artist sorts.
        { u"album"_s, Kind::plex, u"addTimeAsc addTimeDesc nameAsc nameDesc albumAsc"_s },
        { u"starred_music"_s, Kind::navidrome, u"addTimeAsc addTimeDesc starTimeAsc starTimeDesc "_s + common },
        { u"starred_music"_s, Kind::jellyfin, u"addTimeAsc addTimeDesc "_s + common },
        // Audio Station keeps no add time and no star time.
        { u"starred_music"_s, Kind::audioStation, common },
        { u"album"_s, Kind::audioStation, u"nameAsc nameDesc albumAsc"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sortsOf(songSortOptions(c.type, c.kind)), c.sorts) << c.type.toStdString();
    EXPECT_EQ(songSortOptions(u"all_music"_s, Kind::subsonic).first().label, u"Sort by Add Time"_s);
}

// The "More" menu's entries and which of them can be chosen.
TEST(SongsPageRules, MoreMenuEntriesByKind)
{
    struct Case
    {
        QString type;
        SongsPageServer server;
        bool albumLoaded;
        QString entries;
        QString enabled;
    };
    const Case cases[] = {
        { u"all_music"_s, { Kind::subsonic, false }, false, u"favorite downloadAll sort exportPlaylist deleteAll"_s,
            u"downloadAll sort exportPlaylist deleteAll"_s },
        { u"album"_s, { Kind::navidrome, false }, true, u"favorite downloadAll sort exportPlaylist deleteAll"_s,
            u"favorite downloadAll sort exportPlaylist deleteAll"_s },
        // The album's heart waits for the album record.
        { u"album"_s, { Kind::navidrome, false }, false, u"favorite downloadAll sort exportPlaylist deleteAll"_s,
            u"downloadAll sort exportPlaylist deleteAll"_s },
        { u"album"_s, { Kind::audioStation, false }, true, u"downloadAll sort exportPlaylist deleteAll"_s,
            u"downloadAll sort exportPlaylist deleteAll"_s },
        { u"suggest"_s, { Kind::jellyfin, false }, false,
            u"favorite downloadAll sort suggestionSize exportPlaylist deleteAll"_s,
            u"downloadAll sort suggestionSize exportPlaylist deleteAll"_s },
        // "Sort Method" is off for playlists on Subsonic, Audio Station and Plex;
        // importing is off in direct mode.
        { u"song_list"_s, { Kind::subsonic, false }, false,
            u"favorite downloadAll sort rename importPlaylist exportPlaylist delete deleteAll"_s,
            u"downloadAll rename importPlaylist exportPlaylist delete deleteAll"_s },
        { u"song_list"_s, { Kind::emby, true }, false,
            u"favorite downloadAll sort rename importPlaylist exportPlaylist delete deleteAll"_s,
            u"downloadAll sort rename exportPlaylist delete deleteAll"_s },
        { u"folder"_s, { Kind::plex, false }, false, u"favorite downloadAll sort exportPlaylist deleteAll"_s,
            u"downloadAll exportPlaylist deleteAll"_s },
    };
    for (const Case& c : cases) {
        const auto entries = songListMenuItems(c.type, c.server, c.albumLoaded, false);
        EXPECT_EQ(keysOf(entries), c.entries) << c.type.toStdString() << " " << enumName(c.server.kind).toStdString();
        EXPECT_EQ(keysOf(entries, true), c.enabled)
            << c.type.toStdString() << " " << enumName(c.server.kind).toStdString();
    }
    EXPECT_EQ(songListMenuItems(u"album"_s, SongsPageServer { Kind::plex, false }, true, true).first().label,
        u"Remove from Favorites"_s);
    EXPECT_TRUE(songListMenuHeaderRefreshes(u"starred_music"_s));
    EXPECT_TRUE(songListMenuHeaderRefreshes(u"song_list"_s));
    EXPECT_FALSE(songListMenuHeaderRefreshes(u"all_music"_s));
}

TEST(SongsPageRules, QueueKeysAndBarTitles)
{
    PageInfo info;
    info.id = u"42"_s;
    for (const auto& [type, key] :
        { std::pair { u"all_music"_s, u"all_music"_s }, std::pair { u"starred_music"_s, u"starred_music"_s },
            std::pair { u"album"_s, u"album=42"_s }, std::pair { u"folder"_s, u"folder=42"_s },
            std::pair { u"suggest"_s, u"suggest=42"_s }, std::pair { u"genre"_s, QString() } }) {
        info.type = type;
        EXPECT_EQ(songsPageQueueKey(info), key) << type.toStdString();
    }
    EXPECT_EQ(songsPageBarTitle(u"folder"_s, false, u"Rock"_s), u"Folders"_s);
    EXPECT_EQ(songsPageBarTitle(u"album"_s, false, u"Blue"_s), u"Playlist"_s);
    EXPECT_EQ(songsPageBarTitle(u"album"_s, true, u"Blue"_s), u"Blue"_s);
}

namespace {

// One songs page model over the fake source, on a test clock.
class SongsPage : public testing::Test
{
protected:
    void make(const QString& type, std::optional<SongsPageServer> current = SongsPageServer { Kind::navidrome, false },
        const QString& id = {})
    {
        if (current) {
            server.type = current->kind;
            server.direct = current->direct;
        }
        source = std::make_shared<FakeSongSource>();
        source->starred = starredSongs;
        prompts.successMark = u"ok: "_s;
        prompts.failureMark = u"failed: "_s;
        prompts.panel = [this](QString view, QVariantMap properties, bool) -> QCoro::Task<std::optional<QVariant>> {
            panels.append({ view, properties });
            // A copy: co_return moves from what it is given.
            std::optional<QVariant> chosen = answer;
            co_return chosen;
        };
        redraws = bus.on<RecommendationsRefreshedEvent>(
            [this](const RecommendationsRefreshedEvent&) { ++recommendationsRedrawn; });
        SongLists::Services services { .source = source,
            .scheduler = &clock,
            .bus = &bus,
            .server = server,
            .playback = playback,
            .prompts = prompts,
            .connectivity = network,
            .edits = edits,
            .frame = frame,
            .settings = &files.settings,
            .year = 2026 };
        lists = std::make_unique<SongLists>(services);
        model = std::make_unique<SongListPageModel>();
        model->setLists(lists.get());
        PageInfo info;
        info.type = type;
        info.pageTitle = u"Title"_s;
        info.id = id;
        info.isSmartPlaylist = smart;
        model->setRoute(SongsRoute { info, {} });
        model->componentComplete();
        clock.advance(SongListController::firstLoadDelayMs);
    }

    const SongSourceRequest& lastRequest() const { return source->asked.last().request; }
    QString lastFilters() const
    {
        QStringList parts;
        for (const LibraryFilter& f : lastRequest().filters)
            parts.append(enumName(f.type) + u"="_s + f.valueText());
        return parts.join(u' ');
    }
    SongListLoader& loader() { return model->controller()->loader(); }

    // What plays now: the id of the last queue handed over, as the queue controller keeps it.
    void playingListIs(const QString& queueId)
    {
        PlayQueue queue;
        queue.id = queueId;
        playback.requests.append(queue);
    }
    // The sort the settings keep for a kind of list.
    std::optional<SortType> storedSort(const QString& type) const
    {
        const std::optional<SortTypeSettings> sorts = files.stored<SortTypeSettings>();
        return sorts ? sorts->songSortTypeOf(type) : std::nullopt;
    }

    ManualScheduler clock;
    FakeCurrentServer server;
    FakePlaybackControl playback;
    FakeUserPrompts prompts;
    FakeConnectivity network;
    FakeSongListEdits edits;
    FakeSongListFrame frame;
    TestSettings files;
    EventBus bus;
    Subscription redraws;
    PlaybackState& state = playback.playbackState;
    std::shared_ptr<FakeSongSource> source;
    std::unique_ptr<SongLists> lists;
    std::unique_ptr<SongListPageModel> model;
    QList<std::pair<QString, QVariantMap>> panels;
    std::optional<QVariant> answer;
    int& loadingShown = prompts.loadingShown;
    int& loadingHidden = prompts.loadingDismissed;
    QStringList& toasts = prompts.toasts;
    std::optional<LibraryAlbum>& album = edits.album;
    QStringList& albumFetches = edits.albumFetches;
    QStringList& albumCalls = edits.albumCalls;
    bool& albumAccepts = edits.albumAccepts;
    QStringList& deletedPlaylists = edits.deletedPlaylists;
    int& pagesClosed = frame.pagesClosed;
    bool smart = false;
    QSet<int> starredSongs;
    bool& online = network.usable;
    QList<QStringList>& unstarred = edits.unstarred;
    QList<QStringList>& removals = edits.removals;
    int recommendationsRedrawn = 0;
};

} // namespace

// The list reloads once, 500 ms after the last keystroke, with the text as its keyword.
TEST_F(SongsPage, SearchReloadsOnceHalfASecondAfterTheLastKeystroke)
{
    make(u"all_music"_s);
    ASSERT_EQ(source->asked.size(), 1);
    model->setSearchText(u"l"_s);
    clock.advance(300);
    model->setSearchText(u"lo"_s);
    clock.advance(300);
    model->setSearchText(u"love"_s);
    clock.advance(499);
    EXPECT_EQ(source->asked.size(), 1);
    clock.advance(1);
    ASSERT_EQ(source->asked.size(), 2);
    EXPECT_EQ(lastRequest().page, 1);
    EXPECT_EQ(lastFilters(), u"keyword=love"_s);
    clock.advance(1000);
    EXPECT_EQ(source->asked.size(), 2);

    // Clearing the field reloads the whole list the same way.
    model->setSearchText(QString());
    clock.advance(500);
    ASSERT_EQ(source->asked.size(), 3);
    EXPECT_EQ(lastFilters(), u""_s);
}

TEST_F(SongsPage, AFilterReplacesTheOneInForceAndClearRemovesIt)
{
    make(u"all_music"_s);
    auto clearEnabled = [&] {
        for (const QVariant& entry : rowsOf(model->filterMenuEntries())) {
            if (entry.toMap().value(u"key"_s) == u"clear"_s)
                return entry.toMap().value(u"enabled"_s).toBool();
        }
        return false;
    };
    EXPECT_FALSE(clearEnabled());
    model->chooseFilter(u"starred"_s);
    EXPECT_EQ(lastFilters(), u"favorite=true"_s);
    EXPECT_EQ(model->filterLabel(), u"Starred"_s);
    model->chooseFilter(u"multipleVersions"_s);
    EXPECT_EQ(lastFilters(), u"multipleVersions="_s);
    EXPECT_TRUE(clearEnabled());
    // The search text applies besides the filter.
    model->setSearchText(u"blue"_s);
    clock.advance(500);
    EXPECT_EQ(lastFilters(), u"keyword=blue multipleVersions="_s);
    model->chooseFilter(u"clear"_s);
    EXPECT_EQ(lastFilters(), u"keyword=blue"_s);
    EXPECT_TRUE(model->filterLabel().isEmpty());
    EXPECT_FALSE(clearEnabled());
}

// The sheets open once the menu has closed; the chosen option becomes the filter.
TEST_F(SongsPage, FilterSheetsOpenAfterTheMenuHasClosedAndSetTheChosenFilter)
{
    make(u"all_music"_s);
    answer = QVariant(3);
    model->chooseFilter(u"decade"_s);
    EXPECT_TRUE(panels.isEmpty());
    clock.advance(SongListPageModel::menuCloseDelayMs);
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first().first, u"ActionSheet"_s);
    EXPECT_EQ(panels.first().second.value(u"title"_s).toString(), u"Filter by Decade"_s);
    EXPECT_EQ(sheetRows(panels.first().second).size(), 6);
    EXPECT_EQ(lastFilters(), u"decade=1990-1999"_s);

    // A dismissed sheet changes nothing.
    answer.reset();
    const qsizetype asked = source->asked.size();
    model->chooseFilter(u"rating"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    EXPECT_EQ(source->asked.size(), asked);

    answer = QVariant(5);
    model->chooseFilter(u"rating"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    EXPECT_EQ(lastFilters(), u"stars=0"_s);
    // The sheet marks the filter in force.
    model->chooseFilter(u"rating"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    const QVariantList rows = sheetRows(panels.last().second);
    EXPECT_TRUE(rows.last().toMap().value(u"checked"_s).toBool());
    EXPECT_FALSE(rows.first().toMap().value(u"checked"_s).toBool());
}

TEST_F(SongsPage, ADisabledFilterEntryDoesNothing)
{
    // Direct on Navidrome the decade is not the server's to filter.
    make(u"all_music"_s, SongsPageServer { Kind::navidrome, true });
    model->chooseFilter(u"decade"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    EXPECT_TRUE(panels.isEmpty());
}

TEST_F(SongsPage, TheSortDialogStoresANewSortAndReloads)
{
    make(u"album"_s, SongsPageServer { Kind::navidrome, false }, u"al1"_s);
    const qsizetype asked = source->asked.size();
    // "Sort by Song Name" is the third option of an album.
    answer = QVariant(2);
    model->chooseMoreEntry(u"sort"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first().second.value(u"title"_s).toString(), u"Please Select Sorting Method"_s);
    EXPECT_EQ(sheetRows(panels.first().second).size(), 5);
    EXPECT_EQ(storedSort(u"album"_s), SortType::nameAsc);
    EXPECT_EQ(source->asked.size(), asked + 1);
    EXPECT_EQ(lastRequest().page, 1);

    // The sort in force (albumAsc, the default of albums) changes nothing.
    answer = QVariant(4);
    model->chooseMoreEntry(u"sort"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    EXPECT_EQ(storedSort(u"album"_s), SortType::nameAsc) << "the sort in force is not stored again";
}

TEST_F(SongsPage, SortIsNotOfferedWhereTheKindCannotSort)
{
    make(u"folder"_s, SongsPageServer { Kind::navidrome, false });
    model->chooseMoreEntry(u"sort"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    EXPECT_TRUE(panels.isEmpty());
}

// The favourites refresh: a source that cannot answer leaves every row.
TEST_F(SongsPage, AFailedStarredRefreshKeepsEveryRow)
{
    make(u"starred_music"_s);
    const QList<ListedSong> before = loader().songs();
    ASSERT_EQ(before.size(), 100);
    model->setSearchText(u"x"_s);
    source->failuresLeft = 1;
    model->chooseMoreEntry(u"refresh"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    ASSERT_EQ(lastRequest().operation, SongSourceOperation::starredRefresh);
    EXPECT_EQ(lastRequest().pageSize, 0);
    // The refresh clears the search and the filter.
    EXPECT_FALSE(lastFilters().contains(u"keyword"_s));
    EXPECT_TRUE(model->searchText().isEmpty());
    EXPECT_EQ(loader().songs().size(), before.size());
    EXPECT_EQ(loader().songs().first().rowId, before.first().rowId);
    EXPECT_EQ(loadingShown, 1);
    EXPECT_EQ(loadingHidden, 1);

    model->chooseMoreEntry(u"refresh"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    EXPECT_EQ(loader().songs().size(), 250);
    EXPECT_EQ(loadingHidden, 2);
}

// A playlist's refresh asks the server for every page seen so far, not only the first.
TEST_F(SongsPage, APlaylistRefreshReloadsEveryLoadedPageFromTheServer)
{
    make(u"song_list"_s, SongsPageServer { Kind::navidrome, false }, u"p1"_s);
    ASSERT_TRUE(runTask(loader().loadNextSongPage()));
    ASSERT_EQ(loader().songs().size(), 200);
    model->chooseMoreEntry(u"refresh"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    ASSERT_TRUE(waitUntil([&] { return !loader().isLoading() && lastRequest().pageSize == 300; }));
    EXPECT_EQ(lastRequest().page, 1);
    EXPECT_TRUE(lastRequest().forceServer);
    EXPECT_EQ(loader().songs().size(), 250);
    EXPECT_FALSE(loader().hasMore());
    EXPECT_EQ(loader().total(), 250);
}

TEST_F(SongsPage, LocateFindsThePlayingSongOrTheFirstUnplayedOne)
{
    make(u"all_music"_s);
    playingListIs(u"all_music"_s);
    state.setCurrentEntry(songFromDbRow(numberedSong(7)));
    EXPECT_EQ(model->locateCurrentSong(), 7);
    // Another list plays: the first song never played (every fake song is new).
    playingListIs(u"album=1"_s);
    EXPECT_EQ(model->locateCurrentSong(), 0);
    // The playing song is not among the loaded rows: the last loaded row.
    playingListIs(u"all_music"_s);
    state.setCurrentEntry(songFromDbRow(numberedSong(400)));
    EXPECT_EQ(model->locateCurrentSong(), 99);
}

// The album's stars: Plex rates out of 10 with half stars, Subsonic out of 5.
TEST_F(SongsPage, AlbumRatingSendsTheServersScaleAndReloadsTheAlbum)
{
    struct Case
    {
        Kind kind;
        double stars;
        QString call;
    };
    for (const Case& c : { Case { Kind::plex, 3.5, u"al1 rate 7"_s }, Case { Kind::subsonic, 4, u"al1 rate 4"_s } }) {
        album = LibraryAlbum(enumName(c.kind), u"srv"_s, u"default"_s);
        album->id = u"al1"_s;
        album->rating = 2;
        albumCalls.clear();
        albumFetches.clear();
        make(u"album"_s, SongsPageServer { c.kind, false }, u"al1"_s);
        ASSERT_TRUE(model->showAlbumRating());
        EXPECT_EQ(albumFetches, QStringList { u"al1"_s });
        album->rating = c.kind == Kind::plex ? 7 : 4;
        model->rateAlbum(c.stars);
        EXPECT_EQ(albumCalls, QStringList { c.call });
        EXPECT_EQ(albumFetches.last(), u"al1 forced"_s);
        EXPECT_EQ(model->albumStars(), c.stars);
        EXPECT_FALSE(model->busy());
    }
    // Jellyfin shows no album stars.
    make(u"album"_s, SongsPageServer { Kind::jellyfin, false }, u"al1"_s);
    EXPECT_FALSE(model->showAlbumRating());
}

TEST_F(SongsPage, ARefusedAlbumRatingShowsTheOldStars)
{
    album = LibraryAlbum(u"navidrome"_s, u"srv"_s, u"default"_s);
    album->id = u"al1"_s;
    album->rating = 2;
    albumAccepts = false;
    make(u"album"_s, SongsPageServer { Kind::navidrome, false }, u"al1"_s);
    model->rateAlbum(5);
    EXPECT_EQ(albumCalls, QStringList { u"al1 rate 5"_s });
    EXPECT_EQ(model->albumStars(), 2);
    EXPECT_FALSE(model->busy());
}

TEST_F(SongsPage, StarringTheAlbumFromTheMenuShowsItsToast)
{
    album = LibraryAlbum(u"navidrome"_s, u"srv"_s, u"default"_s);
    album->id = u"al1"_s;
    make(u"album"_s, SongsPageServer { Kind::navidrome, false }, u"al1"_s);
    album->starred = QDateTime::currentDateTime();
    model->chooseMoreEntry(u"favorite"_s);
    EXPECT_EQ(albumCalls, QStringList { u"al1 star"_s });
    EXPECT_EQ(toasts, QStringList { u"ok: Added to favorites successfully"_s });
    // Now starred, the entry takes it back.
    albumAccepts = false;
    model->chooseMoreEntry(u"favorite"_s);
    EXPECT_EQ(albumCalls.last(), u"al1 unstar"_s);
    EXPECT_EQ(toasts.last(), u"failed: Operation failed"_s);
}

TEST_F(SongsPage, DownloadAllOnAnEmptyListShowsTheToastAndHidesTheLoading)
{
    make(u"all_music"_s);
    source->count = 0;
    model->chooseMoreEntry(u"downloadAll"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    EXPECT_TRUE(panels.isEmpty());
    EXPECT_EQ(toasts, QStringList { u"ok: Added 0 songs to the download queue"_s });
    EXPECT_EQ(loadingShown, loadingHidden);
}

// A page closed while its whole list or its refresh still loads takes the
// loading toast with it; what the load brings afterwards is dropped.
TEST_F(SongsPage, ClosingThePageDuringALoadDismissesItsLoadingToast)
{
    struct Case
    {
        QString type;
        QString entry;
    };
    const QList<Case> cases { { u"all_music"_s, u"downloadAll"_s }, { u"starred_music"_s, u"refresh"_s },
        { u"song_list"_s, u"refresh"_s } };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.type + u" "_s + c.entry).toStdString());
        make(c.type, SongsPageServer { Kind::navidrome, false }, u"p1"_s);
        const int shown = loadingShown;
        const int hidden = loadingHidden;
        const qsizetype panelsBefore = panels.size();
        const qsizetype askedBefore = source->asked.size();
        std::shared_ptr<FakeSongSource> held = source;
        held->hold = true;
        model->chooseMoreEntry(c.entry);
        clock.advance(SongListPageModel::menuCloseDelayMs);
        ASSERT_GT(held->asked.size(), askedBefore) << "the entry started no load";
        ASSERT_EQ(loadingShown - shown, 1);
        EXPECT_EQ(loadingHidden, hidden) << "the toast went before the load ended";

        model.reset();
        // The requests answer after the page has gone, each one it still makes too.
        for (qsizetype i = 0; i < held->asked.size(); ++i) {
            if (!held->asked.at(i).gate->isOpen())
                held->asked.at(i).gate->open();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(loadingHidden - hidden, loadingShown - shown) << "the loading toast is left up";
        EXPECT_EQ(panels.size(), panelsBefore) << "a closed page opened a dialog";
    }
}

TEST_F(SongsPage, DownloadAllHandsTheWholeListToTheDialogWithTheLoadingHidden)
{
    make(u"all_music"_s);
    model->chooseMoreEntry(u"downloadAll"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first().first, u"DownloadSettingsDialog"_s);
    EXPECT_EQ(panels.first().second.value(u"songs"_s).toList().size(), 250);
    EXPECT_EQ(loadingShown, 1);
    EXPECT_EQ(loadingHidden, 1);
}

TEST_F(SongsPage, TheBarTitleFollowsTheScrollOffset)
{
    make(u"folder"_s);
    EXPECT_EQ(model->barTitle(), u"Folders"_s);
    model->setScrollOffset(151);
    EXPECT_EQ(model->barTitle(), u"Folders"_s);
    model->setScrollOffset(152);
    EXPECT_EQ(model->barTitle(), u"Title"_s);
    model->setScrollOffset(20);
    EXPECT_EQ(model->barTitle(), u"Folders"_s);
}

// Deleting the playlist asks first; once confirmed the page closes whatever
// the deletion came to.
TEST_F(SongsPage, DeletingThePlaylistAsksThenDeletesAndClosesThePage)
{
    make(u"song_list"_s, SongsPageServer { Kind::navidrome, false }, u"p1"_s);
    model->chooseMoreEntry(u"delete"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first().first, u"ConfirmQuestion"_s);
    EXPECT_EQ(
        panels.first().second.value(u"text"_s).toString(), u"Are you sure you want to delete the playlist Title?"_s);
    EXPECT_TRUE(deletedPlaylists.isEmpty());
    EXPECT_EQ(pagesClosed, 0);

    answer = QVariant(true);
    model->chooseMoreEntry(u"delete"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    EXPECT_EQ(deletedPlaylists, QStringList { u"p1"_s });
    EXPECT_EQ(pagesClosed, 1);
}

// The selection bar's buttons by source kind: only a playlist that is not a
// smart one can lose songs.
TEST_F(SongsPage, TheSelectionBarOffersTheActionsOfTheSource)
{
    struct Case
    {
        QString type;
        bool smart;
        QString keys;
    };
    const Case cases[] = {
        { u"all_music"_s, false, u"download deleteFiles addToPlaylist unstar"_s },
        { u"starred_music"_s, false, u"download deleteFiles addToPlaylist unstar"_s },
        { u"album"_s, false, u"download deleteFiles addToPlaylist unstar"_s },
        { u"folder"_s, false, u"download deleteFiles addToPlaylist unstar"_s },
        { u"song_list"_s, false, u"download deleteFiles addToPlaylist removeFromPlaylist unstar"_s },
        { u"song_list"_s, true, u"download deleteFiles addToPlaylist unstar"_s },
    };
    for (const Case& c : cases) {
        smart = c.smart;
        make(c.type, SongsPageServer { Kind::navidrome, false }, u"p1"_s);
        EXPECT_EQ(roleTexts(model->selection()->actions(), u"key"_s).join(u' '), c.keys)
            << c.type.toStdString() << " smart " << c.smart;
    }
}

// The bar goes to the control bar with the mode; each action wants a
// selection, hands over the selected songs in the order they were chosen, and
// ends the mode once its panel has closed.
TEST_F(SongsPage, SelectionActionsActOnTheSelectedSongsAndEndTheMode)
{
    make(u"all_music"_s);
    QObject bar;
    model->selection()->setBar(&bar);
    model->selection()->toggle();
    ASSERT_TRUE(model->selection()->active());
    EXPECT_EQ(frame.selectionBar.data(), &bar);

    model->selection()->run(u"download"_s);
    EXPECT_EQ(toasts, QStringList { u"Please select"_s });
    EXPECT_TRUE(panels.isEmpty());
    EXPECT_TRUE(model->selection()->active()) << "nothing was selected: the mode stays";

    model->rows()->tap(5);
    model->rows()->tap(2);
    model->selection()->run(u"download"_s);
    ASSERT_TRUE(waitUntil([&] { return !panels.isEmpty(); }));
    EXPECT_EQ(panels.last().first, u"DownloadSettingsDialog"_s);
    QStringList ids;
    for (const QVariant& song : panels.last().second.value(u"songs"_s).toList())
        ids.append(song.value<LibrarySong>().id);
    EXPECT_EQ(ids, (QStringList { u"s0005"_s, u"s0002"_s }));
    ASSERT_TRUE(waitUntil([&] { return !model->selection()->active(); }));
    EXPECT_EQ(frame.selectionBar.data(), nullptr);
    EXPECT_EQ(model->controller()->selectedCount(), 0);

    model->selection()->toggle();
    model->rows()->tap(7);
    model->selection()->run(u"deleteFiles"_s);
    ASSERT_TRUE(waitUntil([&] { return panels.size() == 2; }));
    EXPECT_EQ(panels.last().first, u"DeleteLocalFilesDialog"_s);
    EXPECT_EQ(panels.last().second.value(u"songs"_s).toList().size(), 1);
    EXPECT_FALSE(model->selection()->active());

    // Outside the mode the bar's buttons do nothing.
    model->selection()->run(u"download"_s);
    EXPECT_EQ(panels.size(), 2);
}

// Every loaded row selected while more pages wait means the whole list.
TEST_F(SongsPage, AddingEveryLoadedRowToAPlaylistTakesTheWholeList)
{
    make(u"all_music"_s);
    ASSERT_EQ(loader().rowCount(), 100);
    ASSERT_TRUE(loader().hasMore());
    model->selection()->toggle();
    model->rows()->tap(3);
    model->rows()->tap(1);
    model->selection()->run(u"addToPlaylist"_s);
    ASSERT_TRUE(waitUntil([&] { return !panels.isEmpty(); }));
    EXPECT_EQ(panels.last().first, u"AddToPlaylistSheet"_s);
    EXPECT_EQ(panels.last().second.value(u"songIds"_s).toStringList(), (QStringList { u"s0003"_s, u"s0001"_s }));
    EXPECT_EQ(loadingShown, 0);
    EXPECT_EQ(loader().rowCount(), 100);

    model->selection()->toggle();
    model->selection()->selectAll();
    model->selection()->run(u"addToPlaylist"_s);
    ASSERT_TRUE(waitUntil([&] { return panels.size() == 2; }));
    EXPECT_EQ(panels.last().second.value(u"songIds"_s).toStringList().size(), 250);
    EXPECT_EQ(loader().rowCount(), 250);
    EXPECT_EQ(loadingShown, 1);
    EXPECT_EQ(loadingHidden, 1);
    EXPECT_FALSE(model->selection()->active());
}

// Only the starred ones of the selection are unstarred, after the question
// that names the first of them; every list then rereads its rows.
TEST_F(SongsPage, UnstarringAsksNamingTheFirstStarredSongThenEveryListRereads)
{
    starredSongs = { 3, 8 };
    make(u"all_music"_s);
    ASSERT_TRUE(waitUntil([&] { return loader().rowCount() == 100; }));
    int reread = 0;
    Subscription watching = bus.on<LocalSongsChangedEvent>([&](const LocalSongsChangedEvent&) { ++reread; });

    model->selection()->toggle();
    for (int row : { 8, 0, 3 })
        model->rows()->tap(row);
    online = false;
    model->selection()->run(u"unstar"_s);
    EXPECT_EQ(toasts, QStringList { u"Currently in offline mode, operation not allowed"_s });
    EXPECT_TRUE(panels.isEmpty());

    online = true;
    model->selection()->run(u"unstar"_s);
    ASSERT_TRUE(waitUntil([&] { return !panels.isEmpty(); }));
    EXPECT_EQ(panels.last().first, u"ConfirmQuestion"_s);
    EXPECT_EQ(panels.last().second.value(u"text"_s).toString(),
        u"Are you sure you want to remove Song 3 and 2 more songs from favorites?"_s);
    EXPECT_TRUE(unstarred.isEmpty()) << "dismissed: nothing changes";
    EXPECT_FALSE(model->selection()->active());
    EXPECT_EQ(reread, 0);

    answer = QVariant(true);
    model->selection()->toggle();
    for (int row : { 8, 0, 3 })
        model->rows()->tap(row);
    model->selection()->run(u"unstar"_s);
    ASSERT_TRUE(waitUntil([&] { return !unstarred.isEmpty(); }));
    EXPECT_EQ(unstarred.first(), (QStringList { u"s0008"_s, u"s0003"_s }));
    ASSERT_TRUE(waitUntil([&] { return reread == 1; }));
    EXPECT_EQ(loadingShown, loadingHidden);

    // A selection without a favourite asks nothing.
    model->selection()->toggle();
    model->rows()->tap(0);
    model->selection()->run(u"unstar"_s);
    EXPECT_EQ(panels.size(), 2);
}

TEST_F(SongsPage, RemovingSelectedSongsFromThePlaylistHandsOverTheirEntries)
{
    make(u"song_list"_s, SongsPageServer { Kind::navidrome, false }, u"p1"_s);
    model->selection()->toggle();
    model->rows()->tap(4);
    model->rows()->tap(7);
    model->selection()->run(u"removeFromPlaylist"_s);
    ASSERT_TRUE(waitUntil([&] { return !removals.isEmpty(); }));
    EXPECT_EQ(removals.first(),
        (QStringList { u"p1"_s, u"Title"_s, u"subsonic_srv_default_s0004,subsonic_srv_default_s0007"_s, u"Song 4"_s }));
    EXPECT_FALSE(model->selection()->active());
}

// The title follows a new name of its playlist, given here or anywhere else.
TEST_F(SongsPage, APlaylistRenamedElsewhereRenamesItsPage)
{
    make(u"song_list"_s, SongsPageServer { Kind::navidrome, false }, u"p1"_s);
    model->setScrollOffset(200);
    QSignalSpy header(model.get(), &SongListPageModel::headerChanged);
    auto renamed = [&](const QString& id, const QString& name) {
        PlaylistChangedEvent event;
        event.playlist = std::make_shared<LibraryPlaylist>(u"subsonic"_s, u"srv"_s, u"default"_s);
        event.playlist->id = id;
        event.playlist->name = name;
        bus.fire(std::move(event));
    };
    renamed(u"p2"_s, u"Other"_s);
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(model->title(), u"Title"_s);
    EXPECT_EQ(header.count(), 0);
    renamed(u"p1"_s, u"Road Trip"_s);
    EXPECT_TRUE(waitUntil([&] { return model->title() == u"Road Trip"_s; }));
    EXPECT_EQ(model->barTitle(), u"Road Trip"_s);
    EXPECT_GE(header.count(), 1);
}

// A redrawn daily list, by its refresh or a new count, asks the home to reload.
TEST_F(SongsPage, RedrawingTheDailyListTellsTheHome)
{
    make(u"suggest"_s, SongsPageServer { Kind::navidrome, false }, u"2026-12-17 abc"_s);
    model->chooseMoreEntry(u"refresh"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    ASSERT_TRUE(waitUntil([&] { return recommendationsRedrawn == 1; }));
    EXPECT_NE(model->controller()->pageInfo().id, u"2026-12-17 abc"_s);

    source->fixedSettings.suggestionSize = 50;
    answer = QVariant(2);
    model->chooseMoreEntry(u"suggestionSize"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    ASSERT_TRUE(waitUntil([&] { return recommendationsRedrawn == 2; }));
    answer = QVariant(0);
    model->chooseMoreEntry(u"suggestionSize"_s);
    clock.advance(SongListPageModel::menuCloseDelayMs);
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(recommendationsRedrawn, 2) << "the count already set redraws nothing";
}

// On the program's own wiring a redrawn daily list reaches the home as its
// event, and the selection bar reaches the control bar.
TEST(SongsPageWiring, TheDailyRedrawReachesTheHomeAndTheBarTheControlBar)
{
    AppServices services;
    ServersStage servers(services, std::make_shared<MusicService>());
    std::unique_ptr<Shell> shell = shellForServices(services, servers, nullptr, nullptr, {});
    std::unique_ptr<SongLists> lists = songListsForServices(services, servers, *shell, [] { return nullptr; });
    int redrawn = 0;
    Subscription home = services.eventBus().on<RecommendationsRefreshedEvent>(
        [&](const RecommendationsRefreshedEvent&) { ++redrawn; });
    // The page fires the redraw on the lists' bus, which is the program's.
    ASSERT_EQ(lists->services().bus, &services.eventBus());
    lists->services().bus->fire(RecommendationsRefreshedEvent {});
    EXPECT_TRUE(waitUntil([&] { return redrawn == 1; }));

    QObject bar;
    lists->services().frame.showSelectionBar(&bar);
    EXPECT_EQ(services.notifiers().controlBarOverride(), &bar);
    lists->services().frame.showSelectionBar(nullptr);
    EXPECT_EQ(services.notifiers().controlBarOverride(), nullptr);

    // Without a library or a server the actions' services refuse quietly.
    EXPECT_FALSE(lists->services().connectivity.networkUsable());
    runTask(lists->services().edits.unstarSongs({ u"s1"_s }));
    runTask(lists->services().edits.removeFromPlaylist(u"p1"_s, u"Mix"_s, { u"r1"_s }, u"Song"_s));
}
