// The TV Libraries and Search tabs and the TV song and album pages in the
// shell's window in TV mode: their focus edges driven by key presses and
// releases, and their screenshots at 1920x1080 (light and dark, English and
// Chinese) left for a look.

#include "library/repository/FakeLibraryClient.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeServerList.h"
#include "support/FakeTvMode.h"
#include "support/TestSettings.h"

#include "browse/Browse.h"
#include "browse/SongLists.h"
#include "core/Texts.h"
#include "model/Artist.h"
#include "model/ServerConfig.h"
#include "shell/Router.h"
#include "shell/Shell.h"
#include "support/QmlWindow.h"
#include "support/QtPrinters.h"
#include "support/TestTask.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// Mixes scripts so that both are seen in one list: numbers with remainder 1 by three get a Chinese
// title, odd ones a Chinese artist. Song 1 has both, song 4 the title alone. The tests rely on the
// ids being distinct and on nothing else in the numbering.
LibrarySong showcaseSong(int i)
{
    LibrarySong song(u"subsonic"_s, u"srv"_s, u"default"_s);
    song.id = u"s%1"_s.arg(i, 4, 10, QChar(u'0'));
    song.rowId = u"subsonic_srv_default_"_s + song.id;
    song.title = i % 3 == 1 ? u"晴天 %1"_s.arg(i) : u"Morning Light %1"_s.arg(i);
    song.artists = { i % 2 ? u"周杰伦"_s : u"The Quiet Owls"_s };
    song.album = u"Evening Songs"_s;
    song.albumId = u"al0"_s;
    song.duration = 180 + i;
    song.size = 1000;
    return song;
}

// Twelve songs for any list.
class ShowcaseSongs : public SongListSource
{
public:
    SongSourceSettings settings() const override { return {}; }
    QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest request) override
    {
        // No operation means no list at all, which differs from an empty one.
        if (request.operation == SongSourceOperation::none)
            co_return std::nullopt;
        PagedList<SongListItem> list;
        list.page = request.page;
        list.pageSize = request.pageSize;
        list.total = 12;
        // The first page carries all twelve songs whatever size was asked. A later page is empty
        // but still reports the total of 12, so the rows do not grow past it.
        if (request.page <= 1) {
            for (int i = 0; i < 12; ++i)
                list.items.append(showcaseSong(i));
        }
        co_return list;
    }
    QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>&) override { co_return; }
    QCoro::Task<QList<LibrarySong>> findSongs(QStringList) override { co_return {}; }
};

// Six titles are used in turn, with the number added to keep them apart: album 7 is the second
// title again, followed by 7. One is too long for a tile, to show how it is cut.
QList<LibraryAlbum> showcaseAlbums(int count)
{
    const QStringList titles { u"Evening Songs"_s, u"叶惠美"_s, u"A Very Long Album Title That Will Not Fit"_s,
        u"Harbour Lights"_s, u"七里香"_s, u"Northern Lines"_s };
    QList<LibraryAlbum> albums;
    for (int i = 0; i < count; ++i) {
        LibraryAlbum album(u"subsonic"_s, u"srv"_s, u"default"_s);
        album.id = u"al%1"_s.arg(i);
        album.title = titles.at(i % titles.size()) + u" %1"_s.arg(i);
        album.artists = { i % 2 ? u"周杰伦"_s : u"The Quiet Owls"_s };
        album.year = 1995 + i;
        albums.append(album);
    }
    return albums;
}

// Eight names are used in turn. The fifth is empty, so artists 4, 12, 20 and so on have no name
// and show how a tile without one looks.
QList<LibraryArtist> showcaseArtists(int count)
{
    const QStringList names { u"Abba"_s, u"Blue Note Quartet"_s, u"周杰伦"_s, u"Cat Power"_s, QString(),
        u"A Band Whose Name Is Far Too Long"_s, u"陈奕迅"_s, u"Eels"_s };
    QList<LibraryArtist> artists;
    for (int i = 0; i < count; ++i) {
        LibraryArtist artist(u"subsonic"_s, u"srv"_s, u"default"_s);
        artist.itemId = u"ar%1"_s.arg(i);
        artist.name = names.at(i % names.size());
        artist.indexType = artistIndexType(artist.name);
        artists.append(artist);
    }
    return artists;
}

