// The songs page in the shell's window: it loads without a QML warning, its
// rows show their marks and the playing song, nothing is clipped, and its
// screenshots are left for a look (light and dark, English and Chinese).

#include "browse/FakeSongSource.h"

#include "browse/SongListPageModel.h"
#include "browse/SongLists.h"
#include "core/EventBus.h"
#include "core/Texts.h"
#include "playback/AudioInfo.h"
#include "playback/PlaybackState.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Shell.h"
#include "shell/SongActions.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLinkOpener.h"
#include "support/FakePlaybackControl.h"
#include "support/FakeServerList.h"
#include "support/FakeSongDetailsSources.h"
#include "support/FakeSongListFrame.h"
#include "support/QmlWindow.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// Songs that show every mark a row has.
QList<LibrarySong> showcase()
{
    // Builds a new list at each call. The screen tests count marks by it: songs 1 and 6 are
    // cached, songs 0, 1 and 7 are starred, and song 1 is the one playing. Changing an index here
    // changes those expectations.
    QList<LibrarySong> songs;
    const QStringList titles { u"Morning Light"_s, u"晴天"_s,
        u"A Very Long Title That Does Not Fit Into One Row Of The List At All"_s, u"Unknown Track"_s, u"Harbour"_s,
        u"夜曲"_s, u"Blue Hour"_s, u"Northern Lines"_s };
    for (int i = 0; i < titles.size(); ++i) {
        LibrarySong song = numberedSong(i);
        song.title = titles.at(i);
        // Artists and albums alternate between Latin and Chinese text, so both scripts are laid
        // out in one list. Song 4 has no album at all.
        song.artists = { i % 2 ? u"周杰伦"_s : u"The Quiet Owls"_s };
        song.album = i == 4 ? QString() : (i % 2 ? u"叶惠美"_s : u"Evening Songs"_s);
        // Every third song, 0, 3 and 6, is a flac at 1411 and the others are mp3 at 320, so rows
        // with different format texts stand next to each other.
        song.suffix = i % 3 ? u"mp3"_s : u"flac"_s;
        song.bitRate = i % 3 ? 320 : 1411;
        song.size = 7'340'032;
        song.playCount = i == 5 ? 0 : 2;
        // Every song gets a local record, but for most it names no file. A record alone must not
        // show the cached mark.
        song.localSongInfo = LocalSongInfo {};
        song.localSongInfo->id = song.rowId;
        if (i == 1 || i == 6) {
            song.localSongInfo->cachedFilePath = song.rowId + u".mp3"_s;
            song.localSongInfo->fileSize = 7'340'032;
        }
        if (i == 0 || i == 1 || i == 7)
            song.starred = QDateTime::currentDateTime();
        // Song 3 has neither size nor length, which puts a row with those values missing beside
        // complete ones.
        if (i == 3) {
            song.size = 0;
            song.duration = 0;
        }
        // Two discs, as an album list numbers them; shown only there.
        song.discNumber = i < 4 ? 1 : 2;
        // Songs 0 to 3 are tracks 1 to 4 of the first disc and songs 4 to 6 are tracks 1 to 3 of
        // the second. Song 7 becomes 7 - 3 + 100 = 104, a three-digit number that needs the most
        // room beside its badge.
        song.track = i < 4 ? i + 1 : i - 3 + (i == 7 ? 100 : 0);
        songs.append(song);
    }
    return songs;
}

