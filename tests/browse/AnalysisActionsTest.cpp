// What the buttons of the analysis pages do, on a real library file: play a
// song at once (a queue of its own, or right after the current entry), add a
// copy to a playlist and read the copies again, delete a copy on servers that
// delete songs, and the songs the server deleted leaving the pages.

#include "library/repository/FakeLibraryClient.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakePlaybackControl.h"
#include "support/FakeUserPrompts.h"

#include "browse/ArtistAnalysisModel.h"
#include "browse/PlaySongNow.h"
#include "browse/SongLists.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "shell/RouteTable.h"
#include "support/LibraryFileTest.h"

using namespace Qt::StringLiterals;

namespace {

AudioInfo entryOf(const QString& rowId)
{
    AudioInfo entry;
    entry.id = rowId;
    return entry;
}

// The row ids of the queue in play order.
QStringList idsOf(const FakePlaybackControl& queue)
{
    QStringList list;
    for (const AudioInfo& entry : queue.songs)
        list.append(entry.id);
    return list;
}

class AnalysisActions : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        client = std::make_shared<FakeLibraryClient>(MusicServerType::jellyfin, u"jf"_s, false);
        a = librarySongFromSong(client->song(u"a"_s, u"Yesterday"_s, u"/m/Live/y.mp3"_s));
        b = librarySongFromSong(client->song(u"b"_s, u"Yesterday (Live)"_s, u"/m/Studio/y.mp3"_s));
        runTask(repository->saveSongs({ a, b }));
    }

    std::unique_ptr<SongLists> listsWith(std::function<void(const QString&, const QVariantMap&)> panel)
    {
        prompts.panel = [panel](QString view, QVariantMap properties, bool) -> QCoro::Task<std::optional<QVariant>> {
            panel(view, properties);
            co_return std::nullopt;
        };
        SongLists::Services services { .bus = &bus, .prompts = prompts };
        server.currentClient = client;
        library.library = repository;
        services.artistInfo = ArtistInfoSources(server, library, UserPrompts::none(), network, PlaybackControl::none());
        return std::make_unique<SongLists>(services);
    }

    std::shared_ptr<FakeLibraryClient> client;
    FakeCurrentServer server;
    FakeCurrentLibrary library;
    FakeConnectivity network;
    FakeUserPrompts prompts;
    EventBus bus;
    LibrarySong a;
    LibrarySong b;
};

} // namespace

TEST_F(AnalysisActions, PlayNowStartsAQueueOrMovesTheSongRightAfterTheCurrentOne)
{
    FakePlaybackControl none;
    runTask(playLibrarySongNow(repository, none, a.rowId));
    ASSERT_EQ(none.requests.size(), 1);
    const PlayQueue& started = none.requests.first();
    ASSERT_EQ(started.songs.size(), 1);
    EXPECT_EQ(started.songs.first().id, a.rowId);
    EXPECT_EQ(started.currentIndex, 0);
    EXPECT_EQ(started.id.size(), 10);

    // Queued before the current entry: taken out there, put right after it.
    FakePlaybackControl queue;
    queue.songs = QList<AudioInfo> { entryOf(b.rowId), entryOf(u"x"_s), entryOf(u"y"_s) };
    queue.position = 1;
    runTask(playLibrarySongNow(repository, queue, b.rowId));
    EXPECT_EQ(idsOf(queue), (QStringList { u"x"_s, b.rowId, u"y"_s }));
    EXPECT_EQ(queue.playedRowIds.value(0), b.rowId);
    EXPECT_EQ(queue.playCalls, 1);

    // Not queued yet: after the current one, with its local record stored.
    runTask(playLibrarySongNow(repository, queue, a.rowId));
    EXPECT_EQ(idsOf(queue), (QStringList { u"x"_s, a.rowId, b.rowId, u"y"_s }));
    EXPECT_EQ(queue.playedRowIds.value(1), a.rowId);
    const std::optional<LibrarySong> stored = runTask(repository->findSongById(a.rowId));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->localSongInfo);

    // A key whose song is gone does nothing.
    FakePlaybackControl untouched;
    runTask(playLibrarySongNow(repository, untouched, u"gone"_s));
    EXPECT_TRUE(untouched.requests.isEmpty());
    EXPECT_TRUE(untouched.playedRowIds.isEmpty());
}