// The showcase's library: answered at once.
struct ShowcaseReads final : NoBrowseReads
{
    // All 40 albums come on page 1, whatever size is asked, and nothing after it; the total of 40
    // tells the page that it has everything.
    QCoro::Task<PagedList<LibraryAlbum>> fetchAlbums(
        QList<LibraryFilter>, int page, QList<SortType>, int size, bool) override
    {
        PagedList<LibraryAlbum> answer { page == 1 ? showcaseAlbums(40) : QList<LibraryAlbum> {}, 40, page, size };
        co_return answer;
    }
    // Works like the albums, with 30 artists.
    QCoro::Task<PagedList<LibraryArtist>> fetchArtistsPage(QList<LibraryFilter>, int page, int size) override
    {
        PagedList<LibraryArtist> answer { page == 1 ? showcaseArtists(30) : QList<LibraryArtist> {}, 30, page, size };
        co_return answer;
    }
    QCoro::Task<QList<Genre>> listGenres() override
    {
        QList<Genre> genres;
        for (const QString& name : { u"Rock"_s, u"Jazz"_s, u"流行"_s, u"Electronic"_s, u"民谣"_s }) {
            Genre genre(u"subsonic"_s, u"srv"_s, u"default"_s);
            genre.id = name;
            genre.name = name;
            genres.append(genre);
        }
        co_return genres;
    }
    // Finds something for any keyword. The counts matter to the key steps below: with five artists
    // and six albums, the last tiles are artist 4 and album 5.
    QCoro::Task<SearchResult> searchLibrary(QString keyword) override
    {
        SearchResult result;
        result.artists = showcaseArtists(5);
        result.albums = showcaseAlbums(6);
        for (int i = 0; i < 6; ++i) {
            LibrarySong song = showcaseSong(i);
            // Puts the keyword before the title, so a picture of the results shows what was
            // searched.
            song.title = keyword + u" "_s + song.title;
            result.songs.append(song);
        }
        co_return result;
    }
};

