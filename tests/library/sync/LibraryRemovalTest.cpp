/*
 * Checks that removing a library stops its synchronisation and deletes its rows while the rows of
 * other servers stay. The fixture gives deleteLibraryData the database, the sync service, the
 * event bus and a recorder, which appends the name of each step to one list, so a test compares
 * the whole order at once. Two fixture values, the current server's id and whether a server
 * remains, steer which steps the removal takes. Tests flush events before they look at the reload
 * events. The last test follows the song counts kept per artist list through three syncs and the
 * removal.
 */
#include "library/sync/SyncTestLibrary.h"

#include "library/LibraryRemoval.h"

using namespace Qt::StringLiterals;

namespace {

// The removal of a library on a real database file while its synchronisation
// runs in the background.
class LibraryRemoval : public SyncTest
{
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        // The counts are debug lines.
        initLogging(true);
        logMark.emplace();
    }
    // Undoes the debug logging of SetUp before the base fixture is torn down.
    void TearDown() override
    {
        initLogging(false);
        SyncTest::TearDown();
    }

    // The context only borrows the database, the sync and the bus from the fixture, and refers to
    // the one recorder. Each test therefore runs the removal to its end with runTask while the
    // fixture is alive.
    LibraryRemovalContext removal()
    {
        LibraryRemovalContext c { recorder };
        c.database = db.get();
        c.sync = sync.get();
        c.bus = &services.eventBus();
        return c;
    }

    // Records each step by name; the registry forgets the server at its step.
    struct Recorder final : LibraryRemovalSteps
    {
        LibraryRemoval& test;
        // Only stores the reference. The recorder is declared before steps, currentId and the
        // other values it uses, so these do not exist yet when it is constructed and must not be
        // touched here.
        explicit Recorder(LibraryRemoval& test)
            : test(test)
        {
        }
        void hidePanel() override { test.steps.append(u"hide"_s); }
        bool isCurrentServer(const QString& id) const override { return id == test.currentId; }
        void pausePlayer() override { test.steps.append(u"pause"_s); }
        void clearQueue() override { test.steps.append(u"clear"_s); }
        void resetSavedQueue() override { test.steps.append(u"reset"_s); }
        // Counts the songs of all servers at the moment of this step, so a test can tell whether
        // the rows were deleted before the server was forgotten or only afterwards.
        void removeServer(const QString& id) override
        {
            test.steps.append(u"remove "_s + id);
            test.servers.registered = false;
            test.rowsAtRemoval = test.count(u"SELECT count(*) n FROM song"_s);
        }
        bool serverRemains() const override { return test.remains; }
        void closePage() override { test.steps.append(u"close"_s); }
        void reloadHomeAndPlaylists() override { test.steps.append(u"reload"_s); }
        void showWelcome() override { test.steps.append(u"welcome"_s); }
    } recorder { *this };

    QStringList steps;
    // By default the removed server is the current one, which makes the removal pause the player
    // and reset the queue. Tests set another id to see these steps left out.
    QString currentId = u"srv"_s;
    // With no server left the welcome page is shown; with one left the home page and playlists are
    // reloaded instead.
    bool remains = false;
    // Stays -1 when removeServer was never called, which keeps that case apart from a count of
    // zero rows.
    int rowsAtRemoval = -1;
    QList<LibraryReloadEvent> reloads;
    // Declared after the list it fills, so it is destroyed first and the list outlives the
    // subscription.
    Subscription reloadTap
        = services.eventBus().on<LibraryReloadEvent>([this](const LibraryReloadEvent& e) { reloads.append(e); });
};

