/*
 * Opens the real QML window over the home services and a seeded library file, then checks what is
 * visible and saves screenshots. SetUp fills the library; open() then builds a fresh Window, waits
 * for the home loaders and loads the root QML, so a test calls open() before it touches the view.
 * What open() hands to the services, such as the download queue, has to exist by then. One event
 * bus joins registry, queue, shell and home, which lets a test change the screen by firing an
 * event. Warnings logged on the way are collected and fail the test in TearDown.
 */
#include "home/Home.h"

#include "core/BackgroundTaskRegistry.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "core/ThemeSelection.h"
#include "home/DeletingClient.h"
#include "platform/MemoryCredentialStore.h"
#include "playback/DownloadQueue.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Router.h"
#include "shell/Shell.h"
#include "shell/Theme.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeLocalSongStores.h"
#include "support/FakeServerList.h"
#include "support/LibraryFileTest.h"
#include "support/QmlWindow.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Answers each request with nothing, so the songs on screen come from the library file and not
// from a source.
class EmptySource : public SongListSource
{
public:
    SongSourceSettings settings() const override { return {}; }
    QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest) override { co_return std::nullopt; }
    // The co_return makes this empty body a coroutine; without it the function would end without
    // returning a Task.
    QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>&) override { co_return; }
    QCoro::Task<QList<LibrarySong>> findSongs(QStringList) override { co_return {}; }
};

