// Removing songs from an Audio Station playlist, which can only rewrite a run
// of positions: the playlist operation against the real client and a
// recording replay server, with the entries in a real library file.

#include "AudioStationHarness.h"

#include "app/AppServices.h"
#include "app/Stages.h"
#include "browse/PlaylistActions.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QString playlistPath = u"/webapi/AudioStation/playlist.cgi"_s;
// The server's own id for the playlist, as it is sent. The library keeps the playlist under
// another key, which rowIdOf builds.
const QString playlistId = u"playlist_personal_normal/1"_s;

class AudioStationRangeRemoval : public AudioStationTest
{
protected:
    // The steps depend on one another: the database needs the directory, the stage needs the
    // database, and the repository belongs to the stage. A failed ASSERT here keeps the test body
    // from running without a database. The requests are cleared last, so that the tests count only
    // what a removal sends.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_NE(db, nullptr);
        libraryStage.emplace(services, db);
        repository = &libraryStage->repository();
        signIn();
        // Positions 5..7 hold music_5, music_6 and music_7 on the server.
        server.on("GET", playlistPath, fixtureAnswer(u"audiostation/playlist-span.json"_s));
        server.on("POST", playlistPath, fixtureAnswer(u"audiostation/success.json"_s));
        server.clearRequests();
    }

    // The library key of a playlist or a song. The removal finds the stored entries by such a key,
    // so these parts have to agree with the ones it uses itself.
    QString rowIdOf(const QString& itemId) const
    {
        return libraryRowId(enumName(MusicServerType::audioStation), record->id, client->sectionId(), itemId);
    }

    // The stored entries: song music_<p> at each position p.
    void storeEntries(const QList<int>& positions)
    {
        QList<PlaylistSongRelation> entries;
        int index = 0;
        // The running index counts the stored entries from 0, while the text at the end is the
        // position on the server. For 5 and 7 the indexes are 0 and 1, so the gap at 6 shows in
        // the positions alone.
        for (int position : positions) {
            const QString song = u"music_"_s + QString::number(position);
            entries.append(
                { rowIdOf(playlistId), u"Late Night"_s, rowIdOf(song), song, index++, QString::number(position) });
        }
        runTask(repository->savePlaylistEntries(entries));
    }

    bool remove(const QStringList& removeIds)
    {
        return runTask(PlaylistActions::removeSongsByRange(*client, *repository, playlistId, removeIds));
    }

    // Leaves out the GET that reads the span before a rewrite, so that a test can look at the
    // changes alone.
    QList<RecordedRequest> posts() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests()) {
            if (request.method == "POST")
                found.append(request);
        }
        return found;
    }

    // Members are destroyed in reverse order, so the stage goes before the services it was given,
    // and the directory with the database file goes after both.
    QTemporaryDir dir;
    AppServices services;
    std::optional<LibraryStage> libraryStage;
    std::shared_ptr<LibraryDatabase> db;
    // Borrowed from libraryStage and valid only while that holds its stage.
    LibraryRepository* repository = nullptr;
};

} // namespace

// The ids arrive out of order; the run goes from the smallest to the largest, so the offset is 5
// and the limit 7 - 5 + 1 = 3. Inside it music_6 was not named and is written back. The entries at
// 4 and 8 lie outside and are not sent.
TEST_F(AudioStationRangeRemoval, TheRunFromFirstToLastIsRewrittenWithTheKeptSongs)
{
    storeEntries({ 4, 5, 6, 7, 8 });
    EXPECT_TRUE(remove({ u"7"_s, u"5"_s }));
    const QList<RecordedRequest> sent = posts();
    ASSERT_EQ(sent.size(), 1);
    expectCall(sent.first(), "POST", playlistPath,
        { { u"api"_s, u"SYNO.AudioStation.Playlist"_s }, { u"method"_s, u"updatesongs"_s }, { u"offset"_s, u"5"_s },
            { u"limit"_s, u"3"_s }, { u"id"_s, playlistId }, { u"songs"_s, u"music_6"_s }, { u"version"_s, u"2"_s } });
}

// These are turned down from the ids and the stored entries alone, so not even the read of the
// span goes out. With position 6 unknown, a rewrite of 5 to 7 would drop the song there unnoticed.
TEST_F(AudioStationRangeRemoval, NothingIsSentForARunThatIsNotWholeOrNotNumbers)
{
    struct Case
    {
        const char* name;
        QList<int> stored;
        QStringList removeIds;
    };
    const Case cases[] = {
        { "a position inside the run is not known here", { 5, 7 }, { u"5"_s, u"7"_s } },
        { "an id that is not a number", { 5, 6, 7 }, { u"5"_s, u"six"_s } },
        { "a negative position", { 5, 6, 7 }, { u"-1"_s, u"5"_s } },
        { "nothing to remove", { 5, 6, 7 }, {} },
    };
    for (const Case& c : cases) {
        // Takes away the entries of the case before; a leftover position 6 would close the gap
        // that a case relies on.
        runTask(repository->deletePlaylistEntries(rowIdOf(playlistId)));
        storeEntries(c.stored);
        server.clearRequests();
        EXPECT_FALSE(remove(c.removeIds)) << c.name;
        EXPECT_TRUE(server.requests().isEmpty()) << c.name;
    }
}

// The entries are spelled out because storeEntries ties music_<p> to position p and cannot put
// another song there.
TEST_F(AudioStationRangeRemoval, AServerThatChangedSinceTheEntriesWereReadIsNotRewritten)
{
    // Stored: music_5, music_8 and music_7 at 5..7; the server holds music_6 at 6.
    runTask(repository->savePlaylistEntries({
        { rowIdOf(playlistId), u"Late Night"_s, rowIdOf(u"music_5"_s), u"a"_s, 0, u"5"_s },
        { rowIdOf(playlistId), u"Late Night"_s, rowIdOf(u"music_8"_s), u"b"_s, 1, u"6"_s },
        { rowIdOf(playlistId), u"Late Night"_s, rowIdOf(u"music_7"_s), u"c"_s, 2, u"7"_s },
    }));
    EXPECT_FALSE(remove({ u"5"_s }));
    // Only writes are ruled out: the server has to be read before the difference can show.
    EXPECT_TRUE(posts().isEmpty());
}
