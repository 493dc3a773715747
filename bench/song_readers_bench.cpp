/*
 * Times how fast server pages of JSON become lists of Song, for a nested Emby shape and a flat
 * Navidrome shape, and how fast titles become sort keys. Synthetic pages are built once per shape
 * and kept, so the benchmarks of a shape read the same bytes. They can be read in three ways:
 * objects parsed beforehand, raw text through the page readers, or raw text through QJsonDocument
 * and the item readers. Parsing alone and a bare walk over the parsed values show how much of the
 * whole is not the readers' work. An optional build adds the same walk through simdjson.
 */
#include "core/Pinyin.h"
#include "model/EntityReaders.h"
#include "model/JsonTape.h"
#include "model/SongReaders.h"
#include "model/SortKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#ifdef TOLVANE_MEASURE_SIMDJSON
#include <simdjson.h>
#endif

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int songCount = 100'000;
// Must divide songCount, because pageTexts fills every page without looking at the total: 100,000
// / 500 gives exactly 200 pages. With a remainder the last page would overshoot and the count
// checks after the timed loops would fail.
constexpr int pageSize = 500;

// Mixes Chinese, Latin, digits and brackets, so that no single kind of title decides the figures.
// The item makers take them in turn and append the id, while titleKeys uses them as they stand.
const QStringList titles { u"晴天"_s, u"Track 2"_s, u"七里香 (Live 2004)"_s, u"Love Story"_s, u"第10话 告白气球"_s,
    u"Yellow"_s };

// One item with its ids and counters derived from n, so that a run is repeatable. For n = 10 the
// id is e10, the title is titles[4] followed by 10, the album is al1, the index number 11, the
// play count 3 and the favourite flag true. QJsonObject keeps its keys sorted, so the page text
// has them in that order and not in the one written here.
QJsonObject embyItem(int n)
{
    const QString id = QString::number(n);
    return QJsonObject {
        { u"Name"_s, titles[n % titles.size()] + u' ' + id },
        { u"Id"_s, u"e"_s + id },
        { u"DateCreated"_s, u"2024-03-05T07:08:09.0000000Z"_s },
        { u"RunTimeTicks"_s, 2000000001.0 + n },
        { u"ProductionYear"_s, 2003 },
        { u"IndexNumber"_s, n % 12 + 1 },
        { u"ParentIndexNumber"_s, 1 },
        { u"Type"_s, u"Audio"_s },
        { u"UserData"_s,
            QJsonObject { { u"PlayCount"_s, n % 7 }, { u"IsFavorite"_s, n % 5 == 0 }, { u"Played"_s, true } } },
        { u"ArtistItems"_s, QJsonArray { QJsonObject { { u"Name"_s, u"周杰伦"_s }, { u"Id"_s, u"ar1"_s } } } },
        { u"Album"_s, u"叶惠美"_s },
        { u"AlbumId"_s, u"al"_s + QString::number(n / 10) },
        { u"AlbumArtists"_s, QJsonArray { QJsonObject { { u"Name"_s, u"周杰伦"_s }, { u"Id"_s, u"ar1"_s } } } },
        { u"MediaSources"_s,
            QJsonArray { QJsonObject { { u"Id"_s, u"ms"_s + id }, { u"Path"_s, u"/music/"_s + id + u".flac"_s },
                { u"Container"_s, u"flac"_s }, { u"Size"_s, 30000000 }, { u"Bitrate"_s, 320001 },
                { u"MediaStreams"_s,
                    QJsonArray { QJsonObject {
                        { u"Type"_s, u"Audio"_s }, { u"Index"_s, 0 }, { u"Codec"_s, u"flac"_s } } } } } } },
    };
}

