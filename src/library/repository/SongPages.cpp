#include "library/repository/SongPages.h"

#include "library/LibraryRows.h"
#include "library/LibrarySearchIndex.h"
#include "library/LibrarySort.h"
#include "library/SongArtistCounts.h"
#include "library/db/SqliteDatabase.h"
#include "library/repository/SongRepository.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Pages up to this size are read in two steps (row ids, then their rows);
// larger ones and whole lists in one, which keeps the bound ids far below
// SQLite's limit of variables.
constexpr int pagedReadLimit = 5000;

// A page of a filtered list walks its order's index and tests each song; when
// the matches are rarer than one in this many songs a pass over the library
// (kept for the later pages) is cheaper.
constexpr qint64 walkRowsPerMatch = 20;
constexpr qint64 walkRowCap = 20'000;
// The random order tests this many row ids per page row before it gives up;
// the positions also cover row ids of other libraries and deleted rows.
constexpr qint64 shuffleProbesPerMatch = 40;
constexpr qint64 shuffleProbeCap = 100'000;
constexpr int shuffleProbeBatch = 512;
// Up to this many matches found through an index of their own are read whole
// faster than a walk tests songs for them, and the count then costs nothing.
constexpr qint64 fewMatches = 10'000;
// Up to this many keyword matches are read and sorted faster than the order's
// index is walked to find them.
constexpr qint64 fewKeywordMatches = 5000;

struct ResetOnExit
{
    SqliteStatement& statement;
    ~ResetOnExit() { statement.reset(); }
};

quint64 mix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

const QString& songSelectSql()
{
    static const QString sql
        = u"SELECT a.*,"_s + localSongColumns(u"b"_s) + u" FROM song a LEFT JOIN local_song b ON a._id = b._id"_s;
    return sql;
}

// A key that tells one query's statement and values apart, types included.
QString queryKey(const QString& sql, const SqlArgs& args)
{
    QString key = sql;
    for (const QVariant& arg : args) {
        key += u'\x1f';
        key += QString::number(arg.isNull() ? -1 : arg.typeId());
        key += u':';
        key += arg.toString();
    }
    return key;
}

QList<SortType> effectiveSorts(const QList<SortType>& sorts)
{
    return sorts.isEmpty() ? QList<SortType> { SortType::addTimeDesc } : sorts;
}

// The song order texts on the song table's columns (a few names, the row id
// among them, exist in local_song too). Rows that compare equal follow their
// row id, in the direction of the order, which is the order its index holds
// them in: a page read from the index and one cut from every match agree.
QString orderText(const QList<SortType>& sorts)
{
    QStringList parts;
    bool ascending = false;
    bool descending = false;
    for (SortType sort : effectiveSorts(sorts)) {
        for (const QString& part : songOrderBy(sort).split(u',')) {
            const QString term = part.trimmed();
            (term.endsWith(u" DESC"_s) ? descending : ascending) = true;
            parts.append(u"a."_s + term);
        }
    }
    parts.append(descending && !ascending ? u"a.rowid DESC"_s : u"a.rowid ASC"_s);
    return u" ORDER BY "_s + parts.join(u", "_s);
}

// The index that holds a single order within one library.
std::optional<QString> orderIndexOf(SortType sort)
{
    switch (sort) {
    case SortType::addTimeAsc:
    case SortType::addTimeDesc:
        return u"song_create_time_index"_s;
    case SortType::nameAsc:
    case SortType::nameDesc:
        return u"song_title_alpha_index"_s;
    case SortType::artistAsc:
    case SortType::artistDesc:
        return u"song_artist_alpha_index"_s;
    case SortType::albumAsc:
        return u"song_track_index"_s;
    case SortType::albumDesc:
        return u"song_album_alpha_index"_s;
    case SortType::starTimeAsc:
    case SortType::starTimeDesc:
        return u"song_starred_index"_s;
    case SortType::publishTimeAsc:
    case SortType::publishTimeDesc:
        return u"song_year_index"_s;
    case SortType::playTimeAsc:
    case SortType::playTimeDesc:
        return u"song_last_play_time_index"_s;
    case SortType::playCountAsc:
    case SortType::playCountDesc:
        return u"song_play_count_index"_s;
    case SortType::ratingDesc:
        return u"song_rating_index"_s;
    case SortType::idAsc:
    case SortType::idDesc:
        return u"song_row_id_index"_s;
    case SortType::random:
        break;
    }
    return std::nullopt;
}

struct Scope
{
    QString serverId;
    QString sectionId;
};

std::optional<Scope> scopeOf(const QList<LibraryFilter>& filters)
{
    std::optional<QString> server;
    std::optional<QString> section;
    for (const LibraryFilter& filter : filters) {
        if (filter.type == FilterType::serverId && !server)
            server = filter.valueText();
        else if (filter.type == FilterType::sectionId && !section)
            section = filter.valueText();
    }
    if (!server || !section)
        return std::nullopt;
    return Scope { *server, *section };
}

bool hasFilter(const QList<LibraryFilter>& filters, FilterType type)
{
    return std::any_of(
        filters.cbegin(), filters.cend(), [type](const LibraryFilter& filter) { return filter.type == type; });
}

