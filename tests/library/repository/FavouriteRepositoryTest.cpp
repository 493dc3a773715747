/*
 * Runs the favourite operations of the library repository against a real database file, with a
 * scripted client in place of the server. The fixture opens the database, builds the library stage
 * on it, subscribes to two event types and stores five unstarred songs. A test then scripts the
 * client's answer, calls the repository and compares four traces: the requests the client saw, the
 * starred column, the calls into the hooks and the events delivered. Events arrive later than the
 * call that causes them, so tests wait for an expected event and drain the bus before claiming
 * that there was none.
 */
#include "library/repository/LibraryRepository.h"

#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "library/LibraryHooks.h"
#include "library/LibraryRows.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "model/MusicServerSettings.h"
#include "servers/MusicService.h"

#include "FakeLibraryClient.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

// Stands in for the user interface: each call from the library is kept as data that a test can
// compare. The one question the library asks, which song is playing, is answered from
// currentItemId, which is empty until a test sets it.
class RecordingHooks : public LibraryHooks
{
public:
    void showTextToast(const QString& text) override { toasts.append(text); }
    void showLoading(const QString& message, double progress) override
    {
        loadingMessages.append(message);
        loadingProgress.append(progress);
    }
    void dismissLoading() override { ++dismissals; }
    std::optional<QString> currentSongItemId() const override { return currentItemId; }
    void loadCurrentSongDetails() override { ++detailReloads; }

    QStringList toasts;
    QStringList loadingMessages;
    QList<double> loadingProgress;
    int dismissals = 0;
    std::optional<QString> currentItemId;
    int detailReloads = 0;
};

// Members are destroyed in reverse order, so their order here matters. The subscriptions go first,
// before the counters their callbacks write to, and the temporary folder goes last, after the
// objects that work on the database file in it.
class Favourites : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        db = runTask(openLibraryDatabaseAt(folder.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_TRUE(db);
        // The stage needs the open database, so it comes after the assertion above. The repository
        // pointer is borrowed from the stage and is valid only as long as the stage lives.
        libraryStage.emplace(services, db, *hooks);
        repository = &libraryStage->repository();
        // A connected network and English are the starting point of every test: without a network
        // the repository refuses at once, and the toasts are compared as literal text.
        services.networkKind().setKind(ConnectivityKind::ethernet);
        setCurrentLanguage(AppLanguage::english);
        localChanges = services.eventBus().on<LocalSongsChangedEvent>(
            [this](const LocalSongsChangedEvent&) { ++localChangeEvents; });
        // An event without a song list is recorded as an empty list, so it still counts as one
        // delivery.
        songUpdates = services.eventBus().on<SongUpdatedEvent>([this](const SongUpdatedEvent& event) {
            QStringList ids;
            for (const auto& song : event.songs.value_or(QList<std::shared_ptr<LibrarySong>> {}))
                ids.append(song->id);
            updatedSongs.append(ids);
        });
        for (const QString& id : { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s })
            storeSong(id);
    }

    // Writes through saveSong, not through the repository under test. Server, section and item id
    // together tell rows apart: storing song 1 again with the same three replaces its row, while
    // another section or server adds one.
    void storeSong(const QString& itemId, const QString& serverId = u"srv"_s, const QString& section = u"default"_s,
        bool starred = false)
    {
        Song song(u"subsonic"_s, serverId, section);
        song.id = itemId;
        song.title = u"Song "_s + itemId;
        song.albumId = u"al1"_s;
        song.type = u"music"_s;
        if (starred)
            song.starred = QDateTime(QDate(2023, 3, 1), QTime(8, 0));
        runTask(saveSong(*db, librarySongFromSong(song)));
    }

    // The stored starred texts of the server's song rows with this item id.
    QStringList starredOf(const QString& itemId, const QString& serverId = u"srv"_s)
    {
        // Gives one entry for each section holding the song, in section order, and an empty list
        // if the server has no such song. The time is reduced to "set" or "none", because a toggle
        // writes the current time, which a test cannot know exactly.
        const SqlRows rows
            = runTask(db->query(u"SELECT starred FROM song WHERE server_id = ? AND item_id = ? ORDER BY section_id"_s,
                SqlArgs { serverId, itemId }));
        QStringList values;
        for (const SqlRow& row : rows)
            values.append(row.isNull(u"starred") ? u"none"_s : u"set"_s);
        return values;
    }

    // Lets queued deliveries of the event bus run.
    static void drainEvents()
    {
        // The condition is never true, so this waits the full 30 ms. Without it a check for zero
        // events could pass while an event is still queued.
        waitUntil([] { return false; }, std::chrono::milliseconds(30));
    }

    // A target without an id becomes an empty string, so it shows up as a mismatch and is not
    // silently dropped.
    static QStringList targetIds(const QList<ItemTarget>& targets)
    {
        QStringList ids;
        for (const ItemTarget& target : targets)
            ids.append(target.id.value_or(QString()));
        return ids;
    }

    // Qt replaces the XXXXXX with a unique suffix and removes the folder on destruction, so every
    // test starts with its own empty database.
    QTemporaryDir folder { QDir(testenv::homeDir()).filePath(u"library-XXXXXX"_s) };
    std::shared_ptr<RecordingHooks> hooks = std::make_shared<RecordingHooks>();
    AppServices services;
    std::optional<LibraryStage> libraryStage;
    // Stays empty except in the test that asks the music service for its current server.
    std::optional<ServersStage> serversStage;
    LibraryRepository* repository = nullptr;
    std::shared_ptr<LibraryDatabase> db;
    FakeLibraryClient client;
    int localChangeEvents = 0;
    // One inner list for each SongUpdatedEvent, holding the ids it carried, so the size of the
    // outer list is the number of events.
    QList<QStringList> updatedSongs;
    Subscription localChanges;
    Subscription songUpdates;
};

