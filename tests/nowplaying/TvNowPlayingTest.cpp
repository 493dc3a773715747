// The TV now-playing page: its controller in the remote's form on a clock the test moves (the 15 s idle
// rule, the seek bar's 2 s steps, the keep-screen-on share), and the page in
// the real shell driven by key presses.

#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "core/Texts.h"
#include "nowplaying/NowPlaying.h"
#include "nowplaying/NowPlayingController.h"
#include "playback/PlaybackTestSupport.h"
#include "playback/PlayerGlobals.h"
#include "shell/AppFrame.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Router.h"
#include "shell/Scheduler.h"
#include "shell/Shell.h"
#include "shell/SimilarSongsViewModel.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeNowPlayingWindow.h"
#include "support/FakePlaybackRate.h"
#include "support/FakeServerList.h"
#include "support/FakeTvMode.h"
#include "support/QmlWindow.h"
#include "support/TestTask.h"

#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

class SeekingPlayer : public IdlePlayer
{
public:
    using IdlePlayer::IdlePlayer;
    QCoro::Task<void> seek(std::chrono::milliseconds position) override
    {
        commands.append(u"seek "_s + QString::number(position.count()));
        co_return;
    }
    QCoro::Task<void> play() override
    {
        commands.append(u"play"_s);
        co_return;
    }
    QCoro::Task<void> togglePlayPause() override
    {
        commands.append(u"toggle"_s);
        co_return;
    }
    QStringList commands;
};

// The player side with one player, a song of 200 s at 10 s, paused.
struct TvPlayback
{
    TvPlayback()
        : globals(bus)
    {
        auto local = std::make_unique<SeekingPlayer>(bus);
        player = local.get();
        globals.addPlayer(PlayerType::local, std::move(local));
        globals.setPlayersReady(true);
        globals.queueController().setQueue(queueOf(3, 0));
        globals.state().setCurrentEntry(entry(u"s0"_s));
        globals.state().setDuration(200s);
        globals.state().setPosition(PositionInfo { 10s, 0ms, 200s });
        drainEvents();
    }

    std::unique_ptr<NowPlaying> makeServices()
    {
        rate.rate = 1.5;
        NowPlaying::Sources sources { .window = window, .playbackPanels = { .rate = rate, .window = window } };
        sources.bar.players = &globals;
        sources.bar.bus = &bus;
        sources.bar.panelOpen = &panelOpen;
        sources.scheduler = &clock;
        return std::make_unique<NowPlaying>(std::move(sources));
    }

    EventBus bus;
    PlayerGlobals globals;
    SeekingPlayer* player = nullptr;
    ManualScheduler clock;
    FakeNowPlayingWindow window;
    FakePlaybackRate rate;
    std::map<const void*, bool>& screenKept = window.screenKept;
    bool& overlay = window.overlay;
    FlagNotifier panelOpen;
};

} // namespace

