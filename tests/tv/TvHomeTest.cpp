// The TV home's decisions without a window: the tab bar's keys, the keys the
// tabs leave to the home, Back at the bar, the exit with its saves, the
// loading line and where the Discover cards lead.

#include "core/BackgroundTaskRegistry.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/SignalOnce.h"
#include "core/Texts.h"
#include "library/LibraryRows.h"
#include "shell/AppViewModels.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/RouteTable.h"
#include "shell/Scheduler.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeTvExitSteps.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"
#include "tv/Tv.h"
#include "tv/TvDiscoverModel.h"
#include "tv/TvHomeModel.h"
#include "tv/TvLoadingModel.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct BarCase
{
    int index;
    int key;
    bool handled;
    int indexAfter;
    // What the bar asked for: 'd' the tab's content, 'b' Back (the exit dialog), '-' nothing.
    char asked;
};

TEST(TvHomeModel, TheTabBarsKeys)
{
    // Left and Right stop at tabs 0 and 4 without going round, yet still count as handled there. A
    // false answer means the bar left the key to others.
    const BarCase cases[] = {
        { 1, Qt::Key_Left, true, 0, '-' },
        { 1, Qt::Key_Right, true, 2, '-' },
        // The ends: consumed, nothing changes.
        { 0, Qt::Key_Left, true, 0, '-' },
        { 4, Qt::Key_Right, true, 4, '-' },
        { 3, Qt::Key_Down, true, 3, 'd' },
        { 2, Qt::Key_Back, true, 2, 'b' },
        { 2, Qt::Key_Escape, true, 2, 'b' },
        // Up is not the bar's.
        { 1, Qt::Key_Up, false, 1, '-' },
        { 1, Qt::Key_Return, false, 1, '-' },
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " key " + std::to_string(c.key));
        // A new overlay for each case: a dialog left showing by one Back would make the next Back
        // close it instead of asking for another.
        OverlayPanelViewModel overlay;
        TvHomeModel home;
        home.setOverlay(&overlay);
        home.setCurrentIndex(c.index);
        home.setTabBarFocused(true);
        QSignalSpy tab(&home, &TvHomeModel::focusTabRequested);
        QSignalSpy dialog(&home, &TvHomeModel::exitDialogRequested);
        EXPECT_EQ(home.tabBarKey(c.key), c.handled);
        EXPECT_EQ(home.currentIndex(), c.indexAfter);
        EXPECT_EQ(tab.count(), c.asked == 'd' ? 1 : 0);
        if (c.asked == 'd') {
            // The request carries the index of the tab whose content should take the focus.
            EXPECT_EQ(tab.first().first().toInt(), c.index);
        }
        EXPECT_EQ(dialog.count(), c.asked == 'b' ? 1 : 0);
    }
    // A held key's repeats do not run through the tabs.
    TvHomeModel home;
    // The answer is false and the index stays at 1, which is also the tab a new home starts on.
    EXPECT_FALSE(home.tabBarKey(Qt::Key_Right, true));
    EXPECT_EQ(home.currentIndex(), 1);
}

struct TargetCase
{
    int index;
    bool barFocused;
    int key;
    int indexAfter;
    bool focusesBar;
};

// Left and Right from a tab's content both change the tab and hand the focus to the bar, but at
// the ends they do neither. Up and Back keep the tab and only move the focus, and Back asks for
// nothing when the bar already has it.
TEST(TvHomeModel, TheKeysATabLeavesToTheHome)
{
    const TargetCase cases[] = {
        { 1, false, Qt::Key_Up, 1, true },
        { 1, false, Qt::Key_Left, 0, true },
        { 1, false, Qt::Key_Right, 2, true },
        { 0, false, Qt::Key_Left, 0, false },
        { 4, false, Qt::Key_Right, 4, false },
        // Back goes to the tab bar, once.
        { 2, false, Qt::Key_Back, 2, true },
        { 2, false, Qt::Key_Escape, 2, true },
        { 2, true, Qt::Key_Back, 2, false },
        { 1, false, Qt::Key_Down, 1, false },
        { 1, false, Qt::Key_Select, 1, false },
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " key " + std::to_string(c.key));
        TvHomeModel home;
        home.setCurrentIndex(c.index);
        home.setTabBarFocused(c.barFocused);
        QSignalSpy bar(&home, &TvHomeModel::focusTabBarRequested);
        home.keyTarget(c.key);
        EXPECT_EQ(home.currentIndex(), c.indexAfter);
        EXPECT_EQ(bar.count(), c.focusesBar ? 1 : 0);
    }
}

