/*
 * Checks the desktop lyric feature from its JSON messages to the window that shows them. The
 * bridge turns playback, lyric lines and settings into overlay states and hands them to a window
 * service; the view model takes such states as JSON and decides which lines to show, and the QML
 * view draws them. The fake service stores what the bridge sends, while the model tests feed JSON
 * made by the real serializer, so both halves are held to the same message form. Opening and
 * closing are coroutines, so the tests either run a task to its end or spin the event loop until
 * the overlay has changed.
 */
#include "lyrics/DesktopLyricBridge.h"
#include "lyrics/DesktopLyricOverlayViewModel.h"
#include "lyrics/OverlayLyricState.h"
#include "platform/OverlayWindowService.h"
#include "support/FakeDesktopLyricPlayback.h"
#include "support/QmlWindow.h"
#include "support/TestLog.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Goes through the real serializer instead of building JSON by hand, so an unset line reaches the
// model as an explicit null, as it would from the bridge.
QJsonObject message(const OverlayLyricState& state)
{
    return overlayLyricStateToJson(state).toJsonObject();
}

// Leaves playerSettings unset, so a caller that needs the overlay switched on has to add them. Two
// empty lines together with useLast ask the receiver to go on showing the lines it already has.
OverlayLyricState playingLines(std::optional<QString> first, std::optional<QString> second, bool useLast = false)
{
    OverlayLyricState state;
    state.isPlaying = true;
    state.firstLine = std::move(first);
    state.secondLine = std::move(second);
    state.useLastLyric = useLast;
    return state;
}

// The other fields keep their defaults, and tests lean on that: the QML test expects the lines at
// y = 20, the default desktopLyricOffset.
PlayerSettings onSettings()
{
    PlayerSettings settings;
    settings.enableDesktopLyric = true;
    return settings;
}

// An overlay window that only records, whose open takes a turn of the event loop.
class FakeOverlayService : public OverlayWindowService
{
public:
    bool permitted = true;
    // Makes the permission query end in an exception, which is a different path from an answer of
    // false.
    bool failQuery = false;
    int opens = 0;
    int closes = 0;
    QList<QJsonObject> shared;

    // As a coroutine it keeps the exception in the returned task, so the caller meets it on
    // awaiting the task and not at the call itself.
    QCoro::Task<bool> isPermitted() override
    {
        if (failQuery)
            throw std::runtime_error("no answer");
        co_return permitted;
    }
    QCoro::Task<void> open(QString) override
    {
        // Counted before the wait, so an open that is still in progress is already included.
        ++opens;
        // The timer lives in the coroutine frame and so survives the suspension. Its 20 ms are the
        // gap in which a second request can arrive while the first open is unfinished.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
    }
    QCoro::Task<void> close() override
    {
        ++closes;
        // Finishes without suspending, in contrast to open, so a close needs no turn of the event
        // loop inside the service.
        co_return;
    }
    void share(const QJsonObject& message) override { shared.append(message); }
};

// Member order matters here. The references bind to members declared above them, and the bridge
// comes last because it is built from the service, the playback and the settings; it is therefore
// also destroyed first. Tests change the playback and the settings through the references after
// the bridge exists.
struct BridgeRig
{
    FakeOverlayService service;
    TestSettings prefs;
    PlayerSettings& settings = prefs.settings.playerSettings;
    FakeDesktopLyricPlayback playback = songPlayback();
    bool& playing = playback.isPlaying;
    bool& background = playback.background;
    DesktopLyricBridge bridge { &service, DesktopLyricContext { .playback = playback, .settings = &prefs.settings } };

    static FakeDesktopLyricPlayback songPlayback()
    {
        FakeDesktopLyricPlayback playing;
        // The bridge tests expect this text as the first line whenever there is no lyric line to
        // show.
        playing.song = u"晴天 - 周杰伦"_s;
        return playing;
    }
};

} // namespace

