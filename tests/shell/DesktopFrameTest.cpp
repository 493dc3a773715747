/*
 * Tests the logic around the desktop window without drawing it: the sidebar model, relative times,
 * keyboard shortcuts, the menu bar and the start sequence. The sidebar tests share a fixture that
 * wires real view models and a router to a fake server, then reads the model's rows after each
 * action. The coordinator tests fire connection events on a bus and compare the order in which
 * fake steps were called. Since much of the work runs in coroutines and queued events, an action
 * is usually followed by a flush before its result is checked.
 */
#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/RelativeTime.h"
#include "core/Texts.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "shell/MenuBarModel.h"
#include "shell/Router.h"
#include "shell/ShortcutHandler.h"
#include "shell/Sidebar.h"
#include "shell/StartupCoordinator.h"
#include "shell/Toasts.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeStartupSteps.h"
#include "support/TestLog.h"
#include "support/TestTask.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<LibraryPlaylist> playlist(const QString& id, const QString& owner)
{
    auto p = std::make_shared<LibraryPlaylist>(u"navidrome"_s, u"srv"_s, u"default"_s);
    p->id = id;
    p->name = u"List "_s + id;
    p->owner = owner;
    return p;
}

// Several rounds are run because handling one event may queue another, as a resumed coroutine
// does. It does not wait for timers that are still running; a test that needs one has to use
// waitUntil.
void flush()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// A router, the frame view models the sidebar reads and the sidebar itself.
class SidebarTest : public testing::Test
{
protected:
    // The playlist loader reads the stored member at the time of the load, so a test changes the
    // list by assigning it and calling loadPlaylists again. Here it is filled before the first
    // load, and the route is set last, so that each test starts on the home page with row 0
    // highlighted.
    SidebarTest()
        : router(
            bus, [] { return false; }, [](const QString&) { return false; })
        , tracker(bus)
        , downloads(bus)
        , presence(false)
        , playlists(bus, [this]() -> QCoro::Task<QList<std::shared_ptr<LibraryPlaylist>>> { co_return stored; })
    {
        server.type = MusicServerType::navidrome;
        server.id = u"srv1"_s;
        server.username = u"me"_s;
        sidebar = std::make_unique<SidebarModel>(
            tracker, router, playlists, downloads, presence, server, &settings, PlaylistMenuActions::none());
        // A fixed clock makes texts such as "3 days ago" independent of the day the test runs.
        sidebar->setClock([this] { return now; });
        stored = { playlist(u"p1"_s, u"me"_s), playlist(u"p2"_s, u"other"_s), playlist(u"p3"_s, u"me"_s) };
        playlists.loadPlaylists();
        flush();
        router.go(u"/"_s);
        flush();
    }

    QString labelAt(int row) const { return sidebar->data(sidebar->index(row), SidebarModel::LabelRole).toString(); }
    // Collects every highlighted row instead of stopping at the first, so a test can tell no
    // highlight, one, and a stale second one apart.
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (int r = 0; r < sidebar->rowCount(); ++r) {
            if (sidebar->data(sidebar->index(r), SidebarModel::SelectedRole).toBool())
                rows.append(r);
        }
        return rows;
    }

    // The order of the members matters: the bus comes before everything built on it, and the
    // temporary directory before the store whose file lies in it.
    EventBus bus;
    Router router;
    RouteTracker tracker;
    DownloadBadgeViewModel downloads;
    ServerPresenceViewModel presence;
    QList<std::shared_ptr<LibraryPlaylist>> stored;
    PlaylistsViewModel playlists;
    QTemporaryDir dir;
    PreferencesStore prefs { dir.filePath(u"prefs.ini"_s) };
    MemoryCredentialStore credentials;
    AppSettings settings { prefs, credentials };
    // The current server, a Navidrome one of the user "me"; without a type there is none.
    FakeCurrentServer server;
    // Built in the constructor body, after the server has its values. It is declared after the
    // objects it refers to, so it is destroyed before them.
    std::unique_ptr<SidebarModel> sidebar;
    QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
};