TEST_F(LibraryRemoval, StopsTheRunningSyncAndLeavesNoRowOfTheLibrary)
{
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 1500);
    library.albumIds = FakeServerLibrary::ids(u"al"_s, 0, 3);
    library.artistIds = FakeServerLibrary::ids(u"a"_s, 0, 3);
    // Both servers have a mark for an unfinished sync. Only that of 'srv' may go; the check on
    // unfinished_sync below expects 'other' to be left.
    runTask(db->execute(u"INSERT INTO unfinished_sync (server_id, section_id) VALUES ('srv', 'default')"_s));
    runTask(db->execute(u"INSERT INTO unfinished_sync (server_id, section_id) VALUES ('other', 'default')"_s));
    // The task is kept rather than run to its end: the coroutine starts at once and is suspended
    // part-way, so the removal meets a sync that is really under way.
    QCoro::Task<void> syncing = sync->syncLibrary(nullptr, true);
    ASSERT_TRUE(sync->isRunning());
    // Another server's library stays whole.
    runTask(db->execute(u"INSERT INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist, "
                        "album_id, artist_id, type) VALUES ('x', 'subsonic', 'other', 'default', 'x1', 't', 'a', '//', "
                        "'al', '//', 'music')"_s));

    runTask(deleteLibraryData(removal(), u"srv"_s, u"navidrome"_s));
    EXPECT_FALSE(sync->isRunning()) << "cancelled even though no other server remains only at the end";
    // The cancelled sync is still run to its end, so that anything it might write after the
    // removal is written before the rows are counted.
    runTask(std::move(syncing));
    // The condition is never true, so this just lets 200 ms pass for late writes to show up.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));

    // The count covers every server: the 1,500 songs of 'srv' are gone or were never written, and
    // x1 of 'other' makes the one.
    EXPECT_EQ(rowsAtRemoval, 1) << "only the other library's song is left when the server goes";
    for (const QString& table : { u"song"_s, u"album"_s, u"artist"_s, u"song_list"_s, u"folder"_s }) {
        EXPECT_EQ(count(u"SELECT count(*) n FROM "_s + table + u" WHERE server_id = 'srv'"_s), 0)
            << table.toStdString();
    }
    EXPECT_EQ(count(u"SELECT count(*) n FROM song WHERE server_id = 'other'"_s), 1);
    EXPECT_EQ(column(u"unfinished_sync"_s, u"server_id"_s), QStringList { u"other"_s });
    // The removed server is the current one and none remains, so the playback steps come before
    // the removal and the welcome page before the page is closed.
    EXPECT_EQ(steps,
        (QStringList { u"hide"_s, u"pause"_s, u"clear"_s, u"reset"_s, u"remove srv"_s, u"welcome"_s, u"close"_s }));
    flushEvents();
    ASSERT_EQ(reloads.size(), 1);
    EXPECT_FALSE(reloads.first().reloadOnly);
    // The seven lines in order.
    const QString log = logText();
    // Each search begins at the previous hit. A missing line gives -1 and one out of order is not
    // found either, so both fail the comparison.
    qsizetype at = 0;
    for (const QString& what : { u"条艺术家记录"_s, u"条专辑记录"_s, u"条歌单关联记录"_s, u"条歌单记录"_s,
             u"个下载任务"_s, u"个文件夹记录"_s, u"条歌曲记录"_s }) {
        const qsizetype next = log.indexOf(what, at);
        EXPECT_GT(next, at) << what.toStdString();
        // A miss must not move the position back to -1; the lines after it are still checked from
        // the last hit.
        at = std::max(at, next);
    }
}

// The counterpart of the test above: another server is current, so pause, clear and reset are
// missing from the steps, and because a server remains the page closes before the reload and the
// event carries reloadOnly.
TEST_F(LibraryRemoval, AnotherServerLeftKeepsPlaybackAndReloads)
{
    storeSongs({ u"s1"_s, u"s2"_s });
    currentId = u"elsewhere"_s;
    remains = true;
    runTask(deleteLibraryData(removal(), u"srv"_s, u"navidrome"_s));
    EXPECT_EQ(steps, (QStringList { u"hide"_s, u"remove srv"_s, u"close"_s, u"reload"_s }));
    EXPECT_EQ(rowsAtRemoval, 0);
    flushEvents();
    ASSERT_EQ(reloads.size(), 1);
    EXPECT_TRUE(reloads.first().reloadOnly);
}

