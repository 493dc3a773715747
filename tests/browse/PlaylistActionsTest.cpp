// The playlist operations on a real library file with a recording fake server:
// what reaches the server when songs are added, removed, created and renamed,
// that a refused or failed call keeps what the user has, the local order of
// the playlists, and the import of a playlist file into the current library.

#include "library/repository/FakeLibraryClient.h"

#include "browse/M3uFiles.h"
#include "browse/PlaylistActions.h"
#include "core/EventBus.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "shell/UserPrompts.h"
#include "support/FakeCurrentLibrary.h"
#include "support/LibraryFileTest.h"

#include <QFile>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// The fixture's fields are both the script and the record of a test: Harness reads its answers
// from them and writes what the operations did into them. GoogleTest builds a new fixture for each
// test, so nothing carries over between tests.
class PlaylistActionsTest : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        // Harness::client() hands out this same object, so a hook that a test changes between two
        // calls applies to the next operation without a new PlaylistActions.
        client = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
    }

    // One harness fills four of the six places, so the server, the network state, the prompts and
    // the playlist screens all lead back to this fixture. The library is pointed at the repository
    // first, so a test has to call this rather than build a context itself.
    PlaylistActionsContext context()
    {
        library.library = repository;
        return { harness, library, harness, harness, harness, bus };
    }

    // The fixture's server, network and prompts: what the operations showed
    // and asked, answered with the fixture's answers.
    class Harness final : public CurrentServer, public Connectivity, public UserPrompts, public PlaylistScreens
    {
    public:
        explicit Harness(PlaylistActionsTest& test)
            : t(test)
        {
        }
        std::shared_ptr<ServerConfig> server() const override { return nullptr; }
        std::shared_ptr<MusicServerClient> client() const override { return t.client; }
        // Read from the fixture at each call, so a test can go offline halfway through.
        bool networkUsable() const override { return t.online; }
        bool onMobileNetwork() const override { return false; }
        QCoro::Task<void> checkServerConnection() override { co_return; }
        // The prefix records which kind of toast was shown, so one string comparison checks both
        // the kind and the wording.
        void showTextToast(const QString& text) override { t.toasts.append(u"text: "_s + text); }
        void showSuccessToast(const QString& text) override { t.toasts.append(u"success: "_s + text); }
        void showFailureToast(const QString& text) override { t.toasts.append(u"failure: "_s + text); }
        // A depth, not a total: showing adds one, progress included, and dismissing takes one
        // away. Zero after an operation means that each indicator shown was taken down again; a
        // progress report beyond the first without its own dismissal would leave the count above
        // zero.
        void showLoading() override { ++t.loadingShown; }
        void showProgress(const QString&, double) override { ++t.loadingShown; }
        void dismissLoading() override { --t.loadingShown; }
        QCoro::Task<std::optional<QVariant>> showPanel(QString, QVariantMap, bool) override { co_return std::nullopt; }
        QCoro::Task<bool> confirm(QString text) override
        {
            t.questions.append(text);
            co_return t.confirmAnswer;
        }
        // The title and the initial text are recorded together, as in "Rename Playlist|Old". An
        // empty typedName plays a user who dismisses the dialog.
        QCoro::Task<std::optional<QString>> askText(QString title, QString initial, QString) override
        {
            t.questions.append(title + u"|"_s + initial);
            // A copy: QCoro moves what co_return names.
            const std::optional<QString> typed = t.typedName;
            co_return typed;
        }
        QCoro::Task<std::optional<QString>> chooseFile(QString, bool save, QString) override
        {
            // Saving and opening have separate answers, and null means that nothing was chosen.
            // The local copy keeps the fixture's value for a second export or import in the same
            // test.
            const std::optional<QString> chosen = save ? t.savedFile : t.chosenFile;
            co_return chosen;
        }
        QCoro::Task<void> hidePanel() override
        {
            ++t.panelsHidden;
            co_return;
        }
        void replacePlaylists(QList<std::shared_ptr<LibraryPlaylist>> playlists) override { t.replaced = playlists; }

    private:
        PlaylistActionsTest& t;
    };

    // The owner decides which library the song belongs to: passing a client other than the
    // fixture's stores a song that the current library must not find. The artists are set after
    // the conversion, so they replace whatever the fake song had.
    LibrarySong storeSong(const FakeLibraryClient& owner, const QString& id, const QString& title,
        const QStringList& artists = { u"Artist"_s }, const std::optional<QString>& path = std::nullopt)
    {
        LibrarySong song = librarySongFromSong(owner.song(id, title, path));
        song.artists = artists;
        runTask(repository->saveSongs({ song }));
        return song;
    }

    // Built from the kind, server and section of the fixture's own client, so it does not give the
    // row ids of songs stored for another one.
    QString rowIdOf(const QString& itemId) const
    {
        return libraryRowId(enumName(client->kind), client->server().id, client->section, itemId);
    }

    // The position is stored twice, as the list index and as text, and both tell where the song
    // stood at the time of storing. The songs themselves need not be in the library.
    void storeEntries(const QString& playlistItemId, const QStringList& songIds)
    {
        QList<PlaylistSongRelation> entries;
        for (qsizetype i = 0; i < songIds.size(); ++i)
            entries.append(
                { rowIdOf(playlistItemId), u"List"_s, rowIdOf(songIds[i]), songIds[i], int(i), QString::number(i) });
        runTask(repository->savePlaylistEntries(entries));
    }

    // Reads the table itself rather than asking the operations. A row id such as
    // subsonic_srv_default_s1 is cut after its third underscore, giving s1; an underscore inside
    // the song id survives, but one in the server id or the section would shift the cut.
    QStringList storedSongIds(const QString& playlistItemId)
    {
        QStringList ids;
        for (const SqlRow& row : rows(u"SELECT song_id FROM song_list_relation WHERE song_list_id = ?"
                                      " ORDER BY list_index"_s,
                 { rowIdOf(playlistItemId) }))
            ids.append(row.value(u"song_id"_s).toString().section(u'_', 3));
        return ids;
    }

    // The playlist as the server lists its entries: song ids at positions 0...
    void serverHolds(const QStringList& songIds)
    {
        // The ids are captured by copy because the hook outlives this call. The page arguments are
        // ignored: whatever is asked, the answer is the whole list, with a total to match and each
        // song's present position as its removeId.
        client->onListPlaylistSongs = [this, songIds](const QString&, int, int) {
            PagedList<Song> page;
            for (qsizetype i = 0; i < songIds.size(); ++i) {
                Song s = client->song(songIds[i]);
                s.removeId = QString::number(i);
                page.items.append(s);
            }
            page.total = int(songIds.size());
            return page;
        };
    }

    std::shared_ptr<FakeLibraryClient> client;
    bool online = true;
    bool confirmAnswer = true;
    std::optional<QString> typedName;
    std::optional<QString> chosenFile;
    std::optional<QString> savedFile;
    QStringList toasts;
    QStringList questions;
    int loadingShown = 0;
    int panelsHidden = 0;
    QList<std::shared_ptr<LibraryPlaylist>> replaced;
    // Filled by the hooks the tests install on the client, not by Harness, so a test that checks
    // it has to set onUpdatePlaylist first.
    QList<std::pair<QString, PlaylistUpdate>> updates;
    // Built while the fixture is still under construction, with library and bus not yet made. That
    // works because the constructor just keeps the reference and touches nothing behind it.
    Harness harness { *this };
    FakeCurrentLibrary library;
    EventBus bus;
};

} // namespace