// The shell in TV mode with a library to show, at the size of a television.
class TvWindow : public qmltest::WindowProbe
{
public:
    // Builds the window in the order the QML needs: types, language and form first, then the
    // shell, the song lists and the Browse, each installed on the engine before the root file is
    // loaded. Anything installed later would be missing when the first bindings run.
    TvWindow(AppLanguage language, bool dark)
    {
        qmltest::registerTypesOnce();
        setCurrentLanguage(language);
        Shell::Parts parts(tvForm);
        parts.links = &links;
        // Switched on before the shell is made, so that it starts in TV mode.
        tvForm.on = true;
        {
            auto navidrome = std::make_shared<ServerConfig>(MusicServerType::navidrome,
                QList<HostInfo> { { u"http://nas.lan:4533/"_s } }, QList<ServerCredential> {}, u"n1"_s, u"alice"_s);
            navidrome->nickname = u"家里的服务器"_s;
            auto jellyfin = std::make_shared<ServerConfig>(MusicServerType::jellyfin,
                QList<HostInfo> { { u"http://jf.lan:8096/"_s } }, QList<ServerCredential> {}, u"j1"_s, u"alice"_s);
            auto another = std::make_shared<ServerConfig>(MusicServerType::jellyfin,
                QList<HostInfo> { { u"http://den.lan:8096/"_s } }, QList<ServerCredential> {}, u"j2"_s, u"bob"_s);
            // This order is the order of the rows in the library list. The two Jellyfin servers
            // have no nickname, so they can be told apart only by their host and user.
            serverList.entries = { navidrome, jellyfin, another };
        }
        serverList.current = u"n1"_s;
        parts.servers = &serverList;
        shell = std::make_unique<Shell>(std::move(parts));
        shell->theme()->apply(QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        shell->installOn(engine);
        SongLists::Services services;
        services.source = std::make_shared<ShowcaseSongs>();
        services.scheduler = &shell->scheduler();
        lists = std::make_unique<SongLists>(services);
        lists->installOn(engine);
        server.type = MusicServerType::subsonic;
        server.currentClient = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
        // Three entries, the last one long enough to test a chip's width. The search test counts
        // on this order and removes the third.
        files.settings.librarySettings->value().searchHistory
            = { u"jazz"_s, u"周杰伦"_s, u"a keyword that is rather long for a chip"_s };
        BrowseContext c(server, reads, UserPrompts::none(), shell->navigation());
        c.settings = &files.settings;
        c.scheduler = &shell->scheduler();
        browse = std::make_unique<Browse>(c);
        browse->installOn(engine);
        // From here on the page runs; everything it looks up must be in place above.
        engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        window = qmltest::showRootWindow(engine, { 1920, 1080 }, true);
        // The TV home under the tab takes the focus for its tab bar once it is up.
        settle(300ms);
    }
    // The hosted tab goes first, while the window and the models it is bound to are still there.
    // The language belongs to the whole process and is put back for the next test.
    ~TvWindow()
    {
        host.reset();
        setCurrentLanguage(AppLanguage::english);
    }

    // Shows one tab of the TV home over the window, as the home would: below
    // a tab bar of 80, passing the keys it leaves into `passed`.
    QQuickItem* hostTab(const QString& type)
    {
        // The tab is wrapped in a small QML rectangle made from text, with the type's name put in.
        // A new host replaces the one before, and null is returned when the text could not be made
        // into an item, so callers must check the result.
        QQmlComponent component(&engine);
        component.setData(("import QtQuick\nimport Tolvane\n"
                           "Rectangle {\n color: \"#202124\"\n property var passed: []\n"
                           " property alias tab: tab\n "
                              + type.toUtf8()
                              + " { id: tab; anchors.fill: parent; topPadding: 80;"
                                " onKey: qtKey => parent.passed = parent.passed.concat([qtKey]) }\n}\n"),
            QUrl(u"qrc:/Tolvane/TvTestHost.qml"_s));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        host.reset(component.create());
        auto* item = qobject_cast<QQuickItem*>(host.get());
        if (!item)
            return nullptr;
        // create() gives an object with no place in the window, so it is put there by hand. That
        // makes it visible but does not pass on its ownership, which stays with the host pointer.
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        // Above the shell's own pages, which stay alive underneath.
        item->setZ(99);
        auto* tab = item->property("tab").value<QQuickItem*>();
        tab->forceActiveFocus();
        return tab;
    }
    QVariantList passed() const { return host ? host->property("passed").toList() : QVariantList {}; }
    void clearPassed()
    {
        if (host)
            host->setProperty("passed", QVariantList {});
    }

    // The object name of the focused item, or of its nearest named ancestor.
    QString focused() const
    {
        // The focus often rests on an unnamed item inside a named one, so the search goes up
        // through the parents to the first name. It is empty when nothing is focused or no
        // ancestor has a name.
        for (QQuickItem* item = window->activeFocusItem(); item; item = item->parentItem()) {
            if (!item->objectName().isEmpty())
                return item->objectName();
        }
        return {};
    }
    // The whole path from the focused item up, with class names, for failure messages: it shows
    // where the focus went when it is not where a test expects it.
    QString focusChain() const
    {
        QStringList names;
        for (QQuickItem* item = window->activeFocusItem(); item; item = item->parentItem())
            names.append(QString::fromLatin1(item->metaObject()->className()) + u':' + item->objectName());
        return names.join(u" < "_s);
    }
    // Sends both halves of a key press, since a held key means something else on some items, then
    // waits a little for the focus to move.
    void key(int key)
    {
        QTest::keyPress(window, Qt::Key(key));
        QTest::keyRelease(window, Qt::Key(key));
        settle(60ms);
    }
    // Hides the base class's method to give it a default time.
    void settle(std::chrono::milliseconds time = 200ms) const { WindowProbe::settle(time); }

    ShowcaseReads reads;
    FakeCurrentServer server;
    TestSettings files;
    // Refers into the settings above, so it must stay below them.
    QStringList& history = files.settings.librarySettings->value().searchHistory;
    // The window's form, the links it would open and its servers; declared
    // first, they outlive the shell.
    FakeTvMode tvForm;
    FakeLinkOpener links;
    FakeServerList serverList;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<SongLists> lists;
    std::unique_ptr<Browse> browse;
    // Declared after the shell, the lists and the Browse, and so destroyed before them: the QML
    // goes while the objects it is bound to still exist. The host comes after the engine for the
    // same reason.
    QQmlApplicationEngine engine;
    std::unique_ptr<QObject> host;
};

struct Step
{
    // A Qt key code, held as an int so that it compares directly with the keys the host records.
    int key;
    // The focused item (or its named ancestor) afterwards.
    QString focus;
    // The key handed to the TV home by this step, 0 for none.
    int passed = 0;
};

// Presses the keys one after the other from wherever the focus is, checking after each one where
// it went and what reached the home. A failure does not stop the run, so the steps after it start
// from the wrong place: the first one reported is the one to look at.
void runSteps(TvWindow& view, const QList<Step>& steps, const char* table)
{
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // Cleared before every key, so the list afterwards holds what this step alone passed on.
        view.clearPassed();
        view.key(steps.at(i).key);
        EXPECT_EQ(view.focused().toStdString(), steps.at(i).focus.toStdString())
            << table << " step " << i << " key " << steps.at(i).key << " chain " << view.focusChain().toStdString();
        const QVariantList passed = view.passed();
        // A step that names a key expects exactly that key, once; a step with 0 expects that
        // nothing got through.
        if (steps.at(i).passed)
            EXPECT_EQ(passed, QVariantList { steps.at(i).passed }) << table << " step " << i;
        else
            EXPECT_TRUE(passed.isEmpty()) << table << " step " << i << " passed " << passed.size();
    }
}

