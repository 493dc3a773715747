// The artist page's model on a real library file and a fake server: counts
// read when the route had none, the analyses of the stored songs, and a
// rating or favourite change, kept when the server takes it and undone (the
// old value back) when it refuses.

#include "library/repository/FakeLibraryClient.h"

#include "browse/ArtistAnalysisModel.h"
#include "browse/ArtistInfoModel.h"
#include "shell/RouteTable.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeUserPrompts.h"
#include "support/LibraryFileTest.h"
#include "support/ModelRows.h"
#include "support/TestTask.h"

#include <QAbstractItemModelTester>

using namespace Qt::StringLiterals;

namespace {

// The fakes are declared before the model that is built on them, so they outlive it. Tests steer
// the server through serverRating and the client's callbacks, and read the messages shown to the
// user through toasts.
class ArtistInfo : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        client = std::make_shared<FakeLibraryClient>(MusicServerType::navidrome, u"nd"_s, false);
        server.currentClient = client;
        library.library = repository;
        // The marks are put before the texts, so a test can tell a failure from a success:
        // "failed: Operation failed".
        prompts.successMark = u"ok: "_s;
        prompts.failureMark = u"failed: "_s;
        model.setSources(ArtistInfoSources(server, library, prompts, Connectivity::none(), PlaybackControl::none()));
        ArtistRoute route;
        // This route has a name and a rating but neither a biography nor counts, so those have to
        // come from the server and the library.
        route.artist = LibraryArtist(u"navidrome"_s, u"nd"_s, u"default"_s);
        route.artist.itemId = u"ar1"_s;
        route.artist.name = u"Artist"_s;
        route.artist.rating = 3;
        model.setRoute(route);
        // Answers for whichever id is asked and reads serverRating at the time of the call, so a
        // test that changes it changes what the next read brings.
        client->onGetArtistDetail = [this](const QString& id) -> std::optional<Artist> {
            Artist artist(u"navidrome"_s, u"nd"_s, u"default"_s);
            artist.itemId = id;
            artist.name = u"Artist"_s;
            artist.biography = u"A band. <a href=\"https://x\">Read more</a>"_s;
            artist.rating = serverRating;
            return artist;
        };
    }

    // The first two songs share a title, which makes a duplicate group, and the last lies outside
    // the album folder, which makes it unorganised. With 12 songs, 0 and 1 are both "Yesterday"
    // and song 11 is "/m/Artist/11.mp3".
    void storeSongs(int count)
    {
        QList<LibrarySong> songs;
        for (int i = 0; i < count; ++i) {
            const QString folder = i < count - 1 ? u"/m/Artist/Album/"_s : u"/m/Artist/"_s;
            songs.append(librarySongFromSong(client->song(QString::number(i),
                i < 2 ? u"Yesterday"_s : u"Song "_s + QString::number(i), folder + QString::number(i) + u".mp3"_s)));
        }
        runTask(repository->saveSongs(songs));
    }

    std::shared_ptr<FakeLibraryClient> client;
    FakeCurrentServer server;
    FakeCurrentLibrary library;
    FakeUserPrompts prompts;
    ArtistInfoModel model;
    QStringList& toasts = prompts.toasts;
    std::optional<int> serverRating = 3;
};

} // namespace

TEST_F(ArtistInfo, CountsBiographyAndTheAnalysesOfTheStoredSongs)
{
    storeSongs(12);
    runTask(model.loadArtistInfo());
    // Waited for on its own, so the test does not rely on the biography being there when the load
    // returns.
    EXPECT_TRUE(waitUntil([&] { return !model.biography().isEmpty(); }));
    EXPECT_EQ(model.biography(), u"A band."_s) << "the link and its text go";
    // The route brought no counts, so these come from the library: twelve songs were stored and no
    // album.
    EXPECT_EQ(model.countText(), u"0 Albums | 12 Songs"_s);
    EXPECT_EQ(model.stars(), 3);
    EXPECT_TRUE(model.showsRating());
    EXPECT_TRUE(model.hasDuplicates());
    EXPECT_TRUE(model.hasUnorganizedSongs());
    EXPECT_EQ(model.songsRoute().pageInfo.type, u"artist_song"_s);
    EXPECT_EQ(model.songsRoute().pageInfo.id, u"ar1"_s);
}