TEST(TvNowPlaying, ControlsHideAfterFifteenQuietSecondsOnlyWhileTheSongIsShown)
{
    TvPlayback playback;
    auto services = playback.makeServices();
    NowPlayingController page;
    page.setTvForm(true);
    page.setServices(services.get());
    QSignalSpy focusPlay(&page, &NowPlayingController::focusPlayPause);
    QSignalSpy hidden(&page, &NowPlayingController::controlsHiddenChanged);
    EXPECT_EQ(page.blurredCover(), nullptr) << "the remote's page draws the panel's blurred cover";
    // Only being on screen holds the lock, not the desktop page's open view.
    playback.panelOpen.setValue(true);
    EXPECT_FALSE(playback.screenKept[&page]);
    playback.panelOpen.setValue(false);
    // Off screen nothing runs.
    playback.clock.advance(20000);
    EXPECT_FALSE(page.controlsHidden());
    page.setOnScreen(true);
    EXPECT_TRUE(playback.screenKept[&page]);

    playback.clock.advance(14999);
    EXPECT_FALSE(page.controlsHidden());
    playback.clock.advance(1);
    EXPECT_TRUE(page.controlsHidden());
    EXPECT_EQ(focusPlay.count(), 1);
    ASSERT_EQ(hidden.count(), 1);
    EXPECT_TRUE(hidden.first().first().toBool());
    EXPECT_EQ(playback.clock.pendingCount(), 0u);

    // A key brings them back, on play/pause, and starts the 15 s again.
    page.keyActivity();
    EXPECT_FALSE(page.controlsHidden());
    EXPECT_EQ(focusPlay.count(), 2);
    playback.clock.advance(10000);
    page.keyActivity();
    playback.clock.advance(10000);
    EXPECT_FALSE(page.controlsHidden());
    playback.clock.advance(5000);
    EXPECT_TRUE(page.controlsHidden());

    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<void()> undo;
    };
    const Case keeps[] = {
        { "similar songs shown", [&] { page.toggleSection(1); }, [&] { page.toggleSection(1); } },
        { "queue shown", [&] { page.toggleSection(2); }, [&] { page.toggleSection(2); } },
        { "overlay panel open", [&] { playback.overlay = true; }, [&] { playback.overlay = false; } },
        { "inactive tab", [&] { page.setActive(false); }, [&] { page.setActive(true); } },
    };
    for (const Case& c : keeps) {
        SCOPED_TRACE(c.name);
        page.keyActivity();
        c.set();
        page.keyActivity();
        playback.clock.advance(30000);
        EXPECT_FALSE(page.controlsHidden());
        c.undo();
    }
    EXPECT_EQ(page.section(), 0);
    page.toggleSection(2);
    EXPECT_TRUE(page.queueSelected());
    page.toggleSection(1);
    EXPECT_TRUE(page.similarSelected());
    EXPECT_FALSE(page.queueSelected());
    page.toggleSection(1);
    EXPECT_EQ(page.section(), 0);

    // Leaving the screen stops the timer and gives the lock back.
    page.keyActivity();
    page.setOnScreen(false);
    EXPECT_FALSE(playback.screenKept[&page]);
    EXPECT_EQ(playback.clock.pendingCount(), 0u);
}

TEST(TvNowPlaying, TheSeekBarStepsTwoSecondsAndSeeksOnSelect)
{
    TvPlayback playback;
    auto services = playback.makeServices();
    NowPlayingController page;
    page.setTvForm(true);
    page.setServices(services.get());
    for (int i = 0; i < 3; ++i)
        page.seekStep(1);
    EXPECT_EQ(page.offsetSeconds(), 6);
    EXPECT_EQ(page.pendingPositionMs(), 16000);
    EXPECT_EQ(NowPlayingController::clockText(page.pendingPositionMs()), u"00:16"_s);
    page.commitSeek();
    drainEvents();
    EXPECT_EQ(playback.player->commands, (QStringList { u"seek 16000"_s, u"play"_s }));
    EXPECT_EQ(page.offsetSeconds(), 0);

    // Past the start it stops at 0, past the end at the duration.
    for (int i = 0; i < 8; ++i)
        page.seekStep(-1);
    EXPECT_EQ(page.pendingPositionMs(), 0);
    page.seekFocusChanged(false);
    EXPECT_EQ(page.offsetSeconds(), 0);
    for (int i = 0; i < 100; ++i)
        page.seekStep(1);
    EXPECT_EQ(page.pendingPositionMs(), 200000);
    // The song ending drops the pending offset.
    playback.globals.state().reportTrackCompleted(true);
    EXPECT_EQ(page.offsetSeconds(), 0);

    // While playing, Select only seeks.
    playback.player->commands.clear();
    playback.globals.state().setPlaying(true);
    page.seekStep(1);
    page.commitSeek();
    drainEvents();
    EXPECT_EQ(playback.player->commands, QStringList { u"seek 12000"_s });

    EXPECT_EQ(NowPlayingController::clockText(0), u"00:00"_s);
    EXPECT_EQ(NowPlayingController::clockText(6000 * 1000 + 5000), u"100:05"_s);
}