TEST(SidebarBadge, CountsUpToNinetyNine)
{
    // Zero gives no text at all instead of "0", and 99 is the last count shown exactly.
    EXPECT_EQ(downloadBadgeText(0), std::nullopt);
    EXPECT_EQ(downloadBadgeText(1), u"1"_s);
    EXPECT_EQ(downloadBadgeText(99), u"99"_s);
    EXPECT_EQ(downloadBadgeText(100), u"99+"_s);
}

TEST_F(SidebarTest, SectionsEntriesAndOwnPlaylistsInOrder)
{
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(labelAt(0), u"推荐"_s);
    EXPECT_EQ(labelAt(1), u"音乐库"_s);
    EXPECT_EQ(labelAt(10), u"下载管理"_s);
    setCurrentLanguage(AppLanguage::english);
    EXPECT_EQ(labelAt(7), u"Personal"_s);
    // Only the user's own playlists, after the "Playlists" row.
    ASSERT_EQ(sidebar->rowCount(), 12 + 2);
    EXPECT_EQ(labelAt(12), u"List p1"_s);
    EXPECT_EQ(labelAt(13), u"List p3"_s);
    EXPECT_EQ(sidebar->sidebarIndexForRoute(), 0);
    EXPECT_EQ(selectedRows(), QList<int> { 0 });

    // Without a type the fake has no current server. Showing all playlists does not depend on the
    // owner, so the three stored ones are still listed.
    server.type.reset();
    sidebar->toggleShowAllSongList();
    EXPECT_EQ(sidebar->rowCount(), 12 + 3) << "all playlists";
    // Set outright so that the next toggle ends on "own playlists only". With no server there is
    // no user name to match an owner, and the twelve fixed rows remain.
    settings.playerSettings.showAllSongList = true;
    sidebar->toggleShowAllSongList();
    EXPECT_EQ(sidebar->rowCount(), 12) << "no server, personal only: none";
}