TEST_F(PlaylistActionsTest, AddingSendsOnlyTheSongsNotYetThereAndNothingWhenNoneIsLeft)
{
    // No songs are stored, just entries: what is already in the playlist is judged by the stored
    // entries. Of s1, s3, s2 and s4 that leaves s3 and s4, in the order asked.
    storeEntries(u"p1"_s, { u"s1"_s, u"s2"_s });
    client->onUpdatePlaylist = [this](const QString& id, const PlaylistUpdate& update) {
        updates.append({ id, update });
        return true;
    };
    PlaylistActions actions(context());
    EXPECT_TRUE(runTask(actions.addSongsToPlaylist({ u"s1"_s, u"s3"_s, u"s2"_s, u"s4"_s }, u"p1"_s)));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].second.addSongIds, (QStringList { u"s3"_s, u"s4"_s }));
    // The name stays unset, so the call cannot be taken for a rename.
    EXPECT_FALSE(updates[0].second.name);

    // Audio Station reads a call without songs as a rename without a name.
    updates.clear();
    EXPECT_TRUE(runTask(actions.addSongsToPlaylist({ u"s2"_s, u"s1"_s }, u"p1"_s)));
    EXPECT_TRUE(updates.isEmpty());
    EXPECT_EQ(toasts.last(), u"success: Added successfully"_s);
    // One for each of the two additions, so the sheet also closes when there was nothing to send.
    EXPECT_EQ(panelsHidden, 2);

    // A refusal and a throw say so and take the loading indicator down.
    client->onUpdatePlaylist = [](const QString&, const PlaylistUpdate&) -> bool { return false; };
    // s9 is not in the playlist, so the call does reach the server; with s1 it would succeed
    // without one and the refusal would never be seen.
    EXPECT_FALSE(runTask(actions.addSongsToPlaylist({ u"s9"_s }, u"p1"_s)));
    EXPECT_EQ(toasts.last(), u"failure: Add failed"_s);
    client->onUpdatePlaylist
        = [](const QString&, const PlaylistUpdate&) -> bool { throw FakeLibraryClient::serverDown(); };
    // The exception does not leave the operation: the caller gets the same false and the same
    // toast as for a refusal.
    EXPECT_FALSE(runTask(actions.addSongsToPlaylist({ u"s9"_s }, u"p1"_s)));
    EXPECT_EQ(toasts.last(), u"failure: Add failed"_s);
    EXPECT_EQ(loadingShown, 0);

    online = false;
    // Starts from zero again, as the additions above had closed the sheet.
    panelsHidden = 0;
    EXPECT_FALSE(runTask(actions.addSongsToPlaylist({ u"s9"_s }, u"p1"_s)));
    EXPECT_EQ(panelsHidden, 0) << "offline the sheet stays open";
    EXPECT_EQ(toasts.last(), u"text: Currently in offline mode, operation not allowed"_s);
}

