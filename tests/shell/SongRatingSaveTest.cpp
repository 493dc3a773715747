/*
 * Runs saveSongRating against a stored song and checks the outcome from each side: the returned
 * result, the row in the library, the toasts and the announced events. SetUp stores the song and
 * subscribes to its updates, then each test scripts the client's handlers and takes its arguments
 * from context(). The tests cover a refusal before any call, a rating call that throws, and an
 * accepted rating whose reload either finds the song or does not.
 */
#include "core/Events.h"
#include "library/repository/FakeLibraryClient.h"
#include "shell/SongActions.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeUserPrompts.h"
#include "support/LibraryFileTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The rating save over a real library file and a fake server.
class SongRatingSave : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        stored = client->song(u"s1"_s, u"Sunny"_s);
        // The tests send 4 or 5, so a row that still reads 2 was not touched by the save.
        stored.rating = 2;
        runTask(repository->saveSongs({ librarySongFromSong(stored) }));
        library.library = repository;
        heard = services.eventBus().on<SongUpdatedEvent>([this](const SongUpdatedEvent& event) {
            // An event without a song adds nothing, so announced holds one rating for each event
            // that carries one.
            if (event.song)
                announced.append(event.song->rating);
        });
    }

    // Changes the fixture's shared fakes before bundling them, so the settings of the latest call
    // are the ones in force.
    SongRatingContext context(bool online = true, bool withClient = true)
    {
        network.usable = online;
        server.currentClient = withClient ? client : nullptr;
        return { network, server, library, services.eventBus(), prompts };
    }

    // A missing row gives nullopt, which keeps a deleted song apart from one that is stored with
    // rating 0.
    std::optional<int> storedRating()
    {
        const SqlRows found = rows(u"SELECT rating FROM song WHERE item_id = ?"_s, { u"s1"_s });
        return found.isEmpty() ? std::nullopt : std::optional<int>(found.first().value(u"rating"_s).toInt());
    }

    std::shared_ptr<FakeLibraryClient> client
        = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
    FakeConnectivity network;
    FakeCurrentServer server;
    FakeCurrentLibrary library;
    FakeUserPrompts prompts;
    // An alias of the list inside prompts, so prompts has to be declared first, and clearing one
    // clears the other.
    QStringList& toasts = prompts.toasts;
    Song stored;
    QList<int> announced;
    // Declared after announced and therefore destroyed before it, the list its handler appends to.
    Subscription heard;
};

} // namespace

TEST_F(SongRatingSave, RefusedAtOnceOfflineOrWithoutAServer)
{
    // One condition fails at a time: first offline with a client, then online without one.
    for (const auto& [online, withClient] : { std::pair { false, true }, std::pair { true, false } }) {
        const RatingSaveResult result = runTask(saveSongRating(context(online, withClient), u"s1"_s, 4));
        EXPECT_FALSE(result.accepted);
        EXPECT_FALSE(result.song.has_value());
    }
    EXPECT_EQ(client->calls, 0);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(SongRatingSave, AFailedCallShowsItsToastAndChangesNothing)
{
    struct Case
    {
        HttpError error;
        QString toast;
    };
    const QList<Case> cases {
        { HttpError(MSErrorInfo(MSExceptionType::notFound), HttpRequest(), u"Not found"_s),
            u"Request resource not found"_s },
        // The transport's own texts quote the request's URL, tokens and all:
        // the toast names the kind of failure instead.
        { FakeLibraryClient::serverDown(u"Connection refused: http://h/rest/setRating?t=tok&s=salt"_s),
            u"Network connection failed"_s },
        { HttpError(HttpErrorKind::receiveTimeout, HttpRequest(), u"stalled: http://h/rest/x?t=tok"_s),
            u"Request timed out"_s },
        { HttpError(MSErrorInfo(MSExceptionType::insufficientPermissions), HttpRequest(), u"http://h/?t=tok"_s),
            u"Insufficient permissions"_s },
    };
    for (const Case& c : cases) {
        // The rounds share one fixture; without this the exact comparison below would also see the
        // toasts of earlier rounds.
        toasts.clear();
        client->onRateItem = [&](int, const ItemTarget&) -> bool { throw c.error; };
        const RatingSaveResult result = runTask(saveSongRating(context(), u"s1"_s, 4));
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(toasts, QStringList { c.toast });
    }
    // Checked once after the loop, so it covers all the failures: none led to a reload, and the
    // row keeps the 2 from SetUp.
    EXPECT_TRUE(client->songRequests.isEmpty());
    EXPECT_EQ(storedRating(), 2);
}

TEST_F(SongRatingSave, ATakenRatingReloadsStoresAndAnnouncesTheSong)
{
    QList<std::pair<int, QString>> sent;
    client->onRateItem = [&](int rating, const ItemTarget& target) {
        // A target without an id is recorded as an empty string, which then fails the comparison
        // with s1.
        sent.append({ rating, target.id.value_or(QString()) });
        return true;
    };
    client->onGetSong = [&](const QString& id) -> std::optional<Song> {
        Song fresh = client->song(id, u"Sunny"_s);
        fresh.rating = 4;
        return fresh;
    };
    const RatingSaveResult result = runTask(saveSongRating(context(), u"s1"_s, 4));
    EXPECT_TRUE(result.accepted);
    ASSERT_TRUE(result.song.has_value());
    EXPECT_EQ(result.song->rating, 4);
    EXPECT_EQ(sent, (QList<std::pair<int, QString>> { { 4, u"s1"_s } }));
    EXPECT_EQ(client->songRequests, QStringList { u"s1"_s });
    EXPECT_EQ(storedRating(), 4);
    // The announcement may arrive after the task has ended, so the test waits for it before
    // comparing.
    ASSERT_TRUE(waitUntil([&] { return !announced.isEmpty(); }, 20s));
    EXPECT_EQ(announced, QList<int> { 4 });
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(SongRatingSave, AReloadThatFindsNothingStillCountsAsTaken)
{
    client->onRateItem = [](int, const ItemTarget&) { return true; };
    client->onGetSong = [](const QString&) -> std::optional<Song> { return std::nullopt; };
    const RatingSaveResult result = runTask(saveSongRating(context(), u"s1"_s, 5));
    EXPECT_TRUE(result.accepted);
    EXPECT_FALSE(result.song.has_value());
    // The server no longer knows the song: its row goes, and nothing is announced.
    EXPECT_FALSE(storedRating().has_value());
    // The condition is never true, so this waits the full 50 ms and gives a late announcement time
    // to show up before the list is checked.
    waitUntil([] { return false; }, 50ms);
    EXPECT_TRUE(announced.isEmpty());
}