namespace {

// The shell in TV mode on its own engine, with the now-playing services on
// the test's clock, showing the route "/now_playing".
class TvWindow : public qmltest::WindowProbe
{
public:
    TvWindow(TvPlayback& playback, AppLanguage language, bool dark, bool tvMode = true)
    {
        qmltest::registerTypesOnce();
        setCurrentLanguage(language);
        Shell::Parts parts(tvForm);
        parts.links = &links;
        parts.servers = &serverList;
        tvForm.on = tvMode;
        shell = std::make_unique<Shell>(std::move(parts));
        shell->theme()->apply(QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        services = playback.makeServices();
        shell->installOn(engine);
        services->installOn(engine);
        engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        window = qmltest::showRootWindow(engine, QSize(1920, 1080), true);
    }
    ~TvWindow() { setCurrentLanguage(AppLanguage::english); }

    // The view the overlay panel shows now.
    QQuickItem* panelItem() const
    {
        QQuickItem* layer = find(u"overlayPanel"_s);
        return layer ? layer->property("panelItem").value<QQuickItem*>() : nullptr;
    }
    QQuickItem* focused() const { return window ? window->activeFocusItem() : nullptr; }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    // A song tile takes its edges from the cell it recorded once the focus
    // settled: a key on a tile waits for that record, as a remote's next
    // press comes well after it.
    void key(Qt::Key key)
    {
        for (QQuickItem* item = focused(); item; item = item->parentItem()) {
            if (item->metaObject()->indexOfMethod("focusedRow()") < 0)
                continue;
            waitUntil(
                [item] {
                    QVariant row;
                    QMetaObject::invokeMethod(item, "focusedRow", Q_RETURN_ARG(QVariant, row));
                    return row.toInt() == item->property("focusRow").toInt();
                },
                20s);
            break;
        }
        QTest::keyClick(window, key);
        QCoreApplication::processEvents();
    }

    // The window's form; declared first, it outlives the shell.
    FakeTvMode tvForm;
    // Declared before the shell, which uses them until it goes: the links it
    // would open and the configured servers.
    FakeLinkOpener links;
    FakeServerList serverList = FakeServerList::one();
    std::unique_ptr<Shell> shell;
    std::unique_ptr<NowPlaying> services;
    QQmlApplicationEngine engine;
};

NowPlaying* services(TvWindow& view)
{
    return view.services.get();
}

QString artifactsDir()
{
    return qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
}

} // namespace

using TvNowPlayingScreen = qmltest::WarningsTest;

TEST_F(TvNowPlayingScreen, DrivenByKeys)
{
    TvPlayback playback;
    TvWindow view(playback, AppLanguage::english, true);
    ASSERT_NE(view.window, nullptr);
    view.shell->router()->push(u"/now_playing"_s);
    ASSERT_TRUE(waitUntil([&] { return view.shown(u"tvNowPlayingPage"_s); }, 20s));
    QQuickItem* page = view.find(u"tvNowPlayingPage"_s);
    // Focus starts on play/pause; Select toggles playback.
    EXPECT_TRUE(waitUntil([&] { return view.focusedName() == u"tvPlayPause"_s; }, 20s))
        << view.focusedName().toStdString();
    view.key(Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(playback.player->commands, QStringList { u"toggle"_s });
    view.shoot(artifactsDir(), u"tv-now-playing-1920x1080-dark-en"_s);

    // The grid: Up reaches the seek bar, Up again the favourite, Up the song tile.
    view.key(Qt::Key_Up);
    EXPECT_EQ(view.focusedName(), u"tvSeekBar"_s);
    // Three steps right while paused show 6 s ahead; Select seeks there and plays.
    for (int i = 0; i < 3; ++i)
        view.key(Qt::Key_Right);
    QQuickItem* pending = view.find(u"tvSeekPending"_s);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->property("text").toString(), u"00:16"_s);
    playback.player->commands.clear();
    view.key(Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(playback.player->commands, (QStringList { u"seek 16000"_s, u"play"_s }));
    // Stepping, then leaving the bar, drops the pending offset.
    view.key(Qt::Key_Left);
    EXPECT_EQ(pending->property("text").toString(), u"00:08"_s);
    view.key(Qt::Key_Up);
    EXPECT_EQ(view.focusedName(), u"tvFavourite"_s);
    EXPECT_EQ(pending->property("text").toString(), u"00:10"_s);
    view.key(Qt::Key_Left);
    EXPECT_EQ(view.focusedName(), u"tvFavourite"_s);
    view.key(Qt::Key_Right);
    EXPECT_EQ(view.focusedName(), u"tvPlayMode"_s);
    // Into the song tile from below: its artist link; Left keeps it there,
    // Up walks to the title, and Up from the title leaves the tile.
    view.key(Qt::Key_Up);
    EXPECT_EQ(view.focusedName(), u"tvNowPlayingArtist"_s);
    view.key(Qt::Key_Left);
    EXPECT_EQ(view.focusedName(), u"tvNowPlayingArtist"_s);
    view.key(Qt::Key_Up);
    view.key(Qt::Key_Up);
    EXPECT_EQ(view.focusedName(), u"tvNowPlayingTitle"_s);
    view.key(Qt::Key_Right);
    EXPECT_EQ(view.focusedName(), u"tvNowPlayingTitle"_s);
    view.key(Qt::Key_Down);
    view.key(Qt::Key_Down);
    EXPECT_EQ(view.focusedName(), u"tvNowPlayingArtist"_s);
    view.key(Qt::Key_Down);
    EXPECT_EQ(view.focusedName(), u"tvFavourite"_s);

    // 15 s without a key: the controls slide away and the time strip shows.
    QQuickItem* strip = view.find(u"tvTimeStrip"_s);
    ASSERT_NE(strip, nullptr);
    playback.clock.advance(15000);
    EXPECT_TRUE(waitUntil([&] { return page->property("controlsHidden").toBool(); }, 20s));
    EXPECT_TRUE(waitUntil([&] { return view.focusedName() == u"tvPlayPause"_s; }, 20s))
        << view.focusedName().toStdString();
    EXPECT_TRUE(waitUntil([&] { return strip->isVisible(); }, 20s));
    QQuickItem* controls = view.find(u"tvNowPlayingControls"_s);
    ASSERT_NE(controls, nullptr);
    // The controls slide out of the window.
    EXPECT_TRUE(waitUntil([&] { return view.box(controls).top() >= 1080 - 0.5; }, 20s)) << view.box(controls).top();
    view.shoot(artifactsDir(), u"tv-now-playing-hidden-1920x1080-dark-en"_s);
    view.key(Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return !page->property("controlsHidden").toBool(); }, 20s));
    EXPECT_TRUE(waitUntil([&] { return view.box(controls).bottom() <= 1080 + 0.5; }, 20s))
        << view.box(controls).bottom();

