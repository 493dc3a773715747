// The album, artist, genre and search pages in the shell's window, filled:
// they load without a QML warning, their tiles stay inside the window, and
// their screenshots are left for a look (two window sizes, light and dark,
// English and Chinese).

#include "browse/FakeSongSource.h"
#include "library/repository/FakeLibraryClient.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeServerList.h"
#include "support/FakeSongListFrame.h"
#include "support/FakeTvMode.h"
#include "support/TestSettings.h"

#include "browse/Browse.h"
#include "browse/GenresPageModel.h"
#include "browse/SongLists.h"
#include "core/Texts.h"
#include "shell/Shell.h"
#include "support/QmlWindow.h"
#include "support/TestTask.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// Cycles eight titles over forty albums, mixing short, overlong and Chinese ones. Ids run from al0
// to al39, the artist alternates with even and odd i, and the years climb from 1995 to 2034. The
// 40 must match the total that ShowcaseReads::fetchAlbums reports.
QList<LibraryAlbum> showcaseAlbums()
{
    const QStringList titles { u"Evening Songs"_s, u"叶惠美"_s,
        u"A Very Long Album Title That Will Not Fit Under Its Cover"_s, u"Harbour Lights"_s, u"七里香"_s,
        u"Northern Lines"_s, u"Blue Hour"_s, u"Live at the Hall (Live)"_s };
    QList<LibraryAlbum> albums;
    for (int i = 0; i < 40; ++i) {
        LibraryAlbum album(u"subsonic"_s, u"srv"_s, u"default"_s);
        album.id = u"al%1"_s.arg(i);
        // The first round keeps the bare titles; from the ninth album on the index is appended, so
        // no two albums share a title: i = 1 gives "叶惠美", i = 9 gives "叶惠美 9".
        album.title = titles.at(i % titles.size()) + (i >= titles.size() ? u" %1"_s.arg(i) : QString());
        album.artists = { i % 2 ? u"周杰伦"_s : u"The Quiet Owls"_s };
        album.year = 1995 + i;
        albums.append(album);
    }
    return albums;
}

// Builds twelve artists, one with an empty name and one with a name too long for its row. The
// letter jump test counts on exactly twelve, so a name added here changes its expected count too.
QList<LibraryArtist> showcaseArtists()
{
    const QStringList names { u"Abba"_s, u"Blue Note Quartet"_s, u"周杰伦"_s, u"Cat Power"_s,
        u"A Band Whose Name Is Far Too Long To Fit On One Line Of The List"_s, u"Daft Punk"_s, u"陈奕迅"_s, u"Eels"_s,
        u"Fleet Foxes"_s, u"Gorillaz"_s, QString(), u"Hania Rani"_s };
    QList<LibraryArtist> artists;
    for (int i = 0; i < names.size(); ++i) {
        LibraryArtist artist(u"subsonic"_s, u"srv"_s, u"default"_s);
        // The id comes from the position in names, before the sort: ar1 is Blue Note Quartet
        // wherever it ends up in the list.
        artist.itemId = u"ar%1"_s.arg(i);
        artist.name = names.at(i);
        artist.indexType = artistIndexType(artist.name);
        // Runs from 0 to 77 in steps of seven, so the first artist covers the case of no songs at
        // all.
        artist.songCount = i * 7;
        artists.append(artist);
    }
    // Groups the artists by index letter. The sort is stable, so artists under the same letter
    // keep their order from names and every run shows the same list.
    std::stable_sort(artists.begin(), artists.end(),
        [](const LibraryArtist& a, const LibraryArtist& b) { return a.indexType < b.indexType; });
    return artists;
}

QList<Genre> showcaseGenres()
{
    const QStringList names { u"Rock"_s, u"Jazz"_s, u"流行"_s, u"Electronic"_s, u"Classical"_s, QString(),
        u"Singer-Songwriter and Other Long Genre Names"_s, u"Hip-Hop"_s, u"Folk"_s, u"Blues"_s, u"民谣"_s, u"Soul"_s };
    QList<Genre> genres;
    for (const QString& name : names) {
        Genre genre(u"subsonic"_s, u"srv"_s, u"default"_s);
        // The id is the name itself, which is why the tests can open the genre with the itemId
        // "Jazz". The unnamed genre still needs an id, so it gets "none" while its name stays
        // empty for the page to deal with.
        genre.id = name.isEmpty() ? u"none"_s : name;
        genre.name = name;
        genres.append(genre);
    }
    return genres;
}

