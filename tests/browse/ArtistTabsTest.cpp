// The artist page's Albums and Similar tabs on a fake server, and Plex's
// automatic match on recorded answers through the real client: the best
// candidate is applied and the biography waited for, and every way it can
// fail ends in false.

#include "library/repository/FakeLibraryClient.h"
#include "servers/plex/PlexHarness.h"

#include "browse/ArtistAlbumsModel.h"
#include "browse/ArtistInfoModel.h"
#include "browse/Browse.h"
#include "browse/SimilarArtistsModel.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeNavigation.h"
#include "support/FakeUserPrompts.h"
#include "support/LibraryFileTest.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives the Albums and Similar list models on a scripted library client, and the Plex match on
// recorded HTTP answers. Both fixtures extend LibraryFileTest, put its repository behind the fake
// current library and hand their fakes to the models through ArtistInfoSources. A test scripts its
// answers first, runs the load or match, then reads rows by role name, the pushed locations or the
// requests the media server recorded. In ArtistTabs the answers are callbacks on the client; in
// PlexAutoMatch they are registered by method and path.
Album albumOf(const QString& id, const QString& title, int year)
{
    Album album(u"navidrome"_s, u"nd"_s, u"default"_s);
    album.id = id;
    album.title = title;
    album.year = year;
    return album;
}

Artist artistNamed(const QString& id, const QString& name)
{
    // The same server kind and id as the client the fixture makes current.
    Artist artist(u"navidrome"_s, u"nd"_s, u"default"_s);
    artist.itemId = id;
    artist.name = name;
    return artist;
}

class ArtistTabs : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        // This override hides the base SetUp, so it has to be called by hand before repository is
        // used below.
        LibraryFileTest::SetUp();
        client = std::make_shared<FakeLibraryClient>(MusicServerType::navidrome, u"nd"_s, true);
        server.currentClient = client;
        library.library = repository;
        // The network fake goes in here, so a test can go offline later without building new
        // sources.
        sources = ArtistInfoSources(server, library, UserPrompts::none(), network, PlaybackControl::none());
        // Only navigation matters to these tabs: what open() asks for ends up in pushed.
        browse = std::make_unique<Browse>(
            BrowseContext(CurrentServer::none(), BrowseReads::none(), UserPrompts::none(), navigation));
    }

    std::shared_ptr<FakeLibraryClient> client;
    FakeCurrentServer server;
    FakeCurrentLibrary library;
    FakeConnectivity network;
    // A reference into network. Members are initialised in declaration order, so it has to stay
    // below the object it refers to; the same holds for pushed.
    bool& online = network.usable;
    ArtistInfoSources sources;
    FakeNavigation navigation;
    QStringList& pushed = navigation.pushed;
    std::unique_ptr<Browse> browse;
};

} // namespace

TEST_F(ArtistTabs, AlbumsComeNewestYearFirstWithUnknownUpTo1970)
{
    // The years come as 1970, 2021, 1999, in neither rising nor falling order, so the rows checked
    // below can't simply be the order of the answer.
    client->onListAlbums = [](const AlbumListQuery& query) {
        EXPECT_EQ(query.artistId, u"ar1"_s);
        PagedList<Album> page;
        page.items
            = { albumOf(u"a"_s, u"Old"_s, 1970), albumOf(u"b"_s, u"New"_s, 2021), albumOf(u"c"_s, u"Mid"_s, 1999) };
        page.total = 3;
        return page;
    };
    ArtistAlbumsModel albums;
    albums.setSources(sources);
    albums.setBrowse(browse.get());
    albums.setArtistId(u"ar1"_s);
    runTask(albums.loadArtistAlbums());
    ListModelBase* rows = albums.rows();
    ASSERT_EQ(rows->rowCount(), 3);
    // roleNames() maps numbers to names, so key() looks up backwards. A name that is missing gives
    // 0, which is Qt::DisplayRole, and the texts would be read from the wrong role.
    const int title = rows->roleNames().key("title");
    const int year = rows->roleNames().key("subtitle");
    QStringList shown;
    for (int i = 0; i < 3; ++i)
        shown.append(rows->data(rows->index(i), title).toString() + u' ' + rows->data(rows->index(i), year).toString());
    // 1970 stands for no year: its row reads Unknown and sorts last.
    EXPECT_EQ(shown, (QStringList { u"New 2021"_s, u"Mid 1999"_s, u"Old Unknown"_s }));
    EXPECT_TRUE(rows->atEnd());
    EXPECT_FALSE(albums.loading());

    // Row 1 is "c" once sorted but "b" in the answer, so the id checked below proves that open()
    // counts the rows as shown.
    albums.open(1);
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_TRUE(pushed.first().startsWith(u"/songs?type=album"_s)) << pushed.first().toStdString();
    // The subtitle "year: 1999" is percent-encoded in the location, the colon as %3A and the space
    // as %20.
    EXPECT_TRUE(pushed.first().contains(u"pageSubTitle=year%3A%201999"_s)) << pushed.first().toStdString();
    EXPECT_TRUE(pushed.first().contains(u"id=c"_s));
}