    // The section buttons: the queue, then back to the song.
    view.key(Qt::Key_Right);
    view.key(Qt::Key_Right);
    view.key(Qt::Key_Right);
    EXPECT_EQ(view.focusedName(), u"tvPlayQueueButton"_s);
    view.key(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return view.shown(u"tvPlayQueue"_s); }, 20s));
    // With the queue shown the controls stay.
    playback.clock.advance(30000);
    EXPECT_FALSE(page->property("controlsHidden").toBool());
    // Up from the controls enters the queue at the current entry, its cover
    // grown; Right walks on and stops at the last, Left on the first stays.
    view.key(Qt::Key_Up);
    view.key(Qt::Key_Up);
    view.key(Qt::Key_Up);
    EXPECT_EQ(view.focusedName(), u"tvQueueEntry0Cover"_s);
    view.settle(300ms);
    view.shoot(artifactsDir(), u"tv-now-playing-queue-1920x1080-dark-en"_s);
    view.key(Qt::Key_Right);
    EXPECT_EQ(view.focusedName(), u"tvQueueEntry1Cover"_s);
    view.key(Qt::Key_Right);
    view.key(Qt::Key_Right);
    EXPECT_EQ(view.focusedName(), u"tvQueueEntry2Cover"_s);
    view.key(Qt::Key_Down);
    EXPECT_EQ(view.focusedName(), u"tvQueueEntry2Title"_s);
    view.key(Qt::Key_Left);
    EXPECT_EQ(view.focusedName(), u"tvQueueEntry1Cover"_s);
    view.key(Qt::Key_Left);
    view.key(Qt::Key_Left);
    EXPECT_EQ(view.focusedName(), u"tvQueueEntry0Cover"_s);
    // Select on another entry's cover plays it.
    view.key(Qt::Key_Right);
    playback.player->commands.clear();
    view.key(Qt::Key_Return);
    drainEvents();
    EXPECT_TRUE(waitUntil([&] { return services(view)->bar()->currentIndex() == 1; }, 20s))
        << services(view)->bar()->currentIndex();
    // Down from the artist goes to the controls.
    view.key(Qt::Key_Down);
    view.key(Qt::Key_Down);
    view.key(Qt::Key_Down);
    view.key(Qt::Key_Down);
    EXPECT_EQ(view.focusedName(), u"tvFavourite"_s);
    for (const Qt::Key key : { Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right })
        view.key(key);
    EXPECT_EQ(view.focusedName(), u"tvPlayQueueButton"_s);
    view.key(Qt::Key_Left);
    EXPECT_EQ(view.focusedName(), u"tvSimilarSongsButton"_s);
    view.key(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return view.shown(u"tvSimilarSongs"_s); }, 20s));
    view.shoot(artifactsDir(), u"tv-now-playing-similar-1920x1080-dark-en"_s);

    // As the route, Back closes the page.
    const int depth = view.shell->router()->depth();
    view.key(Qt::Key_Back);
    EXPECT_TRUE(waitUntil([&] { return view.shell->router()->depth() == depth - 1; }, 20s))
        << view.shell->router()->depth();
}

