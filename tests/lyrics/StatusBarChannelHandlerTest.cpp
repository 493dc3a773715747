/*
 * Plays the launcher's end of a method channel opposite the status bar handler and checks both
 * directions: the calls the handler sends and the controls it carries out. A test sets the fields
 * of the rig, which stand for playback, window and settings, then calls the handler or sends a
 * control as the launcher would. Messages travel through the event loop, so the loop has to be
 * drained before the recorded calls, the title or the log are read.
 */
#include "lyrics/StatusBarChannelHandler.h"
#include "platform/MethodChannel.h"
#include "support/TestLog.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Side = MethodMessenger::Side;

namespace {

// One pass may not be enough, as handling a message can post another, such as the answer to a
// call; hence several in a row.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The application's end on a messenger whose launcher end the test plays: it
// records every call and answers as told.
struct BridgeRig
{
    // Declared first because the launcher channel and the handler are both built on it.
    MethodMessenger messenger;
    MethodChannel launcher { messenger, statusBarChannelName, Side::launcher };
    QList<MethodCall> sent;
    // Left empty, each call is answered with success; a test sets it to play a launcher that
    // reports an error.
    std::optional<MethodResult> answer;

    TestSettings prefs;
    // Refers into the settings the handler was given, so a test can turn the status bar on or off
    // after the handler exists.
    bool& enabled = prefs.settings.playerSettings.enableStatusBarLyric;
    bool hasPlayer = true;
    bool playing = false;
    std::optional<StatusBarSong> song;
    QString title;
    int toggles = 0;
    int nexts = 0;
    int previouses = 0;
    QList<std::pair<bool, QStringList>> favourites;

    // The playback and the window the fields above stand for.
    struct Playback final : StatusBarPlayback
    {
        BridgeRig& rig;
        explicit Playback(BridgeRig& rig)
            : rig(rig)
        {
        }
        bool hasPlayer() const override { return rig.hasPlayer; }
        // Without a player this is false, whatever the rig's field says.
        bool playing() const override { return rig.hasPlayer && rig.playing; }
        void togglePlayPause() override { ++rig.toggles; }
        void next() override { ++rig.nexts; }
        void previous() override { ++rig.previouses; }
        std::optional<StatusBarSong> currentSong() const override { return rig.song; }
        // Takes the ids by value, so the coroutine owns them for as long as it runs.
        QCoro::Task<bool> setFavourite(bool favourite, QStringList ids) override
        {
            rig.favourites.append({ favourite, ids });
            co_return true;
        }
        void setWindowTitle(const QString& text) override { rig.title = text; }
    } playback { *this };
    // Declared last and so destroyed first, while the messenger and the playback it works with
    // still exist.
    std::unique_ptr<StatusBarChannelHandler> handler;

    BridgeRig()
    {
        // In place before the handler is made, so no call can go unrecorded.
        launcher.setMethodCallHandler([this](const MethodCall& call, MethodReply reply) {
            sent.append(call);
            reply(answer.value_or(MethodResult::success()));
        });
        enabled = true;
        prefs.settings.playerSettings.macStatusBarWidth = 240;
        handler = std::make_unique<StatusBarChannelHandler>(messenger, StatusBarContext { playback, &prefs.settings });
    }
    QStringList methods() const
    {
        QStringList names;
        for (const MethodCall& call : sent)
            names.append(call.method);
        return names;
    }
    // Waits for the answer, then drains the loop so that whatever the control set off has finished
    // before the counts are read.
    void click(const QString& type)
    {
        const MethodResult result = runTask(launcher.invoke(u"playControl"_s, QVariantMap { { u"type"_s, type } }));
        EXPECT_TRUE(result.isSuccess()) << type.toStdString();
        drain();
    }
};

// The id "7" gives the item id "item-7". As the two differ, a test can see which of them was
// passed on.
StatusBarSong song(const QString& id, bool favourite = false)
{
    return { id, u"Song "_s + id, u"Artist"_s, u"item-"_s + id, favourite, u"Song "_s + id + u" - Artist"_s };
}

} // namespace

TEST(StatusBarChannelHandler, StartsWithTheStoredWidthOnlyWhenTheSettingIsOn)
{
    BridgeRig off;
    off.enabled = false;
    off.handler->start();
    drain();
    EXPECT_TRUE(off.sent.isEmpty());

    BridgeRig on;
    on.handler->start();
    drain();
    ASSERT_EQ(on.sent.size(), 1);
    EXPECT_EQ(on.sent[0].method, u"showStatusItems"_s);
    const QVariantMap arguments = on.sent[0].arguments.toMap();
    // The start names only the stored width. The buttons are null and not an empty list, which
    // would be a list of none.
    EXPECT_TRUE(arguments.value(u"buttons"_s).isNull());
    EXPECT_DOUBLE_EQ(arguments.value(u"width"_s).toDouble(), 240.0);
}

