#include "home/HomeViewModel.h"

#include "browse/SongSource.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "library/repository/FakeLibraryClient.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "support/FakeCurrentServer.h"
#include "support/LibraryFileTest.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The home lists are filled by the home's own loads; their source is never asked.
class UnusedSource : public SongListSource
{
public:
    SongSourceSettings settings() const override { return {}; }
    QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest) override { co_return std::nullopt; }
    QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>&) override { co_return; }
    QCoro::Task<QList<LibrarySong>> findSongs(QStringList) override { co_return {}; }
};

// Two libraries of one library file: "a" and "b" of the same kind, not in
// direct mode, so every home list is read from the file.
class HomeLists : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        prefs = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        settings = std::make_unique<AppSettings>(*prefs, credentials);
        storeLibrary(clientA, u"A"_s, 24, 60);
        storeLibrary(clientB, u"B"_s, 3, 60);
    }

    void storeLibrary(const FakeLibraryClient& client, const QString& prefix, int albums, int songs)
    {
        QList<LibraryAlbum> rows;
        for (int i = 0; i < albums; ++i) {
            Album album(enumName(client.kind), client.server().id, client.section);
            album.id = prefix + u"al"_s + QString::number(i);
            album.title = prefix + u" Album "_s + QString::number(i);
            album.artists = { prefix + u" Artist"_s };
            album.year = 1990 + i;
            album.createdTime = QDateTime::fromSecsSinceEpoch(1700000000 + i);
            rows.append(libraryAlbumFromAlbum(album));
        }
        runTask(repository->saveAlbumRows(rows));
        QList<LibrarySong> list;
        for (int i = 0; i < songs; ++i) {
            Song song = client.song(prefix + u"s"_s + QString::number(i), prefix + u" Song "_s + QString::number(i));
            song.duration = 200;
            list.append(librarySongFromSong(song));
        }
        runTask(repository->saveSongs(list));
    }

    std::unique_ptr<HomeViewModel> makeModel()
    {
        HomeContext context(services.currentLibrary(), server);
        context.bus = &bus;
        context.settings = settings.get();
        context.clock = [this] { return now; };
        context.randomText = [this](int count) { return QString(count, QChar(u'a' + (draws++ % 26))); };
        context.songLists.source = &source;
        return std::make_unique<HomeViewModel>(std::move(context));
    }

    static void waitIdle(HomeViewModel& model)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.loadingCount() == 0; }, 20000));
    }

    static QStringList titles(const std::optional<QList<LibraryAlbum>>& albums)
    {
        QStringList out;
        for (const LibraryAlbum& album : albums.value_or(QList<LibraryAlbum> {}))
            out.append(album.title);
        return out;
    }

    QString storedSeed() const
    {
        PreferencesStore reread(dir.filePath(u"prefs.ini"_s));
        const auto group = reread.readSettingsGroup<DataFetchSettings>(
            u"data_fetch_settings"_s, [](const QJsonObject& o) { return DataFetchSettings::fromJson(o); });
        return group ? group->suggestionListId : QString();
    }

    EventBus bus;
    MemoryCredentialStore credentials;
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<AppSettings> settings;
    UnusedSource source;
    FakeLibraryClient clientA { MusicServerType::navidrome, u"a"_s, false };
    FakeLibraryClient clientB { MusicServerType::navidrome, u"b"_s, false };
    // The current client is one of the two; none at first.
    FakeCurrentServer server;
    void point(MusicServerClient* client)
    {
        server.currentClient = std::shared_ptr<MusicServerClient>(std::shared_ptr<void>(), client);
    }
    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(9, 30));
    int draws = 0;
};

TEST_F(HomeLists, WithoutAServerNothingLoads)
{
    auto model = makeModel();
    model->loadHomeSections();
    EXPECT_EQ(model->loadingCount(), 0);
    EXPECT_FALSE(model->recentlyAddedAlbums().has_value());
    EXPECT_FALSE(model->randomAlbums().has_value());
    EXPECT_EQ(model->dailySongs()->songs()->count(), 0);
    EXPECT_EQ(settings->dataFetchSettings.suggestionListId, QString());
}

