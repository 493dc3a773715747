/*
 * Compares two ways of answering a keyword search over 100,000 generated songs, and times the
 * rebuild of the search index. The library is made on first use, filled through the repository and
 * then shared by the cases. A state value in the database decides which way a query goes, so each
 * round sets it and times a first page, four times over. Asynchronous calls are waited for on the
 * spot, which needs the application object, so main frees the library before that object ends.
 */
#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/Pinyin.h"
#include "library/LibraryFilters.h"
#include "library/LibrarySchema.h"
#include "library/LibrarySearchIndex.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/SongRepository.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace Qt::StringLiterals;

// A keyword's first page through the keyword index against the LIKE scan of
// the same query, interleaved in each iteration, and the index's rebuild, at
// 100,000 songs. Run with --benchmark_counters_tabular=true.
namespace {

constexpr int songCount = 100'000;
constexpr int pageSize = 100;
// The songs are stored under these two ids and the filters ask for the same ones; if they
// differed, a search would find nothing.
const QString serverId = u"1712345678901"_s;
const QString sectionId = u"lib-1"_s;

const QStringList syllables { u"ka"_s, u"lo"_s, u"mi"_s, u"ren"_s, u"tis"_s, u"vo"_s, u"sha"_s, u"dun"_s, u"el"_s,
    u"bri"_s, u"no"_s, u"fa"_s, u"gu"_s, u"per"_s, u"ja"_s, u"wen"_s, u"ti"_s, u"ro"_s, u"sa"_s, u"hu"_s };
// 香 stands here twice among thirty entries, so it is drawn twice as often as each of the others.
const QStringList hanzi { u"晴"_s, u"天"_s, u"七"_s, u"里"_s, u"香"_s, u"告"_s, u"白"_s, u"气"_s, u"球"_s, u"夜"_s,
    u"曲"_s, u"稻"_s, u"香"_s, u"青"_s, u"花"_s, u"瓷"_s, u"东"_s, u"风"_s, u"破"_s, u"雨"_s, u"下"_s, u"一"_s, u"整"_s,
    u"晚"_s, u"说"_s, u"好"_s, u"的"_s, u"幸"_s, u"福"_s, u"呢"_s };

// Words of two or three syllables, and Chinese names of two to four characters:
// a title word matches tens to hundreds of songs, as in a real library.
QString word(std::mt19937& random)
{
    // Draws 0 to 3 evenly; a 0, so one word in four, makes a Chinese name.
    std::uniform_int_distribution<int> coin(0, 3);
    QString text;
    if (coin(random) == 0) {
        // Draws of 0, 1, 2 and 3 give lengths 2, 3, 4 and 2, so half of the names have two
        // characters.
        const int length = 2 + coin(random) % 3;
        for (int i = 0; i < length; ++i)
            text += hanzi.at(std::uniform_int_distribution<qsizetype>(0, hanzi.size() - 1)(random));
        return text;
    }
    const int length = 2 + coin(random) % 2;
    for (int i = 0; i < length; ++i)
        text += syllables.at(std::uniform_int_distribution<qsizetype>(0, syllables.size() - 1)(random));
    // There are at least two syllables by now, so the first letter exists. "kalo" becomes "Kalo",
    // while the keywords below are typed in lower case.
    text[0] = text[0].toUpper();
    return text;
}

QList<LibrarySong> librarySongs()
{
    // The fixed seed gives one build the same library on every run, so its results can be
    // compared. The standard does not fix how the distributions turn the generator's numbers into
    // picks, so another standard library can give other words.
    std::mt19937 random(100);
    QList<LibrarySong> result;
    result.reserve(songCount);
    const QDateTime created(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    QStringList artists;
    for (int i = 0; i < 2000; ++i)
        artists.append(word(random) + u' ' + word(random));
    // One album for every ten songs: n / 10 reaches 9,999 below, so a larger songCount needs more
    // albums here.
    QStringList albums;
    for (int i = 0; i < 10000; ++i)
        albums.append(word(random) + u' ' + word(random));
    for (int n = 0; n < songCount; ++n) {
        const QString id = QString::number(n);
        Song song(u"jellyfin"_s, serverId, sectionId);
        song.id = u"e"_s + id;
        song.title = word(random) + u' ' + word(random) + (n % 7 == 0 ? u" (Live)"_s : QString());
        song.album = albums.at(n / 10);
        song.artists = { artists.at(n % artists.size()) };
        // Every fourth song has a second artist: song 4 lists artists 4 and 28.
        if (n % 4 == 0)
            song.artists.append(artists.at((n * 7) % artists.size()));
        // Follows n / 10 as the album does, so the ten songs of an album share their album artist.
        song.albumArtists = { artists.at((n / 10) % artists.size()) };
        song.discNumber = 1;
        song.track = n % 12 + 1;
        song.year = 1960 + n % 60;
        song.coverArtId = u"c"_s + id;
        song.size = 30'000'000 + n;
        song.contentType = u"audio/flac"_s;
        song.suffix = u"flac"_s;
        song.duration = 60 + n % 400;
        song.bitRate = 320;
        // Song 1234 lies at /music/34/123/1234.flac. Songs of one album differ in n % 300, so each
        // song has a folder of its own.
        song.path = u"/music/"_s + QString::number(n % 300) + u'/' + QString::number(n / 10) + u'/' + id + u".flac"_s;
        song.createTime = created.addSecs(n);
        song.albumId = u"al"_s + QString::number(n / 10);
        song.artistIds = { u"ar"_s + QString::number(n % artists.size()) };
        song.albumArtistIds = { u"ar"_s + QString::number((n / 10) % artists.size()) };
        song.type = u"Audio"_s;
        song.mediaSourceId = u"ms"_s + id;
        songSortKeys(song);
        result.append(librarySongFromSong(song, u"sync-1"_s));
    }
    return result;
}

// The order of the members matters, as they are destroyed from last to first: the stage goes
// before the services it was built on, and the folder with the database file goes last.
struct Library
{
    QTemporaryDir folder;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<LibraryStage> libraryStage;
};

// Null until library() has finished. A plain pointer lets main choose when the library ends,
// instead of leaving it to static destruction after the application object is gone.
Library* shared = nullptr;

// Returns the one library, made on the first call. That call is slow, so the cases make it before
// their loops.
Library& library()
{
    if (!shared) {
        auto* made = new Library;
        made->services = std::make_unique<AppServices>();
        preparePinyinTable();
        // waitFor runs an event loop until the task is done, so each step is finished before the
        // next begins.
        std::shared_ptr<LibraryDatabase> db
            = QCoro::waitFor(openLibraryDatabaseAt(QDir(made->folder.path()).filePath(u"tolvane.db"_s), std::nullopt));
        made->libraryStage = std::make_unique<LibraryStage>(*made->services, db);
        QCoro::waitFor(made->libraryStage->repository().saveSongsWithFolders(librarySongs()));
        // Comes after the save, so that the index covers the stored songs.
        QCoro::waitFor(refreshSongSearchIndex(*db));
        // Set last, so shared does not point to a half-filled library.
        shared = made;
    }
    return *shared;
}

// When no chosen case asked for the library, the pointer is null and the delete does nothing.
void releaseLibrary()
{
    delete shared;
    shared = nullptr;
}

struct Keyword
{
    const char* label;
    QString text;
};

// Each as typed; the matching ones are common syllables or names of the library.
const Keyword keywords[] = {
    { "1 char, matching", u"k"_s },
    { "1 char, none", u"q"_s },
    { "2 chars, matching", u"lo"_s },
    { "2 chars, Chinese", u"晴天"_s },
    { "2 chars, none", u"qx"_s },
    { "3 chars, matching", u"ren"_s },
    { "3 chars, Chinese", u"七里香"_s },
    { "3 chars, none", u"qxz"_s },
    { "word, matching", u"lomiren"_s },
    { "two words", u"kalo mi"_s },
    { "6 chars, none", u"zzzqqq"_s },
};

// Changes only the mark, in every row of the table, and leaves the index's contents alone. The
// songs stay the same during the search cases, so the index still fits them when the mark returns
// to current.
void setIndexState(LibraryDatabase& db, SongSearchIndexState state)
{
    QCoro::waitFor(db.execute(u"UPDATE song_search_state SET state = ?"_s, { int(state) }));
}

// The first page as a list screen reads it (its count comes apart), or with
// its count.
double firstPageMs(LibraryRepository& repository, const QList<LibraryFilter>& filters, bool counted, int& matches)
{
    QElapsedTimer timer;
    timer.start();
    // Both branches ask for the same page in the same order, so the count is what sets their times
    // apart.
    const PagedList<LibrarySong> page = counted
        ? QCoro::waitFor(
            repository.querySongs(filters, 1, pageSize, { SortType::addTimeDesc }, MusicServerType::jellyfin))
        : QCoro::waitFor(
            repository.querySongPage(filters, 1, pageSize, { SortType::addTimeDesc }, MusicServerType::jellyfin));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // Without a count the caller's number stays as it was.
    if (counted)
        matches = page.total.value_or(0);
    benchmark::DoNotOptimize(page);
    return ms;
}

// The iteration time is the index's first page; the scan's is like_ms, and
// the counted first pages are index_counted_ms and like_counted_ms. Each
// state change is a write, so no query is answered from remembered rows.
void BM_KeywordFirstPage(benchmark::State& state)
{
    Library& shared = library();
    LibraryDatabase& db = shared.libraryStage->database();
    LibraryRepository& repository = shared.libraryStage->repository();
    const Keyword& keyword = keywords[state.range(0)];
    const QList<LibraryFilter> filters
        = addLibraryScope(serverId, sectionId, QList<LibraryFilter> { LibraryFilter::keyword(keyword.text) });
    state.SetLabel(keyword.label);
    double like = 0;
    double indexCounted = 0;
    double likeCounted = 0;
    int matches = 0;
    for (auto _ : state) {
        setIndexState(db, SongSearchIndexState::current);
        const double indexed = firstPageMs(repository, filters, false, matches);
        // The state is already current, but the write is still needed: the counted read must not
        // profit from the read before it.
        setIndexState(db, SongSearchIndexState::current);
        indexCounted += firstPageMs(repository, filters, true, matches);
        setIndexState(db, SongSearchIndexState::stale);
        like += firstPageMs(repository, filters, false, matches);
        setIndexState(db, SongSearchIndexState::stale);
        likeCounted += firstPageMs(repository, filters, true, matches);
        // Takes seconds, so 5 ms is passed as 0.005. The other three reads of the round are left
        // out.
        state.SetIterationTime(indexed / 1e3);
    }
    // The loop ends with the state at stale, and the next case uses the same library.
    setIndexState(db, SongSearchIndexState::current);
    // The sums are divided by the number of iterations when reported, which gives milliseconds per
    // read.
    state.counters["like_ms"] = benchmark::Counter(like, benchmark::Counter::kAvgIterations);
    state.counters["index_counted_ms"] = benchmark::Counter(indexCounted, benchmark::Counter::kAvgIterations);
    state.counters["like_counted_ms"] = benchmark::Counter(likeCounted, benchmark::Counter::kAvgIterations);
    // Holds the count from the last scan, which overwrites the one the index gave in the same
    // round.
    state.counters["matches"] = matches;
}
// DenseRange includes its end, so eleven keywords give cases 0 to 10. The minimum time counts only
// the manual time: at 5 ms a page, one second takes about 200 rounds of four reads.
BENCHMARK(BM_KeywordFirstPage)
    ->DenseRange(0, int(std::size(keywords)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The whole rebuild at the end of a synchronisation that changed songs.
void BM_KeywordIndexRebuild(benchmark::State& state)
{
    Library& shared = library();
    LibraryDatabase& db = shared.libraryStage->database();
    for (auto _ : state) {
        state.PauseTiming();
        // The previous round has just rebuilt the index, so it is marked stale again, untimed, to
        // give each round the same start.
        setIndexState(db, SongSearchIndexState::stale);
        state.ResumeTiming();
        QCoro::waitFor(refreshSongSearchIndex(db));
    }
}
BENCHMARK(BM_KeywordIndexRebuild)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Has to come after the last case and while app still exists.
    releaseLibrary();
    benchmark::Shutdown();
    return 0;
}