TEST_F(TvNowPlayingScreen, FitsInBothLanguages)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        TvPlayback playback;
        TvWindow view(playback, language, false);
        ASSERT_NE(view.window, nullptr);
        view.shell->router()->push(u"/now_playing"_s);
        const QRectF window(0, 0, 1920, 1080);
        for (const QString& name : { u"tvFavourite"_s, u"tvSeekBar"_s, u"tvPrevious"_s, u"tvPlayPause"_s, u"tvNext"_s,
                 u"tvSimilarSongsButton"_s, u"tvPlayQueueButton"_s, u"tvNowPlayingLyrics"_s }) {
            // The page slides in: on a loaded machine it may still be on its way.
            EXPECT_TRUE(waitUntil(
                [&] {
                    QQuickItem* item = view.find(name);
                    return item && window.contains(view.box(item));
                },
                20s))
                << name.toStdString();
        }
        // The section buttons do not run into the transport buttons.
        EXPECT_LT(view.box(view.find(u"tvNext"_s)).right(), view.box(view.find(u"tvSimilarSongsButton"_s)).left());
        view.shoot(artifactsDir(),
            u"tv-now-playing-1920x1080-light-"_s + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s));
        // The queue's tiles: cover, title, album and artist inside the window.
        QMetaObject::invokeMethod(view.find(u"tvPlayQueueButton"_s), "clicked");
        ASSERT_TRUE(waitUntil([&] { return view.shown(u"tvPlayQueue"_s); }, 20s));
        for (const QString& name : { u"tvQueueEntry0Cover"_s, u"tvQueueEntry0Title"_s, u"tvQueueEntry0Artist"_s }) {
            EXPECT_TRUE(waitUntil(
                [&] {
                    QQuickItem* item = view.find(name);
                    return item && window.contains(view.box(item));
                },
                20s))
                << name.toStdString();
        }
        ASSERT_NE(view.find(u"tvQueueEntry0Artist"_s), nullptr);
        EXPECT_TRUE(waitUntil(
            [&] {
                return view.box(view.find(u"tvQueueEntry0Artist"_s)).bottom()
                    <= view.box(view.find(u"tvNowPlayingControls"_s)).top() + 0.5;
            },
            20s));
        view.shoot(artifactsDir(),
            u"tv-now-playing-queue-1920x1080-light-"_s + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s));
    }
}

