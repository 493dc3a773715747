#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/Pinyin.h"
#include "library/LibraryFilters.h"
#include "library/LibrarySchema.h"
#include "library/LibrarySearchIndex.h"
#include "library/LibrarySort.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/SongRepository.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int songCount = 100'000;
constexpr int pageSize = 100;
const QString serverId = u"1712345678901"_s;
const QString sectionId = u"lib-1"_s;

const QStringList titles { u"晴天"_s, u"Track 2"_s, u"七里香 (Live 2004)"_s, u"Love Story"_s, u"第10话 告白气球"_s,
    u"Yellow"_s };
const QStringList suffixes { u"flac"_s, u"mp3"_s, u"m4a"_s, u"opus"_s };

// A library as a sync writes it: full rows, a tenth of them with local data.
QList<LibrarySong> librarySongs()
{
    QList<LibrarySong> result;
    result.reserve(songCount);
    const QDateTime created(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    for (int n = 0; n < songCount; ++n) {
        const QString id = QString::number(n);
        Song song(u"jellyfin"_s, serverId, sectionId);
        song.id = u"e"_s + id;
        song.title = titles[n % titles.size()] + u' ' + id;
        song.album = u"叶惠美 "_s + QString::number(n / 10);
        song.artists = { u"周杰伦"_s, u"Guest "_s + QString::number(n % 500) };
        song.albumArtists = { u"周杰伦"_s };
        song.discNumber = 1;
        song.track = n % 12 + 1;
        song.year = 1960 + n % 60;
        song.coverArtId = u"c"_s + id;
        song.size = 30'000'000 + n;
        song.contentType = u"audio/flac"_s;
        song.suffix = suffixes[n % suffixes.size()];
        if (n % 5 == 0)
            song.starred = created;
        song.duration = 60 + n % 400;
        song.bitRate = 320;
        song.path = u"/music/"_s + QString::number(n % 300) + u'/' + QString::number(n / 10) + u'/' + id + u".flac"_s;
        song.playCount = n % 7;
        song.createTime = created.addSecs(n);
        song.albumId = u"al"_s + QString::number(n / 10);
        song.artistIds = { u"ar1"_s, u"ar"_s + QString::number(2 + n % 500) };
        song.albumArtistIds = { u"ar1"_s };
        song.type = u"Audio"_s;
        song.rating = n % 11;
        song.mediaSourceId = u"ms"_s + id;
        songSortKeys(song);
        LibrarySong row = librarySongFromSong(song, u"sync-1"_s);
        if (n % 10 == 0) {
            LocalSongInfo local;
            local.cachedFilePath = u"/cache/"_s + id + u".flac"_s;
            local.savedLyrics = u"[00:01.00]line"_s;
            local.lyricOffset = 100;
            row.localSongInfo = local;
        }
        result.append(std::move(row));
    }
    return result;
}

struct Library
{
    QTemporaryDir folder;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<LibraryStage> libraryStage;
    double writeMs = 0;
};

Library* shared = nullptr;

// One library for every case: written once through the repository's own write.
Library& library()
{
    if (!shared) {
        auto* made = new Library;
        // Kept for a look at the query plans when asked for.
        if (qEnvironmentVariableIsSet("TOLVANE_BENCH_KEEP_DB"))
            made->folder.setAutoRemove(false);
        made->services = std::make_unique<AppServices>();
        preparePinyinTable();
        std::shared_ptr<LibraryDatabase> db
            = QCoro::waitFor(openLibraryDatabaseAt(QDir(made->folder.path()).filePath(u"tolvane.db"_s), std::nullopt));
        made->libraryStage = std::make_unique<LibraryStage>(*made->services, db);
        QList<LibrarySong> songs = librarySongs();
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(made->libraryStage->repository().saveSongsWithFolders(std::move(songs)));
        made->writeMs = double(timer.nsecsElapsed()) / 1e6;
        // As after a sync: the keyword index is rebuilt once the songs are
        // written, so the keyword lists are read as a user gets them.
        QCoro::waitFor(refreshSongSearchIndex(*db));
        shared = made;
    }
    return *shared;
}

LibraryRepository& repository()
{
    return library().libraryStage->repository();
}

// Before the application object goes: the database thread ends and the
// temporary folder is removed.
void releaseLibrary()
{
    delete shared;
    shared = nullptr;
}

QList<LibraryFilter> filterOfKind(int kind)
{
    switch (kind) {
    case 1:
        return { LibraryFilter::keyword(u"love"_s) };
    case 2:
        return { LibraryFilter::stars(4) };
    case 3:
        return { LibraryFilter::favorite() };
    case 4:
        return { LibraryFilter::artist(u"ar7"_s) };
    case 5:
        return { LibraryFilter::album(u"al4321"_s) };
    case 6:
        return { LibraryFilter::fileType(u"MP3"_s) };
    case 7:
        return { LibraryFilter::multipleVersions() };
    case 8:
        return { LibraryFilter::decade({ 1990, 1999 }) };
    case 9:
        return { LibraryFilter::maxDuration(120) };
    case 10:
        // Held by every song (the artist of all of them).
        return { LibraryFilter::keyword(u"周杰伦"_s) };
    case 11:
        // Too short for the trigram index.
        return { LibraryFilter::keyword(u"晴天"_s) };
    case 12:
        return { LibraryFilter::keyword(u"ck"_s) };
    case 13:
        // The artist of every song.
        return { LibraryFilter::artist(u"ar1"_s) };
    default:
        return {};
    }
}

const char* const kindNames[] = { "scopeOnly", "keyword", "stars", "favorite", "artist", "album", "fileType",
    "multipleVersions", "decade", "maxDuration", "everySong", "twoChinese", "twoLatin", "everySongArtist" };

// A page of 100 songs with their local data and the count, as a list screen
// asks while it is scrolled: the query's earlier pages were read already.
void BM_SongPage(benchmark::State& state)
{
    Library& shared = library();
    const int kind = int(state.range(0));
    const SortType sort = state.range(1) == 0 ? SortType::addTimeDesc : SortType::nameAsc;
    const QList<LibraryFilter> filters = addLibraryScope(serverId, sectionId, filterOfKind(kind));
    state.SetLabel(kindNames[kind]);
    for (auto _ : state) {
        PagedList<LibrarySong> page
            = QCoro::waitFor(repository().querySongs(filters, 2, pageSize, { sort }, MusicServerType::jellyfin));
        benchmark::DoNotOptimize(page);
    }
    state.counters["library_write_ms"] = shared.writeMs;
}
BENCHMARK(BM_SongPage)->ArgsProduct({ { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 0, 1 } })->Unit(benchmark::kMillisecond);

// The first page of a query the library has not answered since its last
// change: what opening a list or changing its filter costs. The matches are
// read whole here, so the later pages and the count need no second pass.
void BM_SongFirstPage(benchmark::State& state)
{
    Library& shared = library();
    LibraryDatabase* db = &shared.libraryStage->database();
    const int kind = int(state.range(0));
    const SortType sort = state.range(1) == 0 ? SortType::addTimeDesc : SortType::nameAsc;
    const QList<LibraryFilter> filters = addLibraryScope(serverId, sectionId, filterOfKind(kind));
    state.SetLabel(kindNames[kind]);
    for (auto _ : state) {
        state.PauseTiming();
        QCoro::waitFor(db->execute(u"UPDATE song SET play_count = play_count WHERE rowid = 1"_s));
        state.ResumeTiming();
        PagedList<LibrarySong> page
            = QCoro::waitFor(repository().querySongs(filters, 1, pageSize, { sort }, MusicServerType::jellyfin));
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_SongFirstPage)->ArgsProduct({ { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 0, 1 } })->Unit(benchmark::kMillisecond);

double loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// What a list screen reads, each step against the plain read of a page of 100
// songs through a list index, interleaved in the same loop: the first page
// (the list opens, or the library changed since it was read), the count the
// screen awaits after it, a later page then, and a later page read before any
// count (the library changed while the list was scrolled).
void BM_ListScreen(benchmark::State& state)
{
    Library& shared = library();
    LibraryDatabase* db = &shared.libraryStage->database();
    const int kind = int(state.range(0));
    const SortType sort = enumFromIndex<SortType>(int(state.range(1))).value_or(SortType::addTimeDesc);
    const QList<LibraryFilter> filters = addLibraryScope(serverId, sectionId, filterOfKind(kind));
    state.SetLabel(std::string(kindNames[kind]) + " " + enumName(sort).toStdString());
    const QString plainSql = u"SELECT a.*,"_s + localSongColumns(u"b"_s)
        + u" FROM song a LEFT JOIN local_song b ON a._id = b._id WHERE a.server_id = ? AND a.section_id = ?"
          u" ORDER BY a.title_alpha LIMIT 100"_s;
    const auto changeLibrary
        = [db] { QCoro::waitFor(db->execute(u"UPDATE song SET play_count = play_count WHERE rowid = 1"_s)); };
    const auto plainRead = [&] {
        QElapsedTimer timer;
        timer.start();
        const SqlRows rows = QCoro::waitFor(db->query(plainSql, { serverId, sectionId }));
        QList<LibrarySong> page;
        for (const SqlRow& row : rows)
            page.append(songFromRow(row));
        benchmark::DoNotOptimize(page);
        return elapsedMs(timer);
    };
    const auto pageRead = [&](int number, quint64 seed) {
        QElapsedTimer timer;
        timer.start();
        PagedList<LibrarySong> page = QCoro::waitFor(
            repository().querySongPage(filters, number, pageSize, { sort }, MusicServerType::jellyfin, seed));
        benchmark::DoNotOptimize(page);
        return elapsedMs(timer);
    };
    double plain = 0;
    double first = 0;
    double count = 0;
    double later = 0;
    double laterCold = 0;
    for (auto _ : state) {
        const quint64 seed = drawShuffleSeed();
        changeLibrary();
        plain += plainRead();
        const double firstMs = pageRead(1, seed);
        first += firstMs;
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(
            QCoro::waitFor(repository().countSongs(filters, { sort }, MusicServerType::jellyfin, seed)));
        count += elapsedMs(timer);
        plain += plainRead();
        later += pageRead(3, seed);
        changeLibrary();
        plain += plainRead();
        laterCold += pageRead(3, seed);
        state.SetIterationTime(firstMs / 1000);
    }
    const double rounds = double(state.iterations());
    plain /= 3 * rounds;
    state.counters["plain_ms"] = plain;
    state.counters["first_ms"] = first / rounds;
    state.counters["first_x"] = first / rounds / plain;
    state.counters["count_ms"] = count / rounds;
    state.counters["later_ms"] = later / rounds;
    state.counters["later_x"] = later / rounds / plain;
    state.counters["cold_later_ms"] = laterCold / rounds;
    state.counters["cold_later_x"] = laterCold / rounds / plain;
    state.counters["load"] = loadAverage();
}

void listScreenCases(benchmark::internal::Benchmark* bench)
{
    for (int sort = 0; sort < 20; ++sort)
        bench->Args({ 0, sort });
    for (int kind = 1; kind < 14; ++kind) {
        bench->Args({ kind, enumIndex(SortType::addTimeDesc) });
        bench->Args({ kind, enumIndex(SortType::nameAsc) });
        bench->Args({ kind, enumIndex(SortType::random) });
    }
}
BENCHMARK(BM_ListScreen)->Apply(listScreenCases)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The home's daily recommendation: the songs marked with the day's draw.
void BM_DailyRecommendation(benchmark::State& state)
{
    LibraryDatabase* db = &library().libraryStage->database();
    QCoro::waitFor(db->execute(u"UPDATE local_song SET recommend_date = NULL"_s));
    QCoro::waitFor(db->execute(u"UPDATE local_song SET recommend_date = 'day' WHERE _id IN "
                               u"(SELECT _id FROM local_song ORDER BY _id LIMIT 50)"_s));
    for (auto _ : state) {
        const QList<LibrarySong> songs
            = QCoro::waitFor(repository().queryRecommendedSongs(u"day"_s, SortType::addTimeDesc, sectionId, serverId));
        if (songs.size() != 50)
            state.SkipWithError("the marked songs were not found");
        benchmark::DoNotOptimize(songs);
    }
    state.counters["load"] = loadAverage();
}
BENCHMARK(BM_DailyRecommendation)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    releaseLibrary();
    benchmark::Shutdown();
    return 0;
}