TEST_F(HomeLists, LoadsEverySectionOnceAndRefusesASecondStartWhileRunning)
{
    point(&clientA);
    auto model = makeModel();
    QAbstractItemModelTester tester(model->recentlyAddedRows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(model->isHomeLoading()) << "the construction starts the loaders";
    // Loads that answer at once finish inside the start, so starts are counted
    // as the rises of the counter.
    int starts = 0;
    int last = model->loadingCount();
    QObject::connect(model.get(), &HomeViewModel::loadingCountChanged, [&] {
        starts += model->loadingCount() > last ? 1 : 0;
        last = model->loadingCount();
    });
    model->loadHomeSections();
    EXPECT_EQ(starts, 0) << "a second start while loaders run starts nothing";
    // The counter reaches 0 only once every list holds its answer.
    QList<int> dailyAtIdle;
    QObject::connect(model.get(), &HomeViewModel::loadingCountChanged, [&] {
        if (model->loadingCount() == 0)
            dailyAtIdle.append(model->dailyRows()->count());
    });
    waitIdle(*model);
    EXPECT_EQ(dailyAtIdle, QList<int> { 50 });

    const QStringList added = titles(model->recentlyAddedAlbums());
    ASSERT_EQ(added.size(), HomeViewModel::sectionPageSize);
    EXPECT_EQ(added.first(), u"A Album 23"_s) << "newest first";
    EXPECT_EQ(model->recentlyAddedRows()->count(), 20);
    EXPECT_EQ(titles(model->randomAlbums()).size(), 20);
    EXPECT_EQ(model->dailySongs()->songs()->count(), 50);
    EXPECT_EQ(model->dailyRows()->count(), 50);
    EXPECT_EQ(model->dailyDate(), u"2026-12-17"_s);
    EXPECT_TRUE(model->dailyRecommendedSource().id.startsWith(u"2026-12-17 "_s));
    EXPECT_FALSE(model->recentAlbums().has_value()) << "song mode leaves the album lists alone";

    // The daily list alone ignores the guard: it reloads while the others run.
    starts = 0;
    model->loadHomeSections();
    EXPECT_EQ(starts, 5) << "an idle model starts all five";
    model->loadDailyRecommendations();
    EXPECT_EQ(starts, 6);
    waitIdle(*model);
    // The songs page's event reloads it as well.
    starts = 0;
    bus.fire(RecommendationsRefreshedEvent {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts == 1; }, 5000));
    waitIdle(*model);

    // The album rows lead to the album's list, with the year, or "Unknown" before 1971.
    const QString location = model->albumLocation(HomeViewModel::RecentlyAddedSection, 0);
    EXPECT_TRUE(location.startsWith(u"/songs?type=album"_s)) << location.toStdString();
    EXPECT_TRUE(location.contains(u"year%3A%202013"_s) || location.contains(u"year:%202013"_s)
        || location.contains(u"year: 2013"_s))
        << location.toStdString();
    EXPECT_EQ(albumYearText(1970, true), u"year: Unknown"_s);
    EXPECT_EQ(albumYearText(1970, false), u"year: 1970"_s);

    // Album mode: the played rows become album rows at once, filled by the next load.
    settings->personalizationSettings.homeSuggestionType = HomeSuggestionType::album;
    EXPECT_TRUE(model->albumMode());
    model->loadHomeSections();
    waitIdle(*model);
    EXPECT_TRUE(model->recentAlbums().has_value());
    EXPECT_TRUE(model->frequentAlbums().has_value());
}