namespace {

std::shared_ptr<LibrarySong> suggestion(
    const QString& id, const QString& title, const QString& artist, const QString& album)
{
    auto song = std::make_shared<LibrarySong>();
    song->id = id;
    song->rowId = u"subsonic_1_0_"_s + id;
    song->title = title;
    song->artists = { artist };
    song->album = album;
    song->albumId = u"al-"_s + album;
    return song;
}

} // namespace

// The similar songs are song tiles: cover, title, album and artist links that
// take the focus, the playing song marked; Right at a tile's edge walks on.
TEST_F(TvNowPlayingScreen, SimilarSongsAreSongTilesWithTheirLinks)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        TvPlayback playback;
        TvWindow view(playback, language, language == AppLanguage::english);
        ASSERT_NE(view.window, nullptr);
        auto playing = suggestion(u"s0"_s, u"Title s0"_s, u"Ada Vale"_s, u"Harbour Lights"_s);
        playing->rowId = u"s0"_s;
        view.shell->frame()->similarSongs()->setLists({},
            { playing, suggestion(u"s2"_s, u"晴天"_s, u"周杰伦"_s, u"叶惠美"_s),
                suggestion(u"s3"_s, u"Ember"_s, u"Bram Oster"_s, u""_s) });
        view.shell->router()->push(u"/now_playing"_s);
        ASSERT_TRUE(waitUntil([&] { return view.focusedName() == u"tvPlayPause"_s; }, 20s))
            << view.focusedName().toStdString();
        view.key(Qt::Key_Right);
        view.key(Qt::Key_Right);
        ASSERT_EQ(view.focusedName(), u"tvSimilarSongsButton"_s);
        view.key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return view.shown(u"tvSimilarSongs"_s); }, 20s));
        for (int i = 0; i < 3; ++i)
            view.key(Qt::Key_Up);
        EXPECT_EQ(view.focusedName(), u"tvSimilarEntry0Cover"_s);
        view.key(Qt::Key_Down);
        EXPECT_EQ(view.focusedName(), u"tvSimilarEntry0Title"_s);
        EXPECT_TRUE(view.shown(u"tvSimilarEntry0Playing"_s)) << "the song that plays is marked";
        view.key(Qt::Key_Down);
        EXPECT_EQ(view.focusedName(), u"tvSimilarEntry0Album"_s);
        view.key(Qt::Key_Down);
        EXPECT_EQ(view.focusedName(), u"tvSimilarEntry0Artist"_s);
        ASSERT_NE(view.find(u"tvSimilarEntry1Artist"_s), nullptr);
        EXPECT_EQ(view.find(u"tvSimilarEntry1Artist"_s)->property("text").toString(), u"周杰伦"_s);
        EXPECT_FALSE(view.shown(u"tvSimilarEntry1Playing"_s));
        view.key(Qt::Key_Right);
        EXPECT_EQ(view.focusedName(), u"tvSimilarEntry1Cover"_s);
        view.settle(300ms);
        view.shoot(artifactsDir(),
            u"tv-now-playing-similar-tiles-1920x1080-"_s
                + (language == AppLanguage::chinese ? u"light-zh"_s : u"dark-en"_s));
        // Down from the last row leaves for the controls.
        for (int i = 0; i < 4; ++i)
            view.key(Qt::Key_Down);
        EXPECT_EQ(view.focusedName(), u"tvFavourite"_s);
    }
}