TEST_F(PlaylistActionsTest, RemovalSendsThePositionsTheServerHoldsNow)
{
    storeSong(*client, u"s1"_s, u"One"_s);
    storeSong(*client, u"s2"_s, u"Two"_s);
    storeSong(*client, u"s3"_s, u"Three"_s);
    // Stored long ago: s3 was at position 0. Someone added two songs in front since.
    storeEntries(u"p1"_s, { u"s3"_s, u"s1"_s, u"s2"_s });
    // s3 now stands at 2 and s2 at 4, while the stored entries say 0 and 2. Sending the stored
    // positions would remove x1 and s3 instead.
    serverHolds({ u"x1"_s, u"x2"_s, u"s3"_s, u"s1"_s, u"s2"_s });
    client->onUpdatePlaylist = [this](const QString& id, const PlaylistUpdate& update) {
        updates.append({ id, update });
        return true;
    };
    PlaylistActions actions(context());
    // Songs are named by row id here, whereas addSongsToPlaylist takes the server's song ids.
    const QStringList removing { rowIdOf(u"s3"_s), rowIdOf(u"s2"_s) };
    EXPECT_TRUE(runTask(actions.removeSongsFromPlaylist(u"p1"_s, u"List"_s, removing, u"Three"_s)));
    EXPECT_EQ(questions.last(), u"Are you sure you want to remove Three and 2 more songs from the playlist?"_s);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].second.removeIndexes, (QStringList { u"2"_s, u"4"_s }));
    EXPECT_TRUE(updates[0].second.addSongIds.isEmpty());
    // The stored entries are now the server's list less the removed songs, so x1 and x2, which the
    // library had not known in this playlist, appear as well.
    EXPECT_EQ(storedSongIds(u"p1"_s), (QStringList { u"x1"_s, u"x2"_s, u"s1"_s }));
    EXPECT_EQ(loadingShown, 0);

    // Cancelled: nothing is asked of the server.
    updates.clear();
    confirmAnswer = false;
    // The refusal comes back as false before any update is sent.
    EXPECT_FALSE(runTask(actions.removeSongsFromPlaylist(u"p1"_s, u"List"_s, { rowIdOf(u"s1"_s) }, u"One"_s)));
    EXPECT_TRUE(updates.isEmpty());

    // A refused removal keeps the entries, so the list still shows the songs.
    confirmAnswer = true;
    client->onUpdatePlaylist
        = [](const QString&, const PlaylistUpdate&) -> bool { throw FakeLibraryClient::serverDown(); };
    // Matches what is stored after the first removal, so s1 is found and the failure comes from
    // the update alone.
    serverHolds({ u"x1"_s, u"x2"_s, u"s1"_s });
    EXPECT_FALSE(runTask(actions.removeSongsFromPlaylist(u"p1"_s, u"List"_s, { rowIdOf(u"s1"_s) }, u"One"_s)));
    // The entries may change only once the server has accepted the removal; dropping them first
    // would hide a song that is still in the playlist.
    EXPECT_EQ(storedSongIds(u"p1"_s), (QStringList { u"x1"_s, u"x2"_s, u"s1"_s }));
    EXPECT_EQ(toasts.last(), u"failure: Operation failed"_s);
    EXPECT_EQ(loadingShown, 0);
}