// The showcase's library: answered at once.
struct ShowcaseReads final : NoBrowseReads
{
    // Ignores the filters and the sort order. Page 1 carries up to size albums, while any other
    // page comes back without items, though total stays at 40 for each of them.
    QCoro::Task<PagedList<LibraryAlbum>> fetchAlbums(
        QList<LibraryFilter>, int page, QList<SortType>, int size, bool) override
    {
        PagedList<LibraryAlbum> answer;
        answer.page = page;
        answer.pageSize = size;
        answer.total = 40;
        if (page == 1)
            answer.items = showcaseAlbums().mid(0, size);
        co_return answer;
    }
    QCoro::Task<QList<LibraryArtist>> fetchArtists(QList<LibraryFilter>, bool) override { co_return showcaseArtists(); }
    QCoro::Task<std::optional<int>> artistSongCount(LibraryArtist) override { co_return 3; }
    QCoro::Task<ArtistSongStats> artistSongStats(QStringList) override
    {
        ArtistSongStats stats;
        // Names one artist, Blue Note Quartet by its id, whatever ids are asked for.
        stats.withDuplicates = { u"ar1"_s };
        co_return stats;
    }
    QCoro::Task<QList<Genre>> listGenres() override { co_return showcaseGenres(); }
    // Answers any keyword, even an empty one, with four artists, six albums and six songs. The
    // albums are kept few on purpose of the search check in the first test, which needs free page
    // to the right of the covers.
    QCoro::Task<SearchResult> searchLibrary(QString keyword) override
    {
        SearchResult result;
        result.artists = showcaseArtists().mid(0, 4);
        result.albums = showcaseAlbums().mid(0, 6);
        for (int i = 0; i < 6; ++i) {
            LibrarySong song = numberedSong(i);
            // Each title starts with the keyword itself, so "Blue" gives "Blue Morning" for even i
            // and "Blue 晴天" for odd i.
            song.title = keyword + (i % 2 ? u" 晴天"_s : u" Morning"_s);
            song.artists = { u"The Quiet Owls"_s };
            song.album = u"Evening Songs"_s;
            result.songs.append(song);
        }
        co_return result;
    }
};

