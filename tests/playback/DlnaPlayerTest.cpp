/*
 * Drives DlnaPlayer against a renderer and checks which UPnP actions go out, how the playback
 * position moves and when the queue advances. The fixture joins the player, a QueueController and
 * the cast layer; a test connects a device, makes the player, sets a queue and plays, leaving out
 * or reordering steps where the missing state is what it checks. When the player reports the end
 * of a song, the fixture's handler counts it and moves the queue on. With hour-long intervals a
 * test calls pollRenderer itself, with short ones the player runs on its own. The last test
 * replaces the scripted renderer with a separate process that is given real tones.
 */
#include "playback/DlnaPlayer.h"

#include "PeerSupport.h"
#include "PlaybackTestSupport.h"
#include "ScriptedRenderer.h"
#include "core/EventBus.h"
#include "core/ViewModelTask.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueueController.h"
#include "playback/cast/CastLayer.h"
#include "playback/cast/DlnaBackend.h"
#include "playback/cast/UpnpControlPoint.h"
#include "servers/http/HttpClient.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

class DlnaPlayerFixture : public testing::Test
{
protected:
    // The description is fetched before the cast layer is touched, so if loading throws, the
    // device, backend index and connection state stay as they were. The retry loop in the real
    // renderer test depends on that.
    void connectTo(const QUrl& location)
    {
        UpnpControlPoint control(http);
        cast.dlnaBackend().setCurrentDevice(runTask(control.loadDeviceDescription(location)));
        cast.setCurrentCastBackendIndex(0);
        cast.castConnectionState().set(CastState::connected);
    }
    // Intervals of an hour keep the player's own readings and steps out of a test, so that only
    // explicit pollRenderer calls move the position.
    void makePlayer(std::chrono::milliseconds reading, std::chrono::milliseconds step)
    {
        DlnaPlayerContext context { .urls = streams };
        context.readingInterval = reading;
        context.stepInterval = step;
        player = std::make_unique<DlnaPlayer>(bus, cast, std::move(context));
        controller.attachPlayer(*player);
        // Stands in for the code that advances the queue. The jump is started but not awaited, so
        // a test must run the event loop before it looks at the new index. Without a current index
        // the jump goes to entry 1.
        QObject::connect(player.get(), &Player::finished, [this] {
            ++skips;
            const int next = controller.queue()->currentIndex.value_or(0) + 1;
            startTask(nullptr, controller.jumpToQueueIndex(next));
        });
        QObject::connect(player.get(), &Player::playingChanged, [this] { ++reports.playing; });
        QObject::connect(player.get(), &Player::positionChanged, [this] { ++reports.position; });
        QObject::connect(player.get(), &Player::devicesChanged, [this] { ++reports.devices; });
    }
    // Overwrites whatever duration queueOf gave the songs, because the end of a song is judged
    // against this value.
    void setQueue(int count, std::chrono::milliseconds duration)
    {
        PlayQueue queue = queueOf(count, 0);
        for (AudioInfo& song : queue.songs)
            song.duration = duration;
        controller.setQueue(queue);
    }
    EventBus bus;
    HttpClient http;
    QStringList lines;
    CastLayer cast { http, [this](const QString& line) { lines.append(line); } };
    // The one player, once made, is every player the controller hands its entry.
    struct OnePlayer final : QueuePlayers
    {
        // A reference to the fixture's pointer, not to a player: the controller is built before
        // any player exists, and players() returns an empty list until makePlayer has filled the
        // pointer.
        std::unique_ptr<DlnaPlayer>& player;
        explicit OnePlayer(std::unique_ptr<DlnaPlayer>& player)
            : player(player)
        {
        }
        Player* currentPlayer() const override { return nullptr; }
        QList<Player*> players() const override { return player ? QList<Player*> { player.get() } : QList<Player*> {}; }
        bool playersReady() const override { return false; }
        // Runs the action at once, so no play request is delayed or dropped in these tests.
        bool throttlePlayRequest(const std::function<void()>& action) override
        {
            action();
            return true;
        }
    } players { player };
    QueueController controller { players };
    QMap<QString, QString> urls;
    // The urls above, a dead port for any other entry.
    class Streams final : public StreamUrls
    {
    public:
        explicit Streams(const QMap<QString, QString>& urls)
            : m_urls(urls)
        {
        }
        QString streamUrlFor(const AudioInfo& e) const override
        {
            return m_urls.value(e.id, QStringLiteral("http://127.0.0.1:9/") + e.id);
        }