TEST_F(PlaylistActionsTest, CreateAndRename)
{
    QStringList created;
    // Answering with no id plays a creation that the server did not carry out.
    client->onCreatePlaylist = [&](const QString& name) -> std::optional<QString> {
        created.append(name);
        return std::nullopt;
    };
    client->onUpdatePlaylist = [this](const QString& id, const PlaylistUpdate& update) {
        updates.append({ id, update });
        return true;
    };
    PlaylistActions actions(context());
    // Dismissed: nothing, and no toast.
    EXPECT_FALSE(runTask(actions.createOrRenamePlaylist({ u"s1"_s }, u"p1"_s, u"Old"_s)));
    EXPECT_EQ(questions.last(), u"Rename Playlist|Old"_s);
    EXPECT_TRUE(updates.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());

    typedName = u"Road trip"_s;
    // Without an id the typed name is used to create a playlist.
    EXPECT_FALSE(runTask(actions.createOrRenamePlaylist({ u"s1"_s }, std::nullopt, QString())));
    EXPECT_EQ(created, QStringList { u"Road trip"_s });
    EXPECT_TRUE(updates.isEmpty()) << "a failed creation never adds the songs";
    EXPECT_EQ(toasts.last(), u"failure: Operation failed"_s);

    client->onCreatePlaylist = [](const QString&) -> std::optional<QString> { return u"new1"_s; };
    // Creation and filling are two calls: the id from the first one addresses the update that adds
    // the songs, and it is also the result.
    EXPECT_EQ(runTask(actions.createOrRenamePlaylist({ u"s1"_s, u"s2"_s }, std::nullopt, QString())), u"new1"_s)
        << toasts.join(u";"_s).toStdString();
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].first, u"new1"_s);
    EXPECT_EQ(updates[0].second.addSongIds, (QStringList { u"s1"_s, u"s2"_s }));

    // A rename returns the id it was given and sends the new name in an update without songs. The
    // typed name is still the one set above.
    EXPECT_EQ(runTask(actions.createOrRenamePlaylist({}, u"p1"_s, u"Old"_s)), u"p1"_s);
    EXPECT_EQ(updates.last().second.name, u"Road trip"_s);
    EXPECT_TRUE(updates.last().second.addSongIds.isEmpty());
    EXPECT_EQ(toasts.last(), u"success: Operation successful"_s);
    EXPECT_EQ(loadingShown, 0);
}