TEST_F(AnalysisActions, AddReadsTheCopiesAgainAndDeleteOffersTheDialogForOneSong)
{
    QStringList panels;
    QVariantMap deleteProperties;
    std::unique_ptr<SongLists> lists = listsWith([&](const QString& view, const QVariantMap& properties) {
        panels.append(view + u' ' + properties.value(u"songIds"_s).toStringList().join(u','));
        if (view == u"AddToPlaylistSheet"_s) {
            // The sheet added the copy to a playlist before it closed.
            runTask(repository->savePlaylistEntries({ { u"pl1"_s, u"One"_s, a.rowId, a.title, 0, u"0"_s } }));
        }
        if (view == u"DeleteLocalFilesDialog"_s)
            deleteProperties = properties;
    });
    ArtistAnalysisModel copies;
    copies.setKind(u"copies"_s);
    copies.setCopiesOf(DuplicateRoute { QStringList { u"a"_s, u"b"_s } });
    copies.setLists(lists.get());
    copies.componentComplete();
    ASSERT_TRUE(waitUntil([&] { return copies.rowCount() == 2; }));
    const int aRow = copies.copies()[0].itemId == u"a"_s ? 0 : 1;
    EXPECT_TRUE(copies.copies()[aRow].reasons.isEmpty());

    runTask(copies.addToPlaylist(aRow));
    EXPECT_EQ(panels, QStringList { u"AddToPlaylistSheet a"_s });
    const int afterRow = copies.copies()[0].itemId == u"a"_s ? 0 : 1;
    EXPECT_EQ(copies.copies()[afterRow].playlistCount, 1) << "read again once the sheet closed";
    // The sheet's add stores its playlist rows after it has closed; their announcement reads the copies again.
    runTask(repository->savePlaylistEntries({ { u"pl2"_s, u"Two"_s, a.rowId, a.title, 0, u"0"_s } }));
    bus.fire(LocalSongsChangedEvent {});
    EXPECT_TRUE(waitUntil([&] {
        const QList<DuplicateCopyInfo>& rows = copies.copies();
        return std::any_of(rows.begin(), rows.end(), [](const DuplicateCopyInfo& c) { return c.playlistCount == 2; });
    }));

    EXPECT_TRUE(copies.canDelete());
    runTask(copies.deleteCopy(afterRow));
    ASSERT_EQ(panels.size(), 2);
    EXPECT_TRUE(panels.last().startsWith(u"DeleteLocalFilesDialog"_s));
    const QVariantList songs = deleteProperties.value(u"songs"_s).toList();
    ASSERT_EQ(songs.size(), 1);
    EXPECT_EQ(songs.first().value<LibrarySong>().id, u"a"_s);

    // Servers that cannot delete songs never show it.
    client->setKind(MusicServerType::navidrome);
    EXPECT_FALSE(copies.canDelete());
}

TEST_F(AnalysisActions, SongsDeletedOnTheServerLeaveTheGroupsAndTheCopies)
{
    std::unique_ptr<SongLists> lists = listsWith([](const QString&, const QVariantMap&) {});
    ArtistAnalysisModel groups;
    groups.setKind(u"groups"_s);
    groups.setArtist(*resolveLocation(u"/duplicate_detection?item_id=ar1"_s, false)->argumentsAs<ArtistRoute>());
    groups.setLists(lists.get());
    runTask(groups.load());
    ArtistAnalysisModel copies;
    copies.setKind(u"copies"_s);
    copies.setCopiesOf(DuplicateRoute { QStringList { u"a"_s, u"b"_s } });
    copies.setLists(lists.get());
    runTask(copies.load());
    ASSERT_EQ(groups.rowCount(), 1);
    ASSERT_EQ(copies.rowCount(), 2);

    bus.fire(SongsDeletedEvent { { u"b"_s } });
    ASSERT_TRUE(waitUntil([&] { return copies.rowCount() == 1; }));
    ASSERT_EQ(groups.rowCount(), 1) << "the group stays";
    EXPECT_EQ(groups.data(groups.index(0), ArtistAnalysisModel::BadgeRole).toString(), u"1"_s);
    EXPECT_EQ(copies.copies().first().itemId, u"a"_s);
    EXPECT_EQ(copies.data(copies.index(0), ArtistAnalysisModel::HighlightedRole).toString(), QString())
        << "a copy alone has nothing that differs";
}