QString shots()
{
    // Beside the other screens' pictures, under the build tree.
    return qmltest::artifactsDir(QCoreApplication::applicationDirPath() + u"/../test-artifacts/tv"_s);
}

} // namespace

using TvLibraryScreens = qmltest::WarningsTest;

TEST_F(TvLibraryScreens, LibrariesTabFocusEdges)
{
    TvWindow view(AppLanguage::english, true);
    ASSERT_NE(view.window, nullptr);
    QQuickItem* tab = view.hostTab(u"TvLibrariesTab"_s);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.focused() == u"tvMenuEntry1"_s; }, 20s))
        << "the tab opens on Songs, its entry focused: " << view.focused().toStdString();
    // The steps go down into the rows, so these must be there before the first key is sent.
    ASSERT_TRUE(waitUntil(
        [&] { return view.find(u"tvSongList"_s) && view.find(u"tvSongList"_s)->property("count").toInt() == 12; }, 20s))
        << "the songs page lists the library's songs";
    // One walk without a break: every step starts from the focus the step before left, so adding
    // or moving one changes what those after it must expect. The menu's focus and the section
    // shown are separate things here: moving down the menu shows nothing new until Select.
    runSteps(view,
        {
            // Right from the menu enters the songs page at its header.
            { Qt::Key_Right, u"tvSongsHeaderPlayAll"_s },
            { Qt::Key_Right, u"tvSongsHeaderShuffle"_s },
            // Right at the page's edge goes to the next tab.
            { Qt::Key_Right, u"tvSongsHeaderShuffle"_s, Qt::Key_Right },
            { Qt::Key_Down, u"tvSongRow0"_s },
            { Qt::Key_Down, u"tvSongRow1"_s },
            // Left at the list's edge returns to the menu, on the section shown.
            { Qt::Key_Left, u"tvMenuEntry1"_s },
            { Qt::Key_Down, u"tvMenuEntry2"_s },
            { Qt::Key_Down, u"tvMenuEntry3"_s },
            // Right enters the section shown, not the entry under the focus.
            { Qt::Key_Right, u"tvSongRow1"_s },
            { Qt::Key_Up, u"tvSongRow0"_s },
            // The header keeps the button it had.
            { Qt::Key_Up, u"tvSongsHeaderShuffle"_s },
            // Up at the header reaches the tab bar.
            { Qt::Key_Up, u"tvSongsHeaderShuffle"_s, Qt::Key_Up },
            { Qt::Key_Back, u"tvSongsHeaderShuffle"_s, Qt::Key_Back },
            { Qt::Key_Left, u"tvSongsHeaderPlayAll"_s },
            { Qt::Key_Left, u"tvMenuEntry1"_s },
            { Qt::Key_Up, u"tvMenuEntry0"_s },
            // Up at the menu's top and Left at its side go to the home.
            { Qt::Key_Up, u"tvMenuEntry0"_s, Qt::Key_Up },
            { Qt::Key_Left, u"tvMenuEntry0"_s, Qt::Key_Left },
            { Qt::Key_Down, u"tvMenuEntry1"_s },
            { Qt::Key_Down, u"tvMenuEntry2"_s },
            // Select shows the albums; Right enters their grid.
            { Qt::Key_Select, u"tvMenuEntry2"_s },
            { Qt::Key_Right, u"tvAlbumCard0"_s },
            { Qt::Key_Right, u"tvAlbumCard1"_s },
        },
        "libraries");
    QQuickItem* grid = view.find(u"tvAlbumGrid"_s);
    ASSERT_NE(grid, nullptr);
    const int columns = grid->property("columns").toInt();
    // The menu takes 220 of the width and the grid's margins 32, which leaves 1668: 13 full
    // columns of 120.
    EXPECT_EQ(columns, int((1920 - 220 - 32) / 120));
    view.key(Qt::Key_Down);
    // Down moves by one whole row, from card 1 to card 14. The 40 albums fill three rows, so there
    // is a card below.
    EXPECT_EQ(view.focused(), u"tvAlbumCard%1"_s.arg(1 + columns));
    // Starts on card 14 and ends on menu entry 3, where the check of repeated keys below begins.
    runSteps(view,
        {
            { Qt::Key_Up, u"tvAlbumCard1"_s },
            { Qt::Key_Up, u"tvAlbumCard1"_s, Qt::Key_Up },
            { Qt::Key_Left, u"tvAlbumCard0"_s },
            { Qt::Key_Left, u"tvMenuEntry2"_s },
            { Qt::Key_Down, u"tvMenuEntry3"_s },
            { Qt::Key_Return, u"tvMenuEntry3"_s },
            { Qt::Key_Right, u"tvArtistCard0"_s },
            { Qt::Key_Left, u"tvMenuEntry3"_s },
        },
        "grids");
    // Auto-repeated keys are ignored.
    view.clearPassed();
    QTest::keyPress(view.window, Qt::Key_Up, {}, -1);
    // Made by hand with its auto-repeat flag set, and sent between the press and the release as
    // for a key held down. The one real press goes from entry 3 to entry 2; had the repeat counted
    // too, the focus would be on entry 1.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(view.window, &repeat);
    QTest::keyRelease(view.window, Qt::Key_Up);
    view.settle(60ms);
    // The result is not looked at, because the check below reports the same condition with the
    // name it found.
    waitUntil([&] { return (view.focused()) == (u"tvMenuEntry2"_s); }, 20s);
    EXPECT_EQ(view.focused(), u"tvMenuEntry2"_s);
    EXPECT_TRUE(view.passed().isEmpty());
}

