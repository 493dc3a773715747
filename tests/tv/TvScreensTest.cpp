// The TV home in the real shell in TV mode, on a library file, driven by key
// events only: the tab bar, Discover's rows, Back to the bar and the exit
// dialog, and a screenshot of every tab with its focus, light and dark,
// English and Chinese.

#include "accounts/Accounts.h"
#include "core/EventBus.h"
#include "core/Texts.h"
#include "core/ThemeSelection.h"
#include "home/Home.h"
#include "library/repository/FakeLibraryClient.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/RouteTable.h"
#include "shell/Router.h"
#include "shell/Shell.h"
#include "shell/Theme.h"
#include "shell/Toasts.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeServerList.h"
#include "support/FakeTvExitSteps.h"
#include "support/FakeTvMode.h"
#include "support/LibraryFileTest.h"
#include "support/QmlWindow.h"
#include "tv/Tv.h"
#include "tv/TvDiscoverModel.h"

#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class EmptySource : public SongListSource
{
public:
    SongSourceSettings settings() const override { return {}; }
    QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest) override { co_return std::nullopt; }
    QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>&) override { co_return; }
    QCoro::Task<QList<LibrarySong>> findSongs(QStringList) override { co_return {}; }
};

class TvScreens : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        qInstallMessageHandler(collect);
        qmltest::warnings().clear();
        prefs = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        settings = std::make_unique<AppSettings>(*prefs, credentials);
        QList<LibraryAlbum> albums;
        for (int i = 0; i < (emptyLibrary ? 0 : 16); ++i) {
            Album album(enumName(client.kind), client.server().id, client.section);
            album.id = u"al"_s + QString::number(i);
            album.title = (i % 3 ? u"Harbour Lights "_s : u"晴天的海 "_s) + QString::number(i);
            album.artists = { i % 2 ? u"Ada Vale"_s : u"周而复始"_s };
            // One album without a year.
            album.year = i == 5 ? 0 : 1980 + i;
            albums.append(libraryAlbumFromAlbum(album));
        }
        if (!albums.isEmpty())
            runTask(repository->saveAlbumRows(albums));
        playlist = std::make_shared<LibraryPlaylist>(enumName(client.kind), client.server().id, client.section);
        playlist->id = u"pl1"_s;
        playlist->name = u"Evening 晚风"_s;
        playlist->createTime = QDateTime::currentDateTime().addDays(-3);
    }

    void TearDown() override
    {
        view.reset();
        qInstallMessageHandler(nullptr);
        setCurrentLanguage(AppLanguage::english);
        EXPECT_TRUE(qmltest::warnings().isEmpty()) << qmltest::warnings().join(u'\n').toStdString();
    }

    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            qmltest::warnings().append(message);
    }

    struct Window : qmltest::WindowProbe
    {
        // Declared first: the shell and the TV refer to them until they go.
        FakeTvMode tvForm;
        FakeTvExitSteps exit;
        QList<int>& exits = exit.exits;
        // Declared before the shell, which uses them until it goes: the links it
        // would open and the configured servers.
        FakeLinkOpener links;
        FakeServerList serverList = FakeServerList::one();
        std::unique_ptr<Shell> shell;
        std::unique_ptr<Home> home;
        std::unique_ptr<Tv> tv;
        std::unique_ptr<Accounts> accounts;
        QQmlApplicationEngine engine;
    };

    Window& open(AppLanguage language, bool dark, bool tvForm = true)
    {
        view.reset();
        qmltest::registerTypesOnce();
        setCurrentLanguage(language);
        view = std::make_unique<Window>();
        view->tvForm.on = tvForm;
        Shell::Parts parts(view->tvForm);
        parts.bus = &bus;
        parts.links = &view->links;
        parts.servers = &view->serverList;
        QList<std::shared_ptr<LibraryPlaylist>> listed;
        if (!emptyLibrary)
            listed.append(playlist);
        parts.frame.loadPlaylists
            = [listed]() -> QCoro::Task<QList<std::shared_ptr<LibraryPlaylist>>> { co_return listed; };
        view->shell = std::make_unique<Shell>(std::move(parts));
        view->shell->theme()->apply(
            QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        view->shell->installOn(view->engine);
        server.currentClient = std::shared_ptr<MusicServerClient>(std::shared_ptr<void>(), &client);
        HomeServices home(
            services.currentLibrary(), server, LocalSongStores::none(), PlayingSong::none(), UserPrompts::none());
        home.home.bus = &bus;
        home.home.settings = settings.get();
        home.home.songLists.source = &source;
        view->home = std::make_unique<Home>(std::move(home));
        view->home->installOn(view->engine);
        TvSources sources(CurrentServer::none(), view->exit);
        sources.bus = &bus;
        sources.overlay = view->shell->frame()->overlayPanel();
        sources.toasts = view->shell->toasts();
        sources.scheduler = &view->shell->scheduler();
        view->tv = std::make_unique<Tv>(std::move(sources));
        view->tv->installOn(view->engine);
        if (beforeLoad)
            beforeLoad(*view);
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->home->model()->loadingCount() == 0; }, 20000));
        view->shell->frame()->playlists()->loadPlaylists();
        view->engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        view->window = qmltest::showRootWindow(view->engine, QSize(1920, 1080), true);
        view->settle(600ms);
        return *view;
    }

    void key(int qtKey)
    {
        for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
            QKeyEvent event(type, qtKey, Qt::NoModifier);
            QCoreApplication::sendEvent(view->window, &event);
        }
        // The focus moves at once; the rows scroll over 200 ms.
        view->settle(250ms);
    }
    QString focused() const
    {
        QQuickItem* item = view->window ? view->window->activeFocusItem() : nullptr;
        return item ? item->objectName() : QString();
    }
    int tab() const
    {
        QObject* model = view->find(u"tvHomePage"_s)->findChild<QObject*>(u"tvHomeModel"_s);
        return model ? model->property("currentIndex").toInt() : -1;
    }
    QString variant(AppLanguage language, bool dark) const
    {
        return u"1920x1080-%1-%2"_s.arg(dark ? u"dark"_s : u"light"_s)
            .arg(language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
    }

    bool emptyLibrary = false;
    // Runs once the services are installed, before the window is made.
    std::function<void(Window&)> beforeLoad;
    EventBus bus;
    MemoryCredentialStore credentials;
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<AppSettings> settings;
    EmptySource source;
    FakeLibraryClient client { MusicServerType::subsonic, u"srv"_s, false };
    FakeCurrentServer server;
    std::shared_ptr<LibraryPlaylist> playlist;
    std::unique_ptr<Window> view;
    const QString shots = qmltest::artifactsDir(QCoreApplication::applicationDirPath() + u"/test-artifacts/tv"_s);
};