    private:
        // Refers to the fixture's map, so addresses inserted after construction are still found.
        const QMap<QString, QString>& m_urls;
    } streams { urls };
    int skips = 0;
    std::unique_ptr<DlnaPlayer> player;
    // What the player reported, by kind.
    struct Reports
    {
        int playing = 0;
        int position = 0;
        int devices = 0;
        bool none() const { return playing == 0 && position == 0 && devices == 0; }
    } reports;
};

TEST_F(DlnaPlayerFixture, PlaysTheCurrentEntryAndReplaysItWithPlayPausePlay)
{
    ScriptedRenderer renderer;
    connectTo(QUrl(renderer.server.baseUrl().toString() + u"/description.xml"_s));
    makePlayer(1h, 1h);

    // With no queue set there is nothing to play, and the renderer must not receive a single
    // action.
    runTask(player->playDlna());
    EXPECT_TRUE(renderer.actions.isEmpty());
    EXPECT_FALSE(player->pendingCompanionSync());

    setQueue(2, 10s);
    runTask(player->playDlna());
    EXPECT_EQ(renderer.actions, (QStringList { u"SetAVTransportURI"_s, u"Play"_s }));
    EXPECT_EQ(player->lastCastSongId(), u"s0"_s);
    EXPECT_TRUE(player->pendingCompanionSync());
    drainEvents();
    EXPECT_EQ(player->rendererState(), RendererState::playing);
    EXPECT_TRUE(player->isPlaying());

    runTask(player->pauseDlna());
    drainEvents();
    renderer.actions.clear();
    runTask(player->playDlna());
    // Position readings may fall between the transport actions and their number is not fixed, so
    // they are removed before the order is compared.
    renderer.actions.removeAll(u"GetPositionInfo"_s);
    EXPECT_EQ(renderer.actions, (QStringList { u"Play"_s, u"Pause"_s, u"Play"_s }));
}

TEST_F(DlnaPlayerFixture, AdvancesByItselfAndSkipsOncePerSecondAtTheEnd)
{
    ScriptedRenderer renderer;
    renderer.answers.insert(u"GetPositionInfo"_s,
        ScriptedRenderer::okAnswer(u"GetPositionInfo"_s, "<RelTime>0:00:09</RelTime><AbsTime>0:00:09</AbsTime>"));
    connectTo(QUrl(renderer.server.baseUrl().toString() + u"/description.xml"_s));
    makePlayer(1h, 1h);
    setQueue(3, 10s);
    runTask(player->playDlna());
    drainEvents();
    // Drops what starting the song reported, so the counts below come from the polls alone.
    reports = {};

    // Passing true asks the renderer, whose scripted answer is 9 s; passing false, as in the loop
    // below, moves the position on locally. The first reading also ends the pending companion
    // sync.
    runTask(player->pollRenderer(true));
    EXPECT_EQ(player->positionInfo().position, 9s);
    EXPECT_EQ(player->positionInfo().duration, 10s);
    EXPECT_FALSE(player->pendingCompanionSync());
    // The same whole second again publishes nothing.
    runTask(player->pollRenderer(true));
    drainEvents();
    EXPECT_EQ(reports.position, 1);
    EXPECT_EQ(reports.playing, 1);

    for (int i = 0; i < 8; ++i)
        runTask(player->pollRenderer(false));
    // Eight local steps of 200 ms take 9 s to 10.6 s. The fifth reaches the 10 s duration and the
    // next three stay within the same second, so four steps at or past the end must still give one
    // skip.
    EXPECT_EQ(player->positionInfo().position, 10600ms);
    drainEvents();
    EXPECT_EQ(skips, 1);
}

TEST_F(DlnaPlayerFixture, AnEntryWithoutDurationNeverCompletes)
{
    ScriptedRenderer renderer;
    connectTo(QUrl(renderer.server.baseUrl().toString() + u"/description.xml"_s));
    makePlayer(1h, 1h);
    // With a duration of zero, any position would count as past the end if the two were simply
    // compared, and the queue would race through its songs.
    setQueue(2, 0ms);
    runTask(player->playDlna());
    for (int i = 0; i < 20; ++i)
        runTask(player->pollRenderer(false));
    drainEvents();
    EXPECT_EQ(skips, 0);
}

TEST_F(DlnaPlayerFixture, StaysSilentWhileTheRendererIsNotPlaying)
{
    // Intervals this short leave room for many readings and steps within each 300 ms wait, so
    // silence means that the player held back and not that its timers had no time to fire.
    makePlayer(20ms, 10ms);
    setQueue(2, 10s);
    QTest::qWait(300);
    EXPECT_TRUE(reports.none());

    ScriptedRenderer renderer;
    connectTo(QUrl(renderer.server.baseUrl().toString() + u"/description.xml"_s));
    runTask(player->playDlna());
    runTask(player->pauseDlna());
    drainEvents();
    // Reset only after the events are drained, otherwise late signals from play and pause would be
    // counted as reports made while paused.
    reports = {};
    QTest::qWait(300);
    EXPECT_EQ(reports.position, 0);
}

