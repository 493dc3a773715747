// The lyric settings page's model over a temporary settings file, with the
// status item's channel played by the test and an overlay that records what
// it is sent.

#include "settings/LyricSettings.h"

#include "core/Helpers.h"
#include "core/Texts.h"
#include "lyrics/DesktopLyricBridge.h"
#include "lyrics/StatusBarChannelHandler.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/MethodChannel.h"
#include "platform/OverlayWindowService.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "support/FakeDesktopLyricPlayback.h"
#include "support/FakeLyricDisplays.h"
#include "support/FakePlaybackControl.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Side = MethodMessenger::Side;

namespace {

// Stands in for the overlay window: it counts openings and closings and keeps the shared messages
// in order. Permission is granted at once and no coroutine here suspends, so the counters and the
// list are up to date as soon as a call returns.
class RecordingOverlay : public OverlayWindowService
{
public:
    int opens = 0;
    int closes = 0;
    QList<QJsonObject> shared;

    QCoro::Task<bool> isPermitted() override { co_return true; }
    QCoro::Task<void> open(QString) override
    {
        ++opens;
        co_return;
    }
    QCoro::Task<void> close() override
    {
        ++closes;
        co_return;
    }
    void share(const QJsonObject& message) override { shared.append(message); }
};

// The real status item handler and desktop lyric bridge run here, with only their far ends
// replaced. The handler talks through the messenger to the launcher side, which the test plays,
// and the bridge talks to the recording overlay. A page reaches both through displays, so a test
// can follow a setter to the call it causes.
class LyricSettings : public testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentLanguage(AppLanguage::english);
        store = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        settings = std::make_unique<AppSettings>(*store, credentials);
        runTask(settings->loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));

        // Calls are kept in order of arrival and answered with success. The handler is set before
        // the status item's own object is made, so a call from its constructor would be recorded
        // too.
        launcher.setMethodCallHandler([this](const MethodCall& call, MethodReply reply) {
            sent.append(call);
            reply(MethodResult::success());
        });
        statusBar = std::make_unique<StatusBarChannelHandler>(messenger, StatusBarContext { song, settings.get() });

        playing.song = u"Song - Artist"_s;
        // The window counts as being in the foreground, so in these tests it is the open settings
        // page that brings up the overlay.
        playing.background = false;
        bridge = std::make_unique<DesktopLyricBridge>(
            &overlay, DesktopLyricContext { .playback = playing, .settings = settings.get() });

        displays.statusItem = statusBar.get();
        displays.bridge = bridge.get();
        playback.playbackState.setPlaying(true);
        auto made
            = std::make_shared<SettingsContext>(SettingsContext { .playback = playback, .lyricDisplays = displays });
        made->settings = settings.get();
        context = made;
    }

    // The context must be set before pageOpened, which starts the page's work on the displays. The
    // drain lets that work finish, so a test can check the overlay right after this call.
    std::unique_ptr<LyricSettingsModel> openPage()
    {
        auto model = std::make_unique<LyricSettingsModel>();
        model->setContext(context);
        model->pageOpened();
        drain();
        return model;
    }

    // The groups as the next start reads them from the file.
    std::unique_ptr<AppSettings> reread()
    {
        // The fixture's first store stays open meanwhile, so this sees only what has reached the
        // file and not what is still waiting in memory.
        reopened = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        auto again = std::make_unique<AppSettings>(*reopened, credentials);
        runTask(again->loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));
        return again;
    }

    // One event can post another, so a few passes are made. They do not wait for a timer that is
    // still running, so a save delayed by a second stays pending across a drain.
    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Only the names, so that one comparison checks both which calls came and how many.
    QStringList methods() const
    {
        QStringList names;
        for (const MethodCall& call : sent)
            names.append(call.method);
        return names;
    }

    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<PreferencesStore> reopened;
    std::unique_ptr<AppSettings> settings;
    MethodMessenger messenger;
    MethodChannel launcher { messenger, statusBarChannelName, Side::launcher };
    QList<MethodCall> sent;
    // One song that plays, with no player to command.
    struct OneSong final : StatusBarPlayback
    {
        bool hasPlayer() const override { return false; }
        bool playing() const override { return true; }
        void togglePlayPause() override { }
        void next() override { }
        void previous() override { }
        std::optional<StatusBarSong> currentSong() const override
        {
            return StatusBarSong { u"1"_s, u"Song"_s, u"Artist"_s, u"i1"_s, true, {} };
        }
        QCoro::Task<bool> setFavourite(bool, QStringList) override { co_return false; }
        void setWindowTitle(const QString&) override { }
    } song;
    std::unique_ptr<StatusBarChannelHandler> statusBar;
    RecordingOverlay overlay;
    FakeDesktopLyricPlayback playing;
    std::unique_ptr<DesktopLyricBridge> bridge;
    // A song plays, the window is in the foreground.
    FakeLyricDisplays displays;
    FakePlaybackControl playback;
    std::shared_ptr<const SettingsContext> context;
};

} // namespace

