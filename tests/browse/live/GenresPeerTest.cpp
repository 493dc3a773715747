// The genres page on a real Subsonic server on loopback (getGenres): the
// peer's three genres as tiles, and a tile opening the genre's detail.

#include "servers/subsonic/SubsonicHarness.h"
#include "support/SupysonicPeer.h"
#include "support/TestTask.h"

#include "browse/Browse.h"
#include "browse/GenresPageModel.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(GenresOnThePeer, ListsTheServersGenresAndOpensTheirDetail)
{
    const std::optional<QUrl> url = supysonicPeerUrl();
    ASSERT_TRUE(url) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
    SubsonicHarness harness(*url, u"alice"_s, u"s3cr3t!"_s);
    ASSERT_TRUE(runTask(harness.client->ensureConnected()));
    QStringList pushed;
    QList<QVariant> extras;
    BrowseContext rest;
    rest.serverType = [] { return std::optional<MusicServerType>(MusicServerType::subsonic); };
    rest.push = [&](const QString& location, const QVariant& extra) {
        pushed.append(location);
        extras.append(extra);
    };
    SubsonicClient* client = harness.client;
    Browse browse(libraryBrowseContext([] { return nullptr; }, [client] { return client; }, rest));
    GenresPageModel page;
    page.setBrowse(&browse);
    page.classBegin();
    page.componentComplete();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(page.genres()->atEnd()) << page.genres()->errorText().toStdString();
    QStringList names;
    for (const Genre& genre : page.loadedGenres())
        names.append(genre.name);
    names.sort();
    EXPECT_EQ(names, (QStringList { u"Ambient"_s, u"Folk"_s, u"Pop"_s }));
    page.openGenre(0);
    ASSERT_EQ(pushed, QStringList { u"/genres/detail"_s });
    EXPECT_EQ(extras.first().toMap().value(u"title"_s), page.loadedGenres().first().name);
}