TEST(OverlayLyricState, WritesEveryKeyInOrderAndReadsMissingKeysAsTheirDefaults)
{
    OverlayLyricState state = playingLines(u"line"_s, std::nullopt);
    state.playerSettings = onSettings();
    const QByteArray text = overlayLyricStateToJson(state).toText();
    // Compared as raw text because QJsonObject keeps its keys sorted, so a parsed object could not
    // reveal the written order. The prefix stops at the opening brace of playerSettings, which
    // leaves the order of the settings' own keys open.
    EXPECT_TRUE(text.startsWith(R"({"isPlaying":true,"inSettingPage":false,"inBackground":false,)"
                                R"("firstLine":"line","secondLine":null,"useLastLyric":false,"playerSettings":{)"))
        << text.toStdString();

    const OverlayLyricState read = overlayLyricStateFromJson(QJsonDocument::fromJson(text).object());
    EXPECT_TRUE(read.isPlaying);
    EXPECT_EQ(read.firstLine, u"line"_s);
    EXPECT_FALSE(read.secondLine);
    ASSERT_TRUE(read.playerSettings);
    EXPECT_TRUE(read.playerSettings->enableDesktopLyric);

    const OverlayLyricState empty = overlayLyricStateFromJson(QJsonDocument::fromJson(
        R"({"isPlaying":null,"useLastLyric":null,"playerSettings":{"desktopLyricTextSize":30}})")
                                                                  .object());
    EXPECT_FALSE(empty.isPlaying);
    // The two flags have opposite defaults: a null isPlaying reads as false, a null useLastLyric
    // as true. A message that says nothing about the lines therefore keeps the old ones.
    EXPECT_TRUE(empty.useLastLyric);
    ASSERT_TRUE(empty.playerSettings);
    EXPECT_DOUBLE_EQ(empty.playerSettings->desktopLyricTextSize, 30.0);
    // A partial settings object is filled up field by field: the text size comes from the message,
    // the offset from its default.
    EXPECT_DOUBLE_EQ(empty.playerSettings->desktopLyricOffset, 20.0);
}

// The messages build on one another, so their order is part of the test. Settings come with the
// first and the last message; in between, the model must go on using those it has.
TEST(DesktopLyricOverlayViewModel, KeepsOrReplacesLinesAsEachMessageSays)
{
    DesktopLyricOverlayViewModel overlay;
    EXPECT_FALSE(overlay.shown());
    OverlayLyricState first = playingLines(u"one"_s, u"two"_s);
    first.playerSettings = onSettings();
    overlay.receive(message(first));
    EXPECT_TRUE(overlay.shown());
    EXPECT_EQ(overlay.firstLine(), u"one"_s);
    EXPECT_TRUE(overlay.secondLineShown());

    // A pause keeps the lines and shows the notice of its place.
    OverlayLyricState paused;
    paused.inBackground = true;
    overlay.receive(message(paused));
    EXPECT_EQ(overlay.firstLine(), u"Music is paused, desktop lyrics will be hidden soon"_s);
    EXPECT_FALSE(overlay.secondLineShown());
    paused.inBackground = false;
    overlay.receive(message(paused));
    EXPECT_EQ(overlay.firstLine(), u"Lyrics will be displayed when the song is playing"_s);
    // Brings back "one" and "two" after two pause notices, which works only if a notice is
    // displayed without overwriting the stored lines.
    overlay.receive(message(playingLines(std::nullopt, std::nullopt, true)));
    EXPECT_EQ(overlay.firstLine(), u"one"_s);
    EXPECT_EQ(overlay.secondLine(), u"two"_s);

    // A line without the last lyric and no second line drops the second line.
    overlay.receive(message(playingLines(u"three"_s, std::nullopt)));
    EXPECT_EQ(overlay.firstLine(), u"three"_s);
    EXPECT_FALSE(overlay.secondLineShown());

    // Anything but an object is ignored; settings with the switch off blank it.
    overlay.receive(QJsonValue(u"noise"_s));
    EXPECT_EQ(overlay.firstLine(), u"three"_s);
    OverlayLyricState off = playingLines(std::nullopt, std::nullopt, true);
    off.playerSettings = PlayerSettings();
    off.playerSettings->desktopLyricOffset = 2000;
    overlay.receive(message(off));
    EXPECT_FALSE(overlay.shown());
    // The offset of 2000 does not fit into a height of 1080, so the top becomes 1080 - 28 - 4 =
    // 1048. In a height of 2400 it fits and is used unchanged.
    EXPECT_DOUBLE_EQ(overlay.topFor(1080), 1080 - 28 - 4);
    EXPECT_DOUBLE_EQ(overlay.topFor(2400), 2000);
}

