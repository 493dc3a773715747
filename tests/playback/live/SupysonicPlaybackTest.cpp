// Songs of the generated library played end to end from a real Subsonic server
// on loopback (the CTest fixture "supysonic", see tests/scripts/supysonic):
// through the local proxy into the real audio engine, cached while they stream.

#include "../../servers/subsonic/SubsonicHarness.h"

#include "core/EventBus.h"
#include "core/Log.h"
#include "model/Song.h"
#include "playback/AudioCacheStore.h"
#include "playback/LocalPlayer.h"
#include "playback/PlaybackServers.h"
#include "playback/PlayerGlobals.h"
#include "playback/StreamCaching.h"
#include "support/FakeConnectivity.h"
#include "support/FakePlaybackNotices.h"
#include "support/SupysonicPeer.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The title is both the search text and the exact name to match, so it must occur in the generated
// library letter for letter.
struct LibrarySongCase
{
    const char* title;
    // The file under the server's music folder.
    const char* file;
    // Also names the test instance, so it must be unique among the cases and consist of characters
    // that are valid in a GoogleTest name.
    const char* suffix;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// title; without it the parameter would be shown as raw bytes.
void PrintTo(const LibrarySongCase& c, std::ostream* out)
{
    *out << c.title;
}

// Runs supysonic's own command line on the shared server's state.
bool supysonicCli(const QStringList& arguments)
{
    // True means the command ended by itself within 60 seconds with code 0. A program that cannot
    // be started, a timeout, a crash and an error code all give false, and the command's output is
    // not reported.
    QProcess cli;
    cli.setWorkingDirectory(supysonicStateDir());
    cli.start(u"/usr/bin/python3"_s, QStringList { u"/usr/bin/supysonic-cli"_s } + arguments);
    return cli.waitForFinished(60000) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
}

// Builds the whole playback chain anew for each test: signed-in client, playback servers, cache in
// a temporary folder, then the player. The player globals are declared after the bus, the servers
// and the cache, so they are destroyed before these, which the player uses by pointer or
// reference.
class SupysonicPlayer : public testing::Test
{
protected:
    void SetUp() override { signInAs(u"alice"_s, u"s3cr3t!"_s); }

    // Kept apart from SetUp so that a derived fixture can create its user first. It returns void
    // because the ASSERT macros need that; a fatal failure here makes GoogleTest skip the test
    // body, so the tests may use the members without null checks.
    void signInAs(const QString& user, const QString& password)
    {
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        const std::optional<QUrl> url = supysonicPeerUrl();
        ASSERT_TRUE(url) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
        harness = std::make_unique<SubsonicHarness>(*url, user, password);
        ASSERT_TRUE(runTask(harness->client->ensureConnected()));
        servers = std::make_unique<MusicServicePlaybackServers>(harness->service);

        cache = std::make_unique<AudioCacheStore>(AudioCacheContext { .settings = &prefs.settings });
        // The folders lie under the temporary directory, so each test starts with an empty cache
        // and a file found later was written by that test.
        runTask(cache->prepareFolders(AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s))));

        globals = std::make_unique<PlayerGlobals>(bus, PlayerGlobalsContext { { .connectivity = network } });
        LocalPlayerContext local { .notices = notices };
        local.servers = servers.get();
        local.cache = cache.get();
        local.settings = &prefs.settings;
        local.caching.bus = &bus;
        local.caching.tagReader = std::make_shared<FileTagLyricsReader>();
        // With the null audio output the engine plays the song through without needing a sound
        // device.
        local.engineOptions = { { u"ao"_s, u"null"_s } };
        auto made = std::make_unique<LocalPlayer>(bus, local);
        // The raw pointer is taken before ownership moves into the globals below; it stays usable
        // as long as they live.
        player = made.get();
        ASSERT_TRUE(player->engine().isValid());
        globals->addPlayer(PlayerType::local, std::move(made));
        globals->setPlayersReady(true);
        // An ending reported as false is not counted, so a song that fails leaves the count at 0,
        // which the password test relies on.
        QObject::connect(&globals->state(), &PlaybackState::trackCompleted, [this](bool done) {
            if (done)
                ++completed;
        });
    }

    // The queue entry of the server's song, as the library would store it.
    AudioInfo entryFor(const LibrarySongCase& c)
    {
        const ServerSearchResult found = runTask(harness->client->searchAll(QString::fromUtf8(c.title)));
        for (const Song& song : found.songs) {
            // A search may also return songs that merely resemble the text, so anything but the
            // exact title is passed over.
            if (song.title != QString::fromUtf8(c.title))
                continue;
            AudioInfo e;
            e.serverType = u"subsonic"_s;
            e.serverId = harness->server->id;
            e.sectionId = u"sec"_s;
            // The entry carries two ids: a server song "7" gets the id "subsonic_sec_7" here,
            // while itemId keeps the bare "7".
            e.id = u"subsonic_sec_"_s + song.id;
            e.itemId = song.id;
            e.title = song.title;
            e.suffix = QString::fromUtf8(c.suffix);
            e.duration = std::chrono::seconds(song.duration);
            return e;
        }
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // an empty entry returned. Callers stop on its empty itemId.
        ADD_FAILURE() << "the server has no song " << c.title;
        return {};
    }

    QTemporaryDir dir;
    TestSettings prefs;
    TransformSettings& transform = prefs.settings.transformSettings;
    EventBus bus;
    std::unique_ptr<SubsonicHarness> harness;
    std::unique_ptr<MusicServicePlaybackServers> servers;
    std::unique_ptr<AudioCacheStore> cache;
    std::unique_ptr<PlayerGlobals> globals;
    // Not owned: the globals hold the player.
    LocalPlayer* player = nullptr;
    int completed = 0;
    FakeConnectivity network;
    FakePlaybackNotices notices;
    // Bound to the list inside notices, so it must stay declared after it.
    QStringList& failureToasts = notices.failures;
};