TEST_F(ArtistTabs, SimilarArtistsWithTheirLettersAndAFailedAnswerEndsEmpty)
{
    // Gives back the id it was asked for, with two similar artists: one whose letter needs pinyin
    // and one whose letter needs upper-casing.
    client->onGetArtistDetail = [](const QString& id) -> std::optional<Artist> {
        Artist artist = artistNamed(id, u"Artist"_s);
        artist.similarArtists = QList<Artist> { artistNamed(u"s1"_s, u"林俊杰"_s), artistNamed(u"s2"_s, u"eason"_s) };
        return artist;
    };
    SimilarArtistsModel similar;
    similar.setSources(sources);
    similar.setBrowse(browse.get());
    similar.setArtistId(u"ar1"_s);
    runTask(similar.loadSimilarArtists());
    ListModelBase* rows = similar.rows();
    ASSERT_EQ(rows->rowCount(), 2);
    const int letter = rows->roleNames().key("letter");
    EXPECT_EQ(rows->data(rows->index(0), letter).toString(), u"L"_s) << "a Chinese name shows its pinyin initial";
    EXPECT_EQ(rows->data(rows->index(1), letter).toString(), u"E"_s);

    // The location may be pushed only after the event loop has run, hence the wait rather than a
    // direct check.
    similar.open(0, QUrl(), false);
    ASSERT_TRUE(waitUntil([&] { return !pushed.isEmpty(); }));
    EXPECT_TRUE(pushed.first().startsWith(u"/artist_info?"_s));
    // The page opened belongs to the similar artist in row 0, not to ar1, whose tab this is.
    EXPECT_TRUE(pushed.first().contains(u"item_id=s1"_s));

    // A failed answer: an empty, finished list, never one left loading.
    client->onGetArtistDetail = [](const QString&) -> std::optional<Artist> { throw FakeLibraryClient::serverDown(); };
    // A fresh model, so that rows left by the successful load can't hide a failure. It has no
    // Browse, which only opening a row needs here.
    SimilarArtistsModel failed;
    failed.setSources(sources);
    failed.setArtistId(u"ar1"_s);
    runTask(failed.loadSimilarArtists());
    EXPECT_EQ(failed.rows()->rowCount(), 0);
    EXPECT_TRUE(failed.rows()->atEnd());
    EXPECT_FALSE(failed.loading());

    // Offline nothing is asked.
    online = false;
    // The loads above have already raised the counter, so the check compares with its present
    // value and not with zero.
    const int calls = client->calls;
    SimilarArtistsModel offline;
    offline.setSources(sources);
    offline.setArtistId(u"ar1"_s);
    runTask(offline.loadSimilarArtists());
    EXPECT_EQ(client->calls, calls);
    // Offline ends like a failed answer does: the list is finished and no spinner waits for more.
    EXPECT_TRUE(offline.rows()->atEnd());
}

TEST(PlaceholderLetter, FirstCharacterOrPinyinInitial)
{
    // 周杰伦 is read Zhou, so Z; adele is upper-cased; a digit stays as it is; an empty name gives #;
    // and Ó keeps its accent instead of becoming O.
    const std::pair<QString, QString> cases[] = { { u"周杰伦"_s, u"Z"_s }, { u"adele"_s, u"A"_s },
        { u"2Pac"_s, u"2"_s }, { QString(), u"#"_s }, { u"Ólafur"_s, u"Ó"_s } };
    for (const auto& [name, letter] : cases)
        EXPECT_EQ(placeholderLetter(name), letter) << name.toStdString();
}

namespace {

// Runs ArtistInfoModel on the harness's real Plex client, for the artist with id 99 on the
// harness's own server.
class PlexAutoMatch : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        h.connect();
        plexServer.currentClient = h.client;
        plexLibrary.library = repository;
        // The marks go in front of each toast's text, so a test can tell a success from a failure,
        // as in "failed: Match Failed".
        prompts.successMark = u"ok: "_s;
        prompts.failureMark = u"failed: "_s;
        model.setSources(
            ArtistInfoSources(plexServer, plexLibrary, prompts, Connectivity::none(), PlaybackControl::none()));
        // The artist arrives as a nested map, the way a page gets its arguments. Its itemId has to
        // agree with the 99 in metadata, or the model would ask for paths that have no answer.
        model.setArguments({ { u"artist"_s,
            QVariantMap { { u"serverType"_s, u"plex"_s }, { u"serverId"_s, h.config->id }, { u"sectionId"_s, u"3"_s },
                { u"itemId"_s, u"99"_s }, { u"name"_s, u"周杰伦"_s } } } });
        // Keeps the pause between two reads of the biography short, so the tests that read again
        // stay quick.
        model.setMatchRetryDelay(10ms);
    }

    // Compares the whole path, so a request to /matches is not counted as one to the artist
    // itself. The query is not part of the path; tests read it with queryValue().
    QList<RecordedRequest> requestsTo(const QByteArray& method, const QString& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : h.media.requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    PlexHarness h;
    FakeCurrentServer plexServer;
    FakeCurrentLibrary plexLibrary;
    FakeUserPrompts prompts;
    ArtistInfoModel model;
    QStringList& toasts = prompts.toasts;
    const QString metadata = u"/library/metadata/99"_s;
    // A well-formed answer for artist 99 that carries no biography, which the match has to treat
    // as "not there yet".
    const QByteArray noBiography
        = R"(<?xml version="1.0"?><MediaContainer size="1"><Directory ratingKey="99" type="artist" title="周杰伦"/></MediaContainer>)";
};

} // namespace

