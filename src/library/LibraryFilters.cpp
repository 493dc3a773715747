/*
 * Turns lists of filters into SQL conditions for songs, albums and artists, or tests songs already
 * in memory against such a list. Each builder walks the list and adds a part for each filter it
 * handles to a WhereBuilder, which keeps the values in the order of their marks. The builders
 * limit nothing to a server or section by themselves; addLibraryScope puts those filters into the
 * list beforehand. Stars pass through starFactor on both paths. The last functions match plain
 * text and look for a song's downloaded file.
 */
#include "library/LibraryFilters.h"

#include "core/AppFolders.h"
#include "library/LibrarySearchIndex.h"
#include "servers/MusicServerClient.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The outer "%" signs are wildcards while those of the text are escaped: "50%" becomes "%50\%%".
QString containsPattern(const QString& text)
{
    return u'%' + escapeLikePattern(text.toLower()) + u'%';
}

// Id lists hold each id between slashes, so the pattern for 12 finds "/7/12/" but not "/112/".
QString idListPattern(const QString& id)
{
    return u"%/"_s + escapeLikePattern(id) + u"/%"_s;
}

// Collects the conditions of the handled filters; the result joins them with AND.
class WhereBuilder
{
public:
    // Parts are later joined with AND, so a text containing OR must bring its own brackets. `args`
    // must hold one value per "?" of the text, in the same order.
    void add(const QString& text, SqlArgs args = {})
    {
        m_parts.append(text);
        m_args.append(std::move(args));
    }

    SqlCondition result() const
    {
        if (m_parts.isEmpty())
            return {};
        return { m_parts.join(u" AND "_s), m_args };
    }

private:
    QStringList m_parts;
    SqlArgs m_args;
};

// The column has no alias, which lets the same test serve songs and albums. Rows without a year
// fail it, and a filter without a range adds no condition.
void addDecade(WhereBuilder& where, const LibraryFilter& filter)
{
    if (const std::optional<DecadeRange> range = filter.decadeValue())
        where.add(u"year >= ? AND year <= ?"_s, { range->firstYear, range->lastYear });
}

// The comparison is exact: four stars on a 10-point scale look for 8 and do not find 7. A value
// that is no whole number adds no condition.
void addStars(WhereBuilder& where, const LibraryFilter& filter, const QString& column, MusicServerType type)
{
    if (const std::optional<int> stars = filter.intValue())
        where.add(column + u" = ?"_s, { double(*stars * starFactor(type)) });
}

bool hasFilter(const QList<LibraryFilter>& filters, FilterType type)
{
    return std::any_of(filters.begin(), filters.end(), [type](const LibraryFilter& f) { return f.type == type; });
}

// Looking from the first opening bracket is enough, since a closing one after any later bracket
// also follows the first. ")(" has no pair, nor has a title mixing the two widths, because each
// call tests one kind.
bool hasBracketPair(const QString& title, QChar open, QChar close)
{
    const qsizetype at = title.indexOf(open);
    return at >= 0 && title.indexOf(close, at + 1) > at;
}

// `factor` is the rating points per star, which turns the song's rating back into stars. Kinds
// without a case here, such as artist, album or maxDuration, let the song pass, so they must have
// been applied elsewhere if they matter.
bool songPasses(const LibraryFilter& filter, const LibrarySong& song, int factor)
{
    switch (filter.type) {
    case FilterType::keyword: {
        const QString needle = filter.valueText().toLower();
        return song.title.toLower().contains(needle) || song.artists.join(u'/').toLower().contains(needle)
            || song.album.toLower().contains(needle);
    }
    case FilterType::favorite:
        return song.starred.has_value();
    case FilterType::multipleVersions:
        return hasBracketPair(song.title, u'(', u')') || hasBracketPair(song.title, u'（', u'）');
    case FilterType::stars: {
        const std::optional<int> stars = filter.intValue();
        return stars && song.rating / factor == *stars;
    }
    case FilterType::decade: {
        const std::optional<DecadeRange> range = filter.decadeValue();
        if (!range)
            return true;
        // A song without a year counts as 1970, so it passes a range of 1970 to 1979 and fails one
        // of 1980 to 1989.
        const int year = song.year.value_or(1970);
        return year >= range->firstYear && year <= range->lastYear;
    }
    case FilterType::fileType:
        return song.suffix && song.suffix->toUpper() == filter.valueText();
    default:
        return true;
    }
}

} // namespace