TEST_F(TvScreens, TheHomeWalkedWithTheRemote)
{
    Window& w = open(AppLanguage::english, true);
    ASSERT_TRUE(w.shown(u"tvHomePage"_s));
    EXPECT_FALSE(w.find(u"sidebar"_s)->isVisible()) << "the TV home fills the window";
    // The bar has the focus at the start, on Discover.
    EXPECT_EQ(focused(), u"tvTabBar"_s);
    EXPECT_EQ(tab(), 1);
    EXPECT_TRUE(w.shown(u"tvShortcutDaily"_s));
    EXPECT_TRUE(w.shown(u"tvRandomRow"_s));
    EXPECT_TRUE(w.shown(u"tvPlaylistRow"_s));
    // Up is not the bar's; Down enters the tab at its first row.
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), u"tvTabBar"_s);
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), u"tvShortcutDaily"_s);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), u"tvShortcutLocal"_s);
    // Down keeps the column as far as the row goes: one playlist, its card.
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), u"tvPlaylistCard"_s);
    // Playlists to Random Albums: the empty played rows are not there.
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), u"tvHomeCard"_s);
    QQuickItem* card = w.window->activeFocusItem();
    EXPECT_EQ(card->property("index").toInt(), 0);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(w.window->activeFocusItem()->property("index").toInt(), 2);
    // Down on the last row goes nowhere.
    key(Qt::Key_Down);
    EXPECT_EQ(w.window->activeFocusItem()->property("index").toInt(), 2);
    w.shoot(shots, u"tv-discover-rows-"_s + variant(AppLanguage::english, true));
    // Up: the playlist row's last card stands for column 2; its column 0 then
    // leads to the first shortcut; Up again: the bar.
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), u"tvPlaylistCard"_s);
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), u"tvShortcutDaily"_s);
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), u"tvTabBar"_s);

    // Right at the end of a row switches to Libraries and focuses the bar.
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), u"tvShortcutDaily"_s);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), u"tvShortcutLocal"_s);
    key(Qt::Key_Right);
    EXPECT_EQ(tab(), 2);
    EXPECT_EQ(focused(), u"tvTabBar"_s);
    // Back on the bar, fully away: the Discover tab comes back to its own history.
    w.settle(500ms);
    key(Qt::Key_Left);
    w.settle(500ms);
    waitUntil([&] { return (tab()) == (1); }, 20s);
    EXPECT_EQ(tab(), 1);
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), u"tvShortcutLocal"_s);
    // Left on the first card goes to the Playing tab.
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), u"tvShortcutDaily"_s);
    key(Qt::Key_Left);
    EXPECT_EQ(tab(), 0);
    EXPECT_EQ(focused(), u"tvTabBar"_s);
    // The bar's ends consume the key.
    key(Qt::Key_Left);
    EXPECT_EQ(tab(), 0);
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(tab(), 4);
    w.settle(400ms);
    // The Settings tab: its rows, and Back to the bar.
    key(Qt::Key_Down);
    EXPECT_TRUE(focused().startsWith(u"settingsRow_"_s)) << focused().toStdString();
    key(Qt::Key_Down);
    key(Qt::Key_Back);
    EXPECT_EQ(focused(), u"tvTabBar"_s);

    // Back on the bar asks; Back again closes the question; Exit ends the program.
    OverlayPanelViewModel* panel = w.shell->frame()->overlayPanel();
    key(Qt::Key_Back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isShowing() && w.shown(u"tvExitDialog"_s); }, 3000));
    w.settle(300ms);
    w.shoot(shots, u"tv-exit-dialog-"_s + variant(AppLanguage::english, true));
    key(Qt::Key_Back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isShowing(); }, 3000));
    w.settle(300ms);
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isShowing(); }, 3000));
    w.settle(400ms);
    QQuickItem* exit = w.find(u"confirmButton"_s);
    ASSERT_NE(exit, nullptr);
    exit->forceActiveFocus();
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.exits.isEmpty(); }, 5000));
    EXPECT_EQ(w.exits, QList<int> { 0 });
}