using DesktopLyricsOverlayQml = qmltest::WarningsTest;

// The model is declared before the engine and the window, so it is destroyed after both and no
// binding outlives the object it reads.
TEST_F(DesktopLyricsOverlayQml, LoadsOffscreenAndShowsTheLinesOfTheModel)
{
    DesktopLyricOverlayViewModel overlay;
    QQmlEngine engine;
    // The model sits on the stack, so the QML engine must not take ownership and try to delete it.
    QQmlEngine::setObjectOwnership(&overlay, QQmlEngine::CppOwnership);
    QQmlComponent component(&engine, QUrl(u"qrc:/Tolvane/DesktopLyricsOverlayView.qml"_s));
    // Passing the model as an initial property sets it before the bindings are first evaluated;
    // setting it after creation would let them run once against a null model.
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({ { u"model"_s, QVariant::fromValue(&overlay) } }));
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    // A failed load gives a null object and the cast keeps it null, so this check catches load
    // errors as well as a root that is not a window.
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    window->resize(800, 200);
    window->show();
    OverlayLyricState state = playingLines(u"故事的小黄花"_s, u"second"_s);
    state.playerSettings = onSettings();
    overlay.receive(message(state));
    QTest::qWait(50);
    auto* first = window->findChild<QQuickItem*>(u"overlayFirstLine"_s);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->property("text").toString(), u"故事的小黄花"_s);
    EXPECT_TRUE(window->findChild<QQuickItem*>(u"overlayLines"_s)->isVisible());
    EXPECT_TRUE(window->findChild<QQuickItem*>(u"overlaySecondLine"_s)->isVisible());
    // Input has to pass through to whatever lies under the overlay.
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowTransparentForInput));

    // The height setting moves the lines at every message that carries it, and
    // one past the window's end puts them two lines above its bottom.
    QQuickItem* lines = window->findChild<QQuickItem*>(u"overlayLines"_s);
    EXPECT_DOUBLE_EQ(lines->y(), 20);
    // With a window height of 200, the offset 500 does not fit and gives 200 - 28 - 4 = 168, while
    // 120 and 60 are taken as they are.
    for (const auto& [offset, top] : { std::pair { 120.0, 120.0 }, { 60.0, 60.0 }, { 500.0, 200.0 - 2 * 14 - 4 } }) {
        state.playerSettings->desktopLyricOffset = offset;
        overlay.receive(message(state));
        EXPECT_DOUBLE_EQ(lines->y(), top) << offset;
    }
    // At a height of 600 the last offset, 500, fits again. The lines must move without a new
    // message, and the wait is there because a resize may take effect only through the event loop.
    window->resize(800, 600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines->y() == 500; }, 5000)) << lines->y();
}