TEST_F(LyricSettings, TheStatusItemFollowsItsSwitchAndADragOfTheWidthMakesOneUpdateAndOneSave)
{
    auto page = openPage();
    page->setStatusBarLyric(true);
    drain();
    // The list was not cleared after the page opened, so a single entry also shows that opening it
    // with the switch off sent nothing.
    ASSERT_EQ(methods(), QStringList { u"showStatusItems"_s });
    const QVariantMap shown = sent.first().arguments.toMap();
    EXPECT_EQ(
        shown.value(u"buttons"_s).toStringList(), (QStringList { u"previous"_s, u"pause"_s, u"next"_s, u"unlove"_s }));
    EXPECT_EQ(shown.value(u"width"_s).toDouble(), 300.0);

    // 300 down to 150, a step at a time: the item is rebuilt once.
    sent.clear();
    // The loop makes 150 moves, from 299 to 150, with no turn of the event loop between them.
    // finishStatusBarWidth ends the drag, and the one call that comes out carries the last width.
    for (int width = 299; width >= 150; --width)
        page->moveStatusBarWidth(width);
    page->finishStatusBarWidth();
    drain();
    ASSERT_EQ(methods(), QStringList { u"showStatusItems"_s });
    EXPECT_EQ(sent.first().arguments.toMap().value(u"width"_s).toDouble(), 150.0);
    EXPECT_TRUE(sent.first().arguments.toMap().value(u"buttons"_s).isNull()) << "the buttons stay as they were";
    EXPECT_EQ(reread()->playerSettings.macStatusBarWidth, 150);

    sent.clear();
    page->setStatusBarLyric(false);
    drain();
    EXPECT_EQ(methods(), QStringList { u"hideStatusItems"_s });
    // A width moved while the item is off changes nothing.
    page->moveStatusBarWidth(200);
    EXPECT_EQ(page->statusBarWidth(), 150);
    EXPECT_FALSE(reread()->playerSettings.enableStatusBarLyric);
}