class TvEmptyScreens : public TvScreens
{
protected:
    void SetUp() override
    {
        emptyLibrary = true;
        TvScreens::SetUp();
    }
};

TEST_F(TvEmptyScreens, AnEmptyLibraryShowsOnlyTheShortcuts)
{
    Window& w = open(AppLanguage::english, false);
    ASSERT_TRUE(w.shown(u"tvShortcutRow"_s));
    for (const QString& row : { u"tvPlaylistRow"_s, u"tvRecentRow"_s, u"tvFrequentRow"_s, u"tvRandomRow"_s })
        EXPECT_FALSE(w.shown(row)) << row.toStdString();
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), u"tvShortcutDaily"_s);
    // Down finds no row below; Up goes to the bar.
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), u"tvShortcutDaily"_s);
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), u"tvTabBar"_s);
}

TEST_F(TvScreens, SwitchingTvModeSwitchesTheFrameAndTheHome)
{
    Window& w = open(AppLanguage::english, false, false);
    bool& tv = w.tvForm.on;
    ASSERT_TRUE(w.shown(u"homePage"_s));
    EXPECT_TRUE(w.shown(u"sidebar"_s));
    EXPECT_TRUE(w.find(u"menuBar"_s)->isVisible());
    w.shell->router()->push(u"/settings"_s);
    w.settle(200ms);
    tv = true;
    w.shell->tvModeSwitched();
    w.settle(500ms);
    // Every page of the desktop form goes; the TV home fills the window.
    EXPECT_EQ(w.shell->router()->depth(), 1);
    ASSERT_TRUE(w.shown(u"tvHomePage"_s));
    EXPECT_FALSE(w.find(u"sidebar"_s)->isVisible());
    EXPECT_FALSE(w.find(u"menuBar"_s)->isVisible());
    QQuickItem* area = w.find(u"pageArea"_s);
    EXPECT_EQ(area->width(), w.window->contentItem()->width());
    tv = false;
    w.shell->tvModeSwitched();
    w.settle(500ms);
    waitUntil([&] { return bool(w.shown(u"homePage"_s)); }, 20s);
    EXPECT_TRUE(w.shown(u"homePage"_s));
    EXPECT_FALSE(w.shown(u"tvHomePage"_s));
    EXPECT_TRUE(w.shown(u"sidebar"_s));
}

