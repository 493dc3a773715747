// The favourite command of the desktop media controls, wired as the program
// wires it, against the real Subsonic server on loopback (the CTest fixture
// "supysonic").

#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "app/Stages.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "platform/MemoryCredentialStore.h"
#include "playback/AudioCacheStore.h"
#include "playback/AudioInfo.h"
#include "playback/MediaSessionHandler.h"
#include "playback/MprisService.h"
#include "playback/Playback.h"
#include "playback/PlaybackLibrary.h"
#include "playback/PlayerGlobals.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "support/FakeConnectivity.h"
#include "support/SupysonicPeer.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Follows one command along its whole path: the song is found on the server, stored in the
// library, queued and shown in the media controls, and then rewind, which serves as the favourite
// command, must change both the server and the library row.
TEST(MediaControlsLive, RewindMarksTheShownSongAFavouriteOnTheServerAndInTheLibrary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    initLogging(false);
    const std::optional<QUrl> url = supysonicPeerUrl();
    ASSERT_TRUE(url) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";

    PreferencesStore store { dir.filePath(u"preferences.ini"_s) };
    MemoryCredentialStore credentials;
    AppSettings settings { store, credentials };
    // The services keep using settings, which in turn is built on the store and the credentials,
    // so the four are declared in this order and destroyed in reverse.
    AppServices services { &settings };
    // Left empty at first because each stage needs something made later: the open database for
    // one, the music service for the other. Both are destroyed before the services they are built
    // on.
    std::optional<LibraryStage> libraryStage;
    std::optional<ServersStage> serversStage;
    const std::shared_ptr<LibraryDatabase> db
        = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
    ASSERT_TRUE(db);
    libraryStage.emplace(services, db);
    services.networkKind().setKind(ConnectivityKind::ethernet);
    MusicServerSettings registry;
    registry.clientName = u"Tolvane"_s;
    auto server = std::make_shared<ServerConfig>(MusicServerType::subsonic,
        QList<HostInfo> { HostInfo { url->toString() + u'/', true } },
        QList<ServerCredential> { ServerCredential(u"alice"_s, u"s3cr3t!"_s) });
    // Must come before applyServerSettings, which takes the registry as it finds it; the current
    // client asked for below comes from this server.
    registry.registerServer(server, true);
    auto music = std::make_shared<MusicService>();
    music->applyServerSettings(&registry);
    serversStage.emplace(services, music);
    MusicServerClient* client = music->currentClient();
    ASSERT_TRUE(client);
    ASSERT_TRUE(runTask(client->ensureConnected()));

    // A search can also return songs that merely resemble the title, so only an exact match
    // counts. Each call asks the server anew, which is why it can serve for the state before and
    // after.
    const auto songTitled = [&](const QString& title) -> std::optional<Song> {
        const ServerSearchResult found = runTask(client->searchAll(title));
        for (const Song& song : found.songs) {
            if (song.title == title)
                return song;
        }
        return std::nullopt;
    };
    const std::optional<Song> song = songTitled(u"Salt Wind"_s);
    ASSERT_TRUE(song);
    // A song that is already a favourite would make the checks below pass or fail for the wrong
    // reason.
    ASSERT_FALSE(song->starred) << "left starred by an earlier run";
    Song row = *song;
    // Ties the library row to the registered server.
    row.serverId = server->id;
    const LibrarySong stored = librarySongFromSong(row);
    // The row has to exist beforehand, so that the command has something in the library to update.
    runTask(saveSong(*db, stored));

    AudioCacheStore cache { AudioCacheContext {} };
    runTask(cache.prepareFolders(AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s))));
    FakeConnectivity network;
    const std::unique_ptr<MediaControlActions> actions = mediaControlActionsFor(services);
    // connectivity and actions are handed over by reference, so network and actions must live
    // longer than playback.
    PlaybackParts parts { .connectivity = network, .actions = *actions };
    parts.bus = &services.eventBus();
    parts.settings = &settings;
    DatabasePlaybackLibrary library(libraryStage->repository());
    parts.library = &library;
    parts.cache = &cache;
    // The null audio output lets the engine run without a sound device.
    parts.engineOptions = { { u"ao"_s, u"null"_s } };
    Playback playback(std::move(parts));
    runTask(playback.restoreQueueAndPlayers());
    ASSERT_TRUE(playback.mediaControls());
    // Set only after the restore, so that a restored queue cannot take the place of this one.
    playback.queueController().setQueue(PlayQueue({ songFromDbRow(stored) }, 0, {}, u"list"_s, PlayMode::all));
    runTask(playback.queueController().loadCurrentSongDetails());
    MediaSessionHandler& handler = playback.mediaControls()->handler();
    // The shown item arrives some time after the queue is set. The command acts on that item, so
    // sending it earlier would mark nothing.
    ASSERT_TRUE(waitUntil([&] { return handler.mediaItem().has_value(); }, 20s));
    ASSERT_FALSE(handler.mediaItem()->starred);

    runTask(handler.rewind());
    const std::optional<Song> after = songTitled(u"Salt Wind"_s);
    ASSERT_TRUE(after);
    // An EXPECT, so that a failure here does not itself end the test before the mark is taken off
    // again below.
    EXPECT_TRUE(after->starred) << "the server did not mark it";
    const SqlRows rows = runTask(db->query(u"SELECT starred FROM song WHERE item_id = ?"_s, SqlArgs { song->id }));
    // One row means the stored song was updated and no second copy was added under the same
    // item_id.
    ASSERT_EQ(rows.size(), 1);
    // The column is null for a song that is not a favourite, so any value in it counts as marked.
    EXPECT_FALSE(rows.at(0).isNull(u"starred"_s)) << "the library did not follow";

    // The server is shared by the live tests: it is left as it was found.
    EXPECT_TRUE(runTask(client->removeFavorite(ItemTarget { song->id, {}, {} })));
}

} // namespace