TEST_F(TvLibraryScreens, LibraryListOpensAServersSettingsWithRight)
{
    TvWindow view(AppLanguage::english, true);
    ASSERT_NE(view.window, nullptr);
    ASSERT_NE(view.hostTab(u"TvLibrariesTab"_s), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.focused() == u"tvMenuEntry1"_s; }, 20s));
    // The tab enters its menu after the next frame, so a key sent sooner could be overtaken by
    // that.
    view.settle(100ms);
    // The list keeps its row while the menu has the focus: left on row 1, it is entered on row 1
    // again. The rest of the test needs it there.
    runSteps(view,
        {
            { Qt::Key_Up, u"tvMenuEntry0"_s },
            { Qt::Key_Select, u"tvMenuEntry0"_s },
            // The page enters on its server list.
            { Qt::Key_Right, u"tvLibraryRow0"_s },
            { Qt::Key_Up, u"tvAddServerButton"_s },
            { Qt::Key_Up, u"tvAddServerButton"_s, Qt::Key_Up },
            { Qt::Key_Down, u"tvLibraryRow0"_s },
            { Qt::Key_Down, u"tvLibraryRow1"_s },
            { Qt::Key_Left, u"tvMenuEntry0"_s },
            { Qt::Key_Right, u"tvLibraryRow1"_s },
        },
        "library list");
    QQuickItem* rows = view.find(u"tvLibraryRows"_s);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->property("currentIndex").toInt(), 1);
    // The two servers of one kind differ in the line under their names.
    QStringList details;
    // Looks through every row's detail line in the order of the server list.
    for (QQuickItem* detail : view.findAll(u"tvLibraryRowDetail"_s)) {
        EXPECT_TRUE(detail->isVisible());
        details.append(detail->property("text").toString());
    }
    // The address is shown without its scheme and closing slash, followed by the user.
    EXPECT_EQ(details, (QStringList { u"nas.lan:4533 · alice"_s, u"jf.lan:8096 · alice"_s, u"den.lan:8096 · bob"_s }));
    // Right on row 1 opens the second server, so its id, j1, must end the location and not that of
    // the current server, n1.
    view.key(Qt::Key_Right);
    EXPECT_EQ(view.shell->router()->currentLocation().toStdString(), "/settings/libraries/j1");
}