TEST(PlayableDevices, ListTheLocalOutputAndTheRenderers)
{
    EXPECT_EQ(localPlayableDevices(false),
        (QList<PlayableDevice> {
            { PlayerType::local, ConnectingState::disconnected, u"local"_s, u"Current Device"_s } }));
    EXPECT_EQ(localPlayableDevices(true).first().name, u"本机"_s);

    // The two devices differ in the optional second field: when it is set it becomes the listed
    // name, otherwise the third field does. The number 11 becomes the id as text.
    const CastDevice named { u"a"_s, u"Living Room"_s, u"Renderer A"_s, 11, {} };
    const CastDevice unnamed { u"b"_s, std::nullopt, u"Renderer B"_s, 12, {} };
    const QList<PlayableDevice> none = dlnaPlayableDevices({ named, unnamed }, std::nullopt);
    ASSERT_EQ(none.size(), 2);
    EXPECT_EQ(none.at(0).id, u"11"_s);
    EXPECT_EQ(none.at(0).name, u"Living Room"_s);
    EXPECT_EQ(none.at(1).name, u"Renderer B"_s);
    EXPECT_EQ(none.at(1).state, ConnectingState::disconnected);
    EXPECT_EQ(dlnaPlayableDevices({ named, unnamed }, unnamed).at(1).state, ConnectingState::connected);
}

TEST_F(DlnaPlayerFixture, MovesTheQueueOnWhenASongEndsOnARealRenderer)
{
    if (peertest::rerunInPrivateNetwork())
        return;
    QTemporaryDir folder;
    peertest::FileOrigin origin;
    origin.add(u"/s0.mp3"_s, peertest::makeTone(folder.path(), u"a.mp3"_s, 3));
    origin.add(u"/s1.mp3"_s, peertest::makeTone(folder.path(), u"b.mp3"_s, 3));
    urls.insert(u"s0"_s, origin.url(u"/s0.mp3"_s));
    urls.insert(u"s1"_s, origin.url(u"/s1.mp3"_s));

    peertest::PeerProcess renderer;
    const QString failure = peertest::startRenderer(renderer, u"5a3c1f00-0000-4000-8000-000000000002"_s);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QUrl location(u"http://127.0.0.1:49494/description.xml"_s);
    // The renderer process may not answer yet just after its start. A failed load throws, which is
    // turned into false here so that waitUntil tries again for up to 20 s.
    ASSERT_TRUE(waitUntil(
        [&] {
            try {
                connectTo(location);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        },
        20s));

    // The tones last 3 s and readings come every 2 s, so the local 200 ms steps have to carry the
    // position between readings. The duration set on the queue must match the length of the tones.
    makePlayer(2s, 200ms);
    setQueue(2, 3s);
    runTask(controller.loadCurrentSongDetails());
    runTask(player->playDlna());
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }, 20s))
        << lines.join(u'\n').toStdString() << renderer.output().constData();
    EXPECT_TRUE(waitUntil([&] { return player->positionInfo().position >= 1s; }, 20s));

    // Past the end of the first song the queue moves on and the renderer gets the second.
    EXPECT_TRUE(waitUntil([&] { return controller.queue()->currentIndex == 1; }, 20s))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(skips, 1);
    EXPECT_TRUE(waitUntil([&] { return player->lastCastSongId() == u"s1"_s; }, 20s));
    const std::optional<UpnpService> transport
        = runTask(cast.dlnaBackend().findAvTransportService(*cast.dlnaBackend().currentDevice()));
    ASSERT_TRUE(transport) << renderer.output().constData();
    // The id is taken before SetAVTransportURI has been answered, so the
    // renderer is asked until it names the second song.
    QString currentUri;
    // Keeps the last answer in currentUri, so that a timeout prints what the renderer was still
    // holding.
    EXPECT_TRUE(waitUntil(
        [&] {
            const QMap<QString, QString> media = runTask(cast.dlnaBackend().controlPoint().invoke(
                *transport, u"GetMediaInfo"_s, { { u"InstanceID"_s, u"0"_s } }));
            currentUri = media.value(u"CurrentURI"_s);
            return currentUri == origin.url(u"/s1.mp3"_s);
        },
        20s))
        << currentUri.toStdString() << lines.join(u'\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return player->positionInfo().position >= 1s; }, 20s));
    EXPECT_TRUE(player->isPlaying());
    if (testing::Test::HasFailure())
        std::fputs(renderer.output().constData(), stderr);
}

} // namespace