class SupysonicPlayback : public SupysonicPlayer, public testing::WithParamInterface<LibrarySongCase>
{
};

// A user of its own, so that the others' sign-in stays as it is.
class SupysonicPasswordChange : public SupysonicPlayer
{
protected:
    // Replaces the base SetUp instead of extending it, so alice is not signed in here. The process
    // id in the name keeps test processes running side by side on the shared server from using the
    // same user.
    void SetUp() override
    {
        user = u"songcache"_s + QString::number(QCoreApplication::applicationPid());
        ASSERT_TRUE(supysonicCli({ u"user"_s, u"add"_s, user, u"--password"_s, u"first-pass"_s }));
        signInAs(user, u"first-pass"_s);
    }
    // GoogleTest calls this even when SetUp failed, so the user is removed then too; the result is
    // ignored because there may be nothing to delete.
    void TearDown() override { supysonicCli({ u"user"_s, u"delete"_s, user }); }

    QString user;
};

} // namespace

TEST_F(SupysonicPasswordChange, ASongThenFailsWithTheServersOwnErrorOnceAndNothingIsCached)
{
    // Both songs are looked up while the old password still works, since the search would fail
    // after the change. The file stays empty because entryFor reads just the title and the suffix.
    const AudioInfo first = entryFor({ "Morning Tide", "", "mp3" });
    const AudioInfo second = entryFor({ "Salt Wind", "", "flac" });
    ASSERT_FALSE(first.itemId.isEmpty());
    ASSERT_FALSE(second.itemId.isEmpty());
    ASSERT_TRUE(supysonicCli({ u"user"_s, u"changepass"_s, user, u"--password"_s, u"second-pass"_s }));

    runTask(globals->queueController().startQueue(PlayQueue({ first, second }, 0, {}, u"list"_s, PlayMode::all)));
    // Waits for the report and for the player to stop, so that the checks below see the settled
    // state and not the moment between the two.
    ASSERT_TRUE(waitUntil([&] { return !failureToasts.isEmpty() && !player->isPlaying(); }, 20s))
        << "the failure was not reported";
    // The queue holds two songs that would both be refused, so a single message shows that the
    // player did not go on to the second one.
    ASSERT_EQ(failureToasts.size(), 1);
    EXPECT_EQ(failureToasts.first(),
        u"Cannot play \"Morning Tide\": the server reported an error: Wrong username or password. (40)"_s);
    EXPECT_EQ(globals->currentSong()->id, first.id) << "the queue stays on the song";
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(QDir(cache->songsCacheFolder()).entryList(QDir::Files).isEmpty())
        << "the server's error became a cache file";
}

TEST_P(SupysonicPlayback, PlaysToTheEndThroughTheProxyAndLeavesTheServersFileInTheCache)
{
    const LibrarySongCase c = GetParam();
    const AudioInfo e = entryFor(c);
    ASSERT_FALSE(e.itemId.isEmpty());
    runTask(globals->queueController().startQueue(PlayQueue({ e }, 0, {}, u"list"_s, PlayMode::all)));
    // An empty result must end the test here, because the next check dereferences it.
    ASSERT_TRUE(player->engine().openMedia());
    EXPECT_TRUE(
        player->engine().openMedia()->uri.startsWith(u"http://127.0.0.1:"_s + QString::number(player->proxy().port())))
        << "not through the proxy: " << player->engine().openMedia()->uri.toStdString();

    ASSERT_TRUE(waitUntil([&] { return completed >= 1; }, 20s)) << "the song never ended";
    const QString cached = cache->cachedAudioPath(e);
    // The file exists while it is still being filled, and the marker beside it stands for that
    // state. Reading before the marker has gone could compare a partial file.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(cached) && !QFile::exists(cachingMarkerOf(cached)); }, 20s))
        << "no complete cache file at " << cached.toStdString();
    QFile cachedFile(cached);
    QFile original(supysonicStateDir() + u"/music/"_s + QString::fromUtf8(c.file));
    ASSERT_TRUE(cachedFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << original.fileName().toStdString();
    const QByteArray bytes = cachedFile.readAll();
    // The sizes are compared first because they give a readable message. The bytes are compared
    // inside EXPECT_TRUE, which keeps a mismatch from printing whole audio files.
    EXPECT_EQ(bytes.size(), original.size());
    EXPECT_TRUE(bytes == original.readAll()) << "the cache file differs from the server's file";
}

// At the original quality no format is transcoded.
INSTANTIATE_TEST_SUITE_P(GeneratedLibrary, SupysonicPlayback,
    testing::Values(LibrarySongCase { "Morning Tide", "Ada Vale/Harbour Lights/01 Morning Tide.mp3", "mp3" },
        LibrarySongCase { "Salt Wind", "Ada Vale/Harbour Lights/02 Salt Wind.flac", "flac" },
        LibrarySongCase { "Gull Song", "Ada Vale/Harbour Lights/04 Gull Song.m4a", "m4a" }),
    [](const testing::TestParamInfo<LibrarySongCase>& info) { return std::string(info.param.suffix); });