// The real window with the home services on a library file of 24 albums and
// 60 songs.
class HomeScreens : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        // The base goes first because dir and repository, used below, are inherited from it.
        LibraryFileTest::SetUp();
        qInstallMessageHandler(collect);
        // The list outlives the fixture, so leftovers of an earlier test would otherwise fail this
        // one.
        qmltest::warnings().clear();
        prefs = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        settings = std::make_unique<AppSettings>(*prefs, credentials);
        QList<LibraryAlbum> albums;
        for (int i = 0; i < 24; ++i) {
            // Albums carry the identity of the client that open() later makes current, as the
            // songs below do.
            Album album(enumName(client.kind), client.server().id, client.section);
            album.id = u"al"_s + QString::number(i);
            // Every third title is Chinese (0, 3, 6 and so on), so both scripts are drawn whatever
            // the interface language is.
            album.title = (i % 3 ? u"Harbour Lights "_s : u"晴天的海 "_s) + QString::number(i);
            album.artists = { i % 2 ? u"Ada Vale"_s : u"周而复始"_s };
            album.year = 1960 + i * 2;
            // One second apart, which gives the albums a definite order by age: al23 is the
            // newest.
            album.createdTime = QDateTime::fromSecsSinceEpoch(1700000000 + i);
            albums.append(libraryAlbumFromAlbum(album));
        }
        runTask(repository->saveAlbumRows(albums));
        QList<LibrarySong> songs;
        for (int i = 0; i < 60; ++i) {
            Song song = client.song(u"s"_s + QString::number(i),
                (i % 4 ? u"Morning Tide, a rather long title number "_s : u"夜空中最亮的星 "_s) + QString::number(i));
            // Songs go round the albums: song 25 lands on al1. With 60 songs on 24 albums, al0 to
            // al11 get three each and the rest two. Title and id must come from the same album
            // row.
            song.album = albums.at(i % 24).title;
            song.albumId = albums.at(i % 24).id;
            song.duration = 200;
            songs.append(librarySongFromSong(song));
        }
        runTask(repository->saveSongs(songs));
        // The local list hides the member, hence this->. TaskScreens takes its downloads and
        // dialog songs from the member.
        this->songs = songs;
    }

    void TearDown() override
    {
        // The window goes while the handler is still installed, so warnings raised during its
        // destruction count too. Only then is Qt's default handler restored and the list judged.
        view.reset();
        qInstallMessageHandler(nullptr);
        EXPECT_TRUE(qmltest::warnings().isEmpty()) << qmltest::warnings().join(u'\n').toStdString();
    }

    // Static because Qt takes a plain function pointer. Warnings and worse are kept and not
    // printed, so they appear only in the failure text of TearDown.
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            qmltest::warnings().append(message);
    }

    // Members are destroyed from the bottom up: the engine with its QML objects goes first, then
    // the home and the shell those objects use.
    struct Window : qmltest::WindowProbe
    {
        // Declared before the shell, which uses them until it goes: the links it
        // would open and the configured servers.
        FakeLinkOpener links;
        FakeServerList serverList = FakeServerList::one();
        std::unique_ptr<Shell> shell;
        std::unique_ptr<Home> home;
        QQmlApplicationEngine engine;
    };

    // Replaces the window of an earlier call, so a reference returned before is dead afterwards.
    Window& open(AppLanguage language, bool dark, QSize size)
    {
        // The old window goes before the language changes, so it never lives under the new
        // window's language.
        view.reset();
        qmltest::registerTypesOnce();
        setCurrentLanguage(language);
        view = std::make_unique<Window>();
        Shell::Parts parts;
        parts.bus = &bus;
        parts.links = &view->links;
        parts.servers = &view->serverList;
        view->shell = std::make_unique<Shell>(std::move(parts));
        view->shell->theme()->apply(
            QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        view->shell->installOn(view->engine);
        // This shared_ptr has an empty owner: it points at the fixture's client but never deletes
        // it.
        server.currentClient = std::shared_ptr<MusicServerClient>(std::shared_ptr<void>(), &client);
        // Null unless the test built a queue before calling open(), as TaskScreens does.
        stores.queue = queue.get();
        HomeServices home(services.currentLibrary(), server, stores, PlayingSong::none(), UserPrompts::none());
        home.home.bus = &bus;
        home.home.settings = settings.get();
        home.home.songLists.source = &source;
        home.tasks = &registry;
        home.downloads.bus = &bus;
        home.files.settings = settings.get();
        // The home model starts its loaders on construction, which is why the client, the queue
        // and the settings are in place by now.
        view->home = std::make_unique<Home>(std::move(home));
        view->home->installOn(view->engine);
        QCoreApplication::processEvents();
        // ASSERT_TRUE can't be used here: it returns without a value, and this function returns a
        // reference. The 20 seconds are an upper limit, not a fixed delay.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->home->model()->loadingCount() == 0; }, 20000));
        // Loaded last, after shell and home are installed on the engine and the lists have their
        // answers.
        view->engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        view->window = qmltest::showRootWindow(view->engine, size);
        view->settle(400ms);
        return *view;
    }

    // Names a screenshot by its combination, for example 1280x720-dark-zh, so the runs don't
    // overwrite each other's files.
    QString variant(AppLanguage language, bool dark, QSize size) const
    {
        return u"%1x%2-%3-%4"_s.arg(size.width())
            .arg(size.height())
            .arg(dark ? u"dark"_s : u"light"_s)
            .arg(language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
    }

    // Needs an open window. An item under a hidden parent is not counted, but one merely scrolled
    // out of sight is.
    int visibleCount(const QString& name) const
    {
        int count = 0;
        for (QQuickItem* item : view->findAll(name))
            count += item->isVisible() && item->width() > 0 ? 1 : 0;
        return count;
    }

    // Declared first so that it outlives the registry, the queue and the window, which all hold on
    // to it.
    EventBus bus;
    BackgroundTaskRegistry registry { bus };
    MemoryCredentialStore credentials;
    // Both this and the credentials stand before the settings built from them, and so are
    // destroyed after them.
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<AppSettings> settings;
    EmptySource source;
    // Able to delete on its server, which the delete dialog looks for. No test here sets its
    // answer, so a real delete request would throw.
    DeletingClient client;
    FakeCurrentServer server;
    FakeLocalSongStores stores;
    QList<LibrarySong> songs;
    // Stands before the queue, whose context is built from it; only TaskScreens gives it a
    // library.
    FakeCurrentLibrary downloadLibrary;
    std::unique_ptr<DownloadQueue> queue;
    std::unique_ptr<Window> view;
    const QString shots = qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
};

// The first page shows every section: the album rows, the daily grid of
// three rows with one column per 300 points, and the end line.
TEST_F(HomeScreens, HomePageShowsItsSectionsAtBothSizes)
{
    // Eight windows in turn, two sizes by two languages by two themes, over the same library. A
    // failed ASSERT ends the test and skips the remaining combinations.
    for (const QSize size : { QSize(1280, 720), QSize(1920, 1080) }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            for (const bool dark : { false, true }) {
                Window& w = open(language, dark, size);
                // open() only expects and can't stop the test, so a missing window is caught here.
                ASSERT_NE(w.window, nullptr);
                ASSERT_TRUE(w.shown(u"homePage"_s));
                ASSERT_TRUE(w.shown(u"homeRecentlyAdded"_s));
                ASSERT_TRUE(w.shown(u"homeDaily"_s));
                EXPECT_TRUE(w.shown(u"homeRecentlyPlayed"_s));
                EXPECT_TRUE(w.shown(u"homeRandomAlbums"_s));
                QQuickItem* daily = w.find(u"homeDaily"_s);
                // Taken from the real width of the grid, not the window's: 650 gives 2 columns and
                // so 6 cells, 1200 gives 3 columns and 9 cells.
                const int columns = HomeViewModel::dailyColumns(daily->width());
                EXPECT_EQ(visibleCount(u"homeDailyCell"_s), 3 * columns) << daily->width();
                EXPECT_GT(visibleCount(u"homeTile"_s), 4);
                // The grid fits its width.
                for (QQuickItem* cell : w.findAll(u"homeDailyCell"_s)) {
                    if (cell->isVisible()) {
                        EXPECT_LE(w.box(cell).right(), w.box(daily).right() + 17);
                    }
                }
                // Each album row's scroll bar runs under its tiles' artist lines.
                for (const QString& name : { u"homeRecentlyAdded"_s, u"homeRandomAlbums"_s }) {
                    QQuickItem* row = w.find(name);
                    ASSERT_NE(row, nullptr);
                    QQuickItem* bar = nullptr;
                    QList<QQuickItem*> subtitles;
                    // Walks the visual tree breadth first from this row alone. Both rows use the
                    // same object names, so a search of the whole window could pair one row's bar
                    // with the other's tiles.
                    for (QList<QQuickItem*> queue { row }; !queue.isEmpty();) {
                        QQuickItem* item = queue.takeFirst();
                        if (item->objectName() == u"homeRowScrollBar"_s)
                            bar = item;
                        if (item->objectName() == u"tileSubtitle"_s && item->isVisible())
                            subtitles.append(item);
                        queue.append(item->childItems());
                    }
                    ASSERT_NE(bar, nullptr) << name.toStdString();
                    // Without a subtitle the loop below would pass having compared nothing.
                    EXPECT_FALSE(subtitles.isEmpty()) << name.toStdString();
                    for (QQuickItem* subtitle : subtitles)
                        EXPECT_LE(w.box(subtitle).bottom(), w.box(bar).top()) << name.toStdString();
                }
                w.shoot(shots, u"home-"_s + variant(language, dark, size));
            }
        }
    }
}

