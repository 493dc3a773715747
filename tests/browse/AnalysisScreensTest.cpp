// The three analysis pages of an artist's songs drawn in the window from a
// real library file, in both themes and languages, without a QML warning:
// the duplicate groups, one group's copies with their reasons and delete
// lines, and the unorganised songs with their paths; and the artist page's
// Albums and Similar tabs.

#include "library/repository/FakeLibraryClient.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeServerList.h"

#include "app/AppServices.h"
#include "browse/SongLists.h"
#include "core/Texts.h"
#include "core/ThemeSelection.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "shell/Shell.h"
#include "support/QmlWindow.h"
#include "support/TestTask.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One complete application window over fake services. The constructor builds the shell, then the
// song lists, installs both on the engine and then loads the root QML, so the QML finds them in
// place. A test reads the window pointer first, since the later steps go through it, and then
// drives pages through the shell's router.
class AnalysisWindow : public qmltest::WindowProbe
{
public:
    AnalysisWindow(
        AppLanguage language, bool dark, LibraryRepository* repository, std::shared_ptr<FakeLibraryClient> client)
    {
        qmltest::registerTypesOnce();
        // The language is a setting of the whole process, chosen before the shell and the QML are
        // created so that the first texts drawn are already in it.
        setCurrentLanguage(language);
        Shell::Parts parts;
        parts.links = &links;
        parts.servers = &serverList;
        shell = std::make_unique<Shell>(std::move(parts));
        shell->theme()->apply(QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        shell->installOn(engine);
        SongLists::Services services;
        // The lists borrow the shell's scheduler, so the shell has to exist before them and
        // outlive them.
        services.scheduler = &shell->scheduler();
        // The fakes get their client and repository before the sources are built from them, so the
        // pages find a server and a library from the start.
        server.currentClient = client;
        library.library = repository;
        services.artistInfo = ArtistInfoSources(server, library, UserPrompts::none(), network, PlaybackControl::none());
        lists = std::make_unique<SongLists>(services);
        lists->installOn(engine);
        engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        window = qmltest::showRootWindow(engine, QSize(1000, 640));
    }
    // Puts the process-wide language back to English, also when a failed assertion leaves the test
    // early, so that a Chinese pass does not change the texts a later test compares.
    ~AnalysisWindow() { setCurrentLanguage(AppLanguage::english); }

    FakeCurrentServer server;
    FakeCurrentLibrary library;
    FakeConnectivity network;
    // Declared before the shell, which uses them until it goes: the links it
    // would open and the configured servers.
    FakeLinkOpener links;
    FakeServerList serverList = FakeServerList::one();
    std::unique_ptr<Shell> shell;
    std::unique_ptr<SongLists> lists;
    // Declared last and so destroyed first: the QML goes while the lists and the shell it was
    // given still exist.
    QQmlApplicationEngine engine;
};

} // namespace

using AnalysisScreens = qmltest::WarningsTest;