// A single song shows no progress message, yet the loading display is still dismissed once. Song 1
// is checked too, to prove that the update is limited to the requested id.
TEST_F(Favourites, OneSongIsMarkedWithoutOverlayAndAnnounced)
{
    client.onAddFavorite = [](const ItemTarget&) { return true; };

    EXPECT_TRUE(runTask(repository->toggleFavourite(&client, u"srv"_s, true, { u"2"_s })));

    EXPECT_THAT(targetIds(client.favoriteAdds), ElementsAre(u"2"_s));
    EXPECT_THAT(hooks->loadingMessages, IsEmpty());
    EXPECT_EQ(hooks->dismissals, 1);
    EXPECT_THAT(hooks->toasts, IsEmpty());
    EXPECT_THAT(starredOf(u"2"_s), ElementsAre(u"set"_s));
    EXPECT_THAT(starredOf(u"1"_s), ElementsAre(u"none"_s));
    ASSERT_TRUE(waitUntil([&] { return localChangeEvents == 1 && updatedSongs.size() == 1; }));
    EXPECT_THAT(updatedSongs.first(), ElementsAre(u"2"_s));
}

// The server changed every song before the refusal, so those are mirrored and
// announced; the refused one and the ones never asked stay as they were.
struct RefusalCase
{
    const char* name;
    // Selects how song 3 is refused: true throws an exception from the client, false returns a
    // plain false. Both must end in the same state.
    bool throws;
};

class FavouriteRefusal : public Favourites, public testing::WithParamInterface<RefusalCase>
{
};