bool filtersBeyondScope(const QList<LibraryFilter>& filters)
{
    return std::any_of(filters.cbegin(), filters.cend(), [](const LibraryFilter& filter) {
        return filter.type != FilterType::serverId && filter.type != FilterType::sectionId;
    });
}

// Whether the list is the songs of one library by one artist or several,
// which the kept artist lists count without reading a song.
bool countedByArtistLists(const QList<LibraryFilter>& filters)
{
    int scopes = 0;
    int artists = 0;
    for (const LibraryFilter& filter : filters) {
        if (filter.type == FilterType::serverId || filter.type == FilterType::sectionId)
            ++scopes;
        else if (filter.type == FilterType::artist)
            ++artists;
        else
            return false;
    }
    return scopes == 2 && artists > 0 && scopeOf(filters).has_value();
}

// How a pass over every match reads the songs. An album's songs, and within
// one library the songs of one rating, the favourites and the songs of a
// decade, come from their own index. A condition on columns that no index
// holds is checked on every song of the library anyway: reading the rows in
// file order and sorting the matches is two to three times faster than
// visiting them in a list order's index. The scope alone is read from the index.
QString passHint(const QList<LibraryFilter>& filters)
{
    const bool scoped = scopeOf(filters).has_value();
    std::optional<QString> ownIndex;
    bool unindexed = false;
    for (const LibraryFilter& filter : filters) {
        switch (filter.type) {
        case FilterType::album:
            return u" INDEXED BY song_album_id_index"_s;
        case FilterType::stars:
            ownIndex = ownIndex.value_or(u" INDEXED BY song_rating_index"_s);
            break;
        case FilterType::favorite:
            ownIndex = ownIndex.value_or(u" INDEXED BY song_starred_index"_s);
            break;
        case FilterType::decade:
            if (std::holds_alternative<DecadeRange>(filter.value))
                ownIndex = ownIndex.value_or(u" INDEXED BY song_year_index"_s);
            break;
        case FilterType::fileType:
            ownIndex = ownIndex.value_or(u" INDEXED BY song_suffix_index"_s);
            break;
        case FilterType::multipleVersions:
            ownIndex = ownIndex.value_or(u" INDEXED BY song_versions_index"_s);
            break;
        case FilterType::keyword:
        case FilterType::artist:
        case FilterType::maxDuration:
            unindexed = true;
            break;
        default:
            break;
        }
    }
    if (ownIndex && scoped)
        return *ownIndex;
    return unindexed || ownIndex ? u" NOT INDEXED"_s : QString();
}

// Whether the pass over every match reads them from an index of their own
// (so that it costs no more than the matches), and that index holds them in
// the list's order already: such a pass is cheaper than any walk.
bool passReadsOwnIndex(const QList<LibraryFilter>& filters)
{
    return passHint(filters).startsWith(u" INDEXED BY"_s);
}

bool passIndexHoldsOrder(const QList<LibraryFilter>& filters, const QList<SortType>& sorts)
{
    const QList<SortType> order = effectiveSorts(sorts);
    if (order.size() != 1 || (order.first() != SortType::nameAsc && order.first() != SortType::nameDesc))
        return false;
    const QString hint = passHint(filters);
    return hint == u" INDEXED BY song_suffix_index"_s || hint == u" INDEXED BY song_versions_index"_s;
}

// The matches counted up to one past `most`, which bounds the cost of asking.
qint64 countHintedUpTo(SqliteDatabase& db, const QString& hint, const QString& where, const SqlArgs& args, qint64 most)
{
    const QString head = u"SELECT count(*) FROM (SELECT 1 FROM song a"_s;
    const QString tail = u" LIMIT "_s + QString::number(most + 1) + u')';
    try {
        return db.queryIntegers(head + hint + where + tail, args).value(0, 0);
    } catch (const DatabaseError&) {
        return db.queryIntegers(head + where + tail, args).value(0, 0);
    }
}

// Whether an index of their own tells that the list has few matches: then a
// pass reads them all at little cost, where a walk would test many songs to
// find them.
bool hasFewMatches(SqliteDatabase& db, const SongListRead& list, bool ownIndex)
{
    for (const LibraryFilter& filter : list.filters) {
        if (filter.type != FilterType::artist)
            continue;
        const std::optional<qint64> links = songArtistLinkCount(db, filter.valueText(), fewMatches);
        if (links && *links <= fewMatches)
            return true;
    }
    if (!ownIndex || !passReadsOwnIndex(list.filters))
        return false;
    return countHintedUpTo(db, passHint(list.filters), list.where, list.args, fewMatches) <= fewMatches;
}

// Whether the list is the songs of one library that hold keywords which the
// songs' joined texts answer while the index is current: testing a song then
// reads no song row, so that a walk of the order's index costs little per song.
bool testsKeywordsCheaply(SqliteDatabase& db, const SongListRead& list)
{
    if (!scopeOf(list.filters) || !filtersBeyondScope(list.filters))
        return false;
    int scopes = 0;
    for (const LibraryFilter& filter : list.filters) {
        if (filter.type == FilterType::serverId || filter.type == FilterType::sectionId) {
            ++scopes;
            continue;
        }
        if (filter.type != FilterType::keyword || !songWordsHold(filter.valueText().toLower()))
            return false;
    }
    return scopes == 2 && songSearchIndexState(db) == SongSearchIndexState::current;
}

