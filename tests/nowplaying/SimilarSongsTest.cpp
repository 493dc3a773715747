// The suggestions for the song now playing, against a Subsonic client on a
// loopback server replaying recorded answers and a real library file: what
// the lists hold, what the database keeps, failures and superseded refreshes,
// and the two actions on a suggestion.

#include "servers/subsonic/SubsonicHarness.h"

#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "playback/PlaybackTestSupport.h"
#include "shell/SimilarSongsViewModel.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakePlaybackControl.h"
#include "support/LoopbackServer.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using playbacktest::drainEvents;

namespace {

// Drives a SimilarSongsViewModel through complete refreshes, with HTTP answers and a database file
// underneath and fakes for connectivity, current server and playback. A test registers an answer,
// sets the playing entry, then calls attach() or play() and waits in settled() before it reads the
// lists. Refreshed songs go through the repository, so what one refresh stored is still there for
// the next. The fakes record queue insertions and moves, and the server records requests, which
// lets a test also prove that something did not happen. The view model must be told of song and
// queue changes by hand.
QStringList itemIdsOf(const QList<std::shared_ptr<LibrarySong>>& songs)
{
    QStringList ids;
    for (const auto& song : songs)
        ids.append(song->id);
    return ids;
}

class SimilarSongs : public testing::Test
{
protected:
    SimilarSongs()
        : harness(answers.baseUrl(), u"alice"_s, u"s3cr3t!"_s)
    {
    }

    // The fakes get their repository and client before the view model is built on them. A failed
    // ASSERT here makes gtest skip the test body, so the tests use db, client and repository
    // without checking them again.
    void SetUp() override
    {
        initLogging(false);
        ASSERT_TRUE(dir.isValid());
        // The file lies in this test's own temporary directory, so each test starts without songs
        // stored by another.
        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_NE(db, nullptr);
        libraryStage.emplace(services, db);
        repository = &libraryStage->repository();
        client = harness.service.clientForServer(*harness.server);
        ASSERT_NE(client, nullptr);
        library.library = repository;
        server.currentClient = client;
        suggestions = std::make_unique<SimilarSongsViewModel>(bus, server, library, network, playback);
    }

    void setPlaying(std::optional<AudioInfo> entry) { playback.playbackState.setCurrentEntry(std::move(entry)); }
    void setOnline(bool online) { network.usable = online; }
    // A null client stands for having no current server.
    void setWithClient(bool with) { server.currentClient = with ? client : nullptr; }

    // The entry's id and itemId differ on purpose: the server is asked with the itemId, so a
    // request for "cur-1" shows that the right one was sent. Several artist ids are joined with a
    // slash, as in "ar-1/ar-2".
    static AudioInfo songPlaying(const QString& itemId, const QString& artistIds)
    {
        AudioInfo entry;
        entry.id = u"subsonic_now_"_s + itemId;
        entry.itemId = itemId;
        entry.title = u"Now "_s + itemId;
        entry.artistIds = artistIds;
        return entry;
    }

    // Changing the playback state alone does not stand for the notification, so
    // currentSongChanged() follows it. Use a new itemId for each call that should ask the server,
    // because the same song again sends no request.
    void play(const QString& itemId, const QString& artistIds)
    {
        setPlaying(songPlaying(itemId, artistIds));
        suggestions->currentSongChanged();
    }

    // Relies on loading() being true as soon as a refresh is started; otherwise the wait would end
    // before the refresh had begun. The result is false when the wait runs out, so callers assert
    // it.
    bool settled()
    {
        return waitUntil([this] { return !suggestions->loading(); });
    }

