// The repository in direct mode against a real Subsonic server on loopback
// (see tests/scripts/supysonic for the music it serves): server answers written
// back, local data surviving a refresh, the derived folder tree and the
// database answer when the line is dead.

#include "servers/subsonic/SubsonicHarness.h"

#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FolderRepository.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/SongRepository.h"
#include "support/SupysonicPeer.h"
#include "support/TestTask.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// All the songs the peer serves. The expected counts come from the size of this set, so a change
// to the peer's music has to be made here and in the titles the tests name.
const QSet<QString> generatedTitles { u"Morning Tide"_s, u"Salt Wind"_s, u"Low Water"_s, u"Gull Song"_s, u"Lantern"_s,
    u"Ember"_s, u"Updraft"_s };

class RepositoryLive : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::optional<QUrl> url = supysonicPeerUrl();
        // CTest starts the peer; run by hand, start tests/scripts/supysonic/start.sh <state folder> first.
        ASSERT_TRUE(url) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        harness = std::make_unique<SubsonicHarness>(*url, u"alice"_s, u"s3cr3t!"_s);
        ASSERT_TRUE(runTask(client().ensureConnected()));
        harness->server->directMode = true;
        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_NE(db, nullptr);
        libraryStage.emplace(services, db);
        repository = &libraryStage->repository();
        // The harness owns the service; the services only borrow it.
        serversStage.emplace(services, std::shared_ptr<MusicService>(&harness->service, [](MusicService*) {}));
        services.networkKind().setKind(ConnectivityKind::ethernet);
    }

    // The stage holds a pointer to the harness's service that does not own it. Members are
    // destroyed in reverse order of declaration, which would take harness before serversStage, so
    // the stage is dropped here while the service still exists.
    void TearDown() override { serversStage.reset(); }

    SubsonicClient& client() { return *harness->client; }

    // Every song, album by album through the repository: this server answers an
    // empty search with nothing, so the whole list is gathered per album.
    QList<LibrarySong> fetchLibrary(bool force = false)
    {
        // The albums come straight from the client, even when direct mode is off; the songs go
        // through the repository and so end up in the database.
        AlbumListQuery query;
        query.pageSize = 50;
        const PagedList<Album> albums = runTask(client().listAlbums(query));
        EXPECT_FALSE(albums.items.isEmpty());
        QList<LibrarySong> songs;
        for (const Album& album : albums.items) {
            const QList<LibraryFilter> filters { LibraryFilter::album(album.id) };
            const PagedList<LibrarySong> page
                = runTask(repository->fetchSongs(client(), 0, filters, 1, { SortType::addTimeDesc }, force));
            // Size 0 asks for everything at once. Such an album answer reports 0 for both total
            // and page size although it carries songs, so the callers count the items instead.
            EXPECT_EQ(page.total, 0);
            EXPECT_EQ(page.pageSize, 0);
            songs += page.items;
        }
        return songs;
    }

    // On a miss the test is marked as failed and continues with an empty song.
    LibrarySong songTitled(const QList<LibrarySong>& songs, const QString& title)
    {
        for (const LibrarySong& song : songs) {
            if (song.title == title)
                return song;
        }
        ADD_FAILURE() << "no song " << title.toStdString();
        return {};
    }

    QTemporaryDir dir;
    AppServices services;
    std::optional<LibraryStage> libraryStage;
    std::optional<ServersStage> serversStage;
    LibraryRepository* repository = nullptr;
    std::unique_ptr<SubsonicHarness> harness;
    std::shared_ptr<LibraryDatabase> db;
};

TEST_F(RepositoryLive, TheWholeSongListIsWrittenBackWithItsFolders)
{
    QSet<QString> titles;
    // This fetch also fills the database, so it has to come before direct mode is switched off.
    // Comparing sets leaves the album order out of the check.
    for (const LibrarySong& song : fetchLibrary())
        titles.insert(song.title);
    EXPECT_EQ(titles, generatedTitles);

    // The database now answers the same list by itself.
    harness->server->directMode = false;
    // No filter is given, so the songs stored album by album must come back as one list, here with
    // the full total of seven despite size 0.
    const PagedList<LibrarySong> stored
        = runTask(repository->fetchSongs(client(), 0, std::nullopt, 1, { SortType::nameAsc }));
    EXPECT_EQ(stored.total, generatedTitles.size());
    ASSERT_EQ(stored.items.size(), generatedTitles.size());
    EXPECT_EQ(stored.items.first().title, u"Ember"_s);
    const LibrarySong tide = songTitled(stored.items, u"Morning Tide"_s);
    // The folder is checked before it is read. Its end is compared, artist folder then album
    // folder, so the test does not depend on where the peer keeps its music.
    ASSERT_TRUE(tide.folderId);
    EXPECT_TRUE(tide.folderId->endsWith(u"Ada Vale/Harbour Lights"_s)) << tide.folderId->toStdString();

    // The first top folder holds one album folder only, so the browser opens that.
    const PagedList<FolderPageItem> folders = runTask(repository->fetchFolders(client(), std::nullopt, 1, 50));
    // A page item is a variant that can hold something other than a song; such items are passed
    // over. The four titles left are those of Harbour Lights.
    QSet<QString> inFolder;
    for (const FolderPageItem& item : folders.items) {
        if (const auto* song = std::get_if<LibrarySong>(&item))
            inFolder.insert(song->title);
    }
    EXPECT_EQ(inFolder, (QSet<QString> { u"Morning Tide"_s, u"Salt Wind"_s, u"Low Water"_s, u"Gull Song"_s }));
}