// The now-playing panel with its suggestions and the speed and sleep-timer
// sheets over it, at 1920 x 1080 in both themes and languages.
TEST_F(TvNowPlayingScreen, SuggestionsAndPlaybackSheetsOnTheDesktop)
{
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            const QString variant
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SCOPED_TRACE(variant.toStdString());
            TvPlayback playback;
            TvWindow view(playback, language, dark, false);
            ASSERT_NE(view.window, nullptr);
            SimilarSongsViewModel* suggestions = view.shell->frame()->similarSongs();
            suggestions->setLists(
                { suggestion(u"h1"_s, u"Low Water"_s, u"Ada Vale"_s, u"Harbour Lights"_s),
                    suggestion(u"h2"_s, u"A title long enough to wrap onto a second line in the list of hot songs"_s,
                        u"Ada Vale"_s, u"Harbour Lights"_s) },
                { suggestion(u"s1"_s, u"Salt Wind"_s, u"Ada Vale"_s, u"Harbour Lights"_s),
                    suggestion(u"s2"_s, u"晴天"_s, u"周杰伦"_s, u"叶惠美"_s),
                    suggestion(u"s3"_s, u"Ember"_s, u"Bram Oster"_s, u""_s),
                    suggestion(u"s4"_s, u"Not shown"_s, u"Bram Oster"_s, u"Night Fires"_s) });
            playback.panelOpen.setValue(true);
            services(view)->panel()->setShowSuggestions(true);
            // The panel and its list come up on the next frames: on a loaded
            // machine that may take a while.
            ASSERT_TRUE(waitUntil([&] { return view.find(u"nowPlayingPanelSuggestions"_s) != nullptr; }, 20s));
            QQuickItem* list = view.find(u"nowPlayingPanelSuggestions"_s);
            EXPECT_TRUE(waitUntil([&] { return list->isVisible(); }, 20s));
            const QRectF window(0, 0, 1920, 1080);
            // The panel slides in: on a loaded machine it may still be on its way.
            EXPECT_TRUE(waitUntil([&] { return window.contains(view.box(list)); }, 20s));
            // The first three similar songs and the hot songs.
            EXPECT_EQ(suggestions->similarRows()->rowCount(), 3);
            view.shoot(artifactsDir(), u"now-playing-panel-suggestions-1920x1080-"_s + variant);

            OverlayPanelViewModel* overlay = view.shell->frame()->overlayPanel();
            auto speed = overlay->showPanel({ nullptr, QUrl(u"qrc:/Tolvane/PlaybackSpeedDialog.qml"_s), {} }, false);
            ASSERT_TRUE(waitUntil([&] { return view.find(u"playbackSpeedCurrent"_s) != nullptr; }, 20s));
            QQuickItem* current = view.find(u"playbackSpeedCurrent"_s);
            EXPECT_EQ(current->property("text").toString(),
                language == AppLanguage::chinese ? u"当前: 1.5x"_s : u"Current: 1.5x"_s);
            ASSERT_NE(view.panelItem(), nullptr);
            // The sheet slides in.
            EXPECT_TRUE(waitUntil([&] { return window.contains(view.box(view.panelItem())); }, 20s));
            view.shoot(artifactsDir(), u"speed-sheet-1920x1080-"_s + variant);
            runTask(overlay->hidePanel());
            view.settle(300ms);

            auto sleep = overlay->showPanel(
                { nullptr, QUrl(u"qrc:/Tolvane/SleepTimerPanel.qml"_s), { { u"confirmWithToast"_s, true } } }, false);
            ASSERT_TRUE(waitUntil([&] { return view.find(u"sleepTimerGrid"_s) != nullptr; }, 20s));
            QQuickItem* grid = view.find(u"sleepTimerGrid"_s);
            EXPECT_TRUE(waitUntil(
                [&] { return view.panelItem() && view.box(view.panelItem()).contains(view.box(grid)); }, 20s));
            EXPECT_TRUE(waitUntil([&] { return view.shown(u"sleepTimerStopAfterSong"_s); }, 20s));
            EXPECT_TRUE(
                waitUntil([&] { return view.focused() && view.focused()->property("minutes").toInt() == 60; }, 20s));
            view.shoot(artifactsDir(), u"sleep-sheet-1920x1080-"_s + variant);
            runTask(overlay->hidePanel());
            view.settle(300ms);
        }
    }
}