TEST(DesktopLyricBridge, OpensOneWindowForTwoInterleavedOpensAndSendsTheFirstState)
{
    BridgeRig rig;
    rig.settings.enableDesktopLyric = true;
    // A QCoro task starts running when it is called and returns at its first suspension, so the
    // second request is made before the first has been run to its end. Both callers must get true
    // from a single open and a single shared state.
    QCoro::Task<bool> first = rig.bridge.showDesktopLyrics();
    QCoro::Task<bool> second = rig.bridge.showDesktopLyrics();
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_EQ(rig.service.opens, 1);
    ASSERT_EQ(rig.service.shared.size(), 1);
    const QJsonObject sent = rig.service.shared[0];
    EXPECT_EQ(sent.value(u"firstLine"_s).toString(), u"晴天 - 周杰伦"_s);
    EXPECT_FALSE(sent.value(u"useLastLyric"_s).toBool());
    EXPECT_TRUE(sent.value(u"playerSettings"_s).isObject());

    // The lyric line, then a pause: the pause keeps the line.
    rig.settings.desktopLyricDisplayType = DesktopLyricDisplayType::doubleLine;
    // The arguments are the current line, the next line and the translation. In the double line
    // display the second line is the next lyric, even though a translation is present.
    rig.bridge.onLyricLine(u"now"_s, u"next"_s, u"translated"_s);
    // Without any line the message falls back to the song text and a null second line.
    rig.bridge.onLyricLine(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(rig.service.shared.size(), 3);
    EXPECT_EQ(rig.service.shared[1].value(u"secondLine"_s).toString(), u"next"_s);
    EXPECT_EQ(rig.service.shared[2].value(u"firstLine"_s).toString(), u"晴天 - 周杰伦"_s);
    EXPECT_TRUE(rig.service.shared[2].value(u"secondLine"_s).isNull());
}

TEST(DesktopLyricBridge, KeepsTheSettingOffWhereOverlaysAreNotPermittedAndHonoursTheSettingsPage)
{
    initLogging(false);
    BridgeRig refused;
    refused.service.failQuery = true;
    // Taken just before the toggle, so the search covers just what this call logs. An exception
    // from the query has to end like a refusal: setting off, nothing opened, message logged.
    const LogMark mark;
    runTask(refused.bridge.toggleDesktopLyrics());
    EXPECT_FALSE(refused.settings.enableDesktopLyric);
    EXPECT_EQ(refused.service.opens, 0);
    EXPECT_TRUE(mark.since().contains(u"未授予悬浮窗权限，不能开启桌面歌词"_s));

    BridgeRig rig;
    runTask(rig.bridge.toggleDesktopLyrics());
    EXPECT_TRUE(rig.settings.enableDesktopLyric);
    EXPECT_TRUE(rig.bridge.overlayOpen());
    // The overlay learns that the switch is on.
    EXPECT_TRUE(
        rig.service.shared.last().value(u"playerSettings"_s).toObject().value(u"enableDesktopLyric"_s).toBool());

    // While the settings page is showing, neither a close request nor a resume may take the
    // overlay away.
    rig.bridge.setInLyricSettingPage(true);
    runTask(rig.bridge.closeDesktopLyrics());
    EXPECT_TRUE(rig.bridge.overlayOpen());
    rig.bridge.onLifecycle(u"AppLifecycleState.resumed"_s);
    // Gives a wrongly started close time to finish; checking at once could pass merely because the
    // close had not happened yet.
    QTest::qWait(50);
    EXPECT_TRUE(rig.bridge.overlayOpen());
    rig.bridge.setInLyricSettingPage(false);
    rig.bridge.onLifecycle(u"AppLifecycleState.resumed"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.bridge.overlayOpen(); }, 1000));
    // Back in the background while playing: it opens again.
    rig.bridge.onLifecycle(u"AppLifecycleState.paused"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.bridge.overlayOpen(); }, 1000));
    EXPECT_EQ(rig.service.opens, 2);
    // Switching off from the media controls closes it even on the settings page.
    rig.bridge.setInLyricSettingPage(true);
    // Unlike closeDesktopLyrics above, toggling off ignores the settings page flag, and it clears
    // the setting too.
    runTask(rig.bridge.toggleDesktopLyrics());
    EXPECT_FALSE(rig.bridge.overlayOpen());
    EXPECT_FALSE(rig.settings.enableDesktopLyric);
}

TEST(DesktopLyricBridge, APauseInTheBackgroundKeepsTheLinesAndClosesThreeSecondsLater)
{
    BridgeRig rig;
    rig.settings.enableDesktopLyric = true;
    ASSERT_TRUE(runTask(rig.bridge.showDesktopLyrics()));
    // Reports the playing state first, so the next call is a real change from playing to paused.
    rig.bridge.onPlayingChanged();
    rig.playing = false;
    rig.bridge.onPlayingChanged();
    // Null lines with useLastLyric set are the form on which the view model keeps its stored
    // lines.
    const QJsonObject paused = rig.service.shared.last();
    EXPECT_FALSE(paused.value(u"isPlaying"_s).toBool());
    EXPECT_TRUE(paused.value(u"useLastLyric"_s).toBool());
    EXPECT_TRUE(paused.value(u"firstLine"_s).isNull());
    // The overlay must still be open 500 ms before the delay ends; the wait after it allows up to
    // about 1000 ms beyond the delay for the close.
    QTest::qWait(DesktopLyricBridge::closeAfterPauseMs - 500);
    EXPECT_TRUE(rig.bridge.overlayOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.bridge.overlayOpen(); }, 1500));
    // Playing again while in the background opens it again.
    rig.playing = true;
    rig.bridge.onPlayingChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.bridge.overlayOpen(); }, 1000));
    EXPECT_EQ(rig.service.opens, 2);
}