TEST(TvHomeModel, BackAtTheBarClosesTheShownPanelInsteadOfOpeningASecond)
{
    OverlayPanelViewModel overlay;
    TvHomeModel home;
    home.setOverlay(&overlay);
    QSignalSpy dialog(&home, &TvHomeModel::exitDialogRequested);
    EXPECT_TRUE(home.tabBarKey(Qt::Key_Back));
    EXPECT_EQ(dialog.count(), 1);
    // Nothing but the home is connected to this overlay, so the home itself must open the dialog;
    // the wait lets the event loop run until it shows. The second Back is only meaningful once the
    // panel is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.isShowing(); }, 2000));
    EXPECT_EQ(overlay.contentUrl(), QUrl(u"qrc:/Tolvane/TvExitDialog.qml"_s));
    EXPECT_TRUE(home.tabBarKey(Qt::Key_Back));
    EXPECT_EQ(dialog.count(), 1);
    EXPECT_FALSE(overlay.isShowing());
}

TEST(TvHomeModel, TheTabBarHidesWithThePlayingControlsOnlyOnThePlayingTab)
{
    TvHomeModel home;
    home.playingControlsHidden(true);
    EXPECT_FALSE(home.hideTabBar()) << "the Playing tab hid its controls while Discover was selected";
    home.setCurrentIndex(0);
    // The report is repeated after the tab change, so the test does not depend on whether the home
    // remembers one that came while another tab was selected.
    home.playingControlsHidden(true);
    EXPECT_TRUE(home.hideTabBar());
    home.playingControlsHidden(false);
    EXPECT_FALSE(home.hideTabBar());
    home.playingControlsHidden(true);
    // Leaving the Playing tab must bring the bar back without a new report from the controls;
    // otherwise the user would stand on a tab with no visible way to the others.
    home.setCurrentIndex(1);
    EXPECT_FALSE(home.hideTabBar()) << "another tab never sits under a hidden bar";
}

// QTimer::timeout is a private signal, and awaiting one binds a reference to the
// null argument Qt passes for it; a signal of our own carries nothing.
class ReleaseGate : public QObject
{
    Q_OBJECT
public:
    // The signal comes from the event loop, not from inside this call, so a test that opens the
    // gate has to run the loop before the waiting save can go on.
    void open()
    {
        QTimer::singleShot(0, this, [this] { Q_EMIT opened(); });
    }
Q_SIGNALS:
    void opened();
};

// The exit's saves as the test lets them finish.
struct ExitRun
{
    // The sources point at the clock and the exit steps of this object, the queue write captures
    // this, and the last three members are references into exit. An ExitRun must therefore stay
    // where it was built and outlive the Tv made from it. The exit steps are declared before the
    // sources because the sources are constructed with them.
    ExitRun()
        : sources(CurrentServer::none(), exit)
    {
        // Time moves only when a test calls advance, so the 1.3 s pass without real waiting.
        sources.scheduler = &clock;
        // Written only when the test says so: a slow library.
        exit.queueWrite = [this]() -> QCoro::Task<void> { co_await signalOnce(&release, &ReleaseGate::opened); };
    }
    ManualScheduler clock;
    FakeTvExitSteps exit;
    TvSources sources;
    ReleaseGate release;
    QStringList& steps = exit.steps;
    QList<int>& exits = exit.exits;
    bool& libraryFails = exit.libraryFails;
};

// The order is fixed: pause, then the queue, then the library, and the end only after all of them.
// The second exitApplication call must add nothing, neither another pause at the start nor another
// exit code at the end.
TEST(TvExit, WaitsForEverySaveThenEndsWithZero)
{
    ExitRun run;
    Tv tv(run.sources);
    tv.exitApplication();
    tv.exitApplication();
    QCoreApplication::processEvents();
    EXPECT_EQ(run.steps, (QStringList { u"pause"_s, u"queue"_s }));
    // However long the queue takes, the program waits for it.
    run.clock.advance(10000);
    // Ten seconds are far beyond the toast's 1.3 s, so an end tied to time alone would have shown
    // up here.
    EXPECT_TRUE(run.exits.isEmpty());
    run.release.open();
    // Four steps mean that the queue is written and the library save has been reached.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.steps.size() == 4; }, 2000));
    EXPECT_EQ(run.steps, (QStringList { u"pause"_s, u"queue"_s, u"queue saved"_s, u"library"_s }));
    // The rest of the toast's 1.3 s, then the end, once.
    run.clock.advance(Tv::exitDelayMs);
    EXPECT_EQ(run.exits, QList<int> { 0 });
    EXPECT_TRUE(tv.exiting());
}