TEST_F(TvLibraryScreens, SearchPageFocusEdgesAndHistory)
{
    TvWindow view(AppLanguage::english, true);
    ASSERT_NE(view.window, nullptr);
    QQuickItem* page = view.hostTab(u"TvSearchPage"_s);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.focused() == u"tvSearchFieldBox"_s; }, 20s))
        << view.focused().toStdString();
    // Down from the field returns to the entry last focused, which is why the second Down lands on
    // entry 1. The walk ends on entry 2, the one removed next.
    runSteps(view,
        {
            { Qt::Key_Left, u"tvSearchFieldBox"_s, Qt::Key_Left },
            { Qt::Key_Right, u"tvSearchFieldBox"_s, Qt::Key_Right },
            { Qt::Key_Up, u"tvSearchFieldBox"_s, Qt::Key_Up },
            { Qt::Key_Down, u"tvHistoryEntry0"_s },
            { Qt::Key_Right, u"tvHistoryEntry1"_s },
            { Qt::Key_Up, u"tvSearchFieldBox"_s },
            { Qt::Key_Down, u"tvHistoryEntry1"_s },
            { Qt::Key_Back, u"tvHistoryEntry1"_s, Qt::Key_Back },
            { Qt::Key_Right, u"tvHistoryEntry2"_s },
        },
        "search");
    // Select held for a second removes the entry.
    QTest::keyPress(view.window, Qt::Key_Select);
    // Longer than the second a long press takes, so the removal happens while the key is still
    // down.
    view.settle(1100ms);
    // The release that ends a long press must not count as a Select as well: the steps after this
    // still find the history and not a search's results.
    QTest::keyRelease(view.window, Qt::Key_Select);
    view.settle(100ms);
    waitUntil([&] { return (view.history.join(u'|').toStdString()) == ("jazz|周杰伦"); }, 20s);
    EXPECT_EQ(view.history.join(u'|').toStdString(), "jazz|周杰伦");
    // With the third entry gone the second is the last, 周杰伦, and Select on it starts the search
    // and returns the focus to the field.
    runSteps(view,
        {
            // The entries made again, the first has the focus.
            { Qt::Key_Right, u"tvHistoryEntry1"_s },
            // A history entry searches at once.
            { Qt::Key_Select, u"tvSearchFieldBox"_s },
        },
        "search");
    // The model is reached through the page's property, since the page made it and the test holds
    // no pointer to it.
    QObject* model = page->property("model").value<QObject*>();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(waitUntil([&] { return model->property("hasResult").toBool(); }, 20s));
    EXPECT_EQ(model->property("text").toString(), u"周杰伦"_s);
    // Going down lands on album 1 below artist 1, then on the first song. Going up again starts
    // from a row and not from a tile, and reaches the last album and the last artist, 5 and 4: the
    // position on the screen decides, not the tile left before.
    runSteps(view,
        {
            { Qt::Key_Down, u"tvSearchArtist0"_s },
            { Qt::Key_Right, u"tvSearchArtist1"_s },
            // The arrows go to the nearest tile on the screen.
            { Qt::Key_Down, u"tvSearchAlbum1"_s },
            { Qt::Key_Down, u"tvSearchSongRow0"_s },
            { Qt::Key_Up, u"tvSearchAlbum5"_s },
            { Qt::Key_Up, u"tvSearchArtist4"_s },
            // Up from the top row returns to the field.
            { Qt::Key_Up, u"tvSearchFieldBox"_s },
        },
        "results");
    // Select on the field opens the keyboard: the text field takes the focus.
    view.key(Qt::Key_Select);
    // The box is what the remote moves to; the text field inside it has the focus only while
    // typing.
    EXPECT_EQ(view.focused(), u"tvSearchField"_s);
}