// The final branch takes whatever type the earlier ones leave, which is DecadeRange: 1990 and 1999
// give "1990-1999". A type added to Value needs its own branch before it.
QString LibraryFilter::valueText() const
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QString();
            else if constexpr (std::is_same_v<T, bool>)
                return v ? u"true"_s : u"false"_s;
            else if constexpr (std::is_same_v<T, int>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, AlbumType>)
                return enumName(v);
            else
                return QString::number(v.firstYear) + u'-' + QString::number(v.lastYear);
        },
        value);
}

// The text " 4 " gives 4, while "4.5", an empty text or a flag gives nothing, as does a number too
// large for an int.
std::optional<int> LibraryFilter::intValue() const
{
    if (const int* number = std::get_if<int>(&value))
        return *number;
    if (const QString* text = std::get_if<QString>(&value)) {
        bool ok = false;
        const int number = text->trimmed().toInt(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// Only a real range counts; the text "1990-1999" is not parsed back into one.
std::optional<DecadeRange> LibraryFilter::decadeValue() const
{
    if (const DecadeRange* range = std::get_if<DecadeRange>(&value))
        return *range;
    return std::nullopt;
}

// Five stars are 10 points where the highest rating is 10, and 5 elsewhere.
int starFactor(MusicServerType type)
{
    return maxRating(type) == 10.0 ? 2 : 1;
}

QList<int> yearsOf(const DecadeRange& range)
{
    QList<int> years;
    // A reversed or absurd range asks for nothing rather than for a huge list.
    if (range.lastYear < range.firstYear || range.lastYear - range.firstYear > 1000)
        return years;
    // Both ends are included, so 1990 to 1999 gives ten years.
    for (int year = range.firstYear; year <= range.lastYear; ++year)
        years.append(year);
    return years;
}

QString escapeLikePattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // The backslash must be escaped as well, or one at the end of the text would take away the
        // meaning of the "%" that callers put after it. "a_b\" becomes "a\_b\\".
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

// The query using the result must name the song table "a". Filters of the same kind are not
// merged: two keywords both have to match.
SqlCondition buildSongWhere(const QList<LibraryFilter>& filters, MusicServerType serverType, KeywordTest keywords)
{
    WhereBuilder where;
    for (const LibraryFilter& filter : filters) {
        switch (filter.type) {
        case FilterType::keyword: {
            const QString lowered = filter.valueText().toLower();
            const QString pattern = u'%' + escapeLikePattern(lowered) + u'%';
            // LIKE already ignores ASCII case, and SQLite's lower() folds
            // nothing more: a copy of four texts per song bought nothing. So a
            // keyword without ASCII letters (a Chinese name, digits) matches
            // exactly the texts that hold it, which instr finds several times
            // faster than LIKE walks them character by character.
            const bool caseless = std::none_of(lowered.cbegin(), lowered.cend(),
                [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
            // Makes the plain test of a song's four texts for the alias it is given. Either form
            // has four marks and binds its text four times; instr takes the bare keyword, since
            // "%" and "_" mean nothing special to it.
            const auto like = [&pattern, &lowered, caseless](const QString& alias) {
                const QString a = alias + u'.';
                if (caseless) {
                    return SqlCondition { u"(instr("_s + a + u"title, ?) > 0 OR instr("_s + a
                            + u"album, ?) > 0 OR instr("_s + a + u"artist, ?) > 0 OR instr("_s + a
                            + u"album_artist, ?) > 0)"_s,
                        { lowered, lowered, lowered, lowered } };
                }
                return SqlCondition { u"("_s + a + u"title like ? ESCAPE '\\' OR "_s + a
                        + u"album like ? ESCAPE '\\' OR "_s + a + u"artist like ? ESCAPE '\\' OR "_s + a
                        + u"album_artist like ? ESCAPE '\\')"_s,
                    { pattern, pattern, pattern, pattern } };
            };
            // The plain test is handed over as a function because the alias it will be used under
            // is chosen by songWordsCondition.
            const SqlCondition keyword = songWordsCondition(lowered, like, u"a"_s, keywords);
            where.add(keyword.where, keyword.args);
            break;
        }
        case FilterType::stars:
            addStars(where, filter, u"a.rating"_s, serverType);
            break;
        case FilterType::favorite:
            where.add(u"a.starred is not null"_s);
            break;
        case FilterType::artist: {
            const QString id = filter.valueText();
            // A song asked about is tested on its own row, which a walk reads
            // anyway: the artist links would be gathered whole first.
            if (keywords == KeywordTest::probe) {
                const SqlCondition artist = artistIdListsHold(id, u"a"_s);
                where.add(artist.where, artist.args);
                break;
            }
            // As with keywords, the id list test is passed as a function of the alias.
            const auto like = [&id](const QString& alias) { return artistIdListsHold(id, alias); };
            const SqlCondition artist = songArtistCondition(filter.valueText(), like, u"a"_s);
            where.add(artist.where, artist.args);
            break;
        }
        case FilterType::album:
            // Without table statistics the planner would walk a list order's
            // index over the whole library rather than the album's few songs.
            where.add(u"unlikely(a.album_id = ?)"_s, { filter.valueText() });
            break;
        case FilterType::fileType:
            where.add(u"a.suffix = ?"_s, { filter.valueText().toLower() });
            break;
        case FilterType::multipleVersions:
            // Written as the partial index of these songs is, so that it serves.
            where.add(u"a.title LIKE '%(%)'"_s);
            break;
        case FilterType::decade:
            addDecade(where, filter);
            break;
        case FilterType::maxDuration:
            // Songs without a duration fail this comparison, and a value that is no whole number
            // sets no limit.
            if (const std::optional<int> seconds = filter.intValue())
                where.add(u"a.duration <= ?"_s, { *seconds });
            break;
        case FilterType::serverId:
            where.add(u"a.server_id = ?"_s, { filter.valueText() });
            break;
        case FilterType::sectionId:
            where.add(u"a.section_id = ?"_s, { filter.valueText() });
            break;
        default:
            break;
        }
    }
    return where.result();
}

// Tests both lists, so a song is found whether the artist performs it or is only named for its
// album. The outer brackets keep the OR together when other conditions are joined on.
SqlCondition artistIdListsHold(const QString& artistId, const QString& alias)
{
    const QString pattern = idListPattern(artistId);
    return SqlCondition { u"("_s + alias + u".artist_id like ? ESCAPE '\\' OR "_s + alias
            + u".album_artist_id like ? ESCAPE '\\')"_s,
        { pattern, pattern } };
}

// Columns carry no alias here, unlike most in the song conditions, so the query must read the
// album table in a way that leaves names such as `title` and `rating` unambiguous.
SqlCondition buildAlbumWhere(const QList<LibraryFilter>& filters, MusicServerType serverType)
{
    WhereBuilder where;
    for (const LibraryFilter& filter : filters) {
        switch (filter.type) {
        case FilterType::keyword: {
            const QString pattern = containsPattern(filter.valueText());
            where.add(u"(title like ? ESCAPE '\\' OR artist like ? ESCAPE '\\' OR album_artist "
                      u"like ? ESCAPE '\\')"_s,
                { pattern, pattern, pattern });
            break;
        }
        case FilterType::stars:
            addStars(where, filter, u"rating"_s, serverType);
            break;
        case FilterType::favorite:
            where.add(u"starred is not null"_s);
            break;
        case FilterType::artist: {
            const QString pattern = idListPattern(filter.valueText());
            where.add(u"(artist_id like ? ESCAPE '\\' OR album_artist_id like ? ESCAPE '\\')"_s, { pattern, pattern });
            break;
        }
        case FilterType::albumType: {
            // A filter of this kind holding any other type of value adds no condition.
            const AlbumType* kind = std::get_if<AlbumType>(&filter.value);
            if (!kind)
                break;
            // The kinds are judged from what the row shows: exactly one song is a track, 100 or
            // more are a compilation, and a live album is known by its title.
            switch (*kind) {
            case AlbumType::track:
                where.add(u"song_count = 1"_s);
                break;
            // LIKE ignores ASCII case, so "Tour (Live)" matches the first pattern; the second is
            // for full-width brackets.
            case AlbumType::live:
                where.add(u"(title like ? OR title like ?)"_s, { u"%(live)%"_s, u"%（live）%"_s });
                break;
            case AlbumType::compilation:
                where.add(u"song_count >= 100"_s);
                break;
            }
            break;
        }
        case FilterType::decade:
            addDecade(where, filter);
            break;
        case FilterType::serverId:
            where.add(u"server_id = ?"_s, { filter.valueText() });
            break;
        case FilterType::serverType:
            where.add(u"server_type = ?"_s, { filter.valueText() });
            break;
        case FilterType::sectionId:
            where.add(u"section_id = ?"_s, { filter.valueText() });
            break;
        default:
            break;
        }
    }
    return where.result();
}

// A keyword is looked for in the name alone. Kinds that belong to songs or albums, such as decade
// or fileType, add nothing.
SqlCondition buildArtistWhere(const QList<LibraryFilter>& filters, MusicServerType serverType)
{
    WhereBuilder where;
    for (const LibraryFilter& filter : filters) {
        switch (filter.type) {
        case FilterType::keyword:
            where.add(u"name like ? ESCAPE '\\'"_s, { containsPattern(filter.valueText()) });
            break;
        case FilterType::stars:
            addStars(where, filter, u"rating"_s, serverType);
            break;
        case FilterType::favorite:
            where.add(u"starred is not null"_s);
            break;
        case FilterType::serverId:
            where.add(u"server_id = ?"_s, { filter.valueText() });
            break;
        case FilterType::sectionId:
            where.add(u"section_id = ?"_s, { filter.valueText() });
            break;
        default:
            break;
        }
    }
    return where.result();
}

QList<LibraryFilter> addLibraryScope(const MusicServerClient& client, std::optional<QList<LibraryFilter>> filters)
{
    return addLibraryScope(client.server().id, client.sectionId(), std::move(filters));
}

// A filter already in the list wins, even when its id differs from the one given here. No list at
// all is treated as an empty one, so the result then holds just the server and the section.
QList<LibraryFilter> addLibraryScope(
    const QString& serverId, const QString& sectionId, std::optional<QList<LibraryFilter>> filters)
{
    QList<LibraryFilter> scoped = filters ? std::move(*filters) : QList<LibraryFilter> {};
    if (!hasFilter(scoped, FilterType::serverId))
        scoped.append(LibraryFilter::serverId(serverId));
    if (!hasFilter(scoped, FilterType::sectionId))
        scoped.append(LibraryFilter::sectionId(sectionId));
    return scoped;
}

QList<LibrarySong> filterSongsInMemory(const MusicServerClient& client,
    const std::optional<QList<LibraryFilter>>& filters, const QList<LibrarySong>& songs)
{
    return filterSongsInMemory(client.musicServerType(), filters, songs);
}

// Each song is tested until its first failing filter, and those that pass are copied in their old
// order.
QList<LibrarySong> filterSongsInMemory(
    MusicServerType serverType, const std::optional<QList<LibraryFilter>>& filters, const QList<LibrarySong>& songs)
{
    if (!filters || filters->isEmpty())
        return songs;
    const int factor = starFactor(serverType);
    QList<LibrarySong> passed;
    for (const LibrarySong& song : songs) {
        const bool passesAll = std::all_of(filters->begin(), filters->end(),
            [&](const LibraryFilter& filter) { return songPasses(filter, song, factor); });
        if (passesAll)
            passed.append(song);
    }
    return passed;
}

// Because the artists are joined first, a text such as "A/B" can match across two neighbouring
// artists.
bool songMatchesText(const QString& text, const LibrarySong& song)
{
    return song.title.contains(text) || song.album.contains(text) || song.artists.join(u'/').contains(text);
}

bool folderMatchesText(const QString& text, const LibraryFolder& folder)
{
    return folder.folderName.contains(text);
}

// Builds a new list in the same order and leaves the given one as it is.
QList<LibraryFilter> withoutFolderFilters(const QList<LibraryFilter>& filters)
{
    QList<LibraryFilter> kept;
    for (const LibraryFilter& filter : filters) {
        if (filter.type != FilterType::folder)
            kept.append(filter);
    }
    return kept;
}

bool keepExistingDownloads(LibrarySong& song)
{
    return keepExistingDownloads(song, downloadedMusicFolder());
}

// The song is changed only when the answer is false. A song without local data or without a cached
// path counts as not downloaded and gives true.
bool keepExistingDownloads(LibrarySong& song, const QString& musicFolder)
{
    if (!song.localSongInfo || !song.localSongInfo->cachedFilePath || song.localSongInfo->cachedFilePath->isEmpty())
        return true;
    const QString& cached = *song.localSongInfo->cachedFilePath;
    // A relative cached path is resolved against the music folder; an absolute one is used as it
    // stands.
    const QFileInfo file(QDir(musicFolder).filePath(cached));
    // A folder of that name does not count as the download.
    if (!file.isFile())
        return true;
    song.localSongInfo->fileSize = file.size();
    // The part after the last dot is taken: "01.intro.flac" gives "flac". A path without a dot
    // leaves the song's extension as it was.
    const qsizetype dot = cached.lastIndexOf(u'.');
    if (dot >= 0)
        song.localFileExtension = cached.mid(dot + 1);
    return false;
}

// This only puts the path together and does not create the folder.
QString downloadedMusicFolder()
{
    return QDir(applicationSupportDir()).filePath(u"songs"_s);
}