TEST_F(PlexAutoMatch, AppliesTheBestScoredCandidateAndWaitsForTheBiography)
{
    h.media.on("GET", u"/system/agents/com.plexapp.agents.none/config/8"_s, PlexHarness::answer(u"agents.xml"_s));
    h.media.on("GET", metadata + u"/matches"_s, PlexHarness::answer(u"matches.xml"_s));
    h.media.on("PUT", metadata + u"/match"_s, xmlAnswer(""));
    // Two answers on one path are served in turn, so their order matters: the first read finds no
    // biography, the second finds it.
    h.media.on("GET", metadata, xmlAnswer(noBiography));
    h.media.on("GET", metadata, PlexHarness::answer(u"artist-detail.xml"_s));

    EXPECT_TRUE(model.showsAutoMatch());
    // The match does not depend on this call: the next test matches without loading the agents.
    runTask(model.loadMatchAgents());
    ASSERT_EQ(model.matchAgents().size(), 1);
    EXPECT_EQ(model.matchAgents().first().toMap().value(u"identifier"_s), u"com.plexapp.agents.lastfm"_s);

    EXPECT_TRUE(runTask(model.autoMatchArtist(u"com.plexapp.agents.lastfm"_s)));
    const QList<RecordedRequest> matches = requestsTo("GET", metadata + u"/matches"_s);
    ASSERT_EQ(matches.size(), 1);
    // The agent chosen by the caller is the one the candidates are asked from.
    EXPECT_EQ(matches.first().queryValue(u"agent"_s), u"com.plexapp.agents.lastfm"_s);
    const QList<RecordedRequest> applied = requestsTo("PUT", metadata + u"/match"_s);
    ASSERT_EQ(applied.size(), 1);
    // The answer lists "Jay Chou" (no score) before "Jay" (71): the score decides.
    EXPECT_EQ(applied.first().queryValue(u"guid"_s), u"com.plexapp.agents.lastfm://Jay?lang=en"_s);
    EXPECT_EQ(applied.first().queryValue(u"name"_s), u"Jay"_s);
    EXPECT_EQ(requestsTo("GET", metadata).size(), 2) << "read again until the biography shows";
    EXPECT_EQ(model.biography(), u"Taiwanese singer."_s);
    EXPECT_EQ(model.stars(), 4) << "Plex rates out of ten";
}

// The three failures share one server, whose record of requests keeps growing, so each step's
// counts include those of the steps before.
TEST_F(PlexAutoMatch, NoCandidateARefusedMatchOrNoBiographyFails)
{
    const QString matchesPath = metadata + u"/matches"_s;
    h.media.on("GET", matchesPath, xmlAnswer(R"(<?xml version="1.0"?><MediaContainer size="0"/>)"));
    EXPECT_FALSE(runTask(model.autoMatchArtist(u"a"_s)));
    EXPECT_TRUE(requestsTo("PUT", metadata + u"/match"_s).isEmpty()) << "nothing to apply";

    h.media.on("GET", matchesPath, PlexHarness::answer(u"matches.xml"_s));
    h.media.on("PUT", metadata + u"/match"_s, PlexHarness::answer(u"error-page.html"_s, 500));
    EXPECT_FALSE(runTask(model.autoMatchArtist(u"a"_s)));
    // A refused match stops before the biography is read. The empty record also means that the
    // three reads counted at the end all belong to the last step.
    EXPECT_TRUE(requestsTo("GET", metadata).isEmpty());

    // Taken, but three reads later the biography is still empty.
    h.media.on("PUT", metadata + u"/match"_s, xmlAnswer(""));
    // Registered once but served to all three reads, as the last answer on a path keeps repeating.
    h.media.on("GET", metadata, xmlAnswer(noBiography));
    // This entry point is watched through its toast rather than a result, so the test waits for
    // the toast.
    model.autoMatch(u"a"_s);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }, 20s));
    EXPECT_EQ(toasts, QStringList { u"failed: Match Failed"_s });
    // One read per try and three tries, after which the match gives up instead of waiting for
    // good.
    EXPECT_EQ(requestsTo("GET", metadata).size(), 3);
    EXPECT_EQ(model.biography(), QString());
}