// Whether the trigram index tells that a keyword has few matches: sorting
// them costs less than walking the order's index past the songs without them.
bool hasFewKeywordMatches(SqliteDatabase& db, const SongListRead& list)
{
    for (const LibraryFilter& filter : list.filters) {
        if (filter.type != FilterType::keyword)
            continue;
        const std::optional<qint64> candidates
            = songKeywordCandidateCount(db, filter.valueText().toLower(), fewKeywordMatches);
        if (candidates && *candidates <= fewKeywordMatches)
            return true;
    }
    return false;
}

// The pass of a keyword list from the texts kept in title order, as the key
// of the matches it keeps.
const QString titleWordsPass = u" BY TITLE WORDS"_s;

// A keyword list in title order, read from the joined texts kept in that
// order: the library's range of ranks and the keywords.
struct TitleWords
{
    SongTitleRanks ranks;
    QStringList keywords;
    bool descending = false;
};

// Whether a keyword list whose matches are not few (the caller knows) is in
// title order and the ranks of its library are current.
std::optional<TitleWords> titleWordsOf(SqliteDatabase& db, const SongListRead& list)
{
    const QList<SortType> sorts = effectiveSorts(list.sorts);
    if (list.isRandom() || QSet<SortType>(sorts.cbegin(), sorts.cend()).size() != 1
        || (sorts.first() != SortType::nameAsc && sorts.first() != SortType::nameDesc))
        return std::nullopt;
    const std::optional<Scope> scope = scopeOf(list.filters);
    if (!scope)
        return std::nullopt;
    std::optional<SongTitleRanks> ranks = songTitleRanks(db, scope->serverId, scope->sectionId);
    if (!ranks)
        return std::nullopt;
    TitleWords result { *ranks, {}, sorts.first() == SortType::nameDesc };
    for (const LibraryFilter& filter : list.filters) {
        if (filter.type == FilterType::keyword)
            result.keywords.append(filter.valueText().toLower());
    }
    return result;
}

// The walk over the kept title order that both reads of it share: the rows
// of the range that hold every keyword, in the list's direction.
std::pair<QString, SqlArgs> titleWordsWalk(const TitleWords& titled, const QString& columns)
{
    QString sql = u"SELECT "_s + columns + u" FROM song_title_words WHERE rank BETWEEN ? AND ?"_s;
    SqlArgs args { titled.ranks.first, titled.ranks.last };
    for (const QString& keyword : titled.keywords) {
        sql += u" AND instr(words, ?) > 0"_s;
        args.append(keyword);
    }
    sql += titled.descending ? u" ORDER BY rank DESC"_s : u" ORDER BY rank ASC"_s;
    return { std::move(sql), std::move(args) };
}

// The matches in the list's order from the ranks on, `size` of them after
// the first `offset` (all of them for a size of 0): a walk over narrow rows
// in rank order that stops once it has them.
QList<qint64> titleWordsMatches(SqliteDatabase& db, const TitleWords& titled, qint64 offset, qint64 size)
{
    auto [sql, args] = titleWordsWalk(titled, u"song"_s);
    if (size > 0) {
        sql += u" LIMIT ? OFFSET ?"_s;
        args << size << offset;
    }
    return db.queryIntegers(sql, args);
}

// How a pass over every match reads them: as passHint says, or for the
// keyword lists with many matches from the songs' joined texts (see
// keywordMatchesByWords), which reads no song row, in title order from the
// texts kept in that order.
struct Pass
{
    QString hint;
    bool byWords = false;
    std::optional<TitleWords> byTitle;
};

Pass passOf(SqliteDatabase& db, const SongListRead& list)
{
    if (testsKeywordsCheaply(db, list) && !hasFewKeywordMatches(db, list)) {
        if (std::optional<TitleWords> titled = titleWordsOf(db, list))
            return { titleWordsPass, false, std::move(titled) };
        return { u" BY WORDS"_s, true };
    }
    return { passHint(list.filters) };
}

// The integers of a statement that names an index of the list set; should that
// index be missing (its creation failed at open), the planner chooses.
QList<qint64> queryIntegersHinted(SqliteDatabase& db, const QString& hint, const QString& rest, const SqlArgs& args)
{
    const QString head = u"SELECT a.rowid FROM song a"_s;
    if (hint.startsWith(u" INDEXED BY"_s)) {
        try {
            return db.queryIntegers(head + hint + rest, args);
        } catch (const DatabaseError&) {
            return db.queryIntegers(head + rest, args);
        }
    }
    return db.queryIntegers(head + hint + rest, args);
}