// Without a queue its step is left out altogether, and the library save follows the pause
// directly. A failing save must not keep the program open, nor change the exit code from 0.
TEST(TvExit, AFailedSaveStillEndsTheProgramAndAQuickOneKeepsTheToastUp)
{
    ExitRun run;
    run.libraryFails = true;
    run.exit.hasQueue = false;
    Tv tv(run.sources);
    runTask(tv.exitApp());
    EXPECT_EQ(run.steps, (QStringList { u"pause"_s, u"library"_s }));
    EXPECT_TRUE(run.exits.isEmpty()) << "the loading toast stays its 1.3 s";
    // The saves finished while the clock stood still, so the whole delay is still to run before
    // the end is due.
    run.clock.advance(Tv::exitDelayMs);
    EXPECT_EQ(run.exits, QList<int> { 0 });
}

struct LoadingCase
{
    const char* name;
    // Fired in this order on one bus, so the last entry is the newest.
    std::vector<BackgroundTaskEvent> events;
    QString text;
};

// Audio downloads and data loading never supply the line, even when they are the newest: in the
// newest-first case the download is passed over and the server status before it is shown. A
// missing or empty message falls back to the task's default text, and an event that ends a task
// takes its line away.
TEST(TvLoadingModel, ShowsTheNewestTaskButDownloadsAndDataLoading)
{
    const LoadingCase cases[] = {
        { "nothing", {}, QString() },
        { "downloads and data loading only",
            { { BackgroundTaskType::downloadAudio, true, true, 3, std::nullopt, std::nullopt },
                { BackgroundTaskType::loadingData, true, true, 0, u"x"_s, std::nullopt } },
            QString() },
        { "a task's own message",
            { { BackgroundTaskType::loadingAlbum, true, true, 0, u"Album 3 of 9"_s, std::nullopt } },
            u"Album 3 of 9"_s },
        { "the default text, newest first",
            { { BackgroundTaskType::loadingAlbum, true, true, 0, std::nullopt, std::nullopt },
                { BackgroundTaskType::getServerStatus, true, true, 0, u""_s, std::nullopt },
                { BackgroundTaskType::downloadAudio, true, true, 1, std::nullopt, std::nullopt } },
            u"Getting server status..."_s },
        { "an ended task goes",
            { { BackgroundTaskType::loadingSong, true, true, 0, std::nullopt, std::nullopt },
                { BackgroundTaskType::loadingSong, false, false, 0, std::nullopt, std::nullopt } },
            QString() },
    };
    // The default texts depend on the language, and the expected ones are English.
    setCurrentLanguage(AppLanguage::english);
    for (const LoadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventBus bus;
        // Tasks announced before the line exists are not its.
        bus.fire(BackgroundTaskEvent { BackgroundTaskType::loadingArtist, true, true, 0, std::nullopt, std::nullopt });
        // Created after the first event on purpose: if the model picked up earlier tasks, the case
        // without events would show the artist's text.
        TvLoadingModel loading;
        loading.listenTo(bus);
        for (const BackgroundTaskEvent& event : c.events)
            bus.fire(event);
        QCoreApplication::processEvents();
        EXPECT_EQ(loading.text(), c.text);
        EXPECT_EQ(loading.shown(), !c.text.isEmpty());
    }
}

// Keeps only the query half of a location; the path in front of it is not compared in these tests.
RouteQuery queryOf(const QString& location)
{
    return splitLocation(location).second;
}