    // Filters by path, so other requests to the loopback server do not disturb the counts.
    QList<RecordedRequest> similarRequests() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : answers.requests()) {
            if (request.path == u"/rest/getSimilarSongs"_s)
                found.append(request);
        }
        return found;
    }

    // The order of these members matters. The harness takes its base URL from answers during
    // construction, so answers comes first. The view model comes last and is destroyed first,
    // while the bus and the fakes it was given still exist. The database pointer is likewise
    // released before the temporary directory is removed.
    LoopbackServer answers;
    SubsonicHarness harness;
    QTemporaryDir dir;
    AppServices services;
    std::optional<LibraryStage> libraryStage;
    EventBus bus;
    std::shared_ptr<LibraryDatabase> db;
    LibraryRepository* repository = nullptr;
    std::shared_ptr<MusicServerClient> client;
    FakeCurrentServer server;
    FakeCurrentLibrary library;
    FakeConnectivity network;
    FakePlaybackControl playback;
    std::unique_ptr<SimilarSongsViewModel> suggestions;
};

} // namespace

TEST_F(SimilarSongs, ListsTheServersSongsAndTheFirstArtistsSongsByRating)
{
    answers.on("GET", u"/rest/getSimilarSongs"_s, fixtureAnswer(u"subsonic/similar-songs.xml"_s));
    // A song of two artists: its hot songs are those of the first.
    setPlaying(songPlaying(u"cur-1"_s, u"ar-1/ar-2"_s));
    suggestions->attach();
    EXPECT_TRUE(suggestions->loading());
    ASSERT_TRUE(settled());

    const QList<RecordedRequest> asked = similarRequests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().queryValue(u"id"_s), u"cur-1"_s);
    EXPECT_EQ(asked.first().queryValue(u"count"_s), u"20"_s);
    EXPECT_EQ(itemIdsOf(suggestions->similarSongs()), (QStringList { u"sim-1"_s, u"sim-2"_s, u"sim-3"_s }));
    // Stored by the refresh, then read back from the library by rating.
    EXPECT_EQ(itemIdsOf(suggestions->hotSongs()), (QStringList { u"sim-2"_s, u"sim-1"_s }));
    EXPECT_EQ(suggestions->similarRows()->rowCount(), 3);
    EXPECT_EQ(suggestions->hotRows()->rowCount(), 2);
    EXPECT_TRUE(suggestions->showSimilarSection());
    // Roles are looked up by name, so the test does not depend on their numbers.
    const ListModelBase* rows = suggestions->similarRows();
    EXPECT_EQ(rows->data(rows->index(0), rows->roleNames().key("subtitle")).toString(), u"Ada Vale - Harbour Lights"_s);
    EXPECT_FALSE(rows->data(rows->index(0), rows->roleNames().key("queued")).toBool());

    // The same song again does not ask again.
    suggestions->currentSongChanged();
    drainEvents();
    EXPECT_EQ(similarRequests().size(), 1);
}

TEST_F(SimilarSongs, ADownloadedSuggestionKeepsItsFileAndLyrics)
{
    answers.on("GET", u"/rest/getSimilarSongs"_s, fixtureAnswer(u"subsonic/similar-songs.xml"_s));
    setPlaying(songPlaying(u"cur-1"_s, u"ar-1"_s));
    suggestions->attach();
    ASSERT_TRUE(settled());
    ASSERT_EQ(suggestions->similarSongCount(), 3);
    // A copy taken before the download is saved, so it knows nothing of the file path or lyrics
    // written below. It serves later as the outdated version of the song.
    LibrarySong listed = *suggestions->similarSongs().first();
    LocalSongInfo downloaded;
    downloaded.id = listed.rowId;
    downloaded.cachedFilePath = u"/music/Salt Wind.mp3"_s;
    downloaded.savedLyrics = u"[00:01.00]salt"_s;
    runTask(repository->saveLocalSongInfo(downloaded));

    // The next song's suggestions list the same song again.
    play(u"cur-2"_s, u"ar-1"_s);
    ASSERT_TRUE(settled());
    ASSERT_EQ(similarRequests().size(), 2);
    const std::optional<LibrarySong> stored = runTask(repository->findSongById(listed.rowId));
    ASSERT_TRUE(stored && stored->localSongInfo);
    EXPECT_EQ(stored->localSongInfo->cachedFilePath, downloaded.cachedFilePath);
    EXPECT_EQ(stored->localSongInfo->savedLyrics, downloaded.savedLyrics);
    // The lists carry the stored record, so the rows know the song is there.
    ASSERT_TRUE(suggestions->similarSongs().first()->localSongInfo);
    EXPECT_EQ(suggestions->similarSongs().first()->localSongInfo->cachedFilePath, downloaded.cachedFilePath);

    // Queueing the copy listed before the download keeps the record too.
    playback.songs = { songPlaying(u"q0"_s, {}) };
    playback.position = 0;
    runTask(suggestions->insertAfterCurrentSong(listed));
    const std::optional<LibrarySong> after = runTask(repository->findSongById(listed.rowId));
    ASSERT_TRUE(after && after->localSongInfo);
    EXPECT_EQ(after->localSongInfo->cachedFilePath, downloaded.cachedFilePath);
    EXPECT_EQ(after->localSongInfo->savedLyrics, downloaded.savedLyrics);
}