TEST_F(PlaylistActionsTest, PlaylistsComeInTheLocalOrderWithCountsFromOneListCall)
{
    // The day sets the creation time, so a later letter is a newer playlist, and the song counts 1
    // to 4 are the ones the library starts out with.
    auto stored = [&](const QString& id, int day, int songs) {
        Playlist p(enumName(client->kind), client->server().id, client->section);
        p.itemId = id;
        p.name = u"List "_s + id;
        p.songCount = songs;
        p.createTime = QDateTime(QDate(2024, 5, day), QTime(8, 0), QTimeZone::utc());
        return p;
    };
    const QList<Playlist> lists { stored(u"a"_s, 1, 1), stored(u"b"_s, 2, 2), stored(u"c"_s, 3, 3),
        stored(u"d"_s, 4, 4) };
    QList<LibraryPlaylist> rowsToStore;
    for (const Playlist& p : lists)
        rowsToStore.append(libraryPlaylistFromPlaylist(p));
    runTask(repository->savePlaylistRows(rowsToStore));
    // a and b were ordered by the user (b first); c and d never were: newest first, before them.
    runTask(repository->saveLocalPlaylistOrders({ { rowIdOf(u"a"_s), 2 }, { rowIdOf(u"b"_s), 1 } }));
    int listCalls = 0;
    // The server reports 10 songs for a, where the library has stored 1. Changing the page leaves
    // lists as it was, since QList copies its data on the first write.
    client->onListPlaylists = [&](int) {
        ++listCalls;
        PagedList<Playlist> page;
        page.items = lists;
        page.items[0].songCount = 10;
        return page;
    };
    PlaylistActions actions(context());
    const QList<std::shared_ptr<LibraryPlaylist>> loaded = runTask(actions.loadPlaylists());
    QStringList order;
    for (const auto& p : loaded)
        order.append(p->id);
    // d and c have no local position and come first by date, 4 May before 3 May; then b at
    // position 1 and a at 2.
    EXPECT_EQ(order, (QStringList { u"d"_s, u"c"_s, u"b"_s, u"a"_s }));
    // The counts come with the list itself, so no call per playlist is needed.
    EXPECT_EQ(listCalls, 1);
    EXPECT_EQ(loaded.last()->songCount, 10);
    // The fresh count is written to the library as well, not just put into the objects handed
    // back.
    EXPECT_EQ(runTask(repository->queryPlaylists(client->section, client->server().id)).first().songCount, 10);

    // The reorder page stores 1..n and hands the order on; a later load keeps it.
    QList<std::shared_ptr<LibraryPlaylist>> mine { loaded[3], loaded[0], loaded[2], loaded[1] };
    runTask(actions.savePlaylistOrder(mine));
    // Compares pointers, so the screens must receive the very objects that were passed in, in the
    // same order.
    EXPECT_EQ(replaced, mine);
    order.clear();
    for (const auto& p : runTask(actions.loadPlaylists()))
        order.append(p->id);
    EXPECT_EQ(order, (QStringList { u"a"_s, u"d"_s, u"b"_s, u"c"_s }));
}