// Songs are sent one by one, in the order given. Song 3 is refused, so the client sees 1, 2 and 3,
// and 4 and 5 are never sent. Progress is reported before each request as finished songs over the
// total: 0/5, 1/5 and 2/5, which is 0.0, 0.2 and 0.4.
TEST_P(FavouriteRefusal, StopsAtTheRefusedSongAndKeepsWhatTheServerAccepted)
{
    const bool throws = GetParam().throws;
    client.onAddFavorite = [throws](const ItemTarget& target) {
        if (target.id == u"3"_s) {
            if (throws)
                throw FakeLibraryClient::serverDown();
            return false;
        }
        return true;
    };

    EXPECT_FALSE(
        runTask(repository->toggleFavourite(&client, u"srv"_s, true, { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s })));

    EXPECT_THAT(targetIds(client.favoriteAdds), ElementsAre(u"1"_s, u"2"_s, u"3"_s));
    EXPECT_THAT(hooks->loadingMessages, ElementsAre(u"0/5"_s, u"1/5"_s, u"2/5"_s));
    EXPECT_THAT(hooks->loadingProgress, ElementsAre(0.0, 0.2, 0.4));
    EXPECT_EQ(hooks->dismissals, 1);
    EXPECT_THAT(hooks->toasts, ElementsAre(u"Operation failed"_s));
    EXPECT_THAT(starredOf(u"1"_s), ElementsAre(u"set"_s));
    EXPECT_THAT(starredOf(u"2"_s), ElementsAre(u"set"_s));
    for (const QString& id : { u"3"_s, u"4"_s, u"5"_s })
        EXPECT_THAT(starredOf(id), ElementsAre(u"none"_s)) << id.toStdString();
    // The two accepted songs are announced together in one event, not one event each.
    ASSERT_TRUE(waitUntil([&] { return localChangeEvents == 1 && updatedSongs.size() == 1; }));
    EXPECT_THAT(updatedSongs.first(), UnorderedElementsAre(u"1"_s, u"2"_s));
}

// The name becomes the suffix of the test name, so it must be unique and made only of characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Answers, FavouriteRefusal,
    testing::Values(RefusalCase { "answersFalse", false }, RefusalCase { "throws", true }),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Here the very first request fails, so there is no accepted song to announce. The user still gets
// the failure toast, and song 2 is not asked for.
TEST_F(Favourites, TheFirstRefusalChangesNothingAndAnnouncesNothing)
{
    client.onRemoveFavorite = [](const ItemTarget&) { return false; };

    EXPECT_FALSE(runTask(repository->toggleFavourite(&client, u"srv"_s, false, { u"1"_s, u"2"_s })));

    EXPECT_THAT(targetIds(client.favoriteRemovals), ElementsAre(u"1"_s));
    EXPECT_THAT(hooks->toasts, ElementsAre(u"Operation failed"_s));
    drainEvents();
    EXPECT_EQ(localChangeEvents, 0);
    EXPECT_THAT(updatedSongs, IsEmpty());
}

struct OfflineCase
{
    const char* name;
    ConnectivityKind connectivity;
    // False passes a null client to the repository, which must count as offline even on a working
    // network.
    bool withClient;
    AppLanguage language;
    QString toast;
};

class FavouriteOffline : public Favourites, public testing::WithParamInterface<OfflineCase>
{
};

// A missing network and a missing client are each enough for the refusal. The wifi case has a
// network but no client, the others have a client but no network.
TEST_P(FavouriteOffline, RefusesWithTheOfflineToastAndAsksNobody)
{
    services.networkKind().setKind(GetParam().connectivity);
    setCurrentLanguage(GetParam().language);
    // The client would accept, so a refusal can come only from the repository's own check before
    // any request.
    client.onAddFavorite = [](const ItemTarget&) { return true; };

    EXPECT_FALSE(
        runTask(repository->toggleFavourite(GetParam().withClient ? &client : nullptr, u"srv"_s, true, { u"1"_s })));

    EXPECT_THAT(hooks->toasts, ElementsAre(GetParam().toast));
    EXPECT_EQ(client.calls, 0);
    EXPECT_THAT(hooks->loadingMessages, IsEmpty());
    EXPECT_THAT(starredOf(u"1"_s), ElementsAre(u"none"_s));
}

INSTANTIATE_TEST_SUITE_P(Cases, FavouriteOffline,
    testing::Values(OfflineCase { "noNetwork", ConnectivityKind::none, true, AppLanguage::english,
                        u"Currently in offline mode, operation not allowed"_s },
        OfflineCase { "noClient", ConnectivityKind::wifi, false, AppLanguage::english,
            u"Currently in offline mode, operation not allowed"_s },
        OfflineCase { "chinese", ConnectivityKind::none, true, AppLanguage::chinese, u"当前处于离线模式，无法操作"_s }),
    [](const testing::TestParamInfo<OfflineCase>& info) { return std::string(info.param.name); });