// A source without a library or server: it answers from showcase() without waiting, so the pages
// under test always have the same eight songs.
class ShowcaseSource : public SongListSource
{
public:
    SongSourceSettings settings() const override { return {}; }
    QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest request) override
    {
        PagedList<SongListItem> page;
        page.page = request.page;
        page.pageSize = request.pageSize;
        page.total = showcase().size();
        // The total is given with each answer, but songs come with page 1 alone. A request for a
        // further page gets an empty one and cannot double the rows.
        if (request.page == 1) {
            for (const LibrarySong& song : showcase())
                page.items.append(song);
        }
        co_return page;
    }
    // Nothing to add, because showcase() has already given its songs their local records.
    QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>&) override { co_return; }
    QCoro::Task<QList<LibrarySong>> findSongs(QStringList rowIds) override
    {
        // The result follows the order of the showcase and not that of the ids asked for. Ids it
        // does not know are left out.
        QList<LibrarySong> found;
        for (const LibrarySong& song : showcase()) {
            if (rowIds.contains(song.rowId))
                found.append(song);
        }
        co_return found;
    }
};

// Counts every request the engine's network makes.
class CountingNetwork : public QQmlNetworkAccessManagerFactory
{
public:
    class Manager : public QNetworkAccessManager
    {
    public:
        Manager(std::atomic<int>& count, QObject* parent)
            : QNetworkAccessManager(parent)
            , m_count(count)
        {
        }

    protected:
        // Gets, posts and the other calls of a QNetworkAccessManager all pass through this virtual
        // method, so one override counts them. The count goes up before the request is sent, so
        // one that fails later is counted too.
        QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
        {
            ++m_count;
            return QNetworkAccessManager::createRequest(op, request, data);
        }

    private:
        // Refers to the factory's counter, so the factory has to outlive the managers it made.
        std::atomic<int>& m_count;
    };
    // The engine may ask for managers from more than one thread, which is why the counter they
    // share is atomic. The parent owns the new manager.
    QNetworkAccessManager* create(QObject* parent) override { return new Manager(requests, parent); }
    std::atomic<int> requests { 0 };
};

// Drawn as rich text, this would fetch an image and show bold letters. Drawn as plain text, it
// shows the tags and asks the network for nothing.
const QString hostileText = u"<img src=\"http://127.0.0.1:9/evil.png\"><b>bold</b>"_s;

// Songs whose every text is markup.
class HostileSource : public ShowcaseSource
{
public:
    // Keeps the id of song 0, s0000, which the details route in the test asks for. Title, artists,
    // album, album artists and path all hold the markup.
    static LibrarySong song()
    {
        LibrarySong s = numberedSong(0);
        s.title = hostileText;
        s.artists = { hostileText };
        s.album = hostileText;
        s.albumArtists = { hostileText };
        s.path = hostileText;
        s.size = 1000;
        return s;
    }
    // Does not look at the page number: the total is 1, so the list is complete after the first
    // answer and no second page is due.
    QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest request) override
    {
        PagedList<SongListItem> page;
        page.page = request.page;
        page.pageSize = request.pageSize;
        page.total = 1;
        page.items.append(song());
        co_return page;
    }
    QCoro::Task<QList<LibrarySong>> findSongs(QStringList) override { co_return QList<LibrarySong> { song() }; }
};