// The row ids of the library in the list's order (in its title index's order
// for the random order) that are among `holding`: the order's index alone
// gives them, without reading a song row.
QList<qint64> heldInListOrder(SqliteDatabase& db, const SongListRead& list, const QList<qint64>& holding)
{
    if (holding.isEmpty())
        return {};
    const qint64 highest = *std::max_element(holding.cbegin(), holding.cend());
    std::vector<bool> marked(std::size_t(std::max<qint64>(highest, 0)) + 1);
    for (const qint64 id : holding) {
        if (id >= 0)
            marked[std::size_t(id)] = true;
    }
    const std::optional<Scope> scope = scopeOf(list.filters);
    const std::optional<QString> index = list.isRandom() ? std::optional<QString>(u"song_title_alpha_index"_s)
                                                         : orderIndexOf(effectiveSorts(list.sorts).first());
    const QString rest
        = u" WHERE a.server_id = ? AND a.section_id = ?"_s + (list.isRandom() ? QString() : orderText(list.sorts));
    const QList<qint64> scoped = queryIntegersHinted(
        db, index ? u" INDEXED BY "_s + *index : QString(), rest, { scope->serverId, scope->sectionId });
    QList<qint64> kept;
    kept.reserve(holding.size());
    for (const qint64 id : scoped) {
        if (id >= 0 && id <= highest && marked[std::size_t(id)])
            kept.append(id);
    }
    return kept;
}

// The matches of a keyword list, in the order's index (in index order for the
// random order): one pass over the narrow joined texts marks the songs that
// hold every keyword, and the library's songs are read from the index and
// kept where marked. Reading the rows of many matches to test and sort them,
// or testing songs one by one in the index's order, costs several times more.
QList<qint64> keywordMatchesByWords(SqliteDatabase& db, const SongListRead& list)
{
    QStringList tests;
    SqlArgs words;
    for (const LibraryFilter& filter : list.filters) {
        if (filter.type == FilterType::keyword) {
            tests.append(u"instr(words, ?) > 0"_s);
            words.append(filter.valueText().toLower());
        }
    }
    return heldInListOrder(
        db, list, db.queryIntegers(u"SELECT song FROM song_search_words WHERE "_s + tests.join(u" AND "_s), words));
}

// Beyond this many matches the rows of a filter's own index are sorted slower
// than the order's index of a library of 100,000 songs is read whole (see
// ownIndexMatchesInOrder); at 9,000 sorting was still twice as fast.
constexpr qint64 manyOwnIndexMatches = 15'000;