// The last argument, false, turns off both the events and the failure toast, but not the database
// write. In the second call song 4 is accepted and song 2 refused: the result is false, and 4
// keeps its new mark.
TEST_F(Favourites, WithoutNotifyTheDatabaseChangesSilently)
{
    client.onAddFavorite = [](const ItemTarget& target) { return target.id != u"2"_s; };

    EXPECT_TRUE(runTask(repository->toggleFavourite(&client, u"srv"_s, true, { u"1"_s }, false)));
    EXPECT_FALSE(runTask(repository->toggleFavourite(&client, u"srv"_s, true, { u"4"_s, u"2"_s }, false)));

    EXPECT_THAT(starredOf(u"1"_s), ElementsAre(u"set"_s));
    EXPECT_THAT(starredOf(u"4"_s), ElementsAre(u"set"_s));
    EXPECT_THAT(hooks->toasts, IsEmpty());
    drainEvents();
    EXPECT_EQ(localChangeEvents, 0);
    EXPECT_THAT(updatedSongs, IsEmpty());
}

// Song 7 has rows in two sections of srv and one row in srv2. One request to the server clears
// both rows of srv, while the row with the same item id in srv2 keeps its mark.
TEST_F(Favourites, ClearingReachesEverySectionOfTheServerOnly)
{
    storeSong(u"7"_s, u"srv"_s, u"default"_s, true);
    storeSong(u"7"_s, u"srv"_s, u"music2"_s, true);
    storeSong(u"7"_s, u"srv2"_s, u"default"_s, true);
    client.onRemoveFavorite = [](const ItemTarget&) { return true; };

    EXPECT_TRUE(runTask(repository->toggleFavourite(&client, u"srv"_s, false, { u"7"_s })));

    EXPECT_THAT(targetIds(client.favoriteRemovals), ElementsAre(u"7"_s));
    EXPECT_THAT(starredOf(u"7"_s), ElementsAre(u"none"_s, u"none"_s));
    EXPECT_THAT(starredOf(u"7"_s, u"srv2"_s), ElementsAre(u"set"_s));
    ASSERT_TRUE(waitUntil([&] { return updatedSongs.size() == 1; }));
    // The event carries one song for each changed row, so the id appears twice, once for each
    // section.
    EXPECT_THAT(updatedSongs.first(), ElementsAre(u"7"_s, u"7"_s));
}

// The details are reloaded only if the playing song is among the changed ones. With song 3
// playing, toggling song 1 reloads nothing, and toggling 2 and 3 together reloads once.
TEST_F(Favourites, ThePlayingSongHasItsDetailsReloaded)
{
    client.onAddFavorite = [](const ItemTarget&) { return true; };
    hooks->currentItemId = u"3"_s;

    runTask(repository->toggleFavourite(&client, u"srv"_s, true, { u"1"_s }));
    EXPECT_EQ(hooks->detailReloads, 0);

    runTask(repository->toggleFavourite(&client, u"srv"_s, true, { u"2"_s, u"3"_s }));
    EXPECT_EQ(hooks->detailReloads, 1);
}

// Uses the overload that takes neither client nor server id, so both have to come from the music
// service in the servers stage.
TEST_F(Favourites, TheCurrentServerOfTheMusicServiceIsAsked)
{
    // The service gets a plain pointer to these settings, so they are declared before it and
    // outlive the local handle to it.
    MusicServerSettings registry;
    auto record = std::make_shared<ServerConfig>(
        MusicServerType::subsonic, QList<HostInfo> {}, QList<ServerCredential> {}, u"srv"_s, u"alice"_s);
    registry.registerServer(record, true);
    auto music = std::make_shared<MusicService>();
    music->applyServerSettings(&registry);
    auto fake = std::make_shared<FakeLibraryClient>();
    fake->onAddFavorite = [](const ItemTarget&) { return true; };
    // The fake is attached to the same record that was registered, which is how the repository's
    // request ends up in it.
    record->setClient(fake);
    serversStage.emplace(services, music);

    EXPECT_TRUE(runTask(repository->toggleFavourite(true, { u"5"_s })));

    EXPECT_THAT(targetIds(fake->favoriteAdds), ElementsAre(u"5"_s));
    EXPECT_THAT(starredOf(u"5"_s), ElementsAre(u"set"_s));

    // Without the servers stage there is no client to ask. The network is still up, but the call
    // is refused with the offline toast.
    serversStage.reset();
    EXPECT_FALSE(runTask(repository->toggleFavourite(true, { u"4"_s })));
    EXPECT_THAT(hooks->toasts, ElementsAre(u"Currently in offline mode, operation not allowed"_s));
}