// The desktop queue sheet of a long queue opens on its current song, wherever
// that song is: its row shows in the sheet (the last one may be cut by the
// sheet's lower edge), among other rows.
TEST_F(TvNowPlayingScreen, TheQueueSheetOfALongQueueOpensOnItsCurrentRow)
{
    for (const int current : { 0, 3, 300, 499 }) {
        SCOPED_TRACE(current);
        TvPlayback playback;
        playback.globals.queueController().setQueue(queueOf(500, current));
        playback.globals.state().setCurrentEntry(entry(u"s"_s + QString::number(current)));
        drainEvents();
        TvWindow view(playback, AppLanguage::english, true, false);
        ASSERT_NE(view.window, nullptr);
        OverlayPanelViewModel* overlay = view.shell->frame()->overlayPanel();
        auto shown = overlay->showPanel({ nullptr, QUrl(u"qrc:/Tolvane/PlayQueuePanel.qml"_s), {} }, false);
        view.settle(300ms);
        QQuickItem* list = view.find(u"queueList"_s);
        ASSERT_NE(list, nullptr);
        const QString name = u"queueRow"_s + QString::number(current);
        const auto rowShown = [&] {
            const QRectF sheet = view.box(list);
            for (QQuickItem* row : view.findAll(name)) {
                if (row->isVisible() && sheet.intersects(view.box(row)))
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(waitUntil(rowShown, 5s)) << "contentY " << list->property("contentY").toDouble()
                                             << ", contentHeight " << list->property("contentHeight").toDouble();
        EXPECT_GT(list->property("count").toInt(), 0);
        if (current == 300)
            view.shoot(artifactsDir(), u"queue-sheet-500-songs-on-300"_s);
        runTask(overlay->hidePanel());
    }
}

// The desktop now-playing page with a downloaded song and a running sleep
// timer, and the queue sheet with the playing row, in both themes and languages.
TEST_F(TvNowPlayingScreen, TheDesktopPageAndQueueSheetMarkWhatPlays)
{
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            const QString variant
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SCOPED_TRACE(variant.toStdString());
            TvPlayback playback;
            QList<AudioInfo> songs;
            for (int i = 0; i < 4; ++i) {
                AudioInfo song = entry(u"s"_s + QString::number(i));
                song.artist = i == 2 ? QString() : u"Ada Vale"_s;
                if (i == 1)
                    song.title = u"A title long enough to scroll along the row of the queue sheet, on and on"_s;
                songs.append(song);
            }
            playback.globals.queueController().setQueue(PlayQueue(songs, 1, {}, u"list"_s, PlayMode::all));
            AudioInfo current = songs.at(1);
            current.album = u"Harbour Lights"_s;
            current.cachedFilePath = u"/music/s1.mp3"_s;
            playback.globals.state().setCurrentEntry(current);
            playback.globals.state().setPlaying(true);
            playback.globals.sleepTimer().startSleepTimer(std::chrono::minutes(12));
            drainEvents();
            TvWindow view(playback, language, dark, false);
            ASSERT_NE(view.window, nullptr);
            view.shell->router()->push(u"/now_playing"_s);
            ASSERT_TRUE(waitUntil([&] { return view.shown(u"nowPlayingSleepBadge"_s); }, 20s));
            EXPECT_TRUE(view.shown(u"nowPlayingLocalFile"_s));
            view.settle(300ms);
            view.shoot(artifactsDir(), u"now-playing-page-1920x1080-"_s + variant);

            OverlayPanelViewModel* overlay = view.shell->frame()->overlayPanel();
            auto shown = overlay->showPanel({ nullptr, QUrl(u"qrc:/Tolvane/PlayQueuePanel.qml"_s), {} }, false);
            // One scrolling row, the others cut.
            const auto visibleCount = [&](const QString& name) {
                int n = 0;
                for (QQuickItem* item : view.findAll(name))
                    n += item->isVisible() && item->width() > 0 ? 1 : 0;
                return n;
            };
            ASSERT_TRUE(waitUntil([&] { return visibleCount(u"queuePlayingMark"_s) == 1; }, 20s));
            EXPECT_EQ(visibleCount(u"queueCurrentText"_s), 1);
            EXPECT_EQ(visibleCount(u"queueRowText"_s), 3);
            view.settle(300ms);
            view.shoot(artifactsDir(), u"queue-sheet-playing-1920x1080-"_s + variant);
            runTask(overlay->hidePanel());
        }
    }
}