TEST_F(LyricSettings, TheSwitchesAndTheDesktopStyleRoundTripThroughTheSettingsFile)
{
    auto page = openPage();
    page->setLockLyric(true);
    page->setIgnoreShortLyrics(true);
    page->setDesktopLyric(true);
    drain();
    EXPECT_EQ(overlay.opens, 1) << "turning the desktop lyrics on opens the overlay";
    page->setDisplayType(enumIndex(DesktopLyricDisplayType::doubleLine));
    page->setTextColor(2);
    // The file is read without waiting, so the switches, the display type and the colour are saved
    // at once, unlike the slider values, which wait a second.
    auto again = reread();
    EXPECT_TRUE(again->playerSettings.enableLockLyric);
    EXPECT_TRUE(again->lyricsSettings.ignoreShortLyrics);
    EXPECT_TRUE(again->playerSettings.enableDesktopLyric);
    EXPECT_EQ(again->playerSettings.desktopLyricDisplayType, DesktopLyricDisplayType::doubleLine);
    // The page takes an index into its colours, while the settings keep the colour itself as ARGB.
    EXPECT_EQ(again->playerSettings.desktopLyricTextColor, 0xFF3897F1u);

    // The slider move leaves a save waiting. The reset must settle it as well as write the
    // defaults, or the 60 could reach the file a second later; savePending is false and the file
    // already has 20.
    page->setOffset(60);
    page->resetDesktopLyricStyle();
    EXPECT_FALSE(page->savePending());
    again = reread();
    EXPECT_EQ(again->playerSettings.desktopLyricDisplayType, DesktopLyricDisplayType::singleLine);
    EXPECT_EQ(again->playerSettings.desktopLyricOffset, 20.0);
    EXPECT_EQ(again->playerSettings.desktopLyricOpacity, 1.0);
    EXPECT_EQ(again->playerSettings.desktopLyricTextSize, 14.0);
    EXPECT_EQ(again->playerSettings.desktopLyricTextColor, 0xFFFFFFFFu);
    // The Height slider never ends below the stored offset.
    page->setOffset(700);
    // For 400 the stored offset of 700 is the larger and becomes the maximum. For 1000 the
    // argument alone allows 900, which is above 700, so that is used.
    EXPECT_EQ(page->offsetMaximum(400), 700.0);
    EXPECT_EQ(page->offsetMaximum(1000), 900.0);

    // Closing the page closes the overlay it kept open; turning the lyrics off
    // is remembered.
    page->setDesktopLyric(false);
    drain();
    EXPECT_FALSE(reread()->playerSettings.enableDesktopLyric);
}

TEST_F(LyricSettings, QuickSliderMovesAreEachPreviewedAndSavedOnceASecondAfterTheLast)
{
    // Set directly in the settings, as if stored by an earlier run, so the overlay opens because
    // of pageOpened and not because of the switch.
    settings->playerSettings.enableDesktopLyric = true;
    auto page = openPage();
    ASSERT_EQ(overlay.opens, 1) << "with desktop lyrics on, opening the page opens the overlay";
    // Opening the page may already have shared messages, so the moves are counted from here. Each
    // of the three must add one at once, without a drain.
    const qsizetype before = overlay.shared.size();
    page->setTextSize(20);
    page->setTextSize(24);
    page->setTextSize(30);
    ASSERT_EQ(overlay.shared.size(), before + 3);
    EXPECT_EQ(
        overlay.shared.last().value(u"playerSettings"_s).toObject().value(u"desktopLyricTextSize"_s).toDouble(), 30.0);
    EXPECT_TRUE(page->savePending());
    EXPECT_EQ(reread()->playerSettings.desktopLyricTextSize, 14.0) << "not saved before the second has passed";
    const QDeadlineTimer deadline(5000);
    // The save comes from a timer, so events are processed until it has run. The limit of five
    // seconds turns a save that does not come into a failed check instead of a test that hangs.
    while (page->savePending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(reread()->playerSettings.desktopLyricTextSize, 30.0);
}

TEST_F(LyricSettings, ASaveStillPendingWhenThePageClosesRunsOnceAndTheOverlayCloses)
{
    settings->playerSettings.enableDesktopLyric = true;
    auto page = openPage();
    page->setOpacity(0.4);
    ASSERT_TRUE(page->savePending());
    // The model is destroyed right after pageClosed and the drain is far shorter than the second,
    // so the save must come from the closing itself and must not need the model afterwards.
    page->pageClosed();
    page.reset();
    drain();
    // The overlay closes although the desktop lyrics are still switched on: only the page was
    // holding it open, and the bridge drops its page flag too.
    EXPECT_EQ(overlay.closes, 1);
    EXPECT_FALSE(bridge->inLyricSettingPage());
    EXPECT_DOUBLE_EQ(reread()->playerSettings.desktopLyricOpacity, 0.4);
}