// The application's root window over fakes. The constructor builds the shell and the song
// services, installs both on the engine and loads the QML; a test then opens a page through the
// shell's router and looks its items up by object name.
class SongsWindow : public qmltest::WindowProbe
{
public:
    SongsWindow(AppLanguage language, bool dark,
        std::shared_ptr<SongListSource> source = std::make_shared<ShowcaseSource>(),
        const std::function<void(SongLists::Services&, QQmlEngine&)>& customise = {})
    {
        qmltest::registerTypesOnce();
        // Set before the shell and the QML are created, so their texts start out in the language
        // under test. The setting is global, which is why the destructor puts English back for the
        // next test.
        setCurrentLanguage(language);
        Shell::Parts parts;
        // These are plain pointers to members of this object, which therefore have to be declared
        // above the shell.
        parts.links = &links;
        parts.servers = &serverList;
        shell = std::make_unique<Shell>(std::move(parts));
        shell->theme()->apply(QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        shell->installOn(engine);
        server.type = MusicServerType::navidrome;
        files.settings.themeSettings.powerSaveMode = true;
        // The playing queue has the id all_music, the same key songListQueueKey gives the list of
        // all songs. Together with the current song set below, it ties the playback to that list.
        PlayQueue playing;
        playing.id = u"all_music"_s;
        playback.requests.append(playing);
        SongLists::Services services { .source = std::move(source),
            .scheduler = &shell->scheduler(),
            .server = server,
            .playback = playback,
            .prompts = shell->prompts(),
            .frame = frame,
            .settings = &files.settings,
            .year = 2026 };
        // The details page shows song 1 with the further fields filled in, so its rows have values
        // to lay out. Library and server give the same song.
        LibrarySong detailed = showcase().at(1);
        detailed.path = u"/music/周杰伦/叶惠美/02 晴天.mp3"_s;
        detailed.year = 2003;
        detailed.track = 2;
        detailed.duration = 269;
        detailed.albumGain = -7.25;
        detailed.trackPeak = 0.988;
        detailSources.library = detailed;
        detailSources.server = detailed;
        services.details = SongDetailsServices(
            detailSources, server, Connectivity::none(), UserPrompts::none(), Navigation::none(), bus, nullptr);
        // The last point at which a test can change things: the services have not been handed to
        // SongLists yet and the engine has loaded nothing, so a network factory set here covers
        // the first page as well.
        if (customise)
            customise(services, engine);
        lists = std::make_unique<SongLists>(services);
        lists->installOn(engine);
        // Song 1 becomes the current one and is set to playing, which gives the list its one
        // playing mark.
        state.setCurrentEntry(songFromDbRow(showcase().at(1)));
        state.setPlaying(true);
        // Comes after both installOn calls, because the QML starts using what they provide as soon
        // as it is loaded.
        engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        window = qmltest::showRootWindow(engine, QSize(1000, 640));
    }
    ~SongsWindow() { setCurrentLanguage(AppLanguage::english); }

    // The items of that name that are drawn.
    qsizetype shownCount(const QString& name) const
    {
        const auto all = findAll(name);
        return std::count_if(all.cbegin(), all.cend(), [](QQuickItem* item) { return item->isVisible(); });
    }

    FakeSongDetailsSources detailSources;
    EventBus bus;
    FakeCurrentServer server;
    FakePlaybackControl playback;
    // A reference into the playback fake, so it has to stay declared after it.
    PlaybackState& state = playback.playbackState;
    // What the lists hand the control bar while songs are selected.
    FakeSongListFrame frame;
    TestSettings files;
    // Declared before the shell, which uses them until it goes: the links it
    // would open and the configured servers.
    FakeLinkOpener links;
    FakeServerList serverList = FakeServerList::one();
    std::unique_ptr<Shell> shell;
    std::unique_ptr<SongLists> lists;
    // Declared last so that it is destroyed first: the QML objects go while the shell and the
    // lists they use still exist.
    QQmlApplicationEngine engine;
};

} // namespace

using SongListScreens = qmltest::WarningsTest;

