// Albums, artists and playlists through the repository in direct mode against a
// real Subsonic server on loopback (see tests/scripts/supysonic for its music):
// server answers written back, the database answering the same lists alone,
// and the stored entries answering when the line is dead.

#include "servers/subsonic/SubsonicHarness.h"

#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/AlbumRepository.h"
#include "library/repository/ArtistRepository.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/PlaylistRepository.h"
#include "library/repository/SongRepository.h"
#include "support/SupysonicPeer.h"
#include "support/TestTask.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Order and duplicates are kept, so comparing the result with a literal list checks the sorting as
// well as the content.
QStringList titlesOf(const QList<LibraryAlbum>& albums)
{
    QStringList titles;
    for (const LibraryAlbum& album : albums)
        titles.append(album.title);
    return titles;
}

QStringList namesOf(const QList<LibraryArtist>& artists)
{
    QStringList names;
    for (const LibraryArtist& artist : artists)
        names.append(artist.name);
    return names;
}

QStringList songTitlesOf(const QList<LibrarySong>& songs)
{
    QStringList titles;
    for (const LibrarySong& song : songs)
        titles.append(song.title);
    return titles;
}

class AlbumPlaylistLive : public testing::Test
{
protected:
    // A failed ASSERT_ returns from here; gtest then skips the test body but still runs TearDown,
    // which therefore has to cope with a half-finished set-up.
    void SetUp() override
    {
        const std::optional<QUrl> url = supysonicPeerUrl();
        // CTest starts the peer; run by hand, start tests/scripts/supysonic/start.sh <state folder> first.
        ASSERT_TRUE(url) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        harness = std::make_unique<SubsonicHarness>(*url, u"alice"_s, u"s3cr3t!"_s);
        ASSERT_TRUE(runTask(client().ensureConnected()));
        // In direct mode the repository asks the server and writes the answer back; a test
        // switches it off to have the database answer instead.
        harness->server->directMode = true;
        // The file is new in an empty temporary folder, so whatever a test later reads from the
        // database was put there by that same test.
        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_NE(db, nullptr);
        libraryStage.emplace(services, db);
        // Borrowed from the stage: the pointer is good for as long as libraryStage holds its
        // value.
        repository = &libraryStage->repository();
    }

    void TearDown() override
    {
        // Other tests share the peer: the playlist made here goes again.
        if (createdPlaylist) {
            // A test may have pointed the server at a dead address. The peer's address and the
            // index of that single host are put back first, or the delete would not reach the peer
            // and the playlist would stay there.
            harness->server->hosts = { HostInfo { supysonicPeerUrl()->toString() + u'/', true } };
            client().currentHostIndex = 0;
            runTask(client().deletePlaylist(*createdPlaylist));
        }
    }

    SubsonicClient& client() { return *harness->client; }

    // ADD_FAILURE marks the test as failed without stopping it, and the caller goes on with an
    // empty album. ASSERT_ is no option here, because it cannot be used in a function that returns
    // a value.
    LibraryAlbum albumTitled(const QList<LibraryAlbum>& albums, const QString& title)
    {
        for (const LibraryAlbum& album : albums) {
            if (album.title == title)
                return album;
        }
        ADD_FAILURE() << "no album " << title.toStdString();
        return {};
    }

    // A new playlist on the server holding the songs of these titles, in order.
    QString makePlaylist(const QString& name, const QStringList& titles)
    {
        // A playlist is filled by song id while the tests know titles, so the songs of the listed
        // albums are gathered first to look the ids up.
        AlbumListQuery query;
        query.pageSize = 50;
        QList<Song> songs;
        for (const Album& album : runTask(client().listAlbums(query)).items)
            songs += runTask(client().listAlbumSongs(album.id, 50)).items;
        QStringList ids;
        // Titles form the outer loop so that the ids follow the order asked for and not the album
        // order. A title that is missing adds no id and one found twice adds two; either makes the
        // count differ from the titles.
        for (const QString& title : titles) {
            for (const Song& song : std::as_const(songs)) {
                if (song.title == title)
                    ids.append(song.id);
            }
        }
        EXPECT_EQ(ids.size(), titles.size());
        // Kept in the fixture before the songs are sent, so TearDown removes the playlist even if
        // a later step fails.
        createdPlaylist = runTask(client().createPlaylist(name));
        if (!createdPlaylist) {
            ADD_FAILURE() << "the playlist was not made";
            return {};
        }
        EXPECT_TRUE(runTask(client().updatePlaylist(*createdPlaylist, PlaylistUpdate { ids, {}, {} })));
        return createdPlaylist.value_or(QString());
    }