// Covers the rows outside the default section and the local tables, whose rows are tied to a
// server here by the start of their id.
TEST_F(LibraryRemoval, EverySectionAndTheLocalRowsOfTheServerGoWhileOtherServersKeepTheirs)
{
    storeSongs({ u"s1"_s, u"s2"_s });
    remains = true;
    currentId = u"elsewhere"_s;
    // Builds the row id from type, server, section and item, for example
    // navidrome_srv_other-section_x1, so that it matches the ids given to the local rows below.
    const auto song = [this](const QString& server, const QString& section, const QString& item) {
        runTask(db->execute(u"INSERT INTO song (_id, server_type, server_id, section_id, item_id, title, album, "
                            "artist, album_id, artist_id, type) VALUES (?, 'navidrome', ?, ?, ?, 't', 'a', '//', "
                            "'al', '//', 'music')"_s,
            { u"navidrome_"_s + server + u'_' + section + u'_' + item, server, section, item }));
    };
    song(u"srv"_s, u"other-section"_s, u"x1"_s);
    song(u"other"_s, u"default"_s, u"x1"_s);
    // The row ending in "gone" has no song beside it. It must be deleted as well, so the local
    // rows cannot be found through the song table alone.
    for (const QString& id : { u"navidrome_srv_default_s1"_s, u"navidrome_srv_other-section_x1"_s,
             u"navidrome_srv_default_gone"_s, u"navidrome_other_default_x1"_s })
        runTask(db->execute(u"INSERT INTO local_song (_id, saved_lyrics) VALUES (?, 'l')"_s, { id }));
    // No song_list row exists for either id, so these too have to be recognised by the id itself.
    for (const QString& id : { u"navidrome_srv_default_p1"_s, u"navidrome_other_default_p1"_s })
        runTask(db->execute(u"INSERT INTO local_playlist (_id, order_index) VALUES (?, 1)"_s, { id }));

    runTask(deleteLibraryData(removal(), u"srv"_s, u"navidrome"_s));
    // Three songs of 'srv' in two sections are gone. The survivor has the same item id, x1, as one
    // of them and differs by server and section.
    EXPECT_EQ(column(u"song"_s, u"_id"_s), QStringList { u"navidrome_other_default_x1"_s });
    EXPECT_EQ(column(u"local_song"_s, u"_id"_s), QStringList { u"navidrome_other_default_x1"_s });
    EXPECT_EQ(column(u"local_playlist"_s, u"_id"_s), QStringList { u"navidrome_other_default_p1"_s });
}

TEST_F(LibraryRemoval, ADatabaseErrorKeepsTheServer)
{
    storeSongs({ u"s1"_s });
    // Makes the removal fail in the database, since it also has to delete the folder rows.
    runTask(db->execute(u"DROP TABLE folder"_s));
    EXPECT_THROW(runTask(deleteLibraryData(removal(), u"srv"_s, u"navidrome"_s)), DatabaseError);
    // The panel is already hidden when the error comes, but the server stays registered, so the
    // user can still reach the library.
    EXPECT_FALSE(steps.contains(u"remove srv"_s));
    EXPECT_EQ(steps.first(), u"hide"_s);
    // The hold is gone with the failed removal: the library syncs again.
    runTask(sync->syncPlaylists(u"abcdef"_s));
}

} // namespace

namespace {

// One song as the fake server lists it in a round; the two lists decide which artists it counts
// for.
struct ServedSong
{
    QString id;
    QStringList artistIds;
    QStringList albumArtistIds;
};

// One state of the server's whole song list, followed by a forced sync. A song absent from the
// list counts as lost in that round.
struct ArtistRound
{
    const char* label;
    QList<ServedSong> songs;
    // The library's songs of ar1 (or AR1, or as an album artist) after the round.
    int ar1Songs;
};

} // namespace