// What the route brings is shown as it came: the server is asked only for
// what is missing.
TEST_F(ArtistInfo, TheRoutesBiographyCountsRatingStarAndColourAreShownAsTheyCame)
{
    // Three songs are stored while the route says 40, so the count shown tells which of the two
    // was used.
    storeSongs(3);
    int detailReads = 0;
    // Replaces the fixture's answer with one that counts the calls and has nothing to give, so a
    // needless read would show up in detailReads.
    client->onGetArtistDetail = [&](const QString&) -> std::optional<Artist> {
        ++detailReads;
        return std::nullopt;
    };
    ArtistRoute route;
    route.artist = LibraryArtist(u"navidrome"_s, u"nd"_s, u"default"_s);
    route.artist.itemId = u"ar1"_s;
    route.artist.name = u"Artist"_s;
    route.artist.biography = u"From the route"_s;
    route.artist.songCount = 40;
    route.artist.rating = 4;
    route.artist.starred = QDateTime::fromSecsSinceEpoch(1000);
    route.colors.backgroundColor = QColor(0xFF102030);
    model.setRoute(route);
    runTask(model.loadArtistInfo());
    EXPECT_EQ(model.biography(), u"From the route"_s);
    EXPECT_EQ(model.countText(), u"0 Albums | 40 Songs"_s);
    EXPECT_EQ(model.stars(), 4);
    EXPECT_TRUE(model.starred());
    EXPECT_TRUE(model.hasCoverBackground());
    EXPECT_EQ(model.coverBackground(), QColor(0xFF102030));
    EXPECT_EQ(model.headerExpandedHeight(), 310);
    EXPECT_EQ(detailReads, 0) << "a biography in hand is not asked for";

    // The same artist as a deep link names it: no colours, no rating.
    model.setRoute(*resolveLocation(u"/artist_info?item_id=ar1&name=Artist"_s, false)->argumentsAs<ArtistRoute>());
    // The colour and the four stars of the route before must not stay behind when the new one has
    // neither. A missing rating reads as -1, which keeps it apart from zero stars.
    EXPECT_FALSE(model.hasCoverBackground());
    EXPECT_EQ(model.stars(), -1);
}

TEST_F(ArtistInfo, ARefusedRatingOrFavouriteBringsTheOldValueBack)
{
    runTask(model.loadArtistInfo());
    ASSERT_EQ(model.stars(), 3);
    QList<int> sent;
    // The rating is noted before the throw, so the test can show that the request did reach the
    // server and that the old value came back after the failure.
    client->onRateItem = [&](int rating, const ItemTarget& target) -> bool {
        EXPECT_EQ(target.artistId, u"ar1"_s);
        sent.append(rating);
        throw FakeLibraryClient::serverDown();
    };
    // No favourite value is passed, so this call is about the rating alone. The texts are empty,
    // yet the failure still shows one message.
    runTask(model.rateArtist(4, std::nullopt, QString(), QString()));
    EXPECT_EQ(sent, QList<int> { 4 });
    EXPECT_EQ(model.stars(), 3) << "the rating the user had, not an empty one";
    EXPECT_FALSE(model.ratingBusy());
    EXPECT_EQ(toasts.size(), 1);

    // The second way to refuse: an answer of false instead of an exception. Both must bring the
    // old value back.
    client->onAddFavorite = [](const ItemTarget&) -> bool { return false; };
    // With a favourite value given, the 0 is not taken as a new rating: the three stars are still
    // there afterwards.
    runTask(model.rateArtist(0, true, u"Added"_s, u"Operation failed"_s));
    EXPECT_FALSE(model.starred());
    EXPECT_EQ(model.stars(), 3);
    EXPECT_EQ(toasts.last(), u"failed: Operation failed"_s);

    // Taken: the server's values as read back.
    client->onRateItem = [&](int rating, const ItemTarget&) -> bool {
        // The fixture's artist detail returns this value, so the five stars expected below are
        // what a read after the change brings.
        serverRating = rating;
        return true;
    };
    runTask(model.rateArtist(5, std::nullopt, QString(), QString()));
    EXPECT_EQ(model.stars(), 5);
}