TEST(TvDiscoverModel, CardsOpenTheirListsWithThePagesFields)
{
    setCurrentLanguage(AppLanguage::english);
    FakeCurrentServer server;
    // The kind is changed further down on this same object, and the next location already follows
    // it, so it must be looked up for each location and not kept from the start.
    server.type = MusicServerType::subsonic;
    TestSettings settings;
    settings.settings.dataFetchSettings.suggestionListId = u"seed-42"_s;
    TvSources sources(server, TvExitSteps::none());
    sources.settings = &settings.settings;
    // A fixed time, three days after the playlist was created, keeps the result independent of the
    // day the test runs.
    sources.clock = [] { return QDateTime(QDate(2026, 12, 17), QTime(9, 0)); };
    Tv tv(sources);
    EventBus bus;
    auto smart = std::make_shared<LibraryPlaylist>(u"subsonic"_s, u"srv"_s, u""_s);
    smart->id = u"p1"_s;
    smart->name = u"Rainy days"_s;
    // The rules are what set this playlist apart as a smart one, which its location must pass on
    // as isSmartPlaylist.
    smart->rules = u"{}"_s;
    smart->createTime = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
    LibrarySong noFile;
    noFile.albumId = u"a-none"_s;
    LibrarySong withFile;
    withFile.albumId = u"a-file"_s;
    withFile.size = 1000;
    // The song without a size comes first, so a model that simply took the first song would answer
    // a-none for the cover.
    smart->songs = { noFile, withFile };
    PlaylistsViewModel playlists(bus, [smart]() -> QCoro::Task<QList<std::shared_ptr<LibraryPlaylist>>> {
        co_return QList<std::shared_ptr<LibraryPlaylist>> { smart };
    });
    playlists.loadPlaylists();
    // The list arrives through a coroutine, so the discover model gets its playlists only after
    // the load has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return playlists.count() == 1; }, 2000));
    TvDiscoverModel discover;
    discover.setServices(&tv);
    discover.setPlaylists(&playlists);
    ASSERT_EQ(discover.playlistTiles()->count(), 1);
    // The cover comes from the first song that has a file.
    EXPECT_EQ(discover.playlistTiles()->data(discover.playlistTiles()->index(0, 0), Qt::UserRole + 3).toString(),
        u"a-file"_s);

    // The title holds a space and must come back unchanged, so the location has to survive being
    // encoded and split again.
    RouteQuery query = queryOf(discover.playlistLocation(0));
    EXPECT_EQ(query.value(u"type"_s), u"song_list"_s);
    EXPECT_EQ(query.value(u"pageTitle"_s), u"Rainy days"_s);
    // Only the start is compared, which leaves the form of the date open.
    EXPECT_TRUE(query.value(u"pageSubTitle"_s).startsWith(u"Created at: "_s))
        << query.value(u"pageSubTitle"_s).toStdString();
    EXPECT_EQ(query.value(u"isSmartPlaylist"_s), u"true"_s);
    // A kind that tells no creation time of its playlists.
    server.type = MusicServerType::audioStation;
    // An absent field and an empty one compare equal to QString(), so either passes here.
    EXPECT_EQ(queryOf(discover.playlistLocation(0)).value(u"pageSubTitle"_s), QString());
    // Index 1 is just past the only playlist and gives an empty location.
    EXPECT_EQ(discover.playlistLocation(1), QString());

    query = queryOf(discover.shortcutLocation(TvDiscoverModel::DailyRecommended));
    EXPECT_EQ(query.value(u"type"_s), u"suggest"_s);
    EXPECT_EQ(query.value(u"pageTitle"_s), u"Daily Recommended"_s);
    // The id is the suggestion list's id from the settings, which ties the card to that stored
    // list; the local songs below have no such list and therefore no id.
    EXPECT_EQ(query.value(u"id"_s), u"seed-42"_s);
    // The field is written out as false for a card that is no playlist at all.
    EXPECT_EQ(query.value(u"isSmartPlaylist"_s), u"false"_s);
    EXPECT_EQ(queryOf(discover.shortcutLocation(TvDiscoverModel::FavoriteSongs)).value(u"type"_s), u"starred_music"_s);
    query = queryOf(discover.shortcutLocation(TvDiscoverModel::LocalSongs));
    EXPECT_EQ(query.value(u"type"_s), u"local_music"_s);
    EXPECT_EQ(query.value(u"pageTitle"_s), u"Local"_s);
    EXPECT_EQ(query.value(u"id"_s), QString());
}

} // namespace

#include "TvHomeTest.moc"