TEST_F(SongListScreens, TheLibrarysSongsWithTheirMarksInEveryThemeAndLanguage)
{
    // Four windows are built one after the other, light and dark in English and Chinese. Each is
    // gone before the next begins, and the variant name marks its failures and screenshots.
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            const std::string variant
                = (dark ? "dark-"s : "light-"s) + (language == AppLanguage::chinese ? "zh" : "en");
            SongsWindow view(language, dark);
            ASSERT_NE(view.window, nullptr);
            ASSERT_TRUE(view.shell->router()->push(u"/songs?type=all_music&pageTitle=Songs"_s));
            ASSERT_TRUE(waitUntil([&] { return view.shownCount(u"songTile"_s) == showcase().size(); }, 20s)) << variant;
            // The rows are there but may still be moving or fading in. The pause lets the layout
            // come to rest before anything is measured.
            waitUntil([] { return false; }, 400ms);

            const auto titles = view.findAll(u"songTileTitle"_s);
            ASSERT_EQ(titles.size(), showcase().size());
            for (QQuickItem* title : titles) {
                const QRectF inRow = view.box(title);
                // Song 2 has a title far too long for a row. It has to end inside the window, and
                // the marks beside the titles may not squeeze any of them to almost nothing.
                EXPECT_GT(inRow.width(), 100) << variant;
                EXPECT_LE(inRow.right(), view.window->width()) << variant;
            }
            EXPECT_EQ(view.shownCount(u"songTilePlaying"_s), 1) << variant << ": one playing mark";
            EXPECT_EQ(view.shownCount(u"songTileCached"_s), 2) << variant;
            EXPECT_EQ(view.shownCount(u"songTileStar"_s), 3) << variant;
            // The header's play text is drawn whole next to its buttons.
            const auto header = view.findAll(u"headerPlayText"_s);
            ASSERT_EQ(header.size(), 1);
            EXPECT_FALSE(header.first()->property("truncated").toBool()) << variant;
            const QRectF headerBox = view.box(header.first());
            for (QQuickItem* button : view.findAll(u"headerMultiSelect"_s))
                EXPECT_LE(headerBox.right(), view.box(button).left()) << variant;

            const QString shots = qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
            view.shoot(shots, u"songs-"_s + QString::fromStdString(variant));

            // The mobile-network question: its three buttons drawn whole, one under the other.
            OverlayPanelViewModel* panel = view.shell->frame()->overlayPanel();
            // The task is kept and not awaited while the panel is open for measuring. hidePanel
            // below closes it again.
            auto asked = panel->showPanel({ nullptr, QUrl(u"qrc:/Tolvane/MobileStreamDialog.qml"_s), {} }, true);
            view.settle(400ms);
            // Holds the bottom edge of the previous button. Each next one has to start at or below
            // it, which checks their order and that they do not overlap in one go.
            double below = 0;
            for (const QString& name : { u"mobileStreamLift"_s, u"mobileStreamOnce"_s, u"mobileStreamCancel"_s }) {
                QQuickItem* button = view.find(name);
                ASSERT_NE(button, nullptr) << variant;
                const QRectF place = view.box(button);
                EXPECT_GE(place.top(), below) << variant;
                EXPECT_LE(place.bottom(), view.window->height()) << variant;
                below = place.bottom();
            }
            view.shoot(shots, u"mobile-stream-"_s + QString::fromStdString(variant));
            runTask(panel->hidePanel());
        }
    }
}

// An album's list: each number carries its disc badge beside it, never over it.
TEST_F(SongListScreens, AnAlbumsDiscBadgesStandBesideTheTrackNumbers)
{
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            const std::string variant
                = (dark ? "dark-"s : "light-"s) + (language == AppLanguage::chinese ? "zh" : "en");
            SCOPED_TRACE(variant);
            SongsWindow view(language, dark);
            ASSERT_NE(view.window, nullptr);
            ASSERT_TRUE(view.shell->router()->push(u"/songs?type=album&id=al1&pageTitle=Evening"_s));
            // Seven of the eight rows are enough here, so one row may go without a badge.
            ASSERT_TRUE(waitUntil([&] { return view.shownCount(u"songTileDisc"_s) >= showcase().size() - 1; }, 5s));
            waitUntil([] { return false; }, 300ms);
            int checked = 0;
            for (QQuickItem* tile : view.findAll(u"songTile"_s)) {
                auto* number = tile->findChild<QQuickItem*>(u"songTileNumber"_s);
                auto* disc = tile->findChild<QQuickItem*>(u"songTileDisc"_s);
                // Rows that show no number or no badge have nothing to compare. They are skipped,
                // and the count at the end makes sure that enough rows were really measured.
                if (!number || !disc || !number->isVisible() || !disc->isVisible())
                    continue;
                ++checked;
                EXPECT_FALSE(number->property("truncated").toBool());
                // Rectangles that merely touch do not count as intersecting, so a badge may stand
                // right against its number. Track 104 is the tightest case.
                EXPECT_FALSE(view.box(number).intersects(view.box(disc)))
                    << number->property("text").toString().toStdString();
                // Still in the number's place, clear of the title.
                EXPECT_LE(view.box(disc).right(), view.box(tile->findChild<QQuickItem*>(u"songTileTitle"_s)).left());
            }
            // Without this lower limit the test would pass even if every row had been skipped
            // above.
            EXPECT_GE(checked, 6);
            view.shoot(qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR)),
                u"album-songs-"_s + QString::fromStdString(variant));
        }
    }
}