// A new page on top, a new playlist and a new badge change only their rows:
// the list keeps its rows, and the view its scroll position.
TEST_F(SidebarTest, ChangesAreToldRowByRow)
{
    // The tester listens to the model's signals and aborts the run as soon as they contradict the
    // rows, for example when an insertion is announced with the wrong count.
    QAbstractItemModelTester tester(sidebar.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The spies are created after the fixture has loaded and settled, so they count just the
    // changes made below.
    QSignalSpy reset(sidebar.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(sidebar.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(sidebar.get(), &QAbstractItemModel::rowsInserted);
    sidebar->openSidebarEntry(3);
    flush();
    EXPECT_EQ(selectedRows(), QList<int> { 3 });
    QList<int> changedRows;
    for (const QList<QVariant>& change : changed)
        changedRows.append(change.at(0).toModelIndex().row());
    // The test does not care which of the two rows is told first, hence the sort. Only the first
    // row of each signal was collected, so a change spanning several rows would show up as its top
    // row.
    std::sort(changedRows.begin(), changedRows.end());
    EXPECT_EQ(changedRows, (QList<int> { 0, 3 })) << "the rows that lost and took the highlight";

    // The fixture's loader hands its list over; the next load brings a new one.
    stored = { playlist(u"p1"_s, u"me"_s), playlist(u"p2"_s, u"other"_s), playlist(u"p3"_s, u"me"_s),
        playlist(u"p4"_s, u"me"_s) };
    playlists.loadPlaylists();
    flush();
    ASSERT_EQ(sidebar->rowCount(), 12 + 3);
    // The own playlists are now p1, p3 and p4, so p4 lands in row 12 + 2 = 14. One insertion and
    // no reset show that the earlier rows stayed in place.
    EXPECT_EQ(labelAt(14), u"List p4"_s);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(SidebarTest, EntriesOpenPagesAndTheHighlightFollowsTheStack)
{
    sidebar->openSidebarEntry(3);
    flush();
    EXPECT_EQ(router.currentName(), u"albums"_s);
    EXPECT_EQ(sidebar->sidebarIndexForRoute(), 3);

    sidebar->openSidebarEntry(8);
    flush();
    EXPECT_EQ(router.currentName(), u"songs"_s);
    EXPECT_EQ(sidebar->sidebarIndexForRoute(), 8);
    EXPECT_TRUE(router.currentLocation().contains(u"type=starred_music"_s));
    // The stack depth is kept as a measure: an entry that does nothing must leave it equal, where
    // a second push of the same page would raise it.
    const int depth = router.depth();
    sidebar->openSidebarEntry(8);
    flush();
    EXPECT_EQ(router.depth(), depth) << "the selected entry does nothing";
    // Rows 1 and 7 are section headings, which share the numbering of the entries but open no
    // page.
    sidebar->openSidebarEntry(1);
    flush();
    sidebar->openSidebarEntry(7);
    flush();
    EXPECT_EQ(router.depth(), depth) << "headers do nothing";

    // Playlist j sits at 11 + j; renumbering moves the highlight with it.
    sidebar->openSidebarEntry(12);
    flush();
    EXPECT_TRUE(router.currentLocation().contains(u"id=p3"_s));
    EXPECT_EQ(sidebar->sidebarIndexForRoute(), 12);
    // With all playlists shown, p2 comes between p1 and p3. The entries become 11, 12 and 13, so
    // the highlight has to move from 12 to 13 although the page is the same.
    sidebar->toggleShowAllSongList();
    flush();
    EXPECT_EQ(sidebar->sidebarIndexForRoute(), 13);
    sidebar->toggleShowAllSongList();
    flush();
    sidebar->openSidebarEntry(11);
    flush();
    // p2 is reached by editing the location of p1, since the sidebar lists just the user's own
    // playlists again. The index falls back to 1, which is a heading, and so no row is
    // highlighted.
    router.push(router.currentLocation().replace(u"id=p1"_s, u"id=p2"_s));
    flush();
    EXPECT_EQ(sidebar->sidebarIndexForRoute(), 1) << "a playlist not listed highlights nothing";
    EXPECT_TRUE(selectedRows().isEmpty());

    router.pop();
    flush();
    EXPECT_EQ(sidebar->sidebarIndexForRoute(), 11) << "back returns the highlight";
    // This page is pushed directly on the router, which shows that the highlight follows the route
    // and not the last click.
    router.push(u"/genres"_s);
    flush();
    EXPECT_EQ(sidebar->sidebarIndexForRoute(), 6);
    // The home entry replaces the whole stack instead of adding a page, so there is nothing left
    // to go back to.
    sidebar->openSidebarEntry(0);
    flush();
    EXPECT_EQ(router.depth(), 1) << "Suggestion clears the stack";
    EXPECT_FALSE(router.canPop());
}

TEST(RelativeTimes, InWordsOfTheLanguage)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    struct Case
    {
        qint64 secondsAgo;
        QString english;
        QString chinese;
    };
    // Counts are cut and not rounded: 200 days are about 6.6 months and read as 6, and 1000 days
    // are about 2.7 years and read as 2. The language is passed as an argument, so the current
    // language plays no part.
    for (const Case& c : {
             Case { -300, u"a moment ago"_s, u"刚刚"_s },
             Case { 10, u"a moment ago"_s, u"刚刚"_s },
             Case { 60, u"a minute ago"_s, u"1 分钟前"_s },
             Case { 5 * 60, u"5 minutes ago"_s, u"5 分钟前"_s },
             Case { 60 * 60, u"about an hour ago"_s, u"1 小时前"_s },
             Case { 5 * 3600, u"5 hours ago"_s, u"5 小时前"_s },
             Case { 30 * 3600, u"a day ago"_s, u"1 天前"_s },
             Case { 3 * 86400, u"3 days ago"_s, u"3 天前"_s },
             Case { 40 * 86400, u"about a month ago"_s, u"1 个月前"_s },
             Case { 200 * 86400, u"6 months ago"_s, u"6 个月前"_s },
             Case { 400 * 86400, u"about a year ago"_s, u"1 年前"_s },
             Case { 1000 * 86400, u"2 years ago"_s, u"2 年前"_s },
         }) {
        // A negative secondsAgo gives a time ahead of now: -300 becomes five minutes in the
        // future, which must still read as "a moment ago".
        const QDateTime time = now.addSecs(-c.secondsAgo);
        EXPECT_EQ(relativeTime(time, now, AppLanguage::english), c.english) << c.secondsAgo;
        EXPECT_EQ(relativeTime(time, now, AppLanguage::chinese), c.chinese) << c.secondsAgo;
    }
}

TEST_F(SidebarTest, PlaylistRowsNamesSubtitlesAndTheGear)
{
    const int header = 11;
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        setCurrentLanguage(language);
        const bool zh = language == AppLanguage::chinese;
        // Each language starts from false, so the first toggle shows all playlists and the second
        // returns to the user's own. The leading space belongs to the expected label.
        settings.playerSettings.showAllSongList = false;
        sidebar->toggleShowAllSongList();
        EXPECT_EQ(labelAt(header), zh ? u" 全部歌单"_s : u" All Playlists"_s);
        sidebar->toggleShowAllSongList();
        EXPECT_EQ(labelAt(header), zh ? u" 我的歌单"_s : u" Playlists"_s);
    }
    setCurrentLanguage(AppLanguage::english);

    auto blank = playlist(u"p1"_s, u"me"_s);
    blank->name = u"  "_s;
    // Counted from the fixture's fixed clock, this gives the "3 days ago" expected in the subtitle
    // below.
    blank->createTime = now.addDays(-3);
    stored = { blank, playlist(u"p3"_s, u"me"_s) };
    playlists.loadPlaylists();
    flush();
    EXPECT_EQ(labelAt(12), u"Unknown"_s) << "a blank name";
    // Entry 11 is the first playlist, the one with the blank name, which sits in row 12.
    sidebar->openSidebarEntry(11);
    flush();
    const QUrlQuery query(QUrl(router.currentLocation()));
    // The subtitle travels inside the location, so it is decoded fully to get its spaces and colon
    // back before the comparison.
    EXPECT_EQ(query.queryItemValue(u"pageSubTitle"_s, QUrl::FullyDecoded), u"Created at: 3 days ago"_s)
        << router.currentLocation().toStdString();

    sidebar->openLibrarySettings();
    flush();
    EXPECT_EQ(router.currentName(), u"librarySettings"_s);
    EXPECT_EQ(router.currentLocation(), u"/settings/libraries/srv1"_s);
    // With the server gone the same call raises the connect layer and leaves the stack alone.
    server.type.reset();
    const int depth = router.depth();
    sidebar->openLibrarySettings();
    EXPECT_TRUE(presence.showConnectPage());
    EXPECT_EQ(router.depth(), depth);
}

TEST_F(SidebarTest, WithoutAServerEveryEntryShowsTheConnectLayer)
{
    server.type.reset();
    for (int index : { 2, 3, 10, 11 }) {
        // The flag is cleared in each turn; otherwise the first entry would leave it set and the
        // later ones would pass without doing anything.
        presence.setShowConnectPage(false);
        sidebar->openSidebarEntry(index);
        EXPECT_TRUE(presence.showConnectPage()) << index;
        EXPECT_EQ(router.depth(), 1) << index;
    }
    presence.setShowConnectPage(false);
    // The check has two results: it returns false to its caller and also raises the connect layer.
    EXPECT_FALSE(sidebar->requireClient()) << "gear and menu button";
    EXPECT_TRUE(presence.showConnectPage());
}

TEST_F(SidebarTest, PlaylistMenuEntriesByServerKind)
{
    // Asks the model again on each call, so a changed server kind is picked up without rebuilding
    // the sidebar.
    auto ids = [this] {
        QStringList list;
        for (const SidebarModel::MenuEntry& entry : sidebar->playlistMenuEntries())
            list.append(entry.id);
        return list;
    };
    EXPECT_EQ(ids(), (QStringList { u"create"_s, u"import"_s, u"showAll"_s, u"sync"_s, u"reorder"_s }));
    server.type = MusicServerType::emby;
    server.direct = true;
    EXPECT_EQ(ids(), (QStringList { u"sync"_s, u"reorder"_s }));
    // The direct flag is still true here, so the full list comes back through the missing type
    // alone.
    server.type.reset();
    EXPECT_EQ(ids(), (QStringList { u"create"_s, u"import"_s, u"showAll"_s, u"sync"_s, u"reorder"_s }))
        << "no server counts as Subsonic";
}

// The shortcut table: (key, modifiers, repeat, text field focused, TV) -> what happens.
TEST(Shortcuts, TableOfKeys)
{
    EventBus bus;
    // Captured by reference, so the handler sees the change to TV mode made near the end of the
    // test.
    bool tv = false;
    Router router(
        bus, [] { return false; }, [](const QString&) { return false; });
    FlagNotifier nowPlaying(false);
    ShortcutHandler handler(router, &nowPlaying, [&tv] { return tv; });

    router.go(u"/"_s);
    EXPECT_FALSE(handler.handleKey(Qt::Key_Left, Qt::AltModifier, false)) << "first page: nothing to pop";
    // The fourth argument tells key down from key up, and the calls that omit it test a press. A
    // false result means that the handler left the key alone.
    EXPECT_FALSE(handler.handleKey(Qt::Key_Search, Qt::NoModifier, false, false)) << "key up";
    EXPECT_TRUE(handler.handleKey(Qt::Key_Search, Qt::NoModifier, false));
    EXPECT_EQ(router.currentLocation(), u"/search"_s);
    EXPECT_FALSE(handler.handleKey(Qt::Key_Search, Qt::NoModifier, false)) << "only on the home page";

    router.push(u"/albums"_s);
    router.push(u"/artists"_s);
    EXPECT_TRUE(handler.handleKey(Qt::Key_Left, Qt::AltModifier, false));
    // A held key sends repeats, and one long press would otherwise unwind several pages. The page
    // stays at albums, which was reached by the single pop above.
    EXPECT_FALSE(handler.handleKey(Qt::Key_Left, Qt::AltModifier, true)) << "repeats pop nothing";
    EXPECT_EQ(router.currentName(), u"albums"_s);
    EXPECT_FALSE(handler.handleKey(Qt::Key_Left, Qt::NoModifier, false)) << "without Alt";

    handler.setTextInputFocused(true);
    // While text is being typed even the combinations with Alt are left alone. The route and the
    // flag are checked afterwards because a handler could return false and still have acted.
    for (int key : { int(Qt::Key_Left), int(Qt::Key_Space), int(Qt::Key_Slash) })
        EXPECT_FALSE(handler.handleKey(key, Qt::AltModifier, false)) << key;
    EXPECT_EQ(router.currentName(), u"albums"_s);
    EXPECT_FALSE(nowPlaying.value());
    handler.setTextInputFocused(false);

    EXPECT_TRUE(handler.handleKey(Qt::Key_Space, Qt::AltModifier, false));
    EXPECT_TRUE(nowPlaying.value());
    // The second press is consumed as well, but it sets the flag again instead of toggling it, so
    // the view does not close.
    EXPECT_TRUE(handler.handleKey(Qt::Key_Space, Qt::AltModifier, false));
    EXPECT_TRUE(nowPlaying.value()) << "stays open";
    EXPECT_FALSE(handler.handleKey(Qt::Key_A, Qt::AltModifier, false));

    tv = true;
    // The flag is cleared first so that a wrongly accepted Space would be visible. The albums page
    // lies on top of another one, so a wrongly accepted Left could pop it.
    nowPlaying.setValue(false);
    EXPECT_FALSE(handler.handleKey(Qt::Key_Left, Qt::AltModifier, false));
    EXPECT_FALSE(handler.handleKey(Qt::Key_Space, Qt::AltModifier, false));
    EXPECT_FALSE(nowPlaying.value());
}

TEST(MenuBar, VolumeStepsKeepTheirExactValues)
{
    double v = 1.0;
    // 0.1 has no exact binary form, so ten steps down from 1.0 leave a tiny positive rest instead
    // of 0. It takes an eleventh step to reach 0.0, where the value is held at the lower end.
    for (int i = 0; i < 10; ++i)
        v = volumeStepDown(v);
    EXPECT_GT(v, 0);
    EXPECT_LT(v, 1e-15);
    EXPECT_EQ(volumeStepDown(v), 0.0);
    v = 0;
    for (int i = 0; i < 10; ++i)
        v = volumeStepUp(v);
    // The same error going up: ten steps stop just short of 1.0, and the next one is cut off at
    // exactly 1.0 instead of reaching about 1.1.
    EXPECT_EQ(v, 0.9999999999999999);
    EXPECT_EQ(volumeStepUp(v), 1.0);
}

TEST(MenuBar, ActionsOnAFakePlayer)
{
    TimerScheduler scheduler;
    Toasts toasts(scheduler);
    // A player that counts what the menus ask of it.
    class Commands final : public MenuCommands
    {
    public:
        int toggles = 0;
        std::optional<PlayMode> mode;
        int released = 0;
        bool favourite = true;
        // Any value set here makes the like call return nothing; whether it is true or false is
        // not looked at.
        std::optional<bool> refuse;

        void togglePlayPause() override { ++toggles; }
        void previous() override { }
        void next() override { }
        std::optional<PlayMode> playMode() const override { return mode; }
        void setPlayMode(PlayMode m) override { mode = m; }
        // Returns the new state of the song, or nothing when the change was refused. The favourite
        // starts as true, so the first call removes it.
        QCoro::Task<std::optional<bool>> toggleLikeCurrentSong() override
        {
            if (refuse)
                co_return std::nullopt;
            favourite = !favourite;
            co_return favourite;
        }
        void releaseScreenLock() override { ++released; }
        void quit() override { }
    } commands;
    QTemporaryDir dir;
    PreferencesStore prefs(dir.filePath(u"prefs.ini"_s));
    MemoryCredentialStore credentials;
    AppSettings settings(prefs, credentials);
    settings.playerSettings.volume = 0.5;
    settings.displaySettings.autoWakeScreen = true;
    EventBus bus;
    int volumeSaves = 0;
    Subscription volumes = bus.on<VolumeChangedEvent>([&](const VolumeChangedEvent&) { ++volumeSaves; });
    MenuBarModel menus(commands, &settings, &bus, &toasts);
    // These references show the live values, so each check after a menu action reads the current
    // state without asking for it again.
    int& toggles = commands.toggles;
    std::optional<PlayMode>& mode = commands.mode;
    const double& volume = settings.playerSettings.volume;
    const bool& autoWake = settings.displaySettings.autoWakeScreen;
    int& released = commands.released;
    bool& favourite = commands.favourite;
    std::optional<bool>& refuse = commands.refuse;

    setCurrentLanguage(AppLanguage::english);
    EXPECT_EQ(menus.playModeLabels(),
        (QStringList { u"✓ Sequential Play"_s, u"\u3000 Shuffle Play"_s, u"\u3000 Single Loop"_s }))
        << "no queue marks all";
    // The index counts in the order of the labels, so 1 is shuffle. The fake keeps the mode, and
    // the check mark moves when the labels are read again.
    menus.choosePlayMode(1);
    EXPECT_EQ(mode, PlayMode::shuffle);
    EXPECT_EQ(menus.playModeLabels().at(1), u"✓ Shuffle Play"_s);

    menus.playPause();
    EXPECT_EQ(toggles, 1);
    menus.volumeUp();
    EXPECT_DOUBLE_EQ(volume, 0.6);
    menus.volumeDown();
    flush();
    // One step up and one down bring the volume back to 0.5, so the value alone would not show
    // that anything happened. The two events do, and the stored file is read to see that the last
    // value arrived there.
    EXPECT_EQ(volumeSaves, 2);
    EXPECT_DOUBLE_EQ(PlayerSettings::fromJson(prefs.readGroupObject(PlayerSettings::key).object).volume, 0.5)
        << "each change is saved";

    // Choosing Auto stores the setting without touching the lock, while choosing Off stores it and
    // releases a lock that may be held, hence the single release.
    menus.chooseKeepScreen(true);
    EXPECT_EQ(released, 0) << "Auto takes no lock by itself";
    menus.chooseKeepScreen(false);
    EXPECT_FALSE(autoWake);
    EXPECT_EQ(released, 1);
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(menus.keepScreenLabels(), (QStringList { u"\u3000 自动"_s, u"✓ 关闭"_s }));
    EXPECT_EQ(menus.text(u"playControl"_s), u"播放控制"_s);
    setCurrentLanguage(AppLanguage::english);

    menus.likeSong();
    // The like call is a coroutine, so its message appears after the event loop has run.
    flush();
    EXPECT_FALSE(favourite);
    ASSERT_EQ(toasts.rowCount(), 1);
    EXPECT_EQ(toasts.data(toasts.index(0), Toasts::TextRole).toString(), u"Successfully removed"_s);
    refuse = true;
    menus.likeSong();
    flush();
    EXPECT_EQ(toasts.rowCount(), 1) << "a refused change shows nothing";

    // Nothing set: every action does nothing.
    MenuBarModel empty(MenuCommands::none(), nullptr, nullptr, nullptr);
    empty.playPause();
    empty.volumeUp();
    empty.likeSong();
    empty.choosePlayMode(0);
    flush();
}

// The coordinator's fakes record the order of the steps.
class CoordinatorTest : public testing::Test
{
protected:
    // Picks the events of the home data task out of everything seen on the bus, in the order they
    // were fired.
    QList<BackgroundTaskEvent> homeEvents() const
    {
        QList<BackgroundTaskEvent> list;
        for (const auto& e : events) {
            if (e.kind == BackgroundTaskType::loadHomeData)
                list.append(e);
        }
        return list;
    }
    // The first flag of the event is running; false marks the check as ended, which is the signal
    // the coordinator waits for.
    void connectionEnded()
    {
        bus.fire(BackgroundTaskEvent { BackgroundTaskType::connectServer, false, true, 0, std::nullopt, std::nullopt });
    }

    EventBus bus;
    FakeStartupSteps steps;
    // References into the fake, so a test can read the recorded calls and set what fails without
    // naming the steps object each time.
    QStringList& calls = steps.calls;
    QStringList& failing = steps.failing;
    bool& autoPlay = steps.autoPlay;
    bool& answer = steps.answer;
    QList<BackgroundTaskEvent> events;
    // Declared after the list it appends to, so the subscription is gone before the list is
    // destroyed.
    Subscription tap = bus.on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& e) { events.append(e); });
};

