// The genres page on a recorded Emby answer: the genres as tiles, a tile
// opening the genre's detail, and a failed answer showing the error footer.

#include "servers/emby/MediaBrowserHarness.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeNavigation.h"
#include "support/TestTask.h"

#include "browse/Browse.h"
#include "browse/GenresPageModel.h"
#include "library/CurrentLibrary.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(GenresOnARecordedEmby, ShowsTheAnswersGenresAndTheErrorOfAFailedOne)
{
    MediaBrowserHarness h(MusicServerType::emby);
    h.signIn();
    FakeCurrentServer server;
    server.type = MusicServerType::emby;
    // The harness owns its client.
    server.currentClient = std::shared_ptr<MusicServerClient>(std::shared_ptr<void>(), h.client.get());
    LibraryBrowseReads reads(CurrentLibrary::none(), server);
    FakeNavigation navigation;
    const QStringList& pushed = navigation.pushed;
    Browse browse(BrowseContext(server, reads, UserPrompts::none(), navigation));

    h.replyOn("GET", u"/Genres"_s, h.answer(u"genres.json"_s, 500));
    GenresPageModel page;
    page.setBrowse(&browse);
    page.classBegin();
    page.componentComplete();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    EXPECT_TRUE(page.genres()->failed()) << "a failed list is not left loading";

    h.replyOn("GET", u"/Genres"_s, h.answer(u"genres.json"_s));
    page.genres()->retry();
    ASSERT_TRUE(waitUntil([&] { return page.genres()->atEnd(); }));
    ASSERT_EQ(page.loadedGenres().size(), 2);
    EXPECT_EQ(page.loadedGenres().at(1).name, u"流行"_s);
    page.openGenre(1);
    EXPECT_EQ(pushed, QStringList { u"/genres/detail"_s });
}