TEST_F(AnalysisScreens, DuplicateGroupsCopiesAndUnorganisedSongsInEveryThemeAndLanguage)
{
    // Declared before the services, so the folder is removed after the object holding the database
    // is gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppServices services;
    services.setLibraryDatabase(runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt)));
    LibraryRepository* repository = services.libraryRepository();
    auto client = std::make_shared<FakeLibraryClient>(MusicServerType::navidrome, u"nd"_s, false);
    QList<LibrarySong> songs;
    // Three spellings of Yesterday (s0 to s2, the third with full-width brackets) and two of Hello
    // World (s3 and s4) make the two duplicate groups expected below. The other five titles stand
    // alone.
    const QStringList titles { u"Yesterday"_s, u"Yesterday (Live)"_s, u"yesterday（Remastered 2009）"_s,
        u"Hello World"_s, u"HelloWorld"_s, u"Alone"_s, u"Song 7"_s, u"Song 8"_s, u"Song 9"_s, u"Loose it's"_s };
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // The last song lies directly in the artist's folder, the others in one of two album
        // folders. Song 3 gets "/music/The Artist/Album 1/Hello World.flac" and song 9 "/music/The
        // Artist/Loose it's.flac", which is the single row the unorganised page must show.
        const QString folder = i < titles.size() - 1 ? u"/music/The Artist/Album "_s + QString::number(i % 2) + u'/'
                                                     : u"/music/The Artist/"_s;
        LibrarySong song = librarySongFromSong(
            client->song(u"s"_s + QString::number(i), titles[i], folder + titles[i] + u".flac"_s));
        // Bit rate and date rise with the index, so the copies of a group differ: s0 has 320 and 1
        // January, s2 has 322 and 3 January.
        song.bitRate = 320 + int(i);
        song.createTime = QDateTime(QDate(2024, 1, 1 + int(i)), QTime(9, 30));
        songs.append(song);
    }
    runTask(repository->saveSongs(songs));
    QList<LibraryAlbum> albums;
    // The titles cover a short one, one too long for its cell and one in Chinese characters. The
    // years have to stay distinct, because the album ids below are made from them, as in
    // "al-2019".
    const std::pair<QString, int> albumNames[] = { { u"Harbour Lights"_s, 2019 }, { u"First Steps"_s, 1970 },
        { u"A rather long album title that does not fit"_s, 2023 }, { u"晴天"_s, 2003 } };
    for (const auto& [title, year] : albumNames) {
        Album album(u"navidrome"_s, u"nd"_s, u"default"_s);
        album.id = u"al-"_s + QString::number(year);
        album.title = title;
        album.year = year;
        album.artists = { u"The Artist"_s };
        // The same artist id as in the routes below, which ties these four albums to the artist
        // page.
        album.artistIds = { u"ar1"_s };
        albums.append(libraryAlbumFromAlbum(album));
    }
    runTask(repository->saveAlbumRows(albums));
    client->onGetArtistDetail = [](const QString& id) -> std::optional<Artist> {
        Artist artist(u"navidrome"_s, u"nd"_s, u"default"_s);
        artist.itemId = id;
        artist.name = u"The Artist"_s;
        artist.biography = u"A band from the coast, four albums and a long road."_s;
        QList<Artist> similar;
        for (const QString& name : { u"林俊杰"_s, u"Eason Chan"_s, u"ねごと"_s }) {
            Artist other(u"navidrome"_s, u"nd"_s, u"default"_s);
            // The list's size before the append serves as a counter, giving sim-0, sim-1 and
            // sim-2.
            other.itemId = u"sim-"_s + QString::number(similar.size());
            other.name = name;
            similar.append(other);
        }
        artist.similarArtists = similar;
        return artist;
    };

    // Four passes, with a new window for each pair of theme and language. The database and the
    // client are shared, so the passes must leave the stored rows as they are for the counts to
    // hold.
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            // Gives names such as "dark-zh", which go into the picture names so that one pass does
            // not overwrite another's, and into the trace that tells which pass failed.
            const QString variant
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SCOPED_TRACE(variant.toStdString());
            AnalysisWindow view(language, dark, repository, client);
            ASSERT_NE(view.window, nullptr);
            const QString shots = qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
            const struct
            {
                // The route to push, the object name of the list to look for, the number of rows
                // it must reach and the stem of the picture's name.
                QString location;
                QString list;
                int rows;
                QString shot;
            } pages[] = {
                { u"/duplicate_detection?item_id=ar1&name=The%20Artist"_s, u"duplicateGroups"_s, 2, u"duplicates"_s },
                { u"/duplicate_detail?songIds=s0,s1,s2"_s, u"duplicateCopies"_s, 3, u"duplicate-detail"_s },
                { u"/unorganized_detail?item_id=ar1&name=The%20Artist"_s, u"unorganizedList"_s, 1, u"unorganized"_s },
            };
            // The artist page: the Albums tab first, then Similar.
            ASSERT_TRUE(
                view.shell->router()->push(u"/artist_info?item_id=ar1&name=The%20Artist&server_type=navidrome"_s));
            QQuickItem* grid = nullptr;
            // The item is looked up again at each poll, because the page may not have built it
            // yet, and the count is read after a lookup that found something. A timeout is
            // recorded without ending the test, so the picture is still taken and shows what was
            // there.
            EXPECT_TRUE(waitUntil(
                [&] { return (grid = view.find(u"artistAlbumGrid"_s)) && grid->property("count").toInt() == 4; }, 20s));
            view.settle(300ms);
            view.shoot(shots, u"artist-albums-"_s + variant);
            QQuickItem* tabs = view.find(u"artistTabs"_s);
            // Ends the test here if the tab bar is missing, as the next lines use the pointer.
            ASSERT_NE(tabs, nullptr);
            EXPECT_EQ(tabs->property("count").toInt(), 3);
            // The tabs are counted from zero, so 2 is the third one, Similar.
            tabs->setProperty("currentIndex", 2);
            QQuickItem* similar = nullptr;
            EXPECT_TRUE(waitUntil(
                [&] {
                    return (similar = view.find(u"similarArtistList"_s)) && similar->property("count").toInt() == 3;
                },
                20s));
            view.settle(300ms);
            view.shoot(shots, u"artist-similar-"_s + variant);
            // Goes back before the next route is pushed, so the pages do not pile up on the
            // router, and then gives the change time to finish.
            view.shell->router()->pop();
            view.settle(300ms);

            for (const auto& page : pages) {
                ASSERT_TRUE(view.shell->router()->push(page.location));
                QQuickItem* list = nullptr;
                // The row count is part of the condition, so an empty list that is still loading
                // does not pass. The list's name is printed on failure, as the three pages share
                // this line.
                EXPECT_TRUE(waitUntil(
                    [&] { return (list = view.find(page.list)) && list->property("count").toInt() == page.rows; }, 20s))
                    << page.list.toStdString();
                view.settle(300ms);
                view.shoot(shots, page.shot + u'-' + variant);
                view.shell->router()->pop();
                view.settle(300ms);
            }
        }
    }
}