TEST_F(CoordinatorTest, StartsOnceAfterTheFirstEndedConnectionCheck)
{
    StartupCoordinator coordinator(bus, steps);
    bus.fire(BackgroundTaskEvent { BackgroundTaskType::connectServer, true, true, 0, std::nullopt, std::nullopt });
    flush();
    EXPECT_TRUE(calls.isEmpty()) << "a running check starts nothing";
    connectionEnded();
    flush();
    EXPECT_EQ(calls, (QStringList { u"playlists"_s, u"autoDownload"_s, u"sync"_s, u"downloads"_s, u"restore"_s }));
    // The start wraps its work in one home loading task: an event with running set opens it and
    // one without closes it.
    ASSERT_EQ(homeEvents().size(), 2);
    EXPECT_TRUE(homeEvents().first().running);
    EXPECT_FALSE(homeEvents().last().running);
    calls.clear();
    connectionEnded();
    flush();
    EXPECT_TRUE(calls.isEmpty()) << "started once";

    // A removed library starts over after the next check.
    bus.fire(LibraryReloadEvent { false });
    flush();
    EXPECT_EQ(calls, (QStringList { u"resetHome"_s, u"resetPlaylists"_s, u"goHome"_s }));
    EXPECT_FALSE(coordinator.started());
    calls.clear();
    connectionEnded();
    flush();
    EXPECT_TRUE(calls.contains(u"sync"_s));
    calls.clear();
    // With true the playlists are reloaded and a new connection check is requested at once,
    // without the resets and the return to the home page.
    bus.fire(LibraryReloadEvent { true });
    flush();
    EXPECT_EQ(calls, (QStringList { u"playlists"_s, u"connect"_s }));
}