// The flat counterpart of embyItem: artists and album are plain members, with no nested objects or
// arrays. For n = 25 the title is titles[1] followed by 25, the album id al2, the track number 2
// and the play count 4.
QJsonObject navidromeItem(int n)
{
    const QString id = QString::number(n);
    return QJsonObject {
        { u"id"_s, id },
        { u"title"_s, titles[n % titles.size()] + u' ' + id },
        { u"album"_s, u"七里香"_s },
        { u"albumId"_s, u"al"_s + QString::number(n / 10) },
        { u"artist"_s, u"周杰伦"_s },
        { u"artistId"_s, u"ar1"_s },
        { u"albumArtist"_s, u"周杰伦"_s },
        { u"albumArtistId"_s, u"ar1"_s },
        { u"trackNumber"_s, n % 12 + 1 },
        { u"discNumber"_s, 1 },
        { u"year"_s, 2004 },
        { u"hasCoverArt"_s, true },
        { u"size"_s, 28000000 },
        { u"suffix"_s, u"flac"_s },
        { u"duration"_s, 215.9 },
        { u"bitRate"_s, 320 },
        { u"path"_s, u"/music/"_s + id + u".flac"_s },
        { u"playCount"_s, n % 7 },
        { u"starred"_s, false },
        { u"createdAt"_s, u"2024-01-02T03:04:05Z"_s },
        { u"rgTrackGain"_s, -6.5 },
    };
}

// The page set as the server would send it: JSON texts of pageSize items each.
template<typename MakeItem> std::vector<QByteArray> pageTexts(MakeItem makeItem, bool embyShape)
{
    std::vector<QByteArray> pages;
    for (int first = 0; first < songCount; first += pageSize) {
        QJsonArray items;
        for (int n = first; n < first + pageSize; ++n)
            items.append(makeItem(n));
        // The Emby shape wraps the array in an object under Items, the other is the bare array.
        // itemsOf undoes the same choice, so both must be given the same flag for the same pages.
        pages.push_back(embyShape ? QJsonDocument(QJsonObject { { u"Items"_s, items } }).toJson(QJsonDocument::Compact)
                                  : QJsonDocument(items).toJson(QJsonDocument::Compact));
    }
    return pages;
}

// A text that does not parse, or has the other shape, gives an empty array and no error; the song
// count checked after the timed loop is what reveals it.
QJsonArray itemsOf(const QByteArray& text, bool embyShape)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return embyShape ? document.object().value(u"Items").toArray() : document.array();
}

const std::vector<QByteArray>& embyPages()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every benchmark that holds it.
    static const std::vector<QByteArray> pages = pageTexts(embyItem, true);
    return pages;
}

const std::vector<QByteArray>& navidromePages()
{
    static const std::vector<QByteArray> pages = pageTexts(navidromeItem, false);
    return pages;
}

// The readers alone, on pages QJsonDocument parsed beforehand.
template<typename Reader>
void readParsedPages(benchmark::State& state, const std::vector<QByteArray>& texts, bool embyShape, Reader reader)
{
    // The table is built once per process. Asking for it here keeps that cost out of the timed
    // loop, even when a filter leaves pinyinTableBuild out.
    preparePinyinTable();
    // All 200 pages are parsed before timing starts, so the loop below pays for the readers alone.
    std::vector<QJsonArray> parsed;
    for (const QByteArray& text : texts)
        parsed.push_back(itemsOf(text, embyShape));
    qsizetype read = 0;
    for (auto _ : state) {
        for (const QJsonArray& items : parsed) {
            const QList<Song> songs = readEach(items, reader);
            read += songs.size();
            // Makes the compiler treat the songs as used, so that it cannot drop the work of
            // making them.
            benchmark::DoNotOptimize(songs.constData());
        }
    }
    // Each iteration goes through all pages, so three iterations must give 300,000 songs. A reader
    // that drops items would otherwise look fast.
    if (read != qsizetype(state.iterations()) * songCount)
        state.SkipWithError("not every song was read");
    // Turns the total into songs per second, which makes whole-library and single-page runs
    // comparable.
    state.SetItemsProcessed(read);
}

// From the raw bytes of every page to its Songs, every field: what a sync does.
template<typename ReadPage>
void readPageTexts(benchmark::State& state, const std::vector<QByteArray>& texts, ReadPage readPage)
{
    // Done ahead of the loop for the same reason as in readParsedPages.
    preparePinyinTable();
    qsizetype read = 0;
    for (auto _ : state) {
        for (const QByteArray& text : texts) {
            const QList<Song> songs = readPage(text);
            read += songs.size();
            benchmark::DoNotOptimize(songs.constData());
        }
    }
    // The page functions give an empty list for a page they cannot read, so a refused page shows
    // up here as a shortfall.
    if (read != qsizetype(state.iterations()) * songCount)
        state.SkipWithError("not every song was read");
    state.SetItemsProcessed(read);
}