TEST(StatusBarChannelHandler, SetsTheTitleAndSendsTheSongLineOncePerSong)
{
    BridgeRig rig;
    rig.enabled = false;
    rig.song = song(u"1"_s);
    rig.handler->syncTitleAndStatusBar();
    drain();
    // The window title follows the song even with the status bar turned off; only the calls to the
    // launcher are held back.
    EXPECT_EQ(rig.title, u"Paused - Song 1"_s);
    EXPECT_TRUE(rig.sent.isEmpty());

    rig.enabled = true;
    rig.playing = true;
    rig.handler->syncTitleAndStatusBar();
    rig.handler->syncTitleAndStatusBar();
    drain();
    EXPECT_EQ(rig.title, u"Playing - Song 1"_s);
    // Two syncs send the song's line once but the buttons twice. The line goes out although the
    // same song was synced before, because the setting was off then and nothing had been sent.
    EXPECT_EQ(rig.methods(), (QStringList { u"updateLyrics"_s, u"showStatusItems"_s, u"showStatusItems"_s }));
    EXPECT_EQ(rig.sent[0].arguments.toMap().value(u"lyric"_s).toString(), u"Song 1 - Artist"_s);
    const QVariantMap shown = rig.sent[1].arguments.toMap();
    EXPECT_EQ(
        shown.value(u"buttons"_s).toStringList(), (QStringList { u"previous"_s, u"pause"_s, u"next"_s, u"love"_s }));
    EXPECT_TRUE(shown.value(u"width"_s).isNull());

    // No song: the product name, an empty line, and the idle buttons.
    rig.sent.clear();
    rig.song.reset();
    rig.hasPlayer = false;
    rig.handler->syncTitleAndStatusBar();
    drain();
    // The playing field is still true here, but without a player the title must say paused and the
    // button must read play.
    EXPECT_EQ(rig.title, u"Paused - Tolvane"_s);
    EXPECT_EQ(rig.methods(), (QStringList { u"updateLyrics"_s, u"showStatusItems"_s }));
    EXPECT_EQ(rig.sent[0].arguments.toMap().value(u"lyric"_s).toString(), QString());
    EXPECT_EQ(rig.sent[1].arguments.toMap().value(u"buttons"_s).toStringList(),
        (QStringList { u"previous"_s, u"play"_s, u"next"_s, u"love"_s }));
}

TEST(StatusBarChannelHandler, CarriesOutThePlayControlsOfTheLauncher)
{
    BridgeRig rig;
    // The controls reach the handler only after it has registered on the channel, so this has to
    // come before the first click.
    rig.handler->registerStatusBarChannel();
    // The song is a favourite, so the last button offers to remove the mark.
    rig.song = song(u"7"_s, true);
    rig.playing = true;
    EXPECT_EQ(
        rig.handler->buildStatusBarButtons(), (QStringList { u"previous"_s, u"pause"_s, u"next"_s, u"unlove"_s }));

    rig.click(u"play"_s);
    rig.click(u"pause"_s);
    rig.click(u"next"_s);
    rig.click(u"previous"_s);
    // Play and pause both toggle, so one click on each makes two.
    EXPECT_EQ(rig.toggles, 2);
    EXPECT_EQ(rig.nexts, 1);
    EXPECT_EQ(rig.previouses, 1);

    // "love" on a favourite removes it: both names flip the mark.
    rig.click(u"love"_s);
    ASSERT_EQ(rig.favourites.size(), 1);
    EXPECT_FALSE(rig.favourites[0].first);
    // The item id is passed on, not the song's id.
    EXPECT_EQ(rig.favourites[0].second, QStringList { u"item-7"_s });

    initLogging(false);
    // Remembers where the log stands, so that only lines written from here on are searched.
    const LogMark mark;
    // An unknown type is still answered with success, as click() checks, and leaves just a line in
    // the log.
    rig.click(u"stop"_s);
    EXPECT_TRUE(mark.since().contains(u"Unknown status bar button type: stop"_s));
    EXPECT_EQ(rig.toggles, 2);

    // Without a song or a player these do nothing; other methods are answered and ignored.
    rig.song.reset();
    rig.hasPlayer = false;
    rig.click(u"unlove"_s);
    rig.click(u"play"_s);
    // Still the single change from before: there is no song to mark, and the toggles stay at two
    // for want of a player.
    EXPECT_EQ(rig.favourites.size(), 1);
    EXPECT_EQ(rig.toggles, 2);
    EXPECT_TRUE(runTask(rig.launcher.invoke(u"other"_s)).isSuccess());
}

TEST(StatusBarChannelHandler, LogsAnErrorAnswerOfTheLauncher)
{
    BridgeRig rig;
    // Set before the calls, so that all three get this error. Each has to log its own message with
    // the launcher's text behind it.
    rig.answer = MethodResult::error(u"e"_s, u"no status bar"_s);
    initLogging(false);
    const LogMark mark;
    rig.handler->showStatusBarItems(QStringList { u"play"_s }, 200.0);
    rig.handler->updateStatusBarLyric(u"x"_s);
    rig.handler->hideStatusBarItems();
    // The answers come back through the event loop, so the log is complete only after this.
    drain();
    const QString log = mark.since();
    EXPECT_TRUE(log.contains(u"Failed to show status items: no status bar"_s));
    EXPECT_TRUE(log.contains(u"Failed to update lyrics: no status bar"_s));
    EXPECT_TRUE(log.contains(u"Failed to hide status items: no status bar"_s));
}