TEST_F(TvLibraryScreens, StandaloneSongsPageEntersOnItsCoverPanel)
{
    TvWindow view(AppLanguage::english, true);
    ASSERT_NE(view.window, nullptr);
    // First an album, then a folder, in the same window. The two differ in where they enter: the
    // album on the cover panel's Play All, the folder on its first row.
    for (const bool folder : { false, true }) {
        const QString location = folder ? u"/songs?type=folder&pageTitle=Root&isSmartPlaylist=false"_s
                                        : u"/songs?type=album&pageTitle=Evening%20Songs&id=al0&isSmartPlaylist=false"_s;
        ASSERT_TRUE(view.shell->router()->push(location));
        const QString entry = folder ? u"tvSongRow0"_s : u"tvSongsPlayAll"_s;
        ASSERT_TRUE(waitUntil([&] { return view.focused() == entry; }, 20s))
            << "focus " << view.focused().toStdString();
        QQuickItem* list = view.find(u"tvSongList"_s);
        ASSERT_NE(list, nullptr);
        // The focus may be right before the songs have come, so the rows are waited for
        // separately.
        ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 12; }, 20s)) << "no rows";
        if (!folder) {
            // Up on the first row stays there, since a standalone page has no header to go to.
            // Left returns to Shuffle, the button the panel was left from. No tab is hosted in
            // this test, so no step can pass a key on.
            runSteps(view,
                {
                    { Qt::Key_Right, u"tvSongsShuffle"_s },
                    { Qt::Key_Right, u"tvSongRow0"_s },
                    { Qt::Key_Down, u"tvSongRow1"_s },
                    { Qt::Key_Up, u"tvSongRow0"_s },
                    { Qt::Key_Up, u"tvSongRow0"_s },
                    { Qt::Key_Left, u"tvSongsShuffle"_s },
                },
                "standalone");
        }
        // Back leaves the page.
        view.key(Qt::Key_Back);
        // Back at depth 1 the home alone is left, so the second round starts from the same place
        // as the first.
        ASSERT_TRUE(waitUntil([&] { return view.shell->router()->depth() == 1; }, 20s));
    }
}