// The matches of a list whose one filter has an index of its own that answers
// it (a rating, the favourites, a decade, a file type), in an order with an
// index: that index marks the matches and the order's index lists the
// library, neither reading a song row. Sorting many matches would read each
// one's row for its order. None where that does not apply or the matches are few.
std::optional<QList<qint64>> ownIndexMatchesInOrder(SqliteDatabase& db, const SongListRead& list, const Pass& pass)
{
    const QList<SortType> sorts = effectiveSorts(list.sorts);
    if (list.isRandom() || QSet<SortType>(sorts.cbegin(), sorts.cend()).size() != 1 || !orderIndexOf(sorts.first())
        || passIndexHoldsOrder(list.filters, list.sorts))
        return std::nullopt;
    int beyondScope = 0;
    for (const LibraryFilter& filter : list.filters) {
        if (filter.type == FilterType::serverId || filter.type == FilterType::sectionId)
            continue;
        const bool answered = filter.type == FilterType::stars || filter.type == FilterType::favorite
            || filter.type == FilterType::fileType
            || (filter.type == FilterType::decade && std::holds_alternative<DecadeRange>(filter.value));
        if (!answered || ++beyondScope > 1)
            return std::nullopt;
    }
    if (beyondScope != 1 || !pass.hint.startsWith(u" INDEXED BY"_s))
        return std::nullopt;
    try {
        if (countHintedUpTo(db, pass.hint, list.where, list.args, manyOwnIndexMatches) <= manyOwnIndexMatches)
            return std::nullopt;
        return heldInListOrder(
            db, list, db.queryIntegers(u"SELECT a.rowid FROM song a"_s + pass.hint + list.where, list.args));
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

QList<qint64> passRowIds(SqliteDatabase& db, const SongListRead& list, const Pass& pass, const QString& rest)
{
    if (pass.byTitle)
        return titleWordsMatches(db, *pass.byTitle, 0, 0);
    if (pass.byWords)
        return keywordMatchesByWords(db, list);
    if (std::optional<QList<qint64>> held = ownIndexMatchesInOrder(db, list, pass))
        return *std::move(held);
    return queryIntegersHinted(db, pass.hint, rest, list.args);
}

// The shuffled matches: every matching row id, by its position in the draw.
QList<qint64> shuffledMatches(SqliteDatabase& db, const SongListRead& list, const RowShuffle& shuffle)
{
    const QList<qint64> ids = passRowIds(db, list, passOf(db, list), list.where);
    QList<std::pair<quint64, qint64>> placed;
    placed.reserve(ids.size());
    for (const qint64 id : ids)
        placed.append({ shuffle.positionOf(id), id });
    std::sort(placed.begin(), placed.end());
    QList<qint64> ordered;
    ordered.reserve(placed.size());
    for (const auto& [position, id] : std::as_const(placed))
        ordered.append(id);
    return ordered;
}

qint64 maxRowId(SqliteDatabase& db)
{
    return db.queryIntegers(u"SELECT max(rowid) FROM song"_s).value(0, 0);
}

QString shuffleKey(const SongListRead& list, const RowShuffle& shuffle)
{
    return queryKey(u"shuffle %1 %2"_s.arg(list.shuffleSeed).arg(shuffle.size()) + list.where, list.args);
}

// The ordered row ids of every match, read once for a list and kept until the
// library changes: its next pages and its count come from them without
// another pass over the songs.
std::shared_ptr<const QList<qint64>> orderedMatches(SqliteDatabase& db, const SongListRead& list)
{
    if (list.isRandom()) {
        const RowShuffle shuffle(list.shuffleSeed, maxRowId(db));
        const QString key = shuffleKey(list, shuffle);
        if (list.keepShuffle) {
            if (std::shared_ptr<const QList<qint64>> known = db.rememberedRowIds(key))
                return known;
        }
        auto ids = std::make_shared<const QList<qint64>>(shuffledMatches(db, list, shuffle));
        if (list.keepShuffle)
            db.rememberRowIds(key, ids);
        return ids;
    }
    const Pass pass = passOf(db, list);
    const QString rest = list.where + orderText(list.sorts);
    const QString key = queryKey(pass.hint + rest, list.args);
    if (std::shared_ptr<const QList<qint64>> known = db.rememberedRowIds(key))
        return known;
    auto ids = std::make_shared<const QList<qint64>>(passRowIds(db, list, pass, rest));
    db.rememberRowIds(key, ids);
    return ids;
}

// What a list kept from an earlier read, without reading anything.
std::shared_ptr<const QList<qint64>> rememberedMatches(SqliteDatabase& db, const SongListRead& list)
{
    if (list.isRandom()) {
        if (!list.keepShuffle)
            return nullptr;
        return db.rememberedRowIds(shuffleKey(list, RowShuffle(list.shuffleSeed, maxRowId(db))));
    }
    const Pass pass = passOf(db, list);
    return db.rememberedRowIds(queryKey(pass.hint + list.where + orderText(list.sorts), list.args));
}

// The key of the matches a walk found from a list's start (see lookAhead).
QString leadingMatchesKey(SqliteDatabase& db, const SongListRead& list)
{
    if (list.isRandom()) {
        if (!list.keepShuffle)
            return {};
        return u" LEADING"_s + shuffleKey(list, RowShuffle(list.shuffleSeed, maxRowId(db)));
    }
    return queryKey(u" LEADING"_s + list.where + orderText(list.sorts), list.args);
}

// The row ids of one page, found without a pass over the library where that
// is possible; none when only a pass finds them.
struct WalkedPage
{
    QList<qint64> ids;
    // Set when the walk reached the end of the list.
    std::optional<qint64> total;
    // Every match from the list's start that the walk found, the page's and
    // those of the next pages included, where it looked ahead.
    QList<qint64> leading;
};

// A list counted without reading its matches keeps none for its next pages:
// its walk looks this many pages past the one asked for, so that scrolling
// on is cut from what it found rather than walked from the start again.
constexpr int pagesLookedAhead = 2;

int lookAhead(const SongListRead& list, int size)
{
    return countedByArtistLists(list.filters) ? pagesLookedAhead * size : 0;
}

// A keyword list's page in title order from the texts kept in that order.
// The walk stops once the page is full, unless that took most of the
// library's ranks: the rest is then walked too and every match kept, so that
// the count the list asks next and its later pages cost nothing.
WalkedPage walkTitleWords(
    SqliteDatabase& db, const SongListRead& list, const TitleWords& titled, qint64 offset, int size)
{
    auto [sql, args] = titleWordsWalk(titled, u"song, rank"_s);
    const std::shared_ptr<SqliteStatement> statement = db.preparedShared(sql);
    const ResetOnExit reset { *statement };
    statement->bindAll(args);
    const qint64 ranks = titled.ranks.last - titled.ranks.first + 1;
    QList<qint64> all;
    WalkedPage page;
    while (statement->step()) {
        all.append(statement->integer(0));
        if (all.size() != offset + size)
            continue;
        const qint64 rank = statement->integer(1);
        const qint64 walked = titled.descending ? titled.ranks.last - rank + 1 : rank - titled.ranks.first + 1;
        if (2 * walked < ranks) {
            page.ids = all.mid(offset);
            return page;
        }
    }
    page.ids = all.mid(std::min<qint64>(offset, all.size()), size);
    page.total = all.size();
    const QString key = queryKey(titleWordsPass + list.where + orderText(list.sorts), list.args);
    db.rememberRowIds(key, std::make_shared<const QList<qint64>>(std::move(all)));
    return page;
}

std::optional<WalkedPage> walkOrderIndex(SqliteDatabase& db, const SongListRead& list, qint64 offset, int size)
{
    const QList<SortType> sorts = effectiveSorts(list.sorts);
    if (QSet<SortType>(sorts.cbegin(), sorts.cend()).size() != 1)
        return std::nullopt;
    const std::optional<QString> index = orderIndexOf(sorts.first());
    const std::optional<Scope> scope = scopeOf(list.filters);
    // An album's few songs are read whole from their own index.
    if (!index || !scope || hasFilter(list.filters, FilterType::album))
        return std::nullopt;
    const QString head = u"SELECT a.rowid FROM song a INDEXED BY "_s + *index;
    WalkedPage page;
    try {
        if (passIndexHoldsOrder(list.filters, list.sorts)) {
            // The index of the matches holds them in the list's order: the
            // page is a range of it.
            SqlArgs args = list.args;
            args << size << offset;
            page.ids = db.queryIntegers(u"SELECT a.rowid FROM song a"_s + passHint(list.filters) + list.where
                    + orderText(list.sorts) + u" LIMIT ? OFFSET ?"_s,
                args);
            if (page.ids.size() < size && (!page.ids.isEmpty() || offset == 0))
                page.total = offset + page.ids.size();
            return page;
        }
        if (!filtersBeyondScope(list.filters)) {
            // The scope alone: the index holds the page's row ids.
            SqlArgs args = list.args;
            args << size << offset;
            page.ids = db.queryIntegers(head + list.where + orderText(list.sorts) + u" LIMIT ? OFFSET ?"_s, args);
            if (!page.ids.isEmpty() && page.ids.size() < size)
                page.total = offset + page.ids.size();
            else if (page.ids.isEmpty() && offset == 0)
                page.total = 0;
            return page;
        }
        qint64 budget = std::max<qint64>(walkRowsPerMatch * (offset + size), 2000);
        QString where = list.where;
        SqlArgs args = list.args;
        if (testsKeywordsCheaply(db, list)) {
            // Each song costs one narrow row. Few matches are sorted faster,
            // and rarer ones are read from the joined texts.
            if (hasFewKeywordMatches(db, list))
                return std::nullopt;
            if (const std::optional<TitleWords> titled = titleWordsOf(db, list))
                return walkTitleWords(db, list, *titled, offset, size);
            if (budget > walkRowCap)
                return std::nullopt;
            where = list.probeWhere;
            args = list.probeArgs;
        } else if (budget > walkRowCap || hasFewMatches(db, list, false)) {
            return std::nullopt;
        } else if (!hasFilter(list.filters, FilterType::keyword)) {
            // An artist is tested on each walked row.
            where = list.probeWhere;
            args = list.probeArgs;
        }
        // The songs in the order's index, each with whether it passes the
        // filters, until the page is full or the budget is spent.
        const QString sql = u"SELECT a.rowid, ("_s + where.mid(u" WHERE "_s.size()) + u") FROM song a INDEXED BY "_s
            + *index + u" WHERE a.server_id = ? AND a.section_id = ?"_s + orderText(list.sorts) + u" LIMIT ?"_s;
        args << scope->serverId << scope->sectionId << budget;
        const std::shared_ptr<SqliteStatement> statement = db.preparedShared(sql);
        const ResetOnExit reset { *statement };
        statement->bindAll(args);
        const int ahead = lookAhead(list, size);
        qint64 examined = 0;
        qint64 matched = 0;
        while (statement->step()) {
            ++examined;
            if (statement->integer(1) == 0)
                continue;
            const qint64 id = statement->integer(0);
            if (ahead > 0)
                page.leading.append(id);
            if (++matched > offset && page.ids.size() < size)
                page.ids.append(id);
            if (page.ids.size() == size && matched >= offset + size + ahead)
                return page;
        }
        if (examined < budget)
            page.total = matched;
        else if (page.ids.size() < size)
            return std::nullopt;
        return page;
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

// The random order from its first positions up: each batch of row ids is
// tested in one statement by row id.
std::optional<WalkedPage> walkShuffle(SqliteDatabase& db, const SongListRead& list, qint64 offset, int size)
{
    // An album's songs, and few matches that an index of their own holds (the
    // songs of one rating, of an artist), are read whole from it in fewer steps
    // than probing rows in the drawn order takes, and the count then costs nothing.
    if (hasFilter(list.filters, FilterType::album))
        return std::nullopt;
    if (hasFewMatches(db, list, true))
        return std::nullopt;
    const qint64 budget = std::max<qint64>(shuffleProbesPerMatch * (offset + size), 4 * shuffleProbeBatch);
    if (budget > shuffleProbeCap)
        return std::nullopt;
    const qint64 highest = maxRowId(db);
    const RowShuffle shuffle(list.shuffleSeed, highest);
    // Keywords tested song by song: a batch then reads no more than its songs
    // instead of all the trigram index's candidates each time.
    // Without keywords only the artist differs: tested on each probed row.
    const bool probing = !hasFilter(list.filters, FilterType::keyword)
        || (testsKeywordsCheaply(db, list)
            && std::any_of(list.filters.cbegin(), list.filters.cend(), [](const LibraryFilter& filter) {
                   return filter.type == FilterType::keyword
                       && !songSearchMatchText({ filter.valueText().toLower() }).isEmpty();
               }));
    const QString& where = probing ? list.probeWhere : list.where;
    const SqlArgs& conditionArgs = probing ? list.probeArgs : list.args;
    const QString conditions = where.isEmpty() ? QString() : u" AND ("_s + where.mid(7) + u')';
    const QString sql = u"SELECT a.rowid FROM song a NOT INDEXED WHERE a.rowid IN ("_s
        + QStringList(shuffleProbeBatch, u"?"_s).join(u',') + u')' + conditions;
    WalkedPage page;
    const int ahead = lookAhead(list, size);
    quint64 position = 0;
    qint64 probed = 0;
    qint64 matched = 0;
    QList<qint64> batch;
    batch.reserve(shuffleProbeBatch);
    while (position < shuffle.size()) {
        if (probed >= budget)
            return page.ids.size() == size ? std::optional<WalkedPage>(std::move(page)) : std::nullopt;
        batch.clear();
        while (batch.size() < shuffleProbeBatch && position < shuffle.size()) {
            const qint64 id = shuffle.rowAt(position++);
            if (id >= 1 && id <= highest)
                batch.append(id);
        }
        if (batch.isEmpty())
            break;
        probed += batch.size();
        SqlArgs args;
        args.reserve(shuffleProbeBatch + conditionArgs.size());
        for (qsizetype i = 0; i < shuffleProbeBatch; ++i)
            args.append(batch[std::min(i, batch.size() - 1)]);
        args.append(conditionArgs);
        const QList<qint64> found = db.queryIntegers(sql, args);
        const QSet<qint64> present(found.cbegin(), found.cend());
        for (const qint64 id : std::as_const(batch)) {
            if (!present.contains(id))
                continue;
            if (ahead > 0)
                page.leading.append(id);
            if (++matched > offset && page.ids.size() < size)
                page.ids.append(id);
            if (page.ids.size() == size && matched >= offset + size + ahead)
                return page;
        }
    }
    page.total = matched;
    return page;
}

// The rows of the given ids in the given order, with their local data.
// Ordering full rows would carry every column of every matching song through
// the sorter; the page's row ids are chosen first and only those rows are read.
SqlRows rowsOfRowIds(SqliteDatabase& db, const QList<qint64>& rowIds)
{
    if (rowIds.isEmpty())
        return {};
    SqlArgs idArgs;
    idArgs.reserve(rowIds.size());
    QHash<qint64, qsizetype> position;
    for (const qint64 id : rowIds) {
        position.insert(id, idArgs.size());
        idArgs.append(id);
    }
    const QStringList marks(idArgs.size(), u"?"_s);
    const SqlRows unordered = db.query(u"SELECT a.rowid AS row_number, a.*,"_s + localSongColumns(u"b"_s)
            + u" FROM song a LEFT JOIN local_song b ON a._id = b._id WHERE a.rowid IN ("_s + marks.join(u',') + u')',
        idArgs);
    QList<std::optional<SqlRow>> ordered(idArgs.size());
    for (const SqlRow& row : unordered) {
        const auto at = position.constFind(row.integer(u"row_number"));
        if (at != position.cend())
            ordered[*at] = row;
    }
    SqlRows rows;
    rows.reserve(unordered.size());
    for (const std::optional<SqlRow>& row : ordered) {
        if (row)
            rows.append(*row);
    }
    return rows;
}

SqlRows rowsOfManyRowIds(SqliteDatabase& db, const QList<qint64>& rowIds)
{
    SqlRows rows;
    for (qsizetype at = 0; at < rowIds.size(); at += pagedReadLimit)
        rows.append(rowsOfRowIds(db, rowIds.mid(at, pagedReadLimit)));
    return rows;
}

} // namespace

SongListRead SongListRead::of(
    QList<LibraryFilter> filters, QList<SortType> sorts, MusicServerType serverType, std::optional<quint64> shuffleSeed)
{
    SongListRead list;
    const SqlCondition where = buildSongWhere(filters, serverType);
    list.where = where.isEmpty() ? QString() : u" WHERE "_s + where.where;
    list.args = where.args;
    if (hasFilter(filters, FilterType::keyword) || hasFilter(filters, FilterType::artist)) {
        const SqlCondition probed = buildSongWhere(filters, serverType, KeywordTest::probe);
        list.probeWhere = u" WHERE "_s + probed.where;
        list.probeArgs = probed.args;
    } else {
        list.probeWhere = list.where;
        list.probeArgs = list.args;
    }
    list.filters = std::move(filters);
    list.sorts = std::move(sorts);
    if (list.isRandom()) {
        list.keepShuffle = shuffleSeed.has_value();
        list.shuffleSeed = shuffleSeed ? *shuffleSeed : drawShuffleSeed();
    }
    return list;
}

bool SongListRead::isRandom() const
{
    return sorts.contains(SortType::random);
}

SongPageRows readSongPage(SqliteDatabase& db, const SongListRead& list, qint64 offset, int size, bool withTotal)
{
    SongPageRows result;
    if (!list.isRandom() && (size == 0 || size > pagedReadLimit)) {
        SqlArgs rowArgs = list.args;
        QString sql = songSelectSql() + list.where + orderText(list.sorts);
        if (size > 0) {
            sql += u" LIMIT ? OFFSET ?"_s;
            rowArgs << size << offset;
        }
        result.rows = db.query(sql, rowArgs);
        // A page that is not full (on any page but an empty one past the
        // end) tells the count itself; only a full page needs a count.
        if (size > 0 && !result.rows.isEmpty() && result.rows.size() < size)
            result.total = offset + result.rows.size();
        else if (size == 0)
            result.total = result.rows.size();
        else if (withTotal)
            result.total = countSongList(db, list);
        return result;
    }
    std::shared_ptr<const QList<qint64>> ids = rememberedMatches(db, list);
    if (!ids && !withTotal && size > 0) {
        const QString leadingKey = lookAhead(list, size) > 0 ? leadingMatchesKey(db, list) : QString();
        if (!leadingKey.isEmpty()) {
            const std::shared_ptr<const QList<qint64>> leading = db.rememberedRowIds(leadingKey);
            if (leading && leading->size() >= offset + size) {
                result.rows = rowsOfRowIds(db, leading->mid(offset, size));
                return result;
            }
        }
        std::optional<WalkedPage> walked
            = list.isRandom() ? walkShuffle(db, list, offset, size) : walkOrderIndex(db, list, offset, size);
        if (walked) {
            result.rows = rowsOfRowIds(db, walked->ids);
            result.total = walked->total;
            if (!leadingKey.isEmpty() && !walked->leading.isEmpty())
                db.rememberRowIds(leadingKey, std::make_shared<const QList<qint64>>(std::move(walked->leading)));
            return result;
        }
    }
    if (!ids)
        ids = orderedMatches(db, list);
    result.total = ids->size();
    if (size == 0)
        result.rows = rowsOfManyRowIds(db, *ids);
    else if (offset < ids->size())
        result.rows = rowsOfManyRowIds(db, ids->mid(offset, size));
    return result;
}

namespace {

// The count of a library's songs of one artist (or of several), which the
// artist lists kept with the songs tell without reading a song.
std::optional<qint64> artistCount(SqliteDatabase& db, const SongListRead& list)
{
    if (!countedByArtistLists(list.filters))
        return std::nullopt;
    const std::optional<Scope> scope = scopeOf(list.filters);
    const auto held = [&list](const QString& alias) {
        QStringList tests;
        SqlCondition all;
        for (const LibraryFilter& filter : list.filters) {
            if (filter.type != FilterType::artist)
                continue;
            const SqlCondition holds = artistIdListsHold(filter.valueText(), alias);
            tests.append(holds.where);
            all.args.append(holds.args);
        }
        all.where = tests.join(u" AND "_s);
        return all;
    };
    return songArtistCount(db, scope->serverId, scope->sectionId, held);
}

} // namespace

qint64 countSongList(SqliteDatabase& db, const SongListRead& list)
{
    if (!rememberedMatches(db, list)) {
        if (const std::optional<qint64> songs = artistCount(db, list))
            return *songs;
    }
    // Where the index of the matches holds them in the list's order, every
    // page is a range of it: counting its entries is all the count needs.
    if (!list.isRandom() && passIndexHoldsOrder(list.filters, list.sorts) && !rememberedMatches(db, list)) {
        const QString hint = passHint(list.filters);
        try {
            return db.queryIntegers(u"SELECT count(*) FROM song a"_s + hint + list.where, list.args).value(0, 0);
        } catch (const DatabaseError&) {
            return db.queryIntegers(u"SELECT count(*) FROM song a"_s + list.where, list.args).value(0, 0);
        }
    }
    if (list.isRandom() && !list.keepShuffle) {
        const Pass pass = passOf(db, list);
        if (pass.byWords)
            return keywordMatchesByWords(db, list).size();
        return db.queryIntegers(u"SELECT COUNT(*) FROM song a"_s + pass.hint + list.where, list.args).value(0, 0);
    }
    return orderedMatches(db, list)->size();
}

RowShuffle::RowShuffle(quint64 seed, qint64 maxRowId)
{
    int bits = 2;
    while (bits < 62 && (qint64(1) << bits) <= maxRowId)
        bits += 2;
    m_halfBits = bits / 2;
    m_halfMask = (quint64(1) << m_halfBits) - 1;
    // The positions end a little past the highest row id, so that most of them
    // hold a row; rows added later keep the draw until they pass that end.
    const quint64 step = quint64(1) << std::max(0, bits - 3);
    m_size = (quint64(std::max<qint64>(maxRowId, 0)) + step) / step * step;
    for (int i = 0; i < 4; ++i)
        m_keys[i] = mix(seed + quint64(i) * 0x632be59bd9b4e019ULL);
}

quint64 RowShuffle::round(quint64 half, int round) const
{
    return mix(half ^ m_keys[round]) & m_halfMask;
}

// A balanced Feistel network of four rounds over the position's two halves,
// walked again while it lands past the end (which keeps it a bijection of the
// positions below the end).
quint64 RowShuffle::encrypt(quint64 value) const
{
    quint64 left = value >> m_halfBits;
    quint64 right = value & m_halfMask;
    for (int i = 0; i < 4; ++i) {
        const quint64 next = left ^ round(right, i);
        left = right;
        right = next;
    }
    return (left << m_halfBits) | right;
}

quint64 RowShuffle::decrypt(quint64 value) const
{
    quint64 left = value >> m_halfBits;
    quint64 right = value & m_halfMask;
    for (int i = 3; i >= 0; --i) {
        const quint64 previous = right ^ round(left, i);
        right = left;
        left = previous;
    }
    return (left << m_halfBits) | right;
}

qint64 RowShuffle::rowAt(quint64 position) const
{
    quint64 value = encrypt(position);
    while (value >= m_size)
        value = encrypt(value);
    return qint64(value);
}

quint64 RowShuffle::positionOf(qint64 rowId) const
{
    // A row id past the end (none is, within one read) goes last.
    if (rowId < 0 || quint64(rowId) >= m_size)
        return quint64(rowId);
    quint64 value = decrypt(quint64(rowId));
    while (value >= m_size)
        value = decrypt(value);
    return value;
}

quint64 drawShuffleSeed()
{
    return QRandomGenerator::global()->generate64();
}