TEST_F(HomeLists, DailySeedChangesOncePerDayAndOnEveryRefresh)
{
    settings->dataFetchSettings.suggestionListId = u"2026-12-16 yesterday1"_s;
    point(&clientA);
    auto model = makeModel();
    waitIdle(*model);
    const QString today = settings->dataFetchSettings.suggestionListId;
    EXPECT_EQ(today, u"2026-12-17 aaaaaaaaa"_s);
    EXPECT_EQ(storedSeed(), today) << "the new seed is saved";

    model->loadDailyRecommendations();
    waitIdle(*model);
    EXPECT_EQ(settings->dataFetchSettings.suggestionListId, today) << "the same day keeps its seed";

    model->refreshHome();
    const QString first = settings->dataFetchSettings.suggestionListId;
    waitIdle(*model);
    model->refreshHome();
    waitIdle(*model);
    EXPECT_EQ(first, u"2026-12-17 bbbbbbbbb"_s);
    EXPECT_EQ(settings->dataFetchSettings.suggestionListId, u"2026-12-17 ccccccccc"_s);
    EXPECT_EQ(storedSeed(), u"2026-12-17 ccccccccc"_s);

    // The next day's first load draws again.
    now = now.addDays(1);
    model->loadDailyRecommendations();
    waitIdle(*model);
    EXPECT_TRUE(settings->dataFetchSettings.suggestionListId.startsWith(u"2026-12-18 "_s));
}

// The library is replaced while the five loaders of the old one are out: none
// of their answers reaches the lists, the counter is 0 at once and stays
// there, and the next load shows the new library only.
TEST_F(HomeLists, ALibrarySwitchMidLoadDropsTheOldLibrarysAnswers)
{
    point(&clientA);
    auto model = makeModel();
    ASSERT_TRUE(model->isHomeLoading());
    point(&clientB);
    // What the start-up's reset of a replaced library runs.
    model->reset();
    EXPECT_EQ(model->loadingCount(), 0);
    EXPECT_TRUE(model->recentlyAddedAlbums().has_value() && model->recentlyAddedAlbums()->isEmpty());

    // Let the old answers come in.
    QList<int> counts;
    QObject::connect(model.get(), &HomeViewModel::loadingCountChanged, [&] { counts.append(model->loadingCount()); });
    QTest::qWait(300);
    runTask(db->query(u"SELECT 1"_s, {}));
    QTest::qWait(50);
    EXPECT_TRUE(counts.isEmpty()) << "a load of the old library leaves the counter alone";
    EXPECT_EQ(titles(model->recentlyAddedAlbums()), QStringList {});
    EXPECT_EQ(model->dailySongs()->songs()->count(), 0);
    EXPECT_EQ(model->recentlyAddedRows()->count(), 0);

    int starts = 0;
    int last = 0;
    QObject::connect(model.get(), &HomeViewModel::loadingCountChanged, [&] {
        starts += model->loadingCount() > last ? 1 : 0;
        last = model->loadingCount();
    });
    model->loadHomeSections();
    EXPECT_EQ(starts, 5) << "the next start runs all five";
    waitIdle(*model);
    EXPECT_EQ(titles(model->recentlyAddedAlbums()), (QStringList { u"B Album 2"_s, u"B Album 1"_s, u"B Album 0"_s }));
    EXPECT_EQ(titles(model->randomAlbums()).size(), 3);
    for (const QString& title : titles(model->randomAlbums()))
        EXPECT_TRUE(title.startsWith(u"B "_s)) << title.toStdString();
    EXPECT_EQ(model->dailySongs()->songs()->count(), 50);

    // The event of a replaced library empties the lists.
    bus.fire(LibraryReloadEvent { false });
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->recentlyAddedRows()->count() == 0; }, 5000));
    EXPECT_EQ(model->dailySongs()->songs()->count(), 0);
}

// A read that throws (here: the album table is gone) still brings the counter
// back, and the other sections fill.
TEST_F(HomeLists, AFailedReadStillLowersTheCounter)
{
    rows(u"DROP TABLE album"_s);
    point(&clientA);
    auto model = makeModel();
    waitIdle(*model);
    EXPECT_EQ(model->loadingCount(), 0);
    EXPECT_FALSE(model->recentlyAddedAlbums().has_value());
    EXPECT_EQ(model->dailySongs()->songs()->count(), 50);
    EXPECT_TRUE(logText().contains(u"首页专辑加载失败"_s));
}

TEST(HomeGrid, DailyColumnsByWidth)
{
    const std::pair<double, int> cases[] = { { 250, 1 }, { 299, 1 }, { 650, 2 }, { 1200, 3 }, { 3000, 3 }, { 0, 1 } };
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(HomeViewModel::dailyColumns(width), columns) << width;
}

} // namespace