// Leaves eleven pictures for each of the four pairs of theme and language: seven of the Libraries
// tab, two of the search and two of standalone pages. The checks ask whether the right thing is on
// the screen; how it looks is left to a person.
TEST_F(TvLibraryScreens, EveryPageAt1920InBothThemesAndLanguages)
{
    struct Shot
    {
        QString name;
        // The index of the menu entry to show, counted from 0.
        int section;
        // Pressed after the section is shown, to put the focus where the picture should have it.
        QList<int> keys;
        // The object name of an item that must be visible before the picture is taken.
        QString tile;
    };
    const QList<Shot> tabShots {
        { u"libraries-songs"_s, 1, { Qt::Key_Right, Qt::Key_Down, Qt::Key_Down }, u"tvSongTile0"_s },
        { u"libraries-menu"_s, 1, {}, u"tvMenuEntry1"_s },
        { u"libraries-list"_s, 0, { Qt::Key_Right }, u"tvLibraryRow1"_s },
        { u"libraries-albums"_s, 2, { Qt::Key_Right }, u"tvAlbumCard0"_s },
        { u"libraries-artists"_s, 3, { Qt::Key_Right, Qt::Key_Right }, u"tvArtistCard1"_s },
        { u"libraries-folders"_s, 4, { Qt::Key_Right }, u"tvSongsHeaderPlayAll"_s },
        { u"libraries-genres"_s, 5, { Qt::Key_Right }, u"genreGrid"_s },
    };
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            // Gives names such as "-dark-zh", so the pictures of one page do not overwrite each
            // other.
            const QString suffix
                = (dark ? u"-dark-"_s : u"-light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            for (const Shot& shot : tabShots) {
                // A new window for every picture, so no focus, section or scroll position is
                // carried over from the one before.
                TvWindow view(language, dark);
                ASSERT_NE(view.window, nullptr);
                QQuickItem* tab = view.hostTab(u"TvLibrariesTab"_s);
                ASSERT_NE(tab, nullptr);
                ASSERT_TRUE(waitUntil([&] { return view.focused() == u"tvMenuEntry1"_s; }, 20s));
                // The tab enters its menu after the next frame.
                view.settle(100ms);
                // The menu opens on entry 1, so section 5 takes four Downs, section 0 one Up and
                // section 1 no move at all.
                const int moves = shot.section - 1;
                for (int i = 0; i < std::abs(moves); ++i)
                    view.key(moves > 0 ? Qt::Key_Down : Qt::Key_Up);
                // Moving the focus does not change the page; Select does.
                view.key(Qt::Key_Select);
                for (int key : shot.keys)
                    view.key(key);
                ASSERT_TRUE(waitUntil([&] { return view.shown(shot.tile); }, 20s))
                    << shot.name.toStdString() << " focus " << view.focusChain().toStdString();
                // Lets movement on the screen come to rest, since being visible does not mean that
                // an item has reached its place.
                view.settle(500ms);
                view.shoot(shots(), u"tv-"_s + shot.name + suffix);
            }
            {
                TvWindow view(language, dark);
                QQuickItem* page = view.hostTab(u"TvSearchPage"_s);
                ASSERT_NE(page, nullptr);
                ASSERT_TRUE(waitUntil([&] { return view.focused() == u"tvSearchFieldBox"_s; }, 20s));
                // Leaves the field for the first history entry, so the picture shows a focused
                // chip.
                view.key(Qt::Key_Down);
                view.settle(300ms);
                view.shoot(shots(), u"tv-search-history"_s + suffix);
                // Searches the first entry, "jazz", at once. The focus goes back to the field, so
                // the two Downs below lead first to the artists and then to the albums.
                view.key(Qt::Key_Select);
                QObject* model = page->property("model").value<QObject*>();
                ASSERT_TRUE(waitUntil([&] { return model->property("hasResult").toBool(); }, 20s));
                view.key(Qt::Key_Down);
                view.key(Qt::Key_Down);
                view.settle(500ms);
                view.shoot(shots(), u"tv-search-results"_s + suffix);
            }
            {
                TvWindow view(language, dark);
                // The subtitle is percent-encoded and reads "year: 2001".
                ASSERT_TRUE(view.shell->router()->push(
                    u"/songs?type=album&pageTitle=Evening%20Songs&pageSubTitle=year%3A%202001&id=al0&isSmartPlaylist=false"_s));
                ASSERT_TRUE(waitUntil([&] { return view.focused() == u"tvSongsPlayAll"_s; }, 20s));
                view.settle(500ms);
                view.shoot(shots(), u"tv-songs-standalone"_s + suffix);
                // Pushed on top of the songs page without going back first; the wait below is for
                // a card of the new page.
                ASSERT_TRUE(view.shell->router()->push(u"/albums"_s));
                ASSERT_TRUE(waitUntil([&] { return view.shown(u"tvAlbumCard0"_s); }, 20s));
                view.settle(500ms);
                view.shoot(shots(), u"tv-albums-standalone"_s + suffix);
            }
        }
    }
}
