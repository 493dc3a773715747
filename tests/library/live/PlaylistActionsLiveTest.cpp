// The playlist operations against a real Subsonic server on loopback: create
// with songs, add (songs already there are not sent again), remove a run of
// songs, rename and delete, each read back from the server.

#include "servers/subsonic/SubsonicHarness.h"

#include "app/AppServices.h"
#include "app/Stages.h"
#include "browse/PlaylistActions.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeUserPrompts.h"
#include "support/SupysonicPeer.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class PlaylistActionsLive : public testing::Test
{
protected:
    // Direct mode is not switched on here: the tests read results back through the client itself.
    void SetUp() override
    {
        const std::optional<QUrl> url = supysonicPeerUrl();
        ASSERT_TRUE(url) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        harness = std::make_unique<SubsonicHarness>(*url, u"alice"_s, u"s3cr3t!"_s);
        ASSERT_TRUE(runTask(harness->client->ensureConnected()));
        // The actions and the read-backs share the client that the service gives out for this
        // server.
        client = harness->service.clientForServer(*harness->server);
        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_NE(db, nullptr);
        libraryStage.emplace(services, db);
        repository = &libraryStage->repository();
    }

    void TearDown() override
    {
        // A test that stops halfway leaves its playlist to be removed here. If the set-up ended
        // early, created is empty and the client, possibly null, is not touched.
        if (created && !deleted)
            runTask(client->deletePlaylist(*created));
    }

    // The fakes are fixture members, so they outlive the actions object in the test body. Prompts
    // are answered without a user: yes to a confirmation, and textAnswer, set by the test before
    // each call, for a name.
    PlaylistActionsContext context()
    {
        server.currentClient = client;
        library.library = repository;
        prompts.confirmAnswer = true;
        prompts.failureMark = u"failure: "_s;
        return { server, library, network, prompts, PlaylistScreens::none(), services.eventBus() };
    }

    // The library's songs by title, stored as the synchronisation would.
    QMap<QString, Song> songsByTitle()
    {
        // The map gives the test the server ids by title, while the saved rows give the repository
        // the same songs under their row ids. With two songs of one title the map would keep the
        // later one.
        AlbumListQuery query;
        query.pageSize = 50;
        QMap<QString, Song> songs;
        QList<LibrarySong> rows;
        for (const Album& album : runTask(client->listAlbums(query)).items) {
            for (const Song& song : runTask(client->listAlbumSongs(album.id, 50)).items) {
                songs.insert(song.title, song);
                rows.append(librarySongFromSong(song));
            }
        }
        runTask(repository->saveSongs(rows));
        return songs;
    }

    // Asks the server and not the repository, so the result shows what an action really changed
    // there, in playlist order.
    QStringList serverTitles(const QString& playlistId)
    {
        QStringList titles;
        for (const Song& song : runTask(client->listPlaylistSongs(playlistId, 1, 0, std::nullopt)).items)
            titles.append(song.title);
        return titles;
    }

    QTemporaryDir dir;
    AppServices services;
    std::optional<LibraryStage> libraryStage;
    std::shared_ptr<LibraryDatabase> db;
    LibraryRepository* repository = nullptr;
    std::unique_ptr<SubsonicHarness> harness;
    std::shared_ptr<MusicServerClient> client;
    FakeCurrentServer server;
    FakeCurrentLibrary library;
    FakeConnectivity network;
    FakeUserPrompts prompts;
    std::optional<QString> created;
    bool deleted = false;

    // Picks the toasts that contain the mark set in context().
    QStringList failures() const { return prompts.toasts.filter(prompts.failureMark); }
};

} // namespace

// One playlist goes through all the steps, so each expectation builds on the state the step before
// it left on the server.
TEST_F(PlaylistActionsLive, CreateAddRemoveARunRenameAndDelete)
{
    const QMap<QString, Song> songs = songsByTitle();
    ASSERT_GE(songs.size(), 5);
    // QMap keeps its keys sorted, so the choice is the same in each run: with the peer's seven
    // songs it is Ember, Gull Song, Lantern, Low Water, Morning Tide.
    const QStringList titles = songs.keys().mid(0, 5);
    auto idsOf = [&](const QStringList& some) {
        QStringList ids;
        for (const QString& title : some)
            ids.append(songs.value(title).id);
        return ids;
    };
    PlaylistActions actions(context());

    prompts.textAnswer = u"Live list"_s;
    // Without a playlist id the call creates; the rename further down passes the id and the old
    // name to the same method.
    created = runTask(actions.createOrRenamePlaylist(idsOf(titles.mid(0, 4)), std::nullopt, QString()));
    ASSERT_TRUE(created);
    EXPECT_EQ(serverTitles(*created), titles.mid(0, 4));

    // The entries as the list page stores them; the first song is there already.
    runTask(repository->fetchPlaylistSongs(*client, *created, u"Live list"_s, 0, SortType::idAsc));
    // One song is in the playlist and one is new, so four entries must become five and not six.
    EXPECT_TRUE(runTask(actions.addSongsToPlaylist(idsOf({ titles[0], titles[4] }), *created)));
    EXPECT_EQ(serverTitles(*created), titles);

    // The fifth song came in after the last fetch, so the entries are stored again before the
    // removal, which names its songs by row id.
    runTask(repository->fetchPlaylistSongs(*client, *created, u"Live list"_s, 0, SortType::idAsc));
    QStringList rowIds;
    // Two neighbours show whether positions shift during removal. Taking out position 1 and then
    // position 2 of the shortened list would leave titles 0, 2 and 4; the right result is 0, 3 and
    // 4.
    for (const QString& title : { titles[1], titles[2] })
        rowIds.append(librarySongFromSong(songs.value(title)).rowId);
    EXPECT_TRUE(runTask(actions.removeSongsFromPlaylist(*created, u"Live list"_s, rowIds, titles[1])));
    EXPECT_EQ(serverTitles(*created), (QStringList { titles[0], titles[3], titles[4] }));

    prompts.textAnswer = u"Renamed list"_s;
    // A rename must return the id it was given, not that of a new playlist.
    EXPECT_EQ(runTask(actions.createOrRenamePlaylist({}, *created, u"Live list"_s)), *created);
    EXPECT_EQ(runTask(client->getPlaylist(*created))->name, u"Renamed list"_s);

    EXPECT_TRUE(runTask(actions.deletePlaylist(*created, u"Renamed list"_s)));
    deleted = true;
    // Other playlists may exist on the peer, so the check is that none has this id, not that the
    // list is empty.
    for (const Playlist& playlist : runTask(client->listPlaylists(0)).items)
        EXPECT_NE(playlist.itemId, *created);
    // Catches a failure that was shown to the user although the return values looked right, and
    // prints its text.
    EXPECT_TRUE(failures().isEmpty()) << failures().join(u"; "_s).toStdString();
}