    // Declared first and so destroyed last: the folder is removed after the stage and the database
    // pointer are gone.
    QTemporaryDir dir;
    AppServices services;
    std::optional<LibraryStage> libraryStage;
    LibraryRepository* repository = nullptr;
    std::unique_ptr<SubsonicHarness> harness;
    std::shared_ptr<LibraryDatabase> db;
    // Empty until makePlaylist succeeds; TearDown then sends no request at all.
    std::optional<QString> createdPlaylist;
};

// The same questions are put twice, first to the server and then to a database that began empty,
// so the second answers depend on the first having been written back.
TEST_F(AlbumPlaylistLive, AlbumsAndArtistsAreWrittenBackAndAnsweredByTheDatabase)
{
    const QStringList albumTitles { u"Harbour Lights"_s, u"Paper Kites"_s, u"Quiet Hours"_s };
    const QStringList artistNames { u"Ada Vale"_s, u"Bram Oster"_s, u"Cleo Marsh"_s };

    const PagedList<LibraryAlbum> fromServer
        = runTask(repository->fetchAlbums(client(), std::nullopt, 1, { SortType::nameAsc }, 50));
    QStringList served = titlesOf(fromServer.items);
    // The server's own order is not part of the check, hence the sort. The stored answer further
    // down is compared unsorted, so there the order by name has to hold.
    served.sort();
    EXPECT_EQ(served, albumTitles);
    EXPECT_EQ(namesOf(runTask(repository->fetchArtists(client()))), artistNames);

    harness->server->directMode = false;
    const PagedList<LibraryAlbum> stored
        = runTask(repository->fetchAlbums(client(), std::nullopt, 1, { SortType::nameAsc }, 50));
    EXPECT_EQ(titlesOf(stored.items), albumTitles);
    EXPECT_EQ(stored.total, 3);
    EXPECT_EQ(namesOf(runTask(repository->fetchArtists(client()))), artistNames);
}

TEST_F(AlbumPlaylistLive, AlbumAndArtistDetails)
{
    const PagedList<LibraryAlbum> albums
        = runTask(repository->fetchAlbums(client(), std::nullopt, 1, { SortType::nameAsc }, 50));
    // An album carries two ids: rowId is the key of its database row, id is what the detail call
    // is asked with.
    const LibraryAlbum harbour = albumTitled(albums.items, u"Harbour Lights"_s);
    // A cover this device keeps for the album.
    runTask(db->execute(
        u"UPDATE album SET cached_cover_art_path = ? WHERE _id = ?"_s, { u"/covers/harbour.jpg"_s, harbour.rowId }));

    // The cover path was written to the local row alone, so finding it in the detail shows that
    // local values are merged into the server's answer. The row is read again afterwards to show
    // that the write-back did not clear it.
    const std::optional<LibraryAlbum> detail = runTask(repository->fetchAlbumDetail(client(), harbour.id));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->songCount, 4);
    EXPECT_EQ(detail->cachedCoverArtPath, u"/covers/harbour.jpg"_s);
    EXPECT_EQ(runTask(repository->findAlbumRow(harbour.rowId))->cachedCoverArtPath, u"/covers/harbour.jpg"_s);

    // This server has no artist information call (getArtistInfo2 is an
    // unknown method there): the detail is none and the stored row stays.
    const QList<LibraryArtist> artists = runTask(repository->fetchArtists(client()));
    ASSERT_FALSE(artists.isEmpty());
    EXPECT_FALSE(runTask(repository->fetchArtistDetail(client(), artists.first().itemId)));
    const std::optional<LibraryArtist> ada = runTask(repository->findArtistRow(artists.first().rowId));
    ASSERT_TRUE(ada);
    EXPECT_EQ(ada->name, u"Ada Vale"_s);
    // An empty detail alone could also mean that nothing was asked; the log entry shows that the
    // call was made and failed.
    EXPECT_TRUE(runTask(readLatestLog()).value_or(QString()).contains(u"artistDetailExt error: "_s));
}