// Walked down with the arrow key, the page asks for the next page near its end
// each time, until every song is there.
TEST_F(SongListScreens, WalkingDownTheListLoadsTheNextPagesUntilItIsWhole)
{
    auto source = std::make_shared<FakeSongSource>();
    // 250 songs are pages of 100, 100 and 50, so the walk has to bring in two more pages after the
    // first.
    source->count = 250;
    SongsWindow view(AppLanguage::english, false, source);
    ASSERT_NE(view.window, nullptr);
    ASSERT_TRUE(view.shell->router()->push(u"/songs?type=all_music&pageTitle=Songs"_s));
    QQuickItem* list = nullptr;
    // A loaded machine may already have asked for the second page.
    ASSERT_TRUE(
        waitUntil([&] { return (list = view.find(u"songList"_s)) && list->property("count").toInt() >= 100; }, 60s));
    // Key presses go to the item with the focus, so without this the arrow key would not move the
    // list.
    list->forceActiveFocus();
    // Going from the first row to the last of 250 takes 249 presses. The limit of 300 leaves some
    // room and still ends the loop when paging gets stuck.
    for (int step = 0; step < 300 && list->property("count").toInt() < 250; ++step) {
        QTest::keyClick(view.window, Qt::Key_Down);
        // Lets events run between two presses, so that a requested page can arrive while the walk
        // goes on.
        view.settle(5ms);
    }
    EXPECT_EQ(list->property("count").toInt(), 250) << "at row " << list->property("currentIndex").toInt();
}

// A title, artist or album that holds markup is shown as its text: nothing is
// fetched for it, on the list or on the details page.
TEST_F(SongListScreens, ServerTextWithMarkupIsShownAsTextAndLoadsNothing)
{
    // The counter and the details source are declared before the window and so outlive its engine,
    // which holds pointers to both.
    CountingNetwork network;
    FakeSongDetailsSources hostile;
    hostile.library = HostileSource::song();
    hostile.server = HostileSource::song();
    auto customise = [&](SongLists::Services& services, QQmlEngine& engine) {
        engine.setNetworkAccessManagerFactory(&network);
        services.details.sources = &hostile;
    };
    SongsWindow view(AppLanguage::english, false, std::make_shared<HostileSource>(), customise);
    ASSERT_NE(view.window, nullptr);
    // The page title in the route is a percent-encoded image tag as well, so the heading is tested
    // together with the row.
    ASSERT_TRUE(view.shell->router()->push(
        u"/songs?type=album&pageTitle=%3Cimg%20src%3D%22http%3A%2F%2F127.0.0.1%3A9%2Fx.png%22%3E&id=al1"_s));
    ASSERT_TRUE(waitUntil([&] { return view.shownCount(u"songTile"_s) == 1; }, 20s));
    view.settle(500ms);
    const auto titles = view.findAll(u"songTileTitle"_s);
    ASSERT_EQ(titles.size(), 1);
    // Shows that the text arrives unchanged. Whether it is also drawn as plain text is shown by
    // the request count at the end.
    EXPECT_EQ(titles.first()->property("text").toString(), hostileText);
    ASSERT_TRUE(view.shell->router()->push(u"/song_info?id=s0000"_s));
    QQuickItem* value = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Looks for a visible value that equals the whole markup. If the details page had
            // stripped or changed the tags, none would match and the wait would run out.
            for (QQuickItem* item : view.findAll(u"songDetailValue"_s)) {
                if (item->isVisible() && item->property("text").toString() == hostileText)
                    value = item;
            }
            return value != nullptr;
        },
        20s));
    view.settle(500ms);
    waitUntil([&] { return (network.requests.load()) == (0); }, 20s);
    // The counter is not reset between the two pages, so this covers the list and the details
    // together. Any image fetched through the engine would fail it, even one that could not be
    // reached.
    EXPECT_EQ(network.requests.load(), 0);
}