// The switch of the connect page's long press, on, off and on, with key events
// as the window gets them: each time the other form lies under the connect page
// and only the connect page is drawn, its list keeps the focus and takes the
// arrows; once it is cancelled the home in front takes the focus.
TEST_F(TvScreens, SwitchingTheModeOnTheConnectPageLeavesItTheFocus)
{
    qint64 now = 1'000'000;
    beforeLoad = [&](Window& w) {
        Shell* shell = w.shell.get();
        w.tvForm.switched = [shell] { shell->tvModeSwitched(); };
        LoginServices login(CurrentLibrary::none(), ServerSwitch::none(), w.tvForm);
        login.settings = settings.get();
        login.bus = &bus;
        login.presence = w.shell->frame()->serverPresence();
        login.toasts = w.shell->toasts();
        login.router = w.shell->router();
        login.scheduler = &w.shell->scheduler();
        login.clock = [&now] { return now; };
        // Asked for from the frame, as the Add button does: Cancel is offered.
        login.presence->openConnectPage();
        w.accounts = std::make_unique<Accounts>(login);
        w.accounts->installOn(w.engine);
    };
    Window& w = open(AppLanguage::english, false, false);
    ASSERT_TRUE(w.shown(u"connectPageLoader"_s));
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
    QQuickItem* connect = w.find(u"connectPageLoader"_s);
    QQuickItem* kinds = w.find(u"kindList"_s);
    ASSERT_TRUE(connect && kinds);

    const auto expectTheConnectPageAlone = [&](bool tvForm, const std::string& step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(w.shell->tvMode(), tvForm);
        EXPECT_EQ(w.shell->router()->depth(), 1);
        // The home of this form lies under the connect page, which covers the window.
        EXPECT_TRUE(w.find(tvForm ? u"tvHomePage"_s : u"homePage"_s));
        EXPECT_FALSE(w.find(tvForm ? u"homePage"_s : u"tvHomePage"_s));
        EXPECT_TRUE(connect->isVisible());
        EXPECT_TRUE(w.box(connect).contains(w.box(w.find(u"pageArea"_s))));
        // The desktop's now-playing layer, were it open, is not drawn in TV mode.
        QQuickItem* panel = w.find(u"nowPlayingPanel"_s);
        ASSERT_TRUE(panel);
        panel->setVisible(true);
        EXPECT_EQ(panel->isVisible(), !tvForm);
        panel->setVisible(false);
        // The focus is on a drawn row of the connect page's list.
        QQuickItem* focus = w.window->activeFocusItem();
        ASSERT_TRUE(focus) << "no item has the focus";
        EXPECT_TRUE(connect->isAncestorOf(focus)) << focus->objectName().toStdString();
        EXPECT_TRUE(focus->objectName().startsWith(u"kindRow"_s)) << focus->objectName().toStdString();
        EXPECT_TRUE(focus->isVisible());
        EXPECT_TRUE(w.box(kinds).contains(w.box(focus))) << focus->objectName().toStdString();
        // And the arrows reach it.
        const int row = kinds->property("currentIndex").toInt();
        key(Qt::Key_Down);
        EXPECT_EQ(kinds->property("currentIndex").toInt(), row + 1);
        key(Qt::Key_Up);
        EXPECT_EQ(kinds->property("currentIndex").toInt(), row);
        EXPECT_TRUE(kinds->hasActiveFocus());
    };
    const auto longPress = [&] {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(w.window, &down);
        now += 1500;
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(w.window, &up);
        w.settle(600ms);
    };

    expectTheConnectPageAlone(false, "at the start");
    longPress();
    expectTheConnectPageAlone(true, "on");
    w.shoot(shots, u"connect-page-tv-on"_s);
    longPress();
    expectTheConnectPageAlone(false, "off");
    longPress();
    expectTheConnectPageAlone(true, "on again");
    EXPECT_TRUE(settings->personalizationSettings.tvMode);

    // Cancelled, the connect page leaves the TV home in front, its bar focused.
    QQuickItem* cancel = w.find(u"cancelButton"_s);
    ASSERT_TRUE(cancel && cancel->isVisible());
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(cancel).center().toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.find(u"kindList"_s); }, 5000));
    w.settle(300ms);
    EXPECT_EQ(focused(), u"tvTabBar"_s);
    EXPECT_TRUE(w.window->activeFocusItem() && w.window->activeFocusItem()->isVisible());
    EXPECT_EQ(tab(), 1);
    key(Qt::Key_Right);
    EXPECT_EQ(tab(), 2);
    w.shoot(shots, u"tv-home-after-connect-page"_s);
}