TEST_F(AlbumPlaylistLive, PlaylistSongsAreStoredAsEntriesAndAnswerWhenTheLineIsDead)
{
    // The peer is shared and may hold playlists of other runs, so a unique name keeps this one
    // apart.
    const QString name = u"repository "_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The order is chosen to match no sorting by title: ascending would give Lantern, Salt Wind,
    // Updraft and descending Updraft, Salt Wind, Lantern. Only the order of adding explains the
    // lists expected below.
    const QString playlistId = makePlaylist(name, { u"Lantern"_s, u"Updraft"_s, u"Salt Wind"_s });
    ASSERT_FALSE(playlistId.isEmpty());

    bool listed = false;
    for (const LibraryPlaylist& playlist : runTask(repository->fetchPlaylists(client())))
        listed = listed || (playlist.id == playlistId && playlist.name == name);
    EXPECT_TRUE(listed);

    const PagedList<LibrarySong> fromServer
        = runTask(repository->fetchPlaylistSongs(client(), playlistId, name, 0, SortType::addTimeAsc));
    EXPECT_EQ(songTitlesOf(fromServer.items), (QStringList { u"Lantern"_s, u"Updraft"_s, u"Salt Wind"_s }));
    // Playlist membership is looked up by row id, which is built from the server type, the server,
    // its section and the playlist's id on the server.
    const QString playlistRowId = libraryRowId(u"subsonic"_s, harness->server->id, client().sectionId(), playlistId);
    // Stops the test on any other count, because items are read by position from here on.
    ASSERT_EQ(fromServer.items.size(), 3);
    EXPECT_TRUE(runTask(repository->playlistContainsSong(playlistRowId, fromServer.items[1].rowId)));
    EXPECT_EQ(runTask(repository->countPlaylistsContainingSong(fromServer.items[1].rowId)), 1);

    // Nothing listens on the discard port of the loopback address.
    harness->server->hosts = { HostInfo { u"http://127.0.0.1:9/"_s, true } };
    client().currentHostIndex = 0;
    // Direct mode is still on, so the server is tried first and the stored entries step in after
    // the failure. Asking for the opposite order shows that they are sorted anew and not replayed
    // as they were served.
    const PagedList<LibrarySong> stored
        = runTask(repository->fetchPlaylistSongs(client(), playlistId, name, 0, SortType::addTimeDesc));
    EXPECT_EQ(songTitlesOf(stored.items), (QStringList { u"Salt Wind"_s, u"Updraft"_s, u"Lantern"_s }));
    EXPECT_EQ(stored.total, 3);
    // Salt Wind is last in the served list and first in the reversed one, so both sides are the
    // same entry, whose removeId has to survive storing.
    EXPECT_EQ(stored.items.first().removeId, fromServer.items.last().removeId);
    bool kept = false;
    for (const LibraryPlaylist& playlist : runTask(repository->fetchPlaylists(client())))
        kept = kept || playlist.id == playlistId;
    EXPECT_TRUE(kept);
    const QString log = runTask(readLatestLog()).value_or(QString());
    // These entries show that both calls were tried and failed, so the lists above did come from
    // the database.
    EXPECT_TRUE(log.contains(u"songsInPlaylist error: "_s));
    EXPECT_TRUE(log.contains(u"playlistsExt error: "_s));
    EXPECT_FALSE(log.contains(u"s3cr3t"_s)) << "no credential in the log";
}

} // namespace