TEST_F(RepositoryLive, LocalDataSurvivesARefreshFromTheServer)
{
    // The song as first stored, kept to compare its folder after the refresh. The local data is
    // saved under its row id, the key by which it is found again.
    const LibrarySong tide = songTitled(fetchLibrary(), u"Morning Tide"_s);
    LocalSongInfo local;
    local.id = tide.rowId;
    local.cachedFilePath = u"/cache/tide.mp3"_s;
    local.savedLyrics = u"[00:00.50]my own words"_s;
    local.lyricOffset = -200;
    local.lastPlayProgress = 4200;
    runTask(repository->saveLocalSongInfo(local));

    harness->server->directMode = false;
    // With direct mode off the database would answer, so force is what brings in the server's data
    // again. The list, the detail and the single refresh each get a chance to overwrite the local
    // values.
    fetchLibrary(true);
    const std::optional<LibrarySong> detail = runTask(repository->fetchSongDetail(client(), tide.id, true));
    const LibrarySong refreshed = runTask(repository->refreshSongDetail(tide));

    // Three views of one song are checked: the stored row, read after all the refreshes have run,
    // and the two songs the refresh calls returned. A value could be right in the database and
    // still be missing from a returned song.
    for (const std::optional<LibrarySong>& song :
        { runTask(repository->findSongById(tide.rowId)), detail, std::optional<LibrarySong>(refreshed) }) {
        ASSERT_TRUE(song && song->localSongInfo);
        EXPECT_EQ(song->title, u"Morning Tide"_s);
        EXPECT_EQ(song->localSongInfo->cachedFilePath, u"/cache/tide.mp3"_s);
        EXPECT_EQ(song->localSongInfo->savedLyrics, u"[00:00.50]my own words"_s);
        EXPECT_EQ(song->localSongInfo->lyricOffset, -200);
    }
    // The folder also has to outlast the refreshes, and the play position is read through the
    // separate lookup for local data.
    EXPECT_EQ(runTask(repository->findSongById(tide.rowId))->folderId, tide.folderId);
    EXPECT_EQ(runTask(repository->findLocalSongInfo(tide.rowId))->lastPlayProgress, 4200);
}

TEST_F(RepositoryLive, ADeadLineIsAnsweredFromTheDatabase)
{
    // The database is filled while the server can still be reached; without all seven songs the
    // fallback below would prove nothing.
    const QList<LibrarySong> first = fetchLibrary();
    ASSERT_EQ(first.size(), generatedTitles.size());
    const LibrarySong lantern = songTitled(first, u"Lantern"_s);

    // Nothing listens on the discard port of the loopback address.
    harness->server->hosts = { HostInfo { u"http://127.0.0.1:9/"_s, true } };
    client().currentHostIndex = 0;

    // A page size of 3 shows that the fallback pages too: three items come back, while the total
    // still counts all seven songs.
    const PagedList<LibrarySong> page
        = runTask(repository->fetchSongs(client(), 3, std::nullopt, 1, { SortType::nameAsc }));
    ASSERT_EQ(page.items.size(), 3);
    EXPECT_EQ(page.total, generatedTitles.size());
    EXPECT_EQ(page.items.first().title, u"Ember"_s);
    // Asked with the server's id and without force. Direct mode is still on, so this too tries the
    // dead address before the stored row answers.
    const std::optional<LibrarySong> stored = runTask(repository->fetchSongDetail(client(), lantern.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, u"Lantern"_s);
    const QString log = runTask(readLatestLog()).value_or(QString());
    // Both failures must be logged, which rules out that the database answered without the server
    // being tried.
    EXPECT_TRUE(log.contains(u"songs error: "_s));
    EXPECT_TRUE(log.contains(u"songDetailExt error: "_s));
    // The text searched for is the password without its last character, so a form with that
    // character escaped would be found as well.
    EXPECT_FALSE(log.contains(u"s3cr3t"_s)) << "no credential in the log";
}

} // namespace