TEST_F(PlaylistActionsTest, ImportFindsSongsOfTheCurrentLibraryOnly)
{
    // A second library in the same repository. One of its songs has the title and artist of mine1,
    // and another has a path that the file names, so a search not limited to the current library
    // would find too much.
    const FakeLibraryClient other(MusicServerType::navidrome, u"nd"_s);
    storeSong(*client, u"mine1"_s, u"Anti-Hero"_s, { u"Taylor Swift"_s });
    storeSong(*client, u"mine2"_s, u"Hello, Goodbye"_s, { u"The Beatles"_s }, u"/m/hg.mp3"_s);
    storeSong(other, u"theirs"_s, u"Only There"_s, { u"X"_s }, u"/m/only.mp3"_s);
    storeSong(other, u"theirs2"_s, u"Anti-Hero"_s, { u"Taylor Swift"_s });
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString path = files.filePath(u"in.m3u8"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first entry has no path line and can match just by artist and title. The second names
    // the wrong artist, so mine2 has to be found by its path. The third exists in the other
    // library alone and must be left out.
    file.write("#EXTM3U\r\n#EXTINF:200,Taylor Swift - Anti-Hero\r\n#EXTINF:1,Nobody - Hello, Goodbye\r\n"
               "/m/hg.mp3\r\n#EXTINF:1,X - Only There\r\n/m/only.mp3\r\n");
    file.close();
    chosenFile = path;
    QStringList created;
    client->onCreatePlaylist = [&](const QString& name) -> std::optional<QString> {
        created.append(name);
        return u"new1"_s;
    };
    client->onUpdatePlaylist = [this](const QString& id, const PlaylistUpdate& update) {
        updates.append({ id, update });
        return true;
    };
    PlaylistActions actions(context());
    EXPECT_TRUE(runTask(actions.importM3uPlaylist(std::nullopt)));
    // Without a target playlist the import makes one, and its name does not come from the file,
    // which is in.m3u8.
    EXPECT_EQ(created, QStringList { u"New Playlist"_s });
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].second.addSongIds, (QStringList { u"mine1"_s, u"mine2"_s }));
    EXPECT_EQ(toasts.last(), u"success: Import Success"_s);
    EXPECT_EQ(loadingShown, 0);

    // An unreadable file changes nothing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Starts with a path where the readable file had #EXTM3U. That path belongs to mine2, so the
    // import stops because of the file's form and not for lack of a match.
    file.write("/m/hg.mp3\n#EXTINF:1,A - B\n");
    file.close();
    created.clear();
    EXPECT_FALSE(runTask(actions.importM3uPlaylist(std::nullopt)));
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(loadingShown, 0);

    // Choosing no file gives a plain notice rather than a failure toast, and no indicator is left
    // showing.
    chosenFile.reset();
    EXPECT_FALSE(runTask(actions.importM3uPlaylist(u"p1"_s)));
    EXPECT_EQ(toasts.last(), u"text: No file selected"_s);
    EXPECT_EQ(loadingShown, 0);
}