QList<Song> embyPage(const QByteArray& text)
{
    // The arguments after the text match those in embyPageThroughQtDocument, so the two routes
    // differ in how they parse and not in what they are asked for.
    return songsFromEmbyPage(text, u"sec"_s, u"srv"_s, true).value_or(EmbySongPage()).items;
}

// The route to compare embyPage with: a full QJsonDocument is built first, then each of its
// objects goes through the single-item reader.
QList<Song> embyPageThroughQtDocument(const QByteArray& text)
{
    return readEach(
        itemsOf(text, true), [](const QJsonObject& item) { return songFromEmbyItem(item, u"sec"_s, u"srv"_s, true); });
}

QList<Song> navidromePage(const QByteArray& text)
{
    return songsFromNavidromePage(text, u"srv"_s).value_or(QList<Song>());
}

// As embyPageThroughQtDocument, for the bare array.
QList<Song> navidromePageThroughQtDocument(const QByteArray& text)
{
    return readEach(itemsOf(text, false), [](const QJsonObject& item) { return songFromNavidrome(item, u"srv"_s); });
}

void embySongs(benchmark::State& state)
{
    readParsedPages(state, embyPages(), true,
        [](const QJsonObject& item) { return songFromEmbyItem(item, u"sec"_s, u"srv"_s, true); });
}

void embySongsWithParsing(benchmark::State& state)
{
    readPageTexts(state, embyPages(), embyPage);
}

void embySongsThroughQtDocument(benchmark::State& state)
{
    readPageTexts(state, embyPages(), embyPageThroughQtDocument);
}

void navidromeSongs(benchmark::State& state)
{
    readParsedPages(
        state, navidromePages(), false, [](const QJsonObject& item) { return songFromNavidrome(item, u"srv"_s); });
}

void navidromeSongsWithParsing(benchmark::State& state)
{
    readPageTexts(state, navidromePages(), navidromePage);
}

void navidromeSongsThroughQtDocument(benchmark::State& state)
{
    readPageTexts(state, navidromePages(), navidromePageThroughQtDocument);
}

// One page again and again: its bytes stay in the cache.
void navidromeOnePage(benchmark::State& state)
{
    preparePinyinTable();
    // The reference is taken before the loop, so building the pages is not timed. One iteration is
    // 500 songs, against 100,000 in the whole-library runs.
    const QByteArray& page = navidromePages().front();
    qsizetype read = 0;
    for (auto _ : state) {
        const QList<Song> songs = navidromePage(page);
        read += songs.size();
    }
    state.SetItemsProcessed(read);
}

void embyOnePage(benchmark::State& state)
{
    preparePinyinTable();
    const QByteArray& page = embyPages().front();
    qsizetype read = 0;
    for (auto _ : state) {
        const QList<Song> songs = embyPage(page);
        read += songs.size();
    }
    state.SetItemsProcessed(read);
}

// The page parsing alone, for the share of the whole reading.
void embyPageParsing(benchmark::State& state)
{
    qsizetype read = 0;
    for (auto _ : state) {
        for (const QByteArray& text : embyPages()) {
            // A new tape for each page, so whatever it sets up for a page is part of the figure.
            JsonTape tape;
            benchmark::DoNotOptimize(tape.parse(text));
            // Nothing is read out of the tape, so the page's known number of songs is added to
            // give a rate in the same unit as the reading benchmarks.
            read += pageSize;
        }
    }
    state.SetItemsProcessed(read);
}

// Every value of a parsed tape, each text made a QString: the least a reader
// of a whole page asks of it.
qsizetype walkTape(const JsonTape::Value& value)
{
    // Returns the number of values, a container counting as one besides its contents and keys not
    // counted: an object with one member that is an array of two numbers gives 1 + 1 + 2 = 4. The
    // caller passes the sum to DoNotOptimize, which keeps the recursion from being removed.
    switch (value.kind()) {
    case JsonTape::Kind::object: {
        qsizetype count = 1;
        // The key is handed over as a view and ignored, so no text is made for it.
        value.toObject().forEach([&](QByteArrayView, const JsonTape::Value& member) { count += walkTape(member); });
        return count;
    }
    case JsonTape::Kind::array: {
        qsizetype count = 1;
        for (const JsonTape::Value element : value.toArray())
            count += walkTape(element);
        return count;
    }
    case JsonTape::Kind::string:
        benchmark::DoNotOptimize(value.toString());
        return 1;
    case JsonTape::Kind::number:
        benchmark::DoNotOptimize(value.toDouble());
        return 1;
    default:
        return 1;
    }
}