TEST_F(CoordinatorTest, TheFirstFrameFinishesTheStartBeforeTheConnectionCheck)
{
    initLogging(false);
    for (const bool breaks : { false, true }) {
        calls.clear();
        // The lambda is a coroutine whose captures live in the closure and not in the coroutine
        // frame. The closure kept in steps.finish must therefore not be replaced before the task
        // has ended; waiting for "connect" in each turn sees to that.
        steps.finish = [this, breaks]() -> QCoro::Task<void> {
            calls.append(u"finishing"_s);
            co_await QCoro::sleepFor(5ms);
            calls.append(u"finished"_s);
            if (breaks)
                throw std::runtime_error("folders broke");
        };
        StartupCoordinator coordinator(bus, steps);
        const LogMark mark;
        coordinator.firstFrameDrawn();
        // The task runs at once up to its sleep, so just its first entry is recorded when the call
        // returns. The connection check follows once the sleep is over.
        EXPECT_EQ(calls, QStringList { u"finishing"_s }) << "the check waits";
        // A flush would not be enough here, because the five milliseconds have to pass before the
        // coroutine resumes.
        ASSERT_TRUE(waitUntil([&] { return calls.contains(u"connect"_s); })) << breaks;
        EXPECT_EQ(calls, (QStringList { u"finishing"_s, u"finished"_s, u"connect"_s }));
        // The message is expected in the turn that throws and must be absent in the other. The
        // calls above are the same in both, so a failure is logged and the connection check still
        // runs.
        EXPECT_EQ(mark.since().contains(u"初始化全局信息失败: folders broke"_s), breaks);
        coordinator.firstFrameDrawn();
        flush();
        EXPECT_EQ(calls.count(u"finishing"_s), 1) << "once per run";
    }
}