// The songs counted per artist list stay those of the song table through each
// sync's inserts (the first one a bulk load into an empty table), changed
// artists, the songs a forced sync drops and the removal of the library, and
// an artist's count is the length of its list.
TEST_F(LibraryRemoval, KeptArtistCountsStayTheSongsThroughSyncsAndTheRemoval)
{
    // A song of a second server is stored directly, not synced. Its artist list must stay
    // unchanged through the rounds and be the only one left after the removal.
    FakeLibraryClient other(MusicServerType::subsonic, u"other"_s);
    runTask(repository->saveSongs({ librarySongFromSong(other.song(u"o1"_s)) }));
    // In the first round s1, s2, s4 (as AR1) and s5 make 4 songs of ar1. In the second s5 loses
    // the artist and n1 brings it, while s1 has it only as album artist, so it is 4 again. In the
    // third neither s2 nor s3 names it, which gives 0.
    const std::vector<ArtistRound> rounds {
        { "first sync",
            { { u"s1"_s, { u"ar1"_s }, {} }, { u"s2"_s, { u"ar1"_s, u"ar2"_s }, { u"ar1"_s } },
                { u"s3"_s, { u"ar2"_s }, { u"ar3"_s } }, { u"s4"_s, { u"AR1"_s }, {} },
                { u"s5"_s, { u"ar3"_s, u"ar1"_s, u"ar4"_s }, { u"ar3"_s } } },
            4 },
        { "changed, new and lost songs",
            { { u"s1"_s, { u"ar2"_s }, { u"ar1"_s } }, { u"s2"_s, { u"ar1"_s, u"ar2"_s }, { u"ar1"_s } },
                { u"s4"_s, { u"AR1"_s }, {} }, { u"s5"_s, { u"ar4"_s }, {} },
                { u"n1"_s, { u"ar1"_s, u"ar4"_s }, { u"ar4"_s } }, { u"n2"_s, { u"ar5"_s }, { u"ar5"_s } } },
            4 },
        { "one song back, most lost", { { u"s2"_s, { u"ar2"_s }, {} }, { u"s3"_s, { u"ar2"_s }, { u"ar3"_s } } }, 0 },
    };
    // The handler below holds a reference to this list, so refilling it is enough to change what
    // the server answers in the next round.
    QList<Song> served;
    client->onListSongs = [&served](const SongListQuery& query) {
        return FakeServerLibrary::slice(served, query.page, query.pageSize);
    };
    // The kept counts as sorted lines of server, artists, album artists and number of songs, to be
    // compared with the lines from counted.
    const auto kept = [this] {
        QStringList lines;
        for (const SqlRow& row : runTask(db->query(u"SELECT server_id || '|' || artist_id || '|' || album_artist_id "
                                                   "|| '|' || songs AS line FROM song_artist_lists ORDER BY line"_s)))
            lines.append(row.text(u"line"));
        return lines;
    };
    // The same lines computed afresh from the song table. In SQL, joining text with NULL gives
    // NULL, so a missing album artist is turned into empty text to keep the line and match the
    // kept form.
    const auto counted = [this] {
        QStringList lines;
        for (const SqlRow& row : runTask(db->query(u"SELECT server_id || '|' || artist_id || '|' || "
                                                   "coalesce(album_artist_id, '') || '|' || count(*) AS line FROM song "
                                                   "GROUP BY server_id, section_id, artist_id, "
                                                   "coalesce(album_artist_id, '') ORDER BY line"_s)))
            lines.append(row.text(u"line"));
        return lines;
    };
    for (const ArtistRound& round : rounds) {
        SCOPED_TRACE(round.label);
        served.clear();
        for (const ServedSong& s : round.songs) {
            Song song = client->song(s.id, u"Song "_s + s.id, FakeServerLibrary::songPath(s.id));
            song.artistIds = s.artistIds;
            song.albumArtistIds = s.albumArtistIds;
            served.append(song);
        }
        serverCount = int(served.size());
        runTask(sync->syncLibrary(nullptr, true));
        // Shows that lost songs were really dropped: 5 songs, then 6, then 2. With a different
        // number stored, the comparisons below would test something else.
        ASSERT_EQ(count(u"SELECT count(*) n FROM song WHERE server_id = 'srv'"_s), served.size());
        EXPECT_EQ(kept(), counted());
        // Both spellings of ar1 are asked for, and an artist without any song, whose count and
        // list must agree at zero.
        for (const QString& id : { u"ar1"_s, u"AR1"_s, u"ar2"_s, u"ar3"_s, u"ar4"_s, u"ar5"_s, u"nobody"_s }) {
            const QList<LibraryFilter> filters = addLibraryScope(*client, QList { LibraryFilter::artist(id) });
            const int total = runTask(repository->countSongs(filters, { SortType::addTimeDesc }, client->kind));
            // The page size of 0 asks for the whole list rather than one page, so its length can
            // be compared with the count.
            const PagedList<LibrarySong> whole
                = runTask(repository->querySongs(filters, 1, 0, { SortType::addTimeDesc }, client->kind));
            EXPECT_EQ(total, whole.items.size()) << id.toStdString();
            if (id == u"ar1"_s)
                EXPECT_EQ(total, round.ar1Songs);
        }
    }
    runTask(deleteLibraryData(removal(), u"srv"_s, u"navidrome"_s));
    EXPECT_EQ(kept(), counted());
    // Only o1 is left: artist ids are stored between slashes, its album artist part is empty and
    // its count is 1.
    EXPECT_EQ(kept(), QStringList { u"other|/ar1/||1"_s });
}