// A playlist of 1,200 songs of which the library stores one entry (as a sync
// leaves it): the export reads all of them from the server, page by page, under
// the loading indicator; a server that fails mid-way gives "Export Failed"
// and no file.
TEST_F(PlaylistActionsTest, ExportWritesTheWholePlaylistFromTheServer)
{
    storeSong(*client, u"s0"_s, u"Song 0"_s);
    storeEntries(u"big"_s, { u"s0"_s });
    // Pages are counted from 1, so 0 means that no page fails.
    int failAtPage = 0;
    QList<int> pagesAsked;
    client->onListPlaylistSongs = [&](const QString&, int page, int pageSize) {
        pagesAsked.append(page);
        if (page == failAtPage)
            throw FakeLibraryClient::serverDown();
        PagedList<Song> answer;
        // Page p covers the songs from (p - 1) x pageSize up to p x pageSize, cut off at 1200:
        // with a size of 500, page 3 would hold 1000 to 1199.
        for (int i = (page - 1) * pageSize; i < std::min(1200, page * pageSize); ++i) {
            Song song = client->song(u"s"_s + QString::number(i), u"Song "_s + QString::number(i),
                u"/m/"_s + QString::number(i) + u".mp3"_s);
            song.removeId = QString::number(i);
            answer.items.append(song);
        }
        answer.total = 1200;
        answer.page = page;
        answer.pageSize = pageSize;
        return answer;
    };
    client->fullPages = true;
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    savedFile = files.filePath(u"big.m3u8"_s);
    int loadingSeen = 0;
    // Wraps the hook set above. The capture copies the old hook before the assignment replaces it,
    // so inner is the earlier function and not this one calling itself.
    client->onListPlaylistSongs
        = [inner = client->onListPlaylistSongs, &loadingSeen, this](const QString& id, int page, int size) {
              loadingSeen = std::max(loadingSeen, loadingShown);
              return inner(id, page, size);
          };
    PlaylistActions actions(context());
    EXPECT_TRUE(runTask(actions.exportM3uPlaylist(u"Big"_s, u"big"_s)));
    EXPECT_EQ(toasts.last(), u"success: Export Success"_s);
    // The highest depth seen during a page read: the indicator was up while the server was asked,
    // and it was not stacked.
    EXPECT_EQ(loadingSeen, 1);
    EXPECT_EQ(loadingShown, 0);
    EXPECT_GT(pagesAsked.size(), 1);
    const std::optional<M3uPlaylist> written = parseM3uFile(*savedFile);
    ASSERT_TRUE(written);
    // Asserted, as the last entry is read by its index just below. The list is far longer than the
    // single stored entry, so it can only have come from the server.
    ASSERT_EQ(written->entries.size(), 1200);
    EXPECT_EQ(written->entries[1199].title, u"Song 1199"_s);
    EXPECT_EQ(written->entries[1199].path, u"/m/1199.mp3"_s);

    // The second page fails: nothing is written, and no success is claimed.
    QFile::remove(*savedFile);
    toasts.clear();
    pagesAsked.clear();
    failAtPage = 2;
    EXPECT_FALSE(runTask(actions.exportM3uPlaylist(u"Big"_s, u"big"_s)));
    // The whole list is compared, so a success toast shown besides the failure would be caught
    // too.
    EXPECT_EQ(toasts, QStringList { u"failure: Export Failed"_s });
    EXPECT_FALSE(QFile::exists(*savedFile));
    EXPECT_EQ(loadingShown, 0);

    // Offline: it only says so.
    online = false;
    toasts.clear();
    EXPECT_FALSE(runTask(actions.exportM3uPlaylist(u"Big"_s, u"big"_s)));
    EXPECT_EQ(toasts, QStringList { u"text: Currently in offline mode, operation not allowed"_s });
}

// A file beyond the bounds is refused with a message that says why, before
// any playlist is made; the entries of a file within them are matched.
TEST_F(PlaylistActionsTest, ImportRefusesFilesBeyondTheBounds)
{
    storeSong(*client, u"one"_s, u"T1"_s, { u"A"_s }, u"/m/1.mp3"_s);
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    chosenFile = files.filePath(u"many.m3u"_s);
    QByteArray text = "#EXTM3U";
    // The <= writes one entry more than allowed. At roughly 34 bytes an entry the file stays below
    // 2 MB, so it is the number of entries that gets it refused and not its size.
    for (qsizetype i = 0; i <= m3uMaxEntries; ++i)
        text += "\n#EXTINF:1,A - T" + QByteArray::number(i) + "\n/m/" + QByteArray::number(i) + ".mp3";
    QFile file(*chosenFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    int created = 0;
    client->onCreatePlaylist = [&](const QString&) -> std::optional<QString> {
        ++created;
        return u"new1"_s;
    };
    client->onUpdatePlaylist = [this](const QString& id, const PlaylistUpdate& update) {
        updates.append({ id, update });
        return true;
    };
    PlaylistActions actions(context());
    EXPECT_FALSE(runTask(actions.importM3uPlaylist(std::nullopt)));
    EXPECT_EQ(created, 0);
    EXPECT_EQ(toasts.last(), u"failure: The playlist file is too large (at most 32 MB and 50000 songs)"_s);
    EXPECT_EQ(loadingShown, 0);

    // One entry fewer is read and matched in batches.
    text.truncate(text.lastIndexOf("\n#EXTINF"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    EXPECT_TRUE(runTask(actions.importM3uPlaylist(std::nullopt)));
    // Still 1, counting from the refused attempt, which had created nothing.
    EXPECT_EQ(created, 1);
    ASSERT_EQ(updates.size(), 1);
    // Entry 1 has both the artist and title and the path of the stored song. The entries without a
    // match are passed over and do not make the import fail.
    EXPECT_EQ(updates[0].second.addSongIds, QStringList { u"one"_s });
}