namespace {

// A Plex server's metadata agents, for the automatic match's sheet.
class MatchingClient : public FakeLibraryClient, public MetadataMatcher
{
public:
    // The server kind is fixed here, since the menu entry and the delete button checked below are
    // expected of a Plex server.
    MatchingClient()
        : FakeLibraryClient(MusicServerType::plex, u"px"_s, false)
    {
    }
    // No match is found and none is applied. The agents alone have content, which is enough for
    // the menu entry to become enabled and for the sheet to open.
    QCoro::Task<bool> matchMetadata(QString, QString, QString) override { co_return false; }
    QCoro::Task<QList<PlexMatch>> listMatches(QString, QString) override { co_return QList<PlexMatch> {}; }
    QCoro::Task<QList<PlexAgent>> listAgents() override
    {
        co_return QList<PlexAgent> { { u"com.plexapp.agents.lastfm"_s, u"Last.fm"_s },
            { u"tv.plex.agents.music"_s, u"Plex Music"_s } };
    }
};

} // namespace

// In each pass the test opens the artist's menu, waits for the automatic match, triggers it,
// closes the sheet and then visits the copies of two songs. The sheet and the page are closed in
// that order, so the second route starts from where the first did.
TEST_F(AnalysisScreens, PlexArtistMenuAndAutoMatchSheetAndTheDeleteButtonInEveryThemeAndLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppServices services;
    services.setLibraryDatabase(runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt)));
    LibraryRepository* repository = services.libraryRepository();
    auto client = std::make_shared<MatchingClient>();
    client->onGetArtistDetail = [](const QString& id) -> std::optional<Artist> {
        Artist artist(u"plex"_s, u"px"_s, u"default"_s);
        artist.itemId = id;
        artist.name = u"The Artist"_s;
        artist.rating = 7;
        return artist;
    };
    QList<LibrarySong> songs;
    for (const QString& title : { u"Yesterday"_s, u"Yesterday (Live)"_s }) {
        // The size before the append numbers the songs, so they become p0 and p1, the ids that the
        // copies' route names further down. The dates follow the same counter: 1 and 2 February.
        LibrarySong song = librarySongFromSong(
            client->song(u"p"_s + QString::number(songs.size()), title, u"/music/The Artist/"_s + title + u".flac"_s));
        song.createTime = QDateTime(QDate(2024, 2, 1 + int(songs.size())), QTime(8, 0));
        songs.append(song);
    }
    runTask(repository->saveSongs(songs));

    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            const QString variant
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SCOPED_TRACE(variant.toStdString());
            AnalysisWindow view(language, dark, repository, client);
            ASSERT_NE(view.window, nullptr);
            const QString shots = qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));

            ASSERT_TRUE(view.shell->router()->push(u"/artist_info?item_id=ar1&name=The%20Artist&server_type=plex"_s));
            QObject* menu = nullptr;
            // Looked up as a plain object from the window, because the helper used elsewhere
            // returns visual items. The assertion guards the call that opens the menu.
            ASSERT_TRUE(waitUntil([&] { return (menu = view.window->findChild<QObject*>(u"artistMoreMenu"_s)); }, 20s));
            view.settle(500ms);
            QMetaObject::invokeMethod(menu, "open");
            QQuickItem* autoMatch = nullptr;
            EXPECT_TRUE(waitUntil(
                [&] {
                    // Being found is not enough: the entry must also be enabled and visible before
                    // it is triggered. The lookup comes first, so the other two checks are not
                    // made on a null pointer.
                    return (autoMatch = view.find(u"artistAutoMatch"_s)) && autoMatch->isEnabled()
                        && autoMatch->isVisible();
                },
                20s))
                << "Plex offers the automatic match once its agents are known";
            view.settle(300ms);
            view.shoot(shots, u"artist-plex-menu-"_s + variant);
            // Checked after the picture, so a run without the entry still leaves an image of the
            // menu.
            ASSERT_NE(autoMatch, nullptr);
            // Emits the entry's signal directly, so the step does not depend on where the menu is
            // drawn or on a simulated click.
            QMetaObject::invokeMethod(autoMatch, "triggered");
            QQuickItem* sheet = nullptr;
            EXPECT_TRUE(waitUntil([&] { return (sheet = view.find(u"autoMatchSheet"_s)) != nullptr; }, 20s));
            view.settle(500ms);
            view.shoot(shots, u"artist-auto-match-"_s + variant);
            // Waits until the panel has been hidden before the page beneath it is left.
            runTask(view.shell->frame()->overlayPanel()->hidePanel());
            view.settle(300ms);
            view.shell->router()->pop();
            view.settle(300ms);

            // Plex deletes songs: the copies offer it.
            ASSERT_TRUE(view.shell->router()->push(u"/duplicate_detail?songIds=p0,p1"_s));
            QQuickItem* list = nullptr;
            EXPECT_TRUE(waitUntil(
                [&] { return (list = view.find(u"duplicateCopies"_s)) && list->property("count").toInt() == 2; }, 20s));
            view.settle(300ms);
            // The result of the wait is dropped on purpose of the next line, which checks the same
            // condition and reports it if the time ran out.
            waitUntil([&] { return bool(view.shown(u"analysisDelete"_s)); }, 20s);
            EXPECT_TRUE(view.shown(u"analysisDelete"_s));
            view.shoot(shots, u"duplicate-detail-plex-"_s + variant);
            view.shell->router()->pop();
            view.settle(300ms);
        }
    }
}