// Two copies with opposite strengths: a is newer and in two playlists, b has the higher bit rate.
// The order of the rows shows which counts for more.
TEST_F(ArtistInfo, TheCopiesOfAGroupCountThePlaylistsThatHoldThem)
{
    // The conversion also gives the song its row id, which the playlist entries below need.
    LibrarySong a = librarySongFromSong(client->song(u"a"_s, u"Yesterday"_s, u"/m/Live/y.mp3"_s));
    a.bitRate = 128;
    a.createTime = QDateTime::fromSecsSinceEpoch(2000);
    LibrarySong b = librarySongFromSong(client->song(u"b"_s, u"Yesterday (Live)"_s, u"/m/Studio/y.mp3"_s));
    b.bitRate = 320;
    b.createTime = QDateTime::fromSecsSinceEpoch(1000);
    runTask(repository->saveSongs({ a, b }));
    // Playlist entries name the song by its row id.
    runTask(repository->savePlaylistEntries(
        { { u"pl1"_s, u"One"_s, a.rowId, a.title, 0, u"0"_s }, { u"pl2"_s, u"Two"_s, a.rowId, a.title, 0, u"0"_s } }));
    ArtistAnalysisModel copies;
    copies.setSources(
        ArtistInfoSources(server, library, UserPrompts::none(), Connectivity::none(), PlaybackControl::none()));
    copies.setKind(u"copies"_s);
    copies.setCopiesOf(DuplicateRoute { QStringList { u"a"_s, u"b"_s } });
    runTask(copies.load());
    ASSERT_EQ(copies.rowCount(), 2);
    EXPECT_EQ(copies.copies()[0].itemId, u"b"_s) << "the higher bit rate (2) beats two playlists (1)";
    EXPECT_EQ(copies.copies()[1].playlistCount, 2);
    // The reasons of a row are a model of their own, handed out as an object pointer. This
    // collects the reason text from its rows, in order.
    const auto reasonsOf = [&](int row) {
        QStringList texts;
        for (const QVariant& reason : rowsOf(qobject_cast<QAbstractItemModel*>(
                 copies.data(copies.index(row), ArtistAnalysisModel::ReasonsRole).value<QObject*>())))
            texts.append(reason.toMap().value(u"reason"_s).toString());
        return texts;
    };
    EXPECT_EQ(reasonsOf(1), QStringList { u"Added to 2 playlists"_s });
    EXPECT_FALSE(reasonsOf(0).isEmpty()) << "the higher bit rate speaks for the first copy";
    // The two paths differ in one folder, Live against Studio, and each copy's own part is what
    // gets highlighted. Row 0 is b, so it is Studio.
    EXPECT_EQ(copies.data(copies.index(0), ArtistAnalysisModel::HighlightedRole).toString(), u"Studio"_s);
    // The text for row 1, which is a. The double dash ends the options of rm and the quotes keep
    // the path one word in a shell.
    EXPECT_EQ(copies.copyText(1), u"rm -f -- '/m/Live/y.mp3'"_s);
}

TEST_F(ArtistInfo, TheTabsFollowWhatTheServerTells)
{
    const struct
    {
        // Left empty for the case in which no server is set.
        std::optional<MusicServerType> kind;
        QStringList tabs;
    } cases[] = {
        { MusicServerType::navidrome, { u"albums"_s, u"songs"_s, u"similar"_s } },
        { MusicServerType::audioStation, { u"albums"_s, u"songs"_s } },
        { MusicServerType::plex, { u"albums"_s, u"songs"_s, u"similar"_s } },
        // No server yet: the page keeps room for every tab.
        { std::nullopt, { u"albums"_s, u"songs"_s, u"similar"_s } },
    };
    // One page goes through the cases, so its tab list has to shrink from three to two and grow
    // again. The tester is attached before the first change and aborts if the model announces rows
    // wrongly.
    ArtistInfoModel page;
    QAbstractItemModelTester tester(page.tabs(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const auto& c : cases) {
        FakeCurrentServer current;
        if (c.kind)
            current.currentClient = std::make_shared<FakeLibraryClient>(*c.kind, u"s"_s, false);
        page.setSources(
            ArtistInfoSources(current, library, UserPrompts::none(), Connectivity::none(), PlaybackControl::none()));
        QStringList keys;
        for (int i = 0; i < page.tabs()->count(); ++i)
            keys.append(page.tabs()->keyAt(i));
        EXPECT_EQ(keys, c.tabs) << (c.kind ? enumName(*c.kind).toStdString() : "none");
        // Songs stays at the second place in each case, whether or not Similar follows it.
        EXPECT_EQ(page.tabs()->labelAt(1), u"Songs"_s);
        // The server of this pass ends with the loop body, so the page is moved to the empty one
        // first. It also means that the next case starts from a page without a server.
        page.setSources(ArtistInfoSources(
            CurrentServer::none(), library, UserPrompts::none(), Connectivity::none(), PlaybackControl::none()));
    }
}
