// What the buttons of the analysis pages do, on a real library file: play a
// song at once (a queue of its own, or right after the current entry), add a
// copy to a playlist and read the copies again, delete a copy on servers that
// delete songs, and the songs the server deleted leaving the pages.

#include "library/repository/FakeLibraryClient.h"

#include "browse/ArtistAnalysisModel.h"
#include "browse/PlaySongNow.h"
#include "browse/SongLists.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "support/LibraryFileTest.h"

using namespace Qt::StringLiterals;

namespace {

AudioInfo entryOf(const QString& rowId)
{
    AudioInfo entry;
    entry.id = rowId;
    return entry;
}

// A queue in play order that the test reads back.
struct FakeQueue
{
    std::optional<QList<AudioInfo>> entries;
    std::optional<int> current;
    std::optional<PlayQueue> started;
    QString madeCurrent;
    int plays = 0;

    PlayNowQueue access()
    {
        PlayNowQueue queue;
        queue.hasQueue = [this] { return entries.has_value(); };
        queue.songs = [this] { return entries.value_or(QList<AudioInfo> {}); };
        queue.position = [this] { return current; };
        queue.remove = [this](int p) {
            entries->removeAt(p);
            if (current && p < *current)
                current = *current - 1;
        };
        queue.insert = [this](int p, AudioInfo entry) { entries->insert(p, entry); };
        queue.playQueueSong = [this](QString rowId) -> QCoro::Task<void> {
            madeCurrent = rowId;
            co_return;
        };
        queue.play = [this]() -> QCoro::Task<void> {
            ++plays;
            co_return;
        };
        queue.playQueue = [this](PlayQueue request) { started = request; };
        return queue;
    }

    QStringList ids() const
    {
        QStringList list;
        for (const AudioInfo& entry : entries.value_or(QList<AudioInfo> {}))
            list.append(entry.id);
        return list;
    }
};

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
        SongLists::Services services;
        services.bus = &bus;
        std::shared_ptr<MusicServerClient> shared = client;
        services.artistInfo = [this, shared] {
            ArtistInfoSources sources;
            sources.currentClient = [shared] { return shared; };
            sources.repository = [this] { return repository; };
            return sources;
        };
        services.page.showPanel
            = [panel](QString view, QVariantMap properties, bool) -> QCoro::Task<std::optional<QVariant>> {
            panel(view, properties);
            co_return std::nullopt;
        };
        return std::make_unique<SongLists>(services);
    }

    std::shared_ptr<FakeLibraryClient> client;
    EventBus bus;
    LibrarySong a;
    LibrarySong b;
};

} // namespace

TEST_F(AnalysisActions, PlayNowStartsAQueueOrMovesTheSongRightAfterTheCurrentOne)
{
    FakeQueue none;
    runTask(playLibrarySongNow(repository, none.access(), a.rowId));
    ASSERT_TRUE(none.started);
    ASSERT_EQ(none.started->songs.size(), 1);
    EXPECT_EQ(none.started->songs.first().id, a.rowId);
    EXPECT_EQ(none.started->currentIndex, 0);
    EXPECT_EQ(none.started->id.size(), 10);

    // Queued before the current entry: taken out there, put right after it.
    FakeQueue queue;
    queue.entries = QList<AudioInfo> { entryOf(b.rowId), entryOf(u"x"_s), entryOf(u"y"_s) };
    queue.current = 1;
    runTask(playLibrarySongNow(repository, queue.access(), b.rowId));
    EXPECT_EQ(queue.ids(), (QStringList { u"x"_s, b.rowId, u"y"_s }));
    EXPECT_EQ(queue.madeCurrent, b.rowId);
    EXPECT_EQ(queue.plays, 1);

    // Not queued yet: after the current one, with its local record stored.
    runTask(playLibrarySongNow(repository, queue.access(), a.rowId));
    EXPECT_EQ(queue.ids(), (QStringList { u"x"_s, a.rowId, b.rowId, u"y"_s }));
    EXPECT_EQ(queue.madeCurrent, a.rowId);
    const std::optional<LibrarySong> stored = runTask(repository->findSongById(a.rowId));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->localSongInfo);

    // A key whose song is gone does nothing.
    FakeQueue untouched;
    runTask(playLibrarySongNow(repository, untouched.access(), u"gone"_s));
    EXPECT_FALSE(untouched.started);
    EXPECT_TRUE(untouched.madeCurrent.isEmpty());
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
    copies.setArguments({ { u"songIds"_s, QStringList { u"a"_s, u"b"_s } } });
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
    groups.setArguments({ { u"artist"_s, QVariantMap { { u"itemId"_s, u"ar1"_s } } } });
    groups.setLists(lists.get());
    runTask(groups.load());
    ArtistAnalysisModel copies;
    copies.setKind(u"copies"_s);
    copies.setArguments({ { u"songIds"_s, QStringList { u"a"_s, u"b"_s } } });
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