void navidromePageParsing(benchmark::State& state)
{
    qsizetype read = 0;
    for (auto _ : state) {
        for (const QByteArray& text : navidromePages()) {
            JsonTape tape;
            benchmark::DoNotOptimize(tape.parse(text));
            read += pageSize;
        }
    }
    state.SetItemsProcessed(read);
}

// Parses and then walks each page, so the matching page parsing benchmark has to be subtracted to
// get the walk alone.
template<bool embyShape> void tapeWalk(benchmark::State& state)
{
    qsizetype read = 0;
    for (auto _ : state) {
        for (const QByteArray& text : embyShape ? embyPages() : navidromePages()) {
            JsonTape tape;
            if (!tape.parse(text)) {
                state.SkipWithError("a page was refused");
                // After SkipWithError the loop must be left at once; no rate is set for a failed
                // run.
                return;
            }
            benchmark::DoNotOptimize(walkTape(tape.root()));
            read += pageSize;
        }
    }
    state.SetItemsProcessed(read);
}

#ifdef TOLVANE_MEASURE_SIMDJSON
// The same pages through simdjson's on-demand reader. On demand checks only
// what is read, so for the tape's strictness every value is visited: keys and
// texts unescaped, numbers converted.
template<bool makeTexts> qsizetype walkOnDemand(simdjson::ondemand::value value)
{
    using simdjson::ondemand::json_type;
    json_type type;
    // get returns an error code, which counts as true when something went wrong. Errors are thrown
    // from any depth of the recursion and caught once per page in onDemandWalk.
    if (value.type().get(type))
        throw std::runtime_error("bad value");
    switch (type) {
    case json_type::object: {
        qsizetype count = 1;
        // On-demand values can be read only forwards and once, so each member is finished before
        // the loop moves to the next.
        for (auto field : value.get_object()) {
            std::string_view key;
            // The key has to be read before the value, since reading the value moves the parser
            // past it. The text itself is not used; the call is there for the unescaping and its
            // check.
            if (field.unescaped_key().get(key))
                throw std::runtime_error("bad key");
            count += walkOnDemand<makeTexts>(field.value());
        }
        return count;
    }
    case json_type::array: {
        qsizetype count = 1;
        for (auto element : value.get_array())
            count += walkOnDemand<makeTexts>(element.value());
        return count;
    }
    case json_type::string: {
        std::string_view text;
        if (value.get_string().get(text))
            throw std::runtime_error("bad text");
        // Without makeTexts the text stays a view of the unescaped bytes, so the difference
        // between the two variants is the cost of making QStrings.
        if constexpr (makeTexts)
            benchmark::DoNotOptimize(QString::fromUtf8(text.data(), qsizetype(text.size())));
        return 1;
    }
    case json_type::number: {
        double number;
        if (value.get_double().get(number))
            throw std::runtime_error("bad number");
        benchmark::DoNotOptimize(number);
        return 1;
    }
    case json_type::boolean: {
        bool flag;
        if (value.get_bool().get(flag))
            throw std::runtime_error("bad boolean");
        return 1;
    }
    case json_type::null:
        if (!value.is_null())
            throw std::runtime_error("bad null");
        return 1;
    }
    // Each case above returns by itself; this covers a type that is not among them.
    return 1;
}

// The page texts with the padding simdjson reads past the end, made once: a
// reply body would have to be copied or over-allocated the same way.
std::vector<simdjson::padded_string> paddedPages(const std::vector<QByteArray>& texts)
{
    std::vector<simdjson::padded_string> pages;
    for (const QByteArray& text : texts)
        pages.emplace_back(text.constData(), size_t(text.size()));
    return pages;
}