TEST_F(HomeScreens, RefreshIsDisabledWhileLoadingAndAlbumTilesOpenTheirList)
{
    Window& w = open(AppLanguage::english, false, { 1280, 720 });
    QQuickItem* refresh = w.find(u"pageAction0"_s);
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(refresh->isEnabled());
    // Copied before the click, because the refresh overwrites it.
    const QString seed = settings->dataFetchSettings.suggestionListId;
    // Emits the button's signal directly, without a mouse event. The loading state is read before
    // events are processed, while the loaders are still out.
    QMetaObject::invokeMethod(refresh, "clicked");
    EXPECT_TRUE(w.home->model()->isHomeLoading());
    QCoreApplication::processEvents();
    EXPECT_FALSE(refresh->isEnabled()) << "no second refresh while the loaders run";
    // A refresh draws a new seed even on the same day, where a plain reload keeps the old one.
    EXPECT_NE(settings->dataFetchSettings.suggestionListId, seed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.home->model()->isHomeLoading(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(refresh->isEnabled());

    // A click on the first Recently Added tile opens that album's list.
    QQuickItem* row = w.find(u"homeRecentlyAdded"_s);
    // The point 60 right and 80 down from the row's corner has to lie on the first tile; a layout
    // change that moves the tile breaks the click.
    const QPointF inRow = w.box(row).topLeft() + QPointF(60, 80);
    QTest::mouseClick(w.window, Qt::LeftButton, {}, inRow.toPoint());
    w.settle(200ms);
    EXPECT_TRUE(w.shell->router()->currentLocation().startsWith(u"/songs?type=album"_s))
        << w.shell->router()->currentLocation().toStdString();
}

// The task panel with a download running, the manager mid-download, and the
// two dialogs; each shot is looked at by a person.
class TaskScreens : public HomeScreens, public testing::WithParamInterface<std::pair<AppLanguage, bool>>
{
};

TEST_P(TaskScreens, TaskPanelDownloadManagerAndDialogs)
{
    downloadLibrary.library = repository;
    DownloadQueueContext context { .library = downloadLibrary, .connectivity = Connectivity::none() };
    context.bus = &bus;
    // Built before open(), which passes the raw pointer on to the home services.
    queue = std::make_unique<DownloadQueue>(std::move(context));
    // Six songs are queued, the number of rows awaited on the downloads page below.
    runTask(queue->enqueueDownloads(songs.mid(0, 6), AudioQuality::origin));
    settings->transformSettings.lastDownloadPath = dir.filePath(u"Music/Downloads"_s);
    // The folder is really created, since the picker is later expected to open at it.
    QDir().mkpath(*settings->transformSettings.lastDownloadPath);
    {
        {
            const auto [language, dark] = GetParam();
            const QString name = variant(language, dark, { 1280, 720 });
            Window& w = open(language, dark, { 1280, 720 });
            // Two tasks run together, so the panel has to choose: it shows the download and drops
            // the loading task, which leaves one row.
            registry.apply({ BackgroundTaskType::loadingData, true, true, 0,
                pickText(u"Syncing album data (12)"_s, u"同步专辑数据中（12）"_s), std::nullopt });
            registry.apply({ BackgroundTaskType::downloadAudio, true, true, 6, std::nullopt, u"/downloads"_s });
            w.settle(100ms);
            waitUntil([&] { return bool(w.shown(u"backgroundTaskStrip"_s)); }, 20s);
            EXPECT_TRUE(w.shown(u"backgroundTaskStrip"_s));
            OverlayPanelViewModel* panel = w.shell->frame()->overlayPanel();
            // Not awaited: the test goes on while the panel is up and takes it down itself with
            // hidePanel.
            auto shown = panel->showPanel({ nullptr, QUrl(u"qrc:/Tolvane/BackgroundTasksPanel.qml"_s), {} });
            w.settle(400ms);
            waitUntil([&] { return (visibleCount(u"backgroundTaskRow"_s)) == (1); }, 20s);
            EXPECT_EQ(visibleCount(u"backgroundTaskRow"_s), 1) << "loading data is left out beside the download";
            w.shoot(shots, u"task-panel-"_s + name);
            runTask(panel->hidePanel());

            ASSERT_TRUE(w.shell->router()->go(u"/downloads"_s));
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.home->downloads()->rows().size() == 6; }, 10000));
            w.settle(300ms);
            // A changed copy, at 1,000,000 of 4,000,000 bytes or a quarter, is fired on the bus as
            // progress. The row count must stay 6 afterwards: the update belongs to an existing
            // row and adds no seventh.
            auto live = std::make_shared<DownloadTask>(w.home->downloads()->rows().first().task);
            live->status = DownloadStatus::downloading;
            live->totalBytes = 4000000;
            live->downloadedBytes = 1000000;
            bus.fire(live);
            w.settle(200ms);
            waitUntil([&] { return (visibleCount(u"downloadRow"_s)) == (6); }, 20s);
            EXPECT_EQ(visibleCount(u"downloadRow"_s), 6);
            w.shoot(shots, u"downloads-"_s + name);

            const QVariantList one { QVariant::fromValue(songs.first()) };
            auto download = panel->showPanel(
                { nullptr, QUrl(u"qrc:/Tolvane/DownloadSettingsDialog.qml"_s), { { u"songs"_s, one } } });
            w.settle(400ms);
            waitUntil([&] { return (w.home->files()->qualities()->count()) == (5); }, 20s);
            EXPECT_EQ(w.home->files()->qualities()->count(), 5);
            // The model's count and the drawn chips are checked apart, so a quality that is
            // offered but not drawn shows up.
            EXPECT_EQ(visibleCount(u"qualityChip"_s), 5);
            w.shoot(shots, u"download-dialog-"_s + name);
            // "Change" opens the folder picker at the folder in force.
            QQuickItem* change = w.find(u"changeLocation"_s);
            ASSERT_NE(change, nullptr);
            QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(change).center().toPoint());
            // Looked up as a plain QObject below the dialog, because w.find returns only visual
            // items.
            QObject* picker = w.find(u"downloadSettingsDialog"_s)->findChild<QObject*>(u"downloadFolderPicker"_s);
            ASSERT_NE(picker, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return picker->property("visible").toBool(); }, 5000));
            EXPECT_EQ(
                picker->property("currentFolder").toUrl().toLocalFile(), *settings->transformSettings.lastDownloadPath);
            w.settle(600ms);
            w.shoot(shots, u"folder-picker-"_s + name);
            // Cancelling must leave the download folder as it was, which the check below confirms.
            QMetaObject::invokeMethod(picker, "reject");
            w.settle(200ms);
            EXPECT_EQ(w.home->files()->downloadLocation(), *settings->transformSettings.lastDownloadPath);
            runTask(panel->hidePanel());
            auto remove = panel->showPanel(
                { nullptr, QUrl(u"qrc:/Tolvane/DeleteLocalFilesDialog.qml"_s), { { u"songs"_s, one } } }, true);
            w.settle(400ms);
            waitUntil([&] { return bool(w.shown(u"alsoDeleteFromServer"_s)); }, 20s);
            EXPECT_TRUE(w.shown(u"alsoDeleteFromServer"_s)) << "a Jellyfin server deletes songs";
            w.shoot(shots, u"delete-dialog-"_s + name);
            runTask(panel->hidePanel());
        }
    }
}

// Each pair is language and dark theme, in the order the test unpacks them. The size is fixed in
// the test, so there are four runs.
INSTANTIATE_TEST_SUITE_P(Looks, TaskScreens,
    testing::Values(std::pair(AppLanguage::english, false), std::pair(AppLanguage::english, true),
        std::pair(AppLanguage::chinese, false), std::pair(AppLanguage::chinese, true)));

} // namespace