// The first refresh must succeed: it fills the similar list that has to survive and stores the
// songs from which the hot lists are read later.
TEST_F(SimilarSongs, AFailedRequestKeepsTheSimilarSongsAndStillRefreshesTheHotSongs)
{
    answers.on("GET", u"/rest/getSimilarSongs"_s, fixtureAnswer(u"subsonic/similar-songs.xml"_s));
    setPlaying(songPlaying(u"cur-1"_s, u"ar-1"_s));
    suggestions->attach();
    ASSERT_TRUE(settled());
    ASSERT_EQ(suggestions->similarSongCount(), 3);

    struct Failure
    {
        const char* name;
        ReplayAnswer answer;
    };
    // Three different ways to fail: an error reported in the server's own format, an HTTP error
    // status with a body that is not XML, and XML cut off inside its first tag.
    const Failure failures[] = {
        { "server error", fixtureAnswer(u"subsonic/error-10.xml"_s) },
        { "error page", htmlAnswer("<html>down</html>", 502) },
        { "not xml", xmlAnswer("<subsonic-response") },
    };
    int song = 0;
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        answers.on("GET", u"/rest/getSimilarSongs"_s, failure.answer);
        // Each time another artist, so the hot songs show the refresh went on.
        const bool second = (song++ % 2) == 0;
        play(u"cur-f"_s + QString::number(song), second ? u"ar-2"_s : u"ar-1"_s);
        ASSERT_TRUE(settled());
        EXPECT_EQ(itemIdsOf(suggestions->similarSongs()), (QStringList { u"sim-1"_s, u"sim-2"_s, u"sim-3"_s }));
        EXPECT_EQ(itemIdsOf(suggestions->hotSongs()),
            second ? QStringList { u"sim-3"_s } : (QStringList { u"sim-2"_s, u"sim-1"_s }));
    }

    // Offline nothing is asked; without a server both lists stay as they are.
    const qsizetype asked = similarRequests().size();
    setOnline(false);
    play(u"cur-offline"_s, u"ar-2"_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(similarRequests().size(), asked);
    EXPECT_EQ(itemIdsOf(suggestions->hotSongs()), QStringList { u"sim-3"_s });
    setWithClient(false);
    // Switching to ar-1 matters: a refresh of the hot songs would give sim-2 and sim-1, so sim-3
    // staying shows that none took place.
    play(u"cur-none"_s, u"ar-1"_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(suggestions->similarSongCount(), 3);
    EXPECT_EQ(itemIdsOf(suggestions->hotSongs()), QStringList { u"sim-3"_s });
}

TEST_F(SimilarSongs, TheNewestRefreshWinsOverASlowerOlderOne)
{
    // The answer depends on the requested id, so the older request can be made to finish after the
    // newer one.
    answers.setHandler([](const RecordedRequest& request) {
        if (request.path != u"/rest/getSimilarSongs"_s)
            return htmlAnswer("not here", 404);
        if (request.queryValue(u"id"_s) == u"slow"_s) {
            ReplayAnswer slow = fixtureAnswer(u"subsonic/similar-songs.xml"_s);
            slow.delayMs = 400;
            return slow;
        }
        return fixtureAnswer(u"subsonic/similar-songs-other.xml"_s);
    });
    setPlaying(songPlaying(u"slow"_s, u"ar-1"_s));
    suggestions->attach();
    // The user skips on before the first answer came.
    play(u"quick"_s, u"ar-9"_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(itemIdsOf(suggestions->similarSongs()), QStringList { u"sim-9"_s });
    // Both requests must have reached the server, or the late answer below would prove nothing.
    ASSERT_TRUE(waitUntil([this] { return similarRequests().size() == 2; }));
    // Let the slow answer arrive: it is dropped.
    waitUntil([] { return false; }, 700ms);
    EXPECT_FALSE(suggestions->loading());
    EXPECT_EQ(itemIdsOf(suggestions->similarSongs()), QStringList { u"sim-9"_s });
    EXPECT_EQ(itemIdsOf(suggestions->hotSongs()), QStringList { u"sim-9"_s });
}

TEST_F(SimilarSongs, PlayingASuggestionQueuesItAfterTheCurrentSongOnce)
{
    answers.on("GET", u"/rest/getSimilarSongs"_s, fixtureAnswer(u"subsonic/similar-songs.xml"_s));
    setPlaying(songPlaying(u"cur-1"_s, u"ar-1"_s));
    suggestions->attach();
    ASSERT_TRUE(settled());
    for (int i = 0; i < 6; ++i)
        playback.songs.append(songPlaying(u"q"_s + QString::number(i), {}));
    // Entries q0 to q5 with q4 current, so the suggestion has to go in at index 5, before q5 and
    // not at the end.
    playback.position = 4;
    suggestions->queueChanged();

    // Index 1 is sim-2, which also heads the hot songs of ar-1. That lets the rating check below
    // look at one song in both lists.
    const LibrarySong fresh = *suggestions->similarSongs().at(1);
    runTask(suggestions->playSuggestedSong(fresh));
    ASSERT_EQ(playback.insertions.size(), 1);
    EXPECT_EQ(playback.insertions.first(), std::make_pair(5, fresh.rowId));
    EXPECT_EQ(playback.moves, (QStringList { u"jump "_s + fresh.rowId, u"play"_s }));
    // The new song got its local record; the row lost its add button.
    const std::optional<LibrarySong> stored = runTask(repository->findSongById(fresh.rowId));
    ASSERT_TRUE(stored && stored->localSongInfo);
    const ListModelBase* rows = suggestions->similarRows();
    EXPECT_TRUE(rows->data(rows->index(1), rows->roleNames().key("queued")).toBool());

    // One already queued is only jumped to.
    playback.moves.clear();
    runTask(suggestions->playSuggestedSong(fresh));
    EXPECT_EQ(playback.insertions.size(), 1);
    EXPECT_EQ(playback.moves, (QStringList { u"jump "_s + fresh.rowId, u"play"_s }));

    // A rating elsewhere replaces the entry in both lists without a refresh.
    auto rated = std::make_shared<LibrarySong>(*suggestions->similarSongs().at(1));
    rated->rating = 1;
    SongUpdatedEvent event;
    event.song = rated;
    bus.fire(event);
    drainEvents();
    EXPECT_EQ(suggestions->similarSongs().at(1)->rating, 1);
    EXPECT_EQ(suggestions->hotSongs().first()->rating, 1);
    EXPECT_EQ(similarRequests().size(), 1);
}

// The lists are filled first, so that the zero counts at the end show a clearing and not just the
// initial state.
TEST_F(SimilarSongs, WithoutASongBothListsEmpty)
{
    answers.on("GET", u"/rest/getSimilarSongs"_s, fixtureAnswer(u"subsonic/similar-songs.xml"_s));
    setPlaying(songPlaying(u"cur-1"_s, u"ar-1"_s));
    suggestions->attach();
    ASSERT_TRUE(settled());
    ASSERT_EQ(suggestions->similarSongCount(), 3);
    setPlaying(std::nullopt);
    suggestions->currentSongChanged();
    ASSERT_TRUE(settled());
    EXPECT_EQ(suggestions->similarSongCount(), 0);
    EXPECT_EQ(suggestions->hotSongCount(), 0);
    EXPECT_EQ(suggestions->similarRows()->rowCount(), 0);
}