TEST_F(CoordinatorTest, EachFailingStepIsCaughtOnItsOwn)
{
    // The two cases sit at different places in the order. Playlists is the first step, so the
    // later ones must run in spite of it; downloads comes after sync, so there the closing event
    // of the home task is the point.
    for (const QString& broken : { u"playlists"_s, u"downloads"_s }) {
        calls.clear();
        events.clear();
        failing = { broken };
        // A new coordinator per turn is needed because one starts a single time until the library
        // is reset. The previous one is destroyed at the end of its turn.
        StartupCoordinator coordinator(bus, steps);
        connectionEnded();
        flush();
        EXPECT_TRUE(calls.contains(u"autoDownload"_s)) << broken.toStdString();
        EXPECT_TRUE(calls.contains(u"sync"_s)) << broken.toStdString();
        ASSERT_EQ(homeEvents().size(), 2) << broken.toStdString();
        EXPECT_FALSE(homeEvents().last().running) << "the loading task always ends";
    }
}

TEST_F(CoordinatorTest, AutoPlayAsksAndPlaysOnlyWhenTheCountdownEnds)
{
    autoPlay = true;
    for (const bool ranOut : { true, false }) {
        // The answer is what the question returns: true when the countdown ran out, which starts
        // playing, and false when it did not, which leaves the player alone although the question
        // was asked.
        answer = ranOut;
        calls.clear();
        StartupCoordinator coordinator(bus, steps);
        connectionEnded();
        flush();
        EXPECT_TRUE(calls.contains(u"ask"_s));
        EXPECT_EQ(calls.contains(u"play"_s), ranOut);
    }
}

} // namespace
