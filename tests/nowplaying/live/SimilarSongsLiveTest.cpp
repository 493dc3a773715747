// The suggestions against a real Subsonic server on loopback (see
// tests/scripts/supysonic for the music it serves). That server has no
// similar songs to offer: the refresh goes on to the song's artist and ends.

#include "servers/subsonic/SubsonicHarness.h"

#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/EventBus.h"
#include "core/Log.h"
#include "library/LibraryFilters.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "shell/SimilarSongsViewModel.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakePlaybackControl.h"
#include "support/SupysonicPeer.h"
#include "support/TestTask.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SimilarSongsLive, WithoutSimilarSongsTheRefreshStillListsTheArtistsSongs)
{
    const std::optional<QUrl> url = supysonicPeerUrl();
    // CTest starts the peer; run by hand, start tests/scripts/supysonic/start.sh <state folder> first.
    ASSERT_TRUE(url) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
    initLogging(false);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SubsonicHarness harness(*url, u"alice"_s, u"s3cr3t!"_s);
    ASSERT_TRUE(runTask(harness.client->ensureConnected()));
    AppServices services;
    std::optional<LibraryStage> libraryStage;
    libraryStage.emplace(services, runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt)));
    LibraryRepository* repository = &libraryStage->repository();
    ASSERT_NE(repository, nullptr);
    std::shared_ptr<MusicServerClient> client = harness.service.clientForServer(*harness.server);

    // The library as a sync leaves it: every album's songs written to the database.
    AlbumListQuery albums;
    albums.pageSize = 50;
    QList<LibrarySong> library;
    for (const Album& album : runTask(client->listAlbums(albums)).items) {
        const QList<LibraryFilter> filters { LibraryFilter::album(album.id) };
        library += runTask(repository->fetchSongs(*client, 0, filters, 1, { SortType::addTimeDesc }, true)).items;
    }
    ASSERT_FALSE(library.isEmpty());
    const LibrarySong& now = library.first();
    ASSERT_FALSE(now.artistIds.isEmpty());

    EventBus bus;
    FakeCurrentServer current;
    current.currentClient = client;
    FakeCurrentLibrary currentLibrary;
    currentLibrary.library = repository;
    FakeConnectivity network;
    FakePlaybackControl playback;
    playback.playbackState.setCurrentEntry(songFromDbRow(now));
    SimilarSongsViewModel suggestions(bus, current, currentLibrary, network, playback);
    suggestions.attach();
    ASSERT_TRUE(waitUntil([&] { return !suggestions.loading(); }));

    EXPECT_EQ(suggestions.similarSongCount(), 0);
    ASSERT_GT(suggestions.hotSongCount(), 0);
    QSet<QString> expected;
    for (const LibrarySong& song : library) {
        if (song.artistIds.contains(now.artistIds.first()) || song.albumArtistIds.contains(now.artistIds.first()))
            expected.insert(song.id);
    }
    QSet<QString> listed;
    for (const auto& song : suggestions.hotSongs())
        listed.insert(song->id);
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(listed.contains(now.id));
}