// One whole application window over fakes, built anew for each variant. The constructor sets
// language, form, theme and settings first, then installs the shell, the song lists and the browse
// pages on the engine, and loads the QML last. Tests then push a location on the shell's router
// and look items up by object name.
class BrowseWindow : public qmltest::WindowProbe
{
public:
    BrowseWindow(AppLanguage language, bool dark, QSize size, bool grid = false, bool tv = false)
    {
        qmltest::registerTypesOnce();
        setCurrentLanguage(language);
        Shell::Parts parts(tvForm);
        parts.links = &links;
        parts.servers = &serverList;
        // Set before the Shell is built, so that the window starts in the remote's form instead of
        // changing to it later.
        tvForm.on = tv;
        shell = std::make_unique<Shell>(std::move(parts));
        // Colour and mode are both given outright, so the screenshots don't hang on the desktop's
        // own light or dark setting.
        shell->theme()->apply(QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        shell->installOn(engine);
        auto source = std::make_shared<FakeSongSource>();
        source->count = 12;
        // The frame passed here is the member below, which is how a test can see the selection bar
        // that a page hands over.
        SongLists::Services services { .source = source, .scheduler = &shell->scheduler(), .frame = frame };
        lists = std::make_unique<SongLists>(services);
        lists->installOn(engine);
        server.type = MusicServerType::subsonic;
        server.currentClient = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
        // The search page opened without a keyword shows these as its history chips; the third is
        // long to try the chip's width.
        files.settings.librarySettings->value().searchHistory
            = { u"jazz"_s, u"周杰伦"_s, u"a keyword that is rather long for a chip"_s };
        // Decides whether the artists page is made of artistTile or artistListRow items, so a test
        // must look for the name that fits the value it passed.
        files.settings.personalizationSettings.artistGrid = grid;
        BrowseContext context(server, reads, UserPrompts::none(), shell->navigation());
        context.settings = &files.settings;
        // A fixed year rather than the clock's, so the pages look the same whenever the test runs.
        context.year = 2026;
        context.scheduler = &shell->scheduler();
        browse = std::make_unique<Browse>(context);
        browse->installOn(engine);
        // Loading evaluates the QML bindings at once, so everything the pages use has to be
        // installed on the engine before this line.
        engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        window = qmltest::showRootWindow(engine, size);
    }
    // The language is set for the whole process, not for this window, so it goes back to English
    // for whatever runs next. The body runs before the members are destroyed, so the window still
    // exists at this point.
    ~BrowseWindow() { setCurrentLanguage(AppLanguage::english); }

    // Keeps the items that are visible together with all their ancestors, as isVisible() takes a
    // hidden parent into account. Being scrolled out of the view doesn't hide an item, so it is
    // still listed. The tests wait for a non-empty result as the sign that a page has filled.
    QList<QQuickItem*> shown(const QString& name) const
    {
        QList<QQuickItem*> items;
        for (QQuickItem* item : findAll(name)) {
            if (item->isVisible())
                items.append(item);
        }
        return items;
    }

    ShowcaseReads reads;
    FakeCurrentServer server;
    TestSettings files;
    // What the lists hand the control bar while songs are selected.
    FakeSongListFrame frame;
    // The window's form; declared first, it outlives the shell.
    FakeTvMode tvForm;
    // Declared before the shell, which uses them until it goes: the links it
    // would open and the configured servers.
    FakeLinkOpener links;
    FakeServerList serverList = FakeServerList::one();
    std::unique_ptr<Shell> shell;
    std::unique_ptr<SongLists> lists;
    std::unique_ptr<Browse> browse;
    // Declared last, so it is destroyed first: the QML objects go while the shell, the lists and
    // the browse pages they are bound to still exist.
    QQmlApplicationEngine engine;
};

// One page to open: name goes into the screenshot's file name and picks the extra checks, location
// is pushed on the router, tile is the object name that shows the page has filled, and grid is the
// artist setting for the window.
struct Screen
{
    QString name;
    QString location;
    QString tile;
    bool grid = false;
};

} // namespace

using BrowseScreens = qmltest::WarningsTest;