template<bool embyShape, bool makeTexts> void onDemandWalk(benchmark::State& state)
{
    // Every combination of the template arguments has its own static copy, made before the loop so
    // that the copying is not timed.
    static const std::vector<simdjson::padded_string> pages = paddedPages(embyShape ? embyPages() : navidromePages());
    // One parser serves all pages, so its buffers are reused. A document depends on its parser, so
    // only one may be in use at a time, which the loop keeps to.
    simdjson::ondemand::parser parser;
    qsizetype read = 0;
    for (auto _ : state) {
        for (const simdjson::padded_string& text : pages) {
            try {
                simdjson::ondemand::document document = parser.iterate(text);
                simdjson::ondemand::value root;
                // A document gives a value only when its root is an object or an array, as it is
                // in both page shapes.
                if (document.get_value().get(root))
                    throw std::runtime_error("bad document");
                benchmark::DoNotOptimize(walkOnDemand<makeTexts>(root));
            } catch (const std::exception&) {
                state.SkipWithError("a page was refused");
                return;
            }
            read += pageSize;
        }
    }
    state.SetItemsProcessed(read);
}
#endif

void titleKeys(benchmark::State& state)
{
    preparePinyinTable();
    qsizetype n = 0;
    for (auto _ : state) {
        // One key per iteration, going round the titles: iteration 7 takes titles[7 % 6], the
        // second.
        benchmark::DoNotOptimize(titleSortKey(titles[n % titles.size()]));
        ++n;
    }
    state.SetItemsProcessed(n);
}

// Titles that are all Chinese, several with polyphonic characters in phrases:
// the phrase step's share of a key.
void chineseTitleKeys(benchmark::State& state)
{
    // In 流行音乐排行榜 the character 行 is read xing in 流行 and hang in 排行榜, so a single title asks for
    // both readings.
    const QStringList chinese { u"重庆森林"_s, u"流行音乐排行榜"_s, u"长城谣"_s, u"我的银行卡"_s, u"晴天"_s,
        u"七里香"_s, u"时间长了就好"_s, u"告白气球"_s };
    preparePinyinTable();
    qsizetype n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(titleSortKey(chinese[n % chinese.size()]));
        ++n;
    }
    state.SetItemsProcessed(n);
}

void pinyinTableBuild(benchmark::State& state)
{
    // Only the first iteration builds; the figure of interest is that one run.
    for (auto _ : state)
        preparePinyinTable();
}

} // namespace

// Has to stay the first one registered: benchmarks run in that order, and any other that prepares
// the table would leave nothing here to build. More than one iteration would average the build
// with calls that do nothing.
BENCHMARK(pinyinTableBuild)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(embySongs)->Unit(benchmark::kMillisecond);
BENCHMARK(embySongsWithParsing)->Unit(benchmark::kMillisecond);
BENCHMARK(embySongsThroughQtDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(navidromeSongs)->Unit(benchmark::kMillisecond);
BENCHMARK(navidromeSongsWithParsing)->Unit(benchmark::kMillisecond);
BENCHMARK(navidromeSongsThroughQtDocument)->Unit(benchmark::kMillisecond);
// The single-page runs keep the default unit of nanoseconds, as an iteration is only one page.
BENCHMARK(navidromeOnePage);
BENCHMARK(embyOnePage);
BENCHMARK(embyPageParsing)->Unit(benchmark::kMillisecond);
BENCHMARK(navidromePageParsing)->Unit(benchmark::kMillisecond);
BENCHMARK(tapeWalk<true>)->Name("embyTapeWalk")->Unit(benchmark::kMillisecond);
BENCHMARK(tapeWalk<false>)->Name("navidromeTapeWalk")->Unit(benchmark::kMillisecond);
#ifdef TOLVANE_MEASURE_SIMDJSON
// Views in the name marks the variants that make no QString; those without it compare with the
// tape walks, which make one for each text.
BENCHMARK(onDemandWalk<true, false>)->Name("embyOnDemandWalkViews")->Unit(benchmark::kMillisecond);
BENCHMARK(onDemandWalk<true, true>)->Name("embyOnDemandWalk")->Unit(benchmark::kMillisecond);
BENCHMARK(onDemandWalk<false, false>)->Name("navidromeOnDemandWalkViews")->Unit(benchmark::kMillisecond);
BENCHMARK(onDemandWalk<false, true>)->Name("navidromeOnDemandWalk")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(titleKeys);
BENCHMARK(chineseTitleKeys);

BENCHMARK_MAIN();
