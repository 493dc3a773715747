// The genres page on a real Subsonic server on loopback (getGenres): the
// peer's three genres as tiles, and a tile opening the genre's detail.

#include "servers/subsonic/SubsonicHarness.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeNavigation.h"
#include "support/SupysonicPeer.h"
#include "support/TestTask.h"

#include "browse/Browse.h"
#include "browse/GenresPageModel.h"
#include "library/CurrentLibrary.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(GenresOnThePeer, ListsTheServersGenresAndOpensTheirDetail)
{
    const std::optional<QUrl> url = supysonicPeerUrl();
    // Fails rather than skips when the peer is absent, and stops here because *url below needs a
    // value.
    ASSERT_TRUE(url) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
    SubsonicHarness harness(*url, u"alice"_s, u"s3cr3t!"_s);
    // Connects first, since the page's reads go through this same client.
    ASSERT_TRUE(runTask(harness.client->ensureConnected()));
    FakeCurrentServer server;
    server.type = MusicServerType::subsonic;
    // The harness owns its client.
    server.currentClient = std::shared_ptr<MusicServerClient>(std::shared_ptr<void>(), harness.client);
    // No local library is handed in, which leaves the peer as the source of the genres.
    LibraryBrowseReads reads(CurrentLibrary::none(), server);
    FakeNavigation navigation;
    const QStringList& pushed = navigation.pushed;
    const QList<QVariant>& extras = navigation.extras;
    Browse browse(BrowseContext(server, reads, UserPrompts::none(), navigation));
    GenresPageModel page;
    page.setBrowse(&browse);
    // Calls the two QQmlParserStatus hooks by hand, in the order the QML engine would, since no
    // engine creates the page here.
    page.classBegin();
    page.componentComplete();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(page.genres()->atEnd()) << page.genres()->errorText().toStdString();
    QStringList names;
    for (const Genre& genre : page.loadedGenres())
        names.append(genre.name);
    // Sorted so the check holds whatever order the server answers in.
    names.sort();
    EXPECT_EQ(names, (QStringList { u"Ambient"_s, u"Folk"_s, u"Pop"_s }));
    page.openGenre(0);
    // Stops on a wrong push, since extras.first() below needs a non-empty list.
    ASSERT_EQ(pushed, QStringList { u"/genres/detail"_s });
    EXPECT_EQ(extras.first().value<GenreRoute>().name, page.loadedGenres().first().name);
}