// Opens 64 windows: two sizes, two themes, two languages and eight screens. An EXPECT that fails
// lets the loops go on, but an ASSERT ends the whole test, so the variants after it aren't opened
// and leave no screenshots.
TEST_F(BrowseScreens, EveryPageFilledInBothSizesThemesAndLanguages)
{
    const QVariantMap genre { { u"itemId"_s, u"Jazz"_s }, { u"title"_s, u"Jazz"_s } };
    const QList<Screen> screens {
        { u"albums"_s, u"/albums"_s, u"albumTile"_s },
        { u"artists"_s, u"/artists"_s, u"artistListRow"_s },
        { u"artists-grid"_s, u"/artists"_s, u"artistTile"_s, true },
        { u"genres"_s, u"/genres"_s, u"genreTile"_s },
        { u"genre-detail"_s, u"/genres/detail"_s, u"albumEntry"_s },
        { u"search"_s, u"/search/Blue"_s, u"songTile"_s },
        { u"search-history"_s, u"/search"_s, u"historyChip"_s },
        // The ground colour of the cover follows the theme, as it is read for it.
        { u"artist"_s, u"/artist_info?item_id=ar1&name=Abba&song_count=12&album_count=3&backgroundColor="_s,
            u"artistHeaderBox"_s },
    };
    const QString shots = qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
    for (const QSize size : { QSize(1280, 720), QSize(1920, 1080) }) {
        for (const bool dark : { false, true }) {
            for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
                for (const Screen& screen : screens) {
                    // Tells the variants apart in messages and file names, as in
                    // "search-1280-dark-zh". Only the width stands for the size, so two sizes of
                    // equal width would overwrite each other's screenshots.
                    const std::string variant = screen.name.toStdString() + "-" + std::to_string(size.width()) + "-"
                        + (dark ? "dark-"s : "light-"s) + (language == AppLanguage::chinese ? "zh" : "en");
                    BrowseWindow view(language, dark, size, screen.grid);
                    ASSERT_NE(view.window, nullptr);
                    const QVariant extra = screen.location == u"/genres/detail"_s ? QVariant(genre) : QVariant();
                    // The artist's location ends in an open backgroundColor, filled here with the
                    // colour as a decimal number including its alpha: 0xFF1B3A4B becomes
                    // 4279974475.
                    const QString location = screen.name == u"artist"_s
                        ? screen.location + QString::number(QColor(dark ? 0xFF1B3A4B : 0xFFDCE8EF).rgba())
                        : screen.location;
                    ASSERT_TRUE(view.shell->router()->push(location, extra)) << variant;
                    ASSERT_TRUE(waitUntil([&] { return !view.shown(screen.tile).isEmpty(); }, 20s)) << variant;
                    // The condition never holds, so this waits out the full 700 ms and its result
                    // is dropped. It gives the page time to settle before positions are measured
                    // and pixels read.
                    waitUntil([] { return false; }, 700ms);
                    for (QQuickItem* tile : view.shown(screen.tile)) {
                        const QRectF place = view.box(tile);
                        EXPECT_GE(place.left(), 0) << variant;
                        // A row that scrolls sideways may run past the edge; a grid's tiles stay inside.
                        if (screen.tile != u"albumEntry"_s && screen.tile != u"artistEntry"_s) {
                            // Half a pixel is allowed for tiles whose computed width isn't a whole
                            // number.
                            EXPECT_LE(place.right(), view.window->width() + 0.5) << variant;
                        }
                    }
                    if (screen.name == u"search"_s || screen.name == u"genre-detail"_s) {
                        // Every song row stands below the rows of covers, none behind them.
                        const QList<QQuickItem*> albumRows = view.shown(u"albumRow"_s);
                        // The checks below measure against the first row of albums, so there must
                        // be exactly one; with none, first() would have nothing to return.
                        ASSERT_EQ(albumRows.size(), 1) << variant;
                        const double albumsEnd = view.box(albumRows.first()).bottom();
                        for (QQuickItem* song : view.shown(u"songTile"_s)) {
                            EXPECT_GE(view.box(song).top(), albumsEnd) << variant;
                        }
                        // Nor is a row's image left there: beside the few covers, where the
                        // rows' menu buttons stand, the albums row shows only the page.
                        if (screen.name == u"search"_s) {
                            const QImage image = view.window->grabWindow();
                            const QRectF albums = view.box(albumRows.first());
                            const QRectF song = view.box(view.shown(u"songTile"_s).first());
                            // The strip is placed from the song row's right edge: with an edge at
                            // 1256 it covers x from 1208 to 1247. Its top left pixel serves as the
                            // page's colour. Item positions index the image directly, which holds
                            // at a device pixel ratio of 1.
                            const QRgb ground = image.pixel(int(song.right()) - 48, int(albums.top()) + 1);
                            int stray = 0;
                            for (int y = int(albums.top()) + 1; y < int(albums.bottom()) - 1; ++y) {
                                for (int x = int(song.right()) - 48; x < int(song.right()) - 8; ++x)
                                    stray += image.pixel(x, y) != ground;
                            }
                            EXPECT_EQ(stray, 0) << variant;
                        }
                    }
                    if (screen.name == u"search"_s) {
                        // The keyword stands out in the title, which still reads as one text.
                        QStringList titles;
                        for (QQuickItem* item : view.shown(u"pageTitle"_s))
                            titles.append(item->property("text").toString());
                        ASSERT_EQ(titles.size(), 1) << titles.join(u'|').toStdString();
                        // The colour's value is left open; what counts is that the keyword is
                        // wrapped in a font tag and closes the title, in both languages.
                        EXPECT_TRUE(
                            titles.first().contains(u"<font color="_s) && titles.first().endsWith(u">Blue</font>"_s))
                            << titles.first().toStdString();
                    }
                    // Taken after the checks, so a variant that failed an EXPECT still leaves its
                    // picture.
                    view.shoot(shots, u"browse-"_s + QString::fromStdString(variant));
                }
            }
        }
    }
}