// The page's toolbar in every theme and language: a filter in force shows as a
// chip beside the filled filter button, the sort dialog marks the sort in
// force, the "More" menu lists its entries, and the details page shows its
// sections; nothing of them runs off the window.
TEST_F(SongListScreens, TheToolbarMenusAndTheDetailsPageInEveryThemeAndLanguage)
{
    const QString shots = qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            const QString variant
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SongsWindow view(language, dark);
            ASSERT_NE(view.window, nullptr);
            ASSERT_TRUE(view.shell->router()->push(u"/songs?type=all_music&pageTitle=Songs"_s));
            ASSERT_TRUE(waitUntil([&] { return view.shownCount(u"songTile"_s) == showcase().size(); }, 20s));
            SongListPageModel* model = nullptr;
            // The model belongs to the open page, so it is searched by type below the engine's
            // root objects, and only after the rows have appeared.
            for (QObject* root : view.engine.rootObjects()) {
                if (!model)
                    model = root->findChild<SongListPageModel*>();
            }
            ASSERT_NE(model, nullptr);

            // The filter is chosen on the model directly, so the test measures the toolbar and
            // does not depend on the filter menu.
            model->chooseFilter(u"starred"_s);
            view.settle(400ms);
            QQuickItem* chip = view.find(u"songsFilterChip"_s);
            QQuickItem* field = view.find(u"songsSearchField"_s);
            QQuickItem* filter = view.find(u"songsFilterButton"_s);
            ASSERT_TRUE(chip && field && filter);
            EXPECT_TRUE(chip->isVisible());
            // Search field, chip and filter button have to follow each other from left to right.
            // The one pixel allowed covers rounding of the positions.
            EXPECT_LE(view.box(field).right(), view.box(chip).left() + 1) << variant.toStdString();
            EXPECT_LE(view.box(chip).right(), view.box(filter).left() + 1) << variant.toStdString();
            EXPECT_LE(view.box(filter).right(), view.window->width()) << variant.toStdString();
            view.shoot(shots, u"songs-filter-"_s + variant);

            model->chooseMoreEntry(u"sort"_s);
            ASSERT_TRUE(waitUntil([&] { return !view.findAll(u"actionEntry"_s).isEmpty(); }, 20s));
            view.settle(400ms);
            const auto rows = view.findAll(u"actionEntry"_s);
            // Fixes the number of entries in the sort dialog for this list. Adding or removing a
            // sort there means changing it here.
            EXPECT_EQ(rows.size(), 8) << variant.toStdString();
            for (QQuickItem* row : rows)
                EXPECT_LE(view.box(row).right(), view.window->width() + 1) << variant.toStdString();
            view.shoot(shots, u"songs-sort-"_s + variant);
            // The panel has to be closed before the next menu opens, or the dialog would still lie
            // over the page in the next screenshot.
            runTask(view.shell->frame()->overlayPanel()->hidePanel());
            view.settle(300ms);

            QQuickItem* page = view.find(u"songsPage"_s);
            ASSERT_NE(page, nullptr);
            // The menu is opened by calling the page's QML function by name. A misspelt name just
            // makes invokeMethod return false, and the check for the menu's header is what would
            // notice it.
            QMetaObject::invokeMethod(page, "openMoreMenu");
            view.settle(400ms);
            QQuickItem* header = view.find(u"songsMoreMenuHeader"_s);
            ASSERT_NE(header, nullptr);
            EXPECT_TRUE(header->isVisible());
            view.shoot(shots, u"songs-more-"_s + variant);
            QTest::keyClick(view.window, Qt::Key_Escape);
            view.settle(300ms);

            // s0001 is the song the window's details source was filled with, so the page that
            // opens has its values.
            ASSERT_TRUE(view.shell->router()->push(u"/song_info?id=s0001"_s));
            ASSERT_TRUE(waitUntil([&] { return view.findAll(u"songDetailsSection"_s).size() == 3; }, 20s));
            view.settle(400ms);
            for (QQuickItem* value : view.findAll(u"songDetailValue"_s)) {
                // A hidden value may have no useful position, so just the visible ones have to end
                // inside the window.
                if (value->isVisible()) {
                    EXPECT_LE(view.box(value).right(), view.window->width()) << variant.toStdString();
                }
            }
            view.shoot(shots, u"song-details-"_s + variant);
        }
    }
}