TEST_F(Favourites, StarredIsWrittenAsNowAndClearedToNone)
{
    // One second of slack on either side allows for a stored time that has lost its fraction. If a
    // write at 10:00:05.7 were kept as 10:00:05, it would still lie after the lower bound of about
    // 10:00:04.7.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    runTask(repository->setSongStarred(u"1"_s, u"srv"_s));
    const SqlRows rows = runTask(db->query(u"SELECT starred FROM song WHERE item_id = '1' AND server_id = 'srv'"_s));
    ASSERT_EQ(rows.size(), 1);
    const std::optional<QDateTime> stored = parseStoredDate(rows.first().value(u"starred"));
    ASSERT_TRUE(stored);
    EXPECT_GE(*stored, before);
    EXPECT_LE(*stored, QDateTime::currentDateTime().addSecs(1));

    runTask(repository->clearSongStarred(u"1"_s, u"srv"_s));
    EXPECT_THAT(starredOf(u"1"_s), ElementsAre(u"none"_s));
}

} // namespace

// The favourites list is replaced only by what the server answered: a server
// that cannot answer leaves every mark, one that answers moves them to its
// songs, and another library's marks are never touched.
TEST_F(Favourites, TheStarredRefreshReplacesTheMarksOnlyWithTheServersAnswer)
{
    // Songs 1 and 2 replace the unstarred rows from the fixture. Song 9 belongs to another server
    // and serves as the control.
    storeSong(u"1"_s, u"srv"_s, u"default"_s, true);
    storeSong(u"2"_s, u"srv"_s, u"default"_s, true);
    storeSong(u"9"_s, u"other"_s, u"default"_s, true);

    client.onListSongs = [](const SongListQuery&) -> PagedList<Song> { throw FakeLibraryClient::serverDown(); };
    // A failed request gives an empty result, not an exception, and must not clear marks on the
    // way.
    EXPECT_FALSE(runTask(repository->refreshStarredSongs(client, { SortType::starTimeDesc })).has_value());
    EXPECT_THAT(starredOf(u"1"_s), ElementsAre(u"set"_s));
    EXPECT_THAT(starredOf(u"2"_s), ElementsAre(u"set"_s));

    client.onListSongs = [this](const SongListQuery& query) {
        PagedList<Song> page;
        page.page = query.page;
        page.pageSize = query.pageSize;
        // Only the first page has songs. A caller that asks for further pages gets empty ones,
        // with the same total of 2.
        if (query.page == 1) {
            for (const QString& id : { u"2"_s, u"3"_s }) {
                Song song = client.song(id);
                song.starred = QDateTime(QDate(2024, 5, 1), QTime(9, 0));
                page.items.append(song);
            }
        }
        page.total = 2;
        return page;
    };
    const auto answer = runTask(repository->refreshStarredSongs(client, { SortType::starTimeDesc }));
    ASSERT_TRUE(answer.has_value());
    QStringList ids;
    for (const LibrarySong& song : answer->items)
        ids.append(song.id);
    EXPECT_THAT(ids, ElementsAre(u"2"_s, u"3"_s));
    ASSERT_FALSE(client.songQueries.isEmpty());
    // The request itself must ask for starred songs only; otherwise the whole song list would be
    // taken for favourites.
    EXPECT_TRUE(client.songQueries.last().starred.value_or(false));
    // The answer holds 2 and 3: song 1 loses its mark, song 2 keeps it, and song 3, unmarked
    // before, gains one.
    EXPECT_THAT(starredOf(u"1"_s), ElementsAre(u"none"_s));
    EXPECT_THAT(starredOf(u"2"_s), ElementsAre(u"set"_s));
    EXPECT_THAT(starredOf(u"3"_s), ElementsAre(u"set"_s));
    EXPECT_THAT(starredOf(u"9"_s, u"other"_s), ElementsAre(u"set"_s));
}