// The search results and a genre's songs select songs as the songs page does:
// the selection bar reaches the control bar with the list's actions, and
// Finished takes it back.
TEST_F(BrowseScreens, SearchAndGenreSongsHandTheirSelectionBarToTheControlBar)
{
    const QVariantMap genre { { u"itemId"_s, u"Jazz"_s }, { u"title"_s, u"Jazz"_s } };
    const QList<std::pair<QString, QString>> pages {
        { u"/search/Blue"_s, u"searchMultiSelect"_s },
        { u"/genres/detail"_s, u"genreMultiSelect"_s },
    };
    for (const auto& [location, toggle] : pages) {
        BrowseWindow view(AppLanguage::english, false, QSize(1280, 720));
        ASSERT_NE(view.window, nullptr);
        ASSERT_TRUE(
            view.shell->router()->push(location, location == u"/genres/detail"_s ? QVariant(genre) : QVariant()));
        ASSERT_TRUE(waitUntil([&] { return !view.shown(u"songTile"_s).isEmpty(); }, 20s)) << location.toStdString();
        QQuickItem* button = view.find(toggle);
        ASSERT_NE(button, nullptr);
        // Emits the button's clicked signal directly, without a pointer event, so the button's
        // position on the page doesn't matter.
        QMetaObject::invokeMethod(button, "clicked");
        ASSERT_TRUE(waitUntil([&] { return view.frame.selectionBar != nullptr; }, 20s)) << location.toStdString();
        EXPECT_EQ(view.frame.selectionBar->objectName(), u"songSelectionBar"_s);
        QStringList buttons;
        // Walks the bar's item tree breadth first, since the buttons may sit at any depth in its
        // layout. Visibility isn't looked at, so a hidden button would be listed as well.
        QList<QQuickItem*> items { qobject_cast<QQuickItem*>(view.frame.selectionBar.data()) };
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeFirst();
            if (item->objectName().startsWith(u"selection_"_s))
                buttons.append(item->objectName().mid(10));
            items += item->childItems();
        }
        // Sorted so that the comparison covers which actions are there, not the order the layout
        // puts them in.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList { u"addToPlaylist"_s, u"deleteFiles"_s, u"download"_s, u"unstar"_s }))
            << location.toStdString();
        // The same button ends the selection, and the frame must then let go of the bar.
        QMetaObject::invokeMethod(button, "clicked");
        EXPECT_TRUE(waitUntil([&] { return view.frame.selectionBar == nullptr; }, 20s)) << location.toStdString();
    }
}

// A letter of the index bar brings its first artist 60 px below the top of
// the list, or as near as the list scrolls (the last artists).
TEST_F(BrowseScreens, ALetterJumpLeavesSixtyPixelsAboveItsArtist)
{
    for (const bool grid : { false, true }) {
        // Narrow enough for the grid to scroll.
        BrowseWindow view(AppLanguage::english, false, grid ? QSize(760, 560) : QSize(1280, 480), grid);
        ASSERT_NE(view.window, nullptr);
        ASSERT_TRUE(view.shell->router()->push(u"/artists"_s));
        const QString tile = grid ? u"artistTile"_s : u"artistListRow"_s;
        ASSERT_TRUE(waitUntil([&] { return !view.shown(tile).isEmpty(); }, 20s));
        QQuickItem* flick = view.find(grid ? u"artistGrid"_s : u"artistList"_s);
        ASSERT_NE(flick, nullptr);
        QQuickItem* page = flick->parentItem();
        // Climbs from the list to the nearest ancestor that offers jumpTo, so the test doesn't
        // depend on how deeply the list is nested. A QML function with an untyped parameter
        // appears in the meta-object with QVariant in its signature.
        while (page && page->metaObject()->indexOfMethod("jumpTo(QVariant)") < 0)
            page = page->parentItem();
        ASSERT_NE(page, nullptr);
        const int count = flick->property("count").toInt();
        ASSERT_EQ(count, 12);
        // Gives the distance from the top of the view to the item's top: with y at 300 and
        // contentY at 240 it is 60. An item that hasn't been created yields -1, which fails both
        // checks that use it.
        const auto topOf = [&](int index) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(flick, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
            return item ? item->y() - flick->property("contentY").toDouble() : -1.0;
        };
        // The furthest contentY the list can scroll to: with an origin of 0, 900 px of content and
        // a height of 480 it is 420.
        const double last
            = flick->property("originY").toDouble() + flick->property("contentHeight").toDouble() - flick->height();
        // The list rows by one, the grid by rows of tiles.
        const int middle = grid ? flick->property("columns").toInt() : 4;
        // The argument has to be passed as a QVariant to match the signature found above. The
        // position is read right after the call, so the jump must take effect at once, without an
        // animation.
        QMetaObject::invokeMethod(page, "jumpTo", Q_ARG(QVariant, middle));
        EXPECT_DOUBLE_EQ(topOf(middle), 60) << (grid ? "grid" : "list");
        QMetaObject::invokeMethod(page, "jumpTo", Q_ARG(QVariant, count - 1));
        EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), last) << "the last artist: the list at its end";
        // With the list stopped at its end, the last artist can't be pulled up to 60 px and may
        // only stand lower.
        EXPECT_GE(topOf(count - 1), 60);
    }
}