// In multi-select mode the header holds "Select All" and "Finished", the rows
// their check boxes, and the selection bar one button per action of the list.
TEST_F(SongListScreens, MultiSelectSwapsTheHeaderAndFillsTheSelectionBar)
{
    SongsWindow view(AppLanguage::english, false, std::make_shared<ShowcaseSource>());
    // Reads the frame's pointer anew at each call, because the bar is handed over and taken back
    // while the test runs.
    auto published = [&] { return view.frame.selectionBar.data(); };
    ASSERT_NE(view.window, nullptr);
    ASSERT_TRUE(view.shell->router()->push(u"/songs?type=song_list&pageTitle=Mix&id=p1"_s));
    ASSERT_TRUE(waitUntil([&] { return view.shownCount(u"songTile"_s) == showcase().size(); }, 20s));
    QQuickItem* multi = view.find(u"headerMultiSelect"_s);
    ASSERT_NE(multi, nullptr);
    // Emits the button's clicked signal by name, which runs its handler without needing the
    // button's place on the screen.
    QMetaObject::invokeMethod(multi, "clicked");
    view.settle(300ms);
    waitUntil([&] { return published() != nullptr; }, 20s);
    ASSERT_NE(published(), nullptr);
    EXPECT_EQ(published()->objectName(), u"songSelectionBar"_s);
    EXPECT_TRUE(view.find(u"headerSelectAll"_s)->isVisible());
    EXPECT_TRUE(view.find(u"headerFinished"_s)->isVisible());
    QStringList buttons;
    // Walks the drawn children level by level, since items created by QML need not be QObject
    // children of the item they are drawn in.
    QList<QQuickItem*> items { qobject_cast<QQuickItem*>(published()) };
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeFirst();
        // The prefix "selection_" has ten characters, so mid(10) leaves the action's name:
        // "selection_download" becomes "download".
        if (item->objectName().startsWith(u"selection_"_s))
            buttons.append(item->objectName().mid(10));
        items += item->childItems();
    }
    // Sorted because the test is about which actions are offered, not the order in which the bar
    // shows them.
    buttons.sort();
    EXPECT_EQ(buttons,
        (QStringList { u"addToPlaylist"_s, u"deleteFiles"_s, u"download"_s, u"removeFromPlaylist"_s, u"unstar"_s }));
    // Leaving the mode has to undo both sides: the frame loses the bar, and the header hides
    // "Select All" again.
    QMetaObject::invokeMethod(view.find(u"headerFinished"_s), "clicked");
    view.settle(300ms);
    waitUntil([&] { return published() == nullptr; }, 20s);
    EXPECT_EQ(published(), nullptr);
    EXPECT_FALSE(view.find(u"headerSelectAll"_s)->isVisible());
}