TEST_F(TvScreens, AnAlbumWithoutAYearOpensWithYearZero)
{
    Window& w = open(AppLanguage::english, false);
    HomeViewModel* home = w.home->model();
    ASSERT_TRUE(home->randomAlbums());
    TvDiscoverModel discover;
    discover.setHome(home);
    const QList<LibraryAlbum>& albums = *home->randomAlbums();
    for (int i = 0; i < albums.size(); ++i) {
        const RouteQuery query = splitLocation(discover.albumLocation(HomeViewModel::RandomSection, i)).second;
        EXPECT_EQ(query.value(u"type"_s), u"album"_s);
        EXPECT_EQ(query.value(u"pageSubTitle"_s), u"year: "_s + QString::number(albums.at(i).year));
    }
    EXPECT_EQ(discover.albumLocation(HomeViewModel::RecentlyPlayedSection, 0), QString()) << "song mode: cards play";
}

TEST_F(TvScreens, EveryTabWithItsFocus)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            Window& w = open(language, dark);
            ASSERT_TRUE(w.shown(u"tvHomePage"_s));
            const QString name = variant(language, dark);
            w.shoot(shots, u"tv-bar-discover-"_s + name);
            key(Qt::Key_Down);
            key(Qt::Key_Right);
            w.settle(300ms);
            w.shoot(shots, u"tv-discover-"_s + name);
            key(Qt::Key_Up);
            key(Qt::Key_Left);
            w.settle(500ms);
            w.shoot(shots, u"tv-playing-"_s + name);
            key(Qt::Key_Right);
            key(Qt::Key_Right);
            w.settle(500ms);
            w.shoot(shots, u"tv-libraries-"_s + name);
            key(Qt::Key_Right);
            w.settle(500ms);
            w.shoot(shots, u"tv-search-"_s + name);
            key(Qt::Key_Right);
            w.settle(500ms);
            key(Qt::Key_Down);
            key(Qt::Key_Down);
            w.settle(300ms);
            waitUntil([&] { return bool(focused().startsWith(u"settingsRow_"_s)); }, 20s);
            EXPECT_TRUE(focused().startsWith(u"settingsRow_"_s)) << focused().toStdString();
            w.shoot(shots, u"tv-settings-"_s + name);
        }
    }
}

} // namespace