// The genre, artist and song pages in the remote's form: the genre's rows of
// cards with the larger titles, the artist's page on the cover's ground, the
// song's drawn record beside its sections.
TEST_F(BrowseScreens, TheGenreArtistAndSongPagesInTheRemotesForm)
{
    const QVariantMap genre { { u"itemId"_s, u"Jazz"_s }, { u"title"_s, u"Jazz"_s } };
    // The same dark ground is used in both themes here, so the light variants show the artist's
    // page on a dark colour too.
    const QString ground = QString::number(QColor(0xFF1B3A4B).rgba());
    const QString shots = qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            const std::string variant
                = (dark ? "dark-"s : "light-"s) + (language == AppLanguage::chinese ? "zh" : "en");
            {
                // Each page has its own block, so one window is gone before the next is built. Its
                // destructor puts the language back to English, and the next constructor sets it
                // again.
                BrowseWindow view(language, dark, QSize(1920, 1080), false, true);
                ASSERT_NE(view.window, nullptr);
                ASSERT_TRUE(view.shell->router()->push(u"/genres/detail"_s, genre));
                ASSERT_TRUE(waitUntil([&] { return !view.shown(u"albumCardCover"_s).isEmpty(); }, 20s)) << variant;
                ASSERT_TRUE(waitUntil([&] { return !view.shown(u"genreSongsTitle"_s).isEmpty(); }, 20s)) << variant;
                EXPECT_EQ(view.find(u"albumRowTitle"_s)->property("font").value<QFont>().pixelSize(), 24);
                EXPECT_EQ(view.find(u"genreSongsTitle"_s)->property("font").value<QFont>().pixelSize(), 24);
                // Means something only after the wait for genreSongsTitle: before that, the button
                // could be missing simply because the songs section hadn't loaded.
                EXPECT_TRUE(view.shown(u"genreMultiSelect"_s).isEmpty()) << "no multi-select on the remote";
                waitUntil([] { return false; }, 500ms);
                view.shoot(shots, u"browse-tv-genre-detail-"_s + QString::fromStdString(variant));
            }
            {
                BrowseWindow view(language, dark, QSize(1920, 1080), false, true);
                ASSERT_NE(view.window, nullptr);
                ASSERT_TRUE(view.shell->router()->push(
                    u"/artist_info?item_id=ar1&name=Abba&song_count=12&album_count=3&backgroundColor="_s + ground));
                ASSERT_TRUE(waitUntil([&] { return !view.shown(u"artistHeaderBox"_s).isEmpty(); }, 20s)) << variant;
                // Follows the colour all the way round, from the decimal number in the location to
                // the header that is drawn with it.
                EXPECT_EQ(view.find(u"artistHeaderBox"_s)->property("color").value<QColor>(), QColor(0xFF1B3A4B));
                waitUntil([] { return false; }, 500ms);
                view.shoot(shots, u"browse-tv-artist-"_s + QString::fromStdString(variant));
            }
            {
                BrowseWindow view(language, dark, QSize(1920, 1080), false, true);
                ASSERT_NE(view.window, nullptr);
                ASSERT_TRUE(view.shell->router()->push(u"/song_info?id=s0001"_s));
                // The decoration's appearance is the one thing checked on this page; the rest is
                // left to the screenshot.
                ASSERT_TRUE(waitUntil([&] { return !view.shown(u"songDetailsDecoration"_s).isEmpty(); }, 20s))
                    << variant;
                waitUntil([] { return false; }, 500ms);
                view.shoot(shots, u"browse-tv-song-details-"_s + QString::fromStdString(variant));
            }
        }
    }
}
