/*
 * Checks how library filters and sort orders turn into SQL and how their in-memory counterparts
 * behave. Some tests compare the generated condition and its bound values directly; others write
 * small sets of songs, albums and artists to a temporary database and compare the ids that come
 * back. The seed helpers build the models, convert them to library types with their sort keys
 * filled in, and hand them to the fixture, which commits them in one batch. Where filtering exists
 * both in SQL and in memory, the two are run over the same rows, and their known differences are
 * pinned separately. The last tests cover library scope, text matching and the check for
 * downloaded files.
 */
#include "library/LibraryFilters.h"
#include "core/EventBus.h"
#include "library/LibraryRows.h"
#include "library/LibrarySchema.h"
#include "library/LibrarySort.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"

#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Fixed at noon UTC, so stored times and their order do not depend on the time zone of the
// machine.
QDateTime at(int year, int month = 1, int day = 1)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc());
}

// Filled by position, so the order of the fields matters to every seed list. Server and section
// come last with defaults, which lets most seeds leave them out.
struct SongSeed
{
    QString id;
    QString title;
    QString album;
    QStringList artists;
    QStringList artistIds;
    QStringList albumArtists;
    QStringList albumArtistIds;
    std::optional<int> year;
    std::optional<QString> suffix;
    int rating = 0;
    bool starred = false;
    int duration = 0;
    QString serverId = u"srv1"_s;
    QString sectionId = u"default"_s;
};

// The album id is derived from the title, so "Red" becomes "al-red", the value that the album
// filter case looks for. Songs with the same album title therefore share an album.
LibrarySong songOf(const SongSeed& seed)
{
    Song song(u"subsonic"_s, seed.serverId, seed.sectionId);
    song.id = seed.id;
    song.title = seed.title;
    song.album = seed.album;
    song.albumId = u"al-"_s + seed.album.toLower();
    song.artists = seed.artists;
    song.artistIds = seed.artistIds;
    song.albumArtists = seed.albumArtists;
    song.albumArtistIds = seed.albumArtistIds;
    song.year = seed.year;
    song.suffix = seed.suffix;
    song.rating = seed.rating;
    if (seed.starred)
        song.starred = at(2022);
    song.duration = seed.duration;
    song.type = u"music"_s;
    // The keys are computed from the finished song, so this has to come after the fields are set
    // and before the row is written.
    LibrarySong library = librarySongFromSong(song);
    computeSongSortKeys(library);
    return library;
}

// Six songs over two servers and two sections, with the traps of each filter:
// an artist id that ends with another ("112" and "12"), an artist only named
// as album artist, literal "%" and "_" in titles, a song without a year.
QList<LibrarySong> filterSeed()
{
    // Only s5 is on the second server and only s6 is in the other section. s3 has no year and s6
    // no suffix, which shows that missing values match neither a decade nor a file type.
    const SongSeed seeds[] = {
        { u"s1"_s, u"Alpha"_s, u"Red"_s, { u"Ann"_s }, { u"12"_s }, {}, {}, 1975, u"mp3"_s, 3, true, 200 },
        { u"s2"_s, u"Beta (Live)"_s, u"Blue"_s, { u"Bob"_s }, { u"112"_s }, { u"Ann"_s }, { u"12"_s }, 1988, u"flac"_s,
            5, false, 400 },
        { u"s3"_s, u"Gamma 50% off"_s, u"Green"_s, { u"Cat"_s }, { u"3"_s }, {}, {}, std::nullopt, u"mp3"_s, 0, true,
            100 },
        { u"s4"_s, u"Delta_x"_s, u"Red"_s, { u"Ann"_s, u"Dan"_s }, { u"12"_s, u"4"_s }, {}, {}, 1979, u"ogg"_s, 4,
            false, 300 },
        { u"s5"_s, u"晴天"_s, u"叶惠美"_s, { u"周杰伦"_s }, { u"5"_s }, {}, {}, 2003, u"m4a"_s, 3, true, 269,
            u"srv2"_s },
        { u"s6"_s, u"Epsilon"_s, u"Blue"_s, { u"Eve"_s }, { u"6"_s }, {}, {}, 1970, std::nullopt, 2, false, 500,
            u"srv1"_s, u"other"_s },
    };
    QList<LibrarySong> songs;
    for (const SongSeed& seed : seeds)
        songs.append(songOf(seed));
    return songs;
}

// Four songs whose every sort key differs, none NULL, so each order is one answer.
QList<LibrarySong> sortSeed()
{
    // Star and play times are given as months only. They become dates within one fixed year, which
    // is enough to make them all different.
    struct Keys
    {
        const char16_t* id;
        int created;
        const char16_t* title;
        const char16_t* artist;
        const char16_t* album;
        int disc;
        int track;
        int starredMonth;
        int year;
        int playedMonth;
        int playCount;
        int rating;
    };
    // "Track 10" and "Track 2" tell number-aware sorting from plain text sorting, which would put
    // "Track 10" first. Disc and track numbers follow another order than the album names, so the
    // album sorts show which of the two they use.
    const Keys keys[] = {
        { u"t1", 2020, u"Bravo", u"Zed", u"Mango", 1, 3, 3, 1990, 1, 7, 2 },
        { u"t2", 2018, u"Alpha", u"Yan", u"Kiwi", 1, 1, 1, 2005, 3, 1, 5 },
        { u"t3", 2023, u"Track 10", u"Amy", u"Apple", 2, 1, 2, 1970, 4, 3, 1 },
        { u"t4", 2021, u"Track 2", u"Bea", u"Zucchini", 1, 2, 4, 1999, 2, 9, 4 },
    };
    QList<LibrarySong> songs;
    for (const Keys& k : keys) {
        Song song(u"subsonic"_s, u"srv1"_s, u"default"_s);
        song.id = QString::fromUtf16(k.id);
        song.title = QString::fromUtf16(k.title);
        song.artists = { QString::fromUtf16(k.artist) };
        song.album = QString::fromUtf16(k.album);
        song.albumId = song.album;
        song.createTime = at(k.created);
        song.discNumber = k.disc;
        song.track = k.track;
        song.starred = at(2022, k.starredMonth);
        song.year = k.year;
        song.lastPlayTime = at(2024, k.playedMonth);
        song.playCount = k.playCount;
        song.rating = k.rating;
        song.type = u"music"_s;
        LibrarySong library = librarySongFromSong(song);
        computeSongSortKeys(library);
        songs.append(library);
    }
    return songs;
}

// Rating is a double here, whereas song ratings are whole numbers. The section is always
// "default"; only the server type and id can be changed.
LibraryAlbum albumOf(const QString& id, const QString& title, const QStringList& artists, const QStringList& artistIds,
    int songCount, int year, double rating, bool starred, int created, const QString& serverType = u"subsonic"_s,
    const QString& serverId = u"srv1"_s)
{
    Album album(serverType, serverId, u"default"_s);
    album.id = id;
    album.title = title;
    album.artists = artists;
    album.artistIds = artistIds;
    album.songCount = songCount;
    album.year = year;
    album.rating = rating;
    if (starred)
        album.starred = at(2022);
    album.createdTime = at(created);
    // For albums the keys are computed before the conversion, the other way round from songs, so
    // that the converted album carries them.
    albumSortKeys(album);
    return libraryAlbumFromAlbum(album);
}

// Gives each test an empty database of its own, so expected id lists can be complete and need no
// cleanup between tests.
class FilterDatabase : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        db = runTask(openLibraryDatabaseAt(folder.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_TRUE(db);
    }

    void writeSongs(const QList<LibrarySong>& songs)
    {
        // All rows go into one batch and are committed together. The batch is moved into commit()
        // and must not be used afterwards.
        DatabaseBatch batch;
        for (const LibrarySong& song : songs)
            batch.insertOrReplace(u"song"_s, songColumns(), songToRow(song));
        runTask(db->commit(std::move(batch)));
    }

    void writeAlbums(const QList<LibraryAlbum>& albums)
    {
        DatabaseBatch batch;
        for (const LibraryAlbum& album : albums)
            batch.insertOrReplace(u"album"_s, albumColumns(), libraryAlbumToRow(album));
        runTask(db->commit(std::move(batch)));
    }

    // Item ids of the rows that match, in the given order.
    QStringList itemIds(const QString& table, const SqlCondition& where, const QString& orderBy)
    {
        // The alias is needed because song conditions name their columns as "a.starred" and the
        // like. Conditions that use bare column names work here too, as there is only one table.
        QString sql = u"SELECT a.* FROM "_s + table + u" a"_s;
        // An empty condition has to drop the keyword as well, otherwise the statement would read
        // "WHERE ORDER BY" and fail to parse.
        if (!where.isEmpty())
            sql += u" WHERE "_s + where.where;
        sql += u" ORDER BY "_s + orderBy;
        QStringList ids;
        for (const SqlRow& row : runTask(db->query(sql, where.args)))
            ids.append(row.text(u"item_id"));
        return ids;
    }

    // The X's are replaced by a unique suffix, so parallel runs do not meet. It stands before db
    // so that the database is released before the folder is deleted.
    QTemporaryDir folder { QDir(testenv::homeDir()).filePath(u"filters-XXXXXX"_s) };
    std::shared_ptr<LibraryDatabase> db;
};

// Keeps the order of the input, so the result can be compared directly with ids that a query
// returned in item id order.
QStringList idsOf(const QList<LibrarySong>& songs)
{
    QStringList ids;
    for (const LibrarySong& song : songs)
        ids.append(song.id);
    return ids;
}

// The name also becomes part of the generated test name for the song cases, so there it must be
// unique and made of letters, digits or underscores.
struct FilterCase
{
    const char* name;
    QList<LibraryFilter> filters;
    QStringList expected;
};

} // namespace

TEST(LibraryWhere, JoinsHandledFiltersAndDropsTheRest)
{
    // None of the three builders handles these kinds. They must vanish from the condition rather
    // than match nothing, so a list made only of them selects every row.
    const QList<LibraryFilter> unhandled { LibraryFilter::of(FilterType::genre, u"Rock"_s),
        LibraryFilter::of(FilterType::albumName, u"X"_s), LibraryFilter::of(FilterType::folder, u"/m"_s) };
    EXPECT_TRUE(buildSongWhere(unhandled, MusicServerType::subsonic).isEmpty());
    EXPECT_TRUE(buildAlbumWhere(unhandled, MusicServerType::subsonic).isEmpty());
    EXPECT_TRUE(buildArtistWhere(unhandled, MusicServerType::subsonic).isEmpty());
    EXPECT_TRUE(buildSongWhere({}, MusicServerType::subsonic).isEmpty());
    // A decade filter needs a range of two years. Given a single number it is dropped like an
    // unhandled kind.
    EXPECT_TRUE(buildSongWhere({ LibraryFilter::of(FilterType::decade, 1970) }, MusicServerType::subsonic).isEmpty());

    // The unhandled filter comes last here to show that no dangling AND is left behind it.
    const SqlCondition trailing = buildSongWhere(
        { LibraryFilter::favorite(), LibraryFilter::album(u"al"_s), LibraryFilter::of(FilterType::genre, u"Rock"_s) },
        MusicServerType::subsonic);
    // unlikely() is an SQLite hint for the query planner and does not change which rows match.
    EXPECT_EQ(trailing.where, u"a.starred is not null AND unlikely(a.album_id = ?)"_s);
    EXPECT_EQ(trailing.args, SqlArgs { u"al"_s });

    // Only the artist kinds a builder knows of count; album types are album-only.
    EXPECT_EQ(
        buildArtistWhere({ LibraryFilter::artist(u"1"_s), LibraryFilter::favorite() }, MusicServerType::subsonic).where,
        u"starred is not null"_s);
    EXPECT_TRUE(buildSongWhere({ LibraryFilter::albumType(AlbumType::live) }, MusicServerType::subsonic).isEmpty());
}

TEST(LibraryWhere, StarsFollowTheServersRatingScale)
{
    // Three stars are doubled to 6 for the servers that rate up to ten, and stay 3 for those that
    // rate up to five.
    const std::pair<MusicServerType, double> scales[] = {
        { MusicServerType::jellyfin, 6.0 },
        { MusicServerType::emby, 6.0 },
        { MusicServerType::plex, 6.0 },
        { MusicServerType::subsonic, 3.0 },
        { MusicServerType::navidrome, 3.0 },
        { MusicServerType::audioStation, 3.0 },
    };
    for (const auto& [type, bound] : scales) {
        const QList<LibraryFilter> stars { LibraryFilter::stars(3) };
        for (const SqlCondition& where :
            { buildSongWhere(stars, type), buildAlbumWhere(stars, type), buildArtistWhere(stars, type) }) {
            ASSERT_EQ(where.args.size(), 1);
            EXPECT_EQ(where.args[0].typeId(), QMetaType::Double);
            EXPECT_EQ(where.args[0].toDouble(), bound) << enumName(type).toStdString();
        }
    }
    // Without a current server the scale is Subsonic's.
    EventBus bus;
    const LibraryRepository noServer(nullptr, bus);
    EXPECT_EQ(buildSongWhere({ LibraryFilter::stars(3) }, noServer.currentServerType()).args, SqlArgs { 3.0 });
}

TEST(LibraryWhere, LikePatternsMatchTypedTextLiterally)
{
    // Backslashes are doubled by the C++ literal: the text 50%_a\b becomes 50\%\_a\\b. The
    // backslash has to be escaped along with the two wildcards, or a typed one would change the
    // meaning of the character after it.
    EXPECT_EQ(escapeLikePattern(u"50%_a\\b"_s), u"50\\%\\_a\\\\b"_s);
    // The keyword is put into lower case first. Its four characters "a_b%" give two trigrams,
    // "a_b" and "_b%". In the pattern, the outer percent signs are wildcards and the inner one is
    // escaped.
    const SqlCondition keyword = buildSongWhere({ LibraryFilter::keyword(u"A_b%"_s) }, MusicServerType::subsonic);
    // The keyword index is asked for the text's trigrams, each quoted, the
    // LIKE checks for the pattern and the joined texts for the text itself.
    const QString pattern = u"%a\\_b\\%%"_s;
    EXPECT_EQ(keyword.args, (SqlArgs { u"\"a_b\" AND \"_b%\""_s, pattern, pattern, pattern, pattern, u"a_b%"_s }));
    // The artist links are asked for the id itself, the LIKE checks for the pattern.
    const QString idPattern = u"%/1\\_2/%"_s;
    // The slashes in the pattern mark where an id starts and ends in the joined list, so "2"
    // cannot match inside "12". The bare id goes first without escaping because it is compared for
    // equality, not as a pattern.
    EXPECT_EQ(buildSongWhere({ LibraryFilter::artist(u"1_2"_s) }, MusicServerType::subsonic).args,
        (SqlArgs { u"1_2"_s, idPattern, idPattern, idPattern, idPattern }));
    // The typed text must reach SQLite through the bound values only and leave no trace in the
    // statement.
    EXPECT_FALSE(keyword.where.contains(u"A_b"_s));
}

// Each case runs as its own test with a fresh database, so a failure names the filter concerned
// and no case depends on another.
class SongFilterRun : public FilterDatabase, public testing::WithParamInterface<FilterCase>
{
};

TEST_P(SongFilterRun, FindsTheExpectedRows)
{
    writeSongs(filterSeed());
    const SqlCondition where = buildSongWhere(GetParam().filters, MusicServerType::subsonic);
    // Sorting by item id gives the rows a fixed order, so the expected lists run from s1 to s6.
    EXPECT_EQ(itemIds(u"song"_s, where, u"a.item_id"_s), GetParam().expected);
}

// Keywords ignore case and also work below three characters, where no trigram exists. Stars mean
// exactly that rating: s4 with 4 is not among the 3-star songs. Both ends of a decade count, so
// 1970 (s6) and 1979 (s4) are in, and so does the duration limit, where s5 has exactly 269. A
// favourite filter finds starred songs even when its value is false. Artist "12" also finds s2,
// which has that id only as album artist, whereas artist "2" finds nothing.
INSTANTIATE_TEST_SUITE_P(Songs, SongFilterRun,
    testing::Values(FilterCase { "keywordInTitle", { LibraryFilter::keyword(u"ALPHA"_s) }, { u"s1"_s } },
        FilterCase {
            "keywordInArtistOrAlbumArtist", { LibraryFilter::keyword(u"ann"_s) }, { u"s1"_s, u"s2"_s, u"s4"_s } },
        FilterCase { "keywordInAlbum", { LibraryFilter::keyword(u"green"_s) }, { u"s3"_s } },
        FilterCase { "keywordPercentIsLiteral", { LibraryFilter::keyword(u"%"_s) }, { u"s3"_s } },
        FilterCase { "keywordUnderscoreIsLiteral", { LibraryFilter::keyword(u"_"_s) }, { u"s4"_s } },
        FilterCase { "keywordChinese", { LibraryFilter::keyword(u"晴"_s) }, { u"s5"_s } },
        FilterCase { "stars", { LibraryFilter::stars(3) }, { u"s1"_s, u"s5"_s } },
        FilterCase { "favorite", { LibraryFilter::favorite() }, { u"s1"_s, u"s3"_s, u"s5"_s } },
        FilterCase { "favoriteWhateverItsValue", { LibraryFilter::favorite(false) }, { u"s1"_s, u"s3"_s, u"s5"_s } },
        FilterCase { "artistAsWholeItem", { LibraryFilter::artist(u"12"_s) }, { u"s1"_s, u"s2"_s, u"s4"_s } },
        FilterCase { "artistLongerId", { LibraryFilter::artist(u"112"_s) }, { u"s2"_s } },
        FilterCase { "artistSuffixOnly", { LibraryFilter::artist(u"2"_s) }, {} },
        FilterCase { "album", { LibraryFilter::album(u"al-red"_s) }, { u"s1"_s, u"s4"_s } },
        FilterCase { "fileType", { LibraryFilter::fileType(u"MP3"_s) }, { u"s1"_s, u"s3"_s } },
        FilterCase { "multipleVersions", { LibraryFilter::multipleVersions() }, { u"s2"_s } },
        FilterCase { "decade", { LibraryFilter::decade({ 1970, 1979 }) }, { u"s1"_s, u"s4"_s, u"s6"_s } },
        FilterCase { "maxDuration", { LibraryFilter::maxDuration(269) }, { u"s1"_s, u"s3"_s, u"s5"_s } },
        FilterCase { "serverId", { LibraryFilter::serverId(u"srv2"_s) }, { u"s5"_s } },
        FilterCase { "sectionId", { LibraryFilter::sectionId(u"other"_s) }, { u"s6"_s } },
        FilterCase { "scopeAndFavorite",
            addLibraryScope(u"srv1"_s, u"default"_s, QList<LibraryFilter> { LibraryFilter::favorite() }),
            { u"s1"_s, u"s3"_s } },
        FilterCase { "unhandledInBetween",
            { LibraryFilter::fileType(u"MP3"_s), LibraryFilter::of(FilterType::genre, u"Pop"_s),
                LibraryFilter::favorite(), LibraryFilter::of(FilterType::folder, u"/x"_s) },
            { u"s1"_s, u"s3"_s } },
        FilterCase { "onlyUnhandled", { LibraryFilter::of(FilterType::artistName, u"Ann"_s) },
            { u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s, u"s5"_s, u"s6"_s } }),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(FilterDatabase, AlbumAndArtistFiltersFindTheExpectedRows)
{
    // The song counts set the album types: a1 with one song is the track, a2 with 120 the
    // compilation. "(Live)" and the full-width "（LIVE）" must both be recognised, and a1 shows that
    // one album can have two types.
    writeAlbums({
        albumOf(u"a1"_s, u"At Home (Live)"_s, { u"Ann"_s }, { u"12"_s }, 1, 1975, 4.0, true, 2020),
        albumOf(
            u"a2"_s, u"Big Box"_s, { u"Bob"_s }, { u"112"_s }, 120, 1999, 0.0, false, 2021, u"jellyfin"_s, u"srv2"_s),
        albumOf(u"a3"_s, u"Concert （LIVE）"_s, { u"Cat"_s }, { u"3"_s }, 12, 1977, 3.0, false, 2022),
        albumOf(u"a4"_s, u"Plain"_s, { u"Dan"_s }, { u"4"_s }, 8, 2005, 0.0, true, 2023),
    });
    const FilterCase cases[] = {
        { "keyword", { LibraryFilter::keyword(u"BOX"_s) }, { u"a2"_s } },
        { "keywordArtist", { LibraryFilter::keyword(u"ann"_s) }, { u"a1"_s } },
        { "stars", { LibraryFilter::stars(4) }, { u"a1"_s } },
        { "favorite", { LibraryFilter::favorite() }, { u"a1"_s, u"a4"_s } },
        { "artist", { LibraryFilter::artist(u"12"_s) }, { u"a1"_s } },
        { "track", { LibraryFilter::albumType(AlbumType::track) }, { u"a1"_s } },
        { "live", { LibraryFilter::albumType(AlbumType::live) }, { u"a1"_s, u"a3"_s } },
        { "compilation", { LibraryFilter::albumType(AlbumType::compilation) }, { u"a2"_s } },
        { "decade", { LibraryFilter::decade({ 1970, 1979 }) }, { u"a1"_s, u"a3"_s } },
        { "serverType", { LibraryFilter::serverType(u"jellyfin"_s) }, { u"a2"_s } },
        { "serverId", { LibraryFilter::serverId(u"srv1"_s) }, { u"a1"_s, u"a3"_s, u"a4"_s } },
        { "sectionId", { LibraryFilter::sectionId(u"nope"_s) }, {} },
        { "combined", { LibraryFilter::serverId(u"srv1"_s), LibraryFilter::favorite() }, { u"a1"_s, u"a4"_s } },
    };
    for (const FilterCase& c : cases) {
        // All cases use the Subsonic scale, even for the Jellyfin album, so four stars are
        // compared with 4.0.
        const SqlCondition where = buildAlbumWhere(c.filters, MusicServerType::subsonic);
        EXPECT_EQ(itemIds(u"album"_s, where, u"item_id"_s), c.expected) << c.name;
    }

    DatabaseBatch batch;
    // Turns the values straight into a row. A missing rating stays empty, so r3 cannot match a
    // star filter.
    const auto artist
        = [](const QString& id, const QString& name, std::optional<int> rating, bool starred, const QString& serverId) {
              Artist a(u"subsonic"_s, serverId, u"default"_s);
              a.itemId = id;
              a.name = name;
              a.rating = rating;
              if (starred)
                  a.starred = at(2022);
              return libraryArtistToRow(libraryArtistFromArtist(a));
          };
    batch.insertOrReplace(u"artist"_s, artistColumns(), artist(u"r1"_s, u"Ann"_s, 4, true, u"srv1"_s));
    batch.insertOrReplace(u"artist"_s, artistColumns(), artist(u"r2"_s, u"Joanna"_s, 2, false, u"srv1"_s));
    batch.insertOrReplace(u"artist"_s, artistColumns(), artist(u"r3"_s, u"周杰伦"_s, std::nullopt, false, u"srv2"_s));
    runTask(db->commit(std::move(batch)));
    // "AN" is found at the start of "Ann" and inside "Joanna", so the match ignores case and is
    // not tied to the start of a word.
    const FilterCase artistCases[] = {
        { "keyword", { LibraryFilter::keyword(u"AN"_s) }, { u"r1"_s, u"r2"_s } },
        { "keywordChinese", { LibraryFilter::keyword(u"杰"_s) }, { u"r3"_s } },
        { "stars", { LibraryFilter::stars(2) }, { u"r2"_s } },
        { "favorite", { LibraryFilter::favorite() }, { u"r1"_s } },
        { "serverId", { LibraryFilter::serverId(u"srv2"_s) }, { u"r3"_s } },
        { "sectionId", { LibraryFilter::sectionId(u"default"_s) }, { u"r1"_s, u"r2"_s, u"r3"_s } },
    };
    for (const FilterCase& c : artistCases) {
        const SqlCondition where = buildArtistWhere(c.filters, MusicServerType::subsonic);
        EXPECT_EQ(itemIds(u"artist"_s, where, u"item_id"_s), c.expected) << c.name;
    }
}

TEST_F(FilterDatabase, EverySongOrderSortsTheSeed)
{
    writeSongs(sortSeed());
    // albumAsc and albumDesc are not mirror images. Ascending follows disc and track: t2 is 1/1,
    // t4 is 1/2, t1 is 1/3 and t3 is 2/1. Descending follows the album name from Zucchini to
    // Apple. The name orders treat digits as numbers, so "Track 2" (t4) comes before "Track 10"
    // (t3) when ascending.
    const std::pair<SortType, QStringList> orders[] = {
        { SortType::addTimeAsc, { u"t2"_s, u"t1"_s, u"t4"_s, u"t3"_s } },
        { SortType::addTimeDesc, { u"t3"_s, u"t4"_s, u"t1"_s, u"t2"_s } },
        { SortType::nameAsc, { u"t2"_s, u"t1"_s, u"t4"_s, u"t3"_s } },
        { SortType::nameDesc, { u"t3"_s, u"t4"_s, u"t1"_s, u"t2"_s } },
        { SortType::artistAsc, { u"t3"_s, u"t4"_s, u"t2"_s, u"t1"_s } },
        { SortType::artistDesc, { u"t1"_s, u"t2"_s, u"t4"_s, u"t3"_s } },
        { SortType::albumAsc, { u"t2"_s, u"t4"_s, u"t1"_s, u"t3"_s } },
        { SortType::albumDesc, { u"t4"_s, u"t1"_s, u"t2"_s, u"t3"_s } },
        { SortType::starTimeAsc, { u"t2"_s, u"t3"_s, u"t1"_s, u"t4"_s } },
        { SortType::starTimeDesc, { u"t4"_s, u"t1"_s, u"t3"_s, u"t2"_s } },
        { SortType::publishTimeAsc, { u"t3"_s, u"t1"_s, u"t4"_s, u"t2"_s } },
        { SortType::publishTimeDesc, { u"t2"_s, u"t4"_s, u"t1"_s, u"t3"_s } },
        { SortType::playTimeAsc, { u"t1"_s, u"t4"_s, u"t2"_s, u"t3"_s } },
        { SortType::playTimeDesc, { u"t3"_s, u"t2"_s, u"t4"_s, u"t1"_s } },
        { SortType::playCountAsc, { u"t2"_s, u"t3"_s, u"t1"_s, u"t4"_s } },
        { SortType::playCountDesc, { u"t4"_s, u"t1"_s, u"t3"_s, u"t2"_s } },
        { SortType::ratingDesc, { u"t2"_s, u"t4"_s, u"t1"_s, u"t3"_s } },
        { SortType::idAsc, { u"t1"_s, u"t2"_s, u"t3"_s, u"t4"_s } },
        { SortType::idDesc, { u"t4"_s, u"t3"_s, u"t2"_s, u"t1"_s } },
    };
    // The extra one is the random order, tested at the end. A new sort type makes this fail until
    // its expected order is added to the table.
    ASSERT_EQ(std::size(orders) + 1, std::size_t(enumCount<SortType>()));
    // The songs are read the way the repository reads them: joined with their local data.
    const QString select = u"SELECT a.*,"_s + localSongColumns(u"b"_s)
        + u" FROM song a LEFT JOIN local_song b ON a._id = b._id ORDER BY "_s;
    // No local_song rows are written, so this also shows that the left join keeps songs that have
    // no local data.
    const auto readOrder = [&](SortType sort) {
        QStringList ids;
        for (const SqlRow& row : runTask(db->query(select + songOrderBy(sort))))
            ids.append(songFromRow(row).id);
        return ids;
    };
    for (const auto& [sort, expected] : orders)
        EXPECT_EQ(readOrder(sort), expected) << enumName(sort).toStdString();

    // A random order has no fixed answer, and it may even come out sorted. Only the set of ids is
    // checked: none lost and none repeated.
    QStringList shuffled = readOrder(SortType::random);
    shuffled.sort();
    EXPECT_EQ(shuffled, (QStringList { u"t1"_s, u"t2"_s, u"t3"_s, u"t4"_s }));
}

TEST_F(FilterDatabase, EveryAlbumOrderSortsTheSeed)
{
    writeAlbums({
        albumOf(u"b1"_s, u"Bravo"_s, { u"Zed"_s }, { u"1"_s }, 5, 1990, 2.0, false, 2020),
        albumOf(u"b2"_s, u"Alpha"_s, { u"Yan"_s }, { u"2"_s }, 5, 2005, 5.0, false, 2018),
        albumOf(u"b3"_s, u"Charlie"_s, { u"Amy"_s }, { u"3"_s }, 5, 1970, 1.0, false, 2023),
        albumOf(u"b4"_s, u"Delta"_s, { u"Bea"_s }, { u"4"_s }, 5, 1999, 4.0, false, 2021),
    });
    // Creation years run 2023, 2021, 2020 and 2018. This list is both the answer for addTimeDesc
    // and the fallback for orders that have no entry below.
    const QStringList newestFirst { u"b3"_s, u"b4"_s, u"b1"_s, u"b2"_s };
    const std::pair<SortType, QStringList> ordered[] = {
        { SortType::addTimeAsc, { u"b2"_s, u"b1"_s, u"b4"_s, u"b3"_s } },
        { SortType::addTimeDesc, newestFirst },
        { SortType::nameAsc, { u"b2"_s, u"b1"_s, u"b3"_s, u"b4"_s } },
        { SortType::nameDesc, { u"b4"_s, u"b3"_s, u"b1"_s, u"b2"_s } },
        { SortType::artistAsc, { u"b3"_s, u"b4"_s, u"b2"_s, u"b1"_s } },
        { SortType::artistDesc, { u"b1"_s, u"b2"_s, u"b4"_s, u"b3"_s } },
        { SortType::publishTimeAsc, { u"b3"_s, u"b1"_s, u"b4"_s, u"b2"_s } },
        { SortType::publishTimeDesc, { u"b2"_s, u"b4"_s, u"b1"_s, u"b3"_s } },
        { SortType::ratingDesc, { u"b2"_s, u"b4"_s, u"b1"_s, u"b3"_s } },
        { SortType::idAsc, { u"b1"_s, u"b2"_s, u"b3"_s, u"b4"_s } },
        { SortType::idDesc, { u"b4"_s, u"b3"_s, u"b2"_s, u"b1"_s } },
    };
    // Walks the whole enum rather than the table, so a sort type added later is tested too and is
    // expected to fall back to newest first until it gets an entry.
    for (const SortType sort : enumValues<SortType>()) {
        if (sort == SortType::random)
            continue;
        const auto it = std::find_if(
            std::begin(ordered), std::end(ordered), [sort](const auto& entry) { return entry.first == sort; });
        // Orders without an album meaning show the newest first.
        const QStringList expected = it == std::end(ordered) ? newestFirst : it->second;
        // The braces pass an empty condition, so all four albums are returned and only their order
        // can differ.
        EXPECT_EQ(itemIds(u"album"_s, {}, albumOrderBy(sort)), expected) << enumName(sort).toStdString();
    }
}

TEST_F(FilterDatabase, InMemoryFilterAgreesWithTheDatabaseWhereBothApply)
{
    writeSongs(filterSeed());
    QList<LibrarySong> stored;
    // The songs are read back from the database rather than taken from the seed, so both filters
    // work on the same stored values. The order by item id makes the in-memory result comparable
    // without sorting.
    for (const SqlRow& row : runTask(db->query(u"SELECT * FROM song ORDER BY item_id"_s)))
        stored.append(songFromRow(row));
    ASSERT_EQ(stored.size(), 6);

    // Only filters on which both sides agree belong here. The decade is the 1980s on purpose: in
    // memory a song without a year counts as 1970, so s3 would match the 1970s there but not in
    // the database.
    const QList<QList<LibraryFilter>> shared {
        { LibraryFilter::keyword(u"alpha"_s) },
        { LibraryFilter::keyword(u"%"_s) },
        { LibraryFilter::keyword(u"_"_s) },
        { LibraryFilter::keyword(u"叶"_s) },
        { LibraryFilter::favorite() },
        { LibraryFilter::multipleVersions() },
        { LibraryFilter::stars(3) },
        { LibraryFilter::decade({ 1980, 1989 }) },
        { LibraryFilter::fileType(u"MP3"_s) },
        { LibraryFilter::fileType(u"FLAC"_s) },
        { LibraryFilter::favorite(), LibraryFilter::fileType(u"MP3"_s) },
    };
    for (const QList<LibraryFilter>& filters : shared) {
        const QStringList inDatabase
            = itemIds(u"song"_s, buildSongWhere(filters, MusicServerType::subsonic), u"a.item_id"_s);
        const QStringList inMemory = idsOf(filterSongsInMemory(MusicServerType::subsonic, filters, stored));
        EXPECT_EQ(inMemory, inDatabase) << filters.first().valueText().toStdString();
        // Guards against an empty agreement, where both sides find nothing and the comparison
        // proves nothing.
        EXPECT_FALSE(inDatabase.isEmpty());
    }
    // No filter list and an empty one mean the same: every song passes.
    EXPECT_EQ(filterSongsInMemory(MusicServerType::subsonic, std::nullopt, stored).size(), 6);
    EXPECT_EQ(filterSongsInMemory(MusicServerType::subsonic, QList<LibraryFilter> {}, stored).size(), 6);
}

TEST(LibraryMemoryFilter, DiffersFromTheDatabaseWhereItsOwnRulesSay)
{
    // Has no year, a suffix in mixed case, full-width brackets in the middle of the title, and an
    // odd rating that does not halve evenly.
    LibrarySong seven = songOf({ u"m1"_s, u"One（Remix）Two"_s, u"A"_s, { u"X"_s }, { u"1"_s }, {}, {}, std::nullopt,
        u"Flac"_s, 7, false, 10 });
    // Rated 6, which is exactly three stars on the ten-point scale, so it separates the rounding
    // case from the exact one.
    LibrarySong six
        = songOf({ u"m2"_s, u"Other"_s, u"B"_s, { u"Y"_s }, { u"2"_s }, {}, {}, 1985, std::nullopt, 6, false, 10 });
    const QList<LibrarySong> songs { seven, six };
    const auto run = [&](MusicServerType type, LibraryFilter filter) {
        return idsOf(filterSongsInMemory(type, QList<LibraryFilter> { filter }, songs));
    };
    // Whole-number division of the 10-point rating.
    EXPECT_EQ(run(MusicServerType::jellyfin, LibraryFilter::stars(3)), (QStringList { u"m1"_s, u"m2"_s }));
    // In memory 7 / 2 and 6 / 2 both give 3, so both songs match. The SQL condition is bound to
    // 6.0 instead, so the two sides treat the song rated 7 differently.
    EXPECT_EQ(buildSongWhere({ LibraryFilter::stars(3) }, MusicServerType::jellyfin).args, SqlArgs { 6.0 });
    // On the five-point scale ratings are compared as they are, and neither 7 nor 6 equals 3.
    EXPECT_EQ(run(MusicServerType::subsonic, LibraryFilter::stars(3)), QStringList {});
    // A missing year counts as 1970.
    EXPECT_EQ(run(MusicServerType::subsonic, LibraryFilter::decade({ 1970, 1979 })), QStringList { u"m1"_s });
    EXPECT_EQ(run(MusicServerType::subsonic, LibraryFilter::decade({ 1980, 1989 })), QStringList { u"m2"_s });
    // Brackets anywhere, full-width ones too; the suffix compares in capitals exactly.
    EXPECT_EQ(run(MusicServerType::subsonic, LibraryFilter::multipleVersions()), QStringList { u"m1"_s });
    // The song's "Flac" is put into capitals before the comparison but the filter's text is not,
    // so "FLAC" matches here and "flac" in the next check does not.
    EXPECT_EQ(run(MusicServerType::subsonic, LibraryFilter::fileType(u"FLAC"_s)), QStringList { u"m1"_s });
    EXPECT_EQ(run(MusicServerType::subsonic, LibraryFilter::fileType(u"flac"_s)), QStringList {});
    // Kinds without an in-memory meaning pass.
    EXPECT_EQ(run(MusicServerType::subsonic, LibraryFilter::serverId(u"none"_s)), (QStringList { u"m1"_s, u"m2"_s }));
}

TEST(LibraryScope, AddsOnlyTheMissingScopeFilters)
{
    // Writes each filter as "kind=value", so one list comparison covers kind, value and order.
    const auto kinds = [](const QList<LibraryFilter>& filters) {
        QStringList texts;
        for (const LibraryFilter& f : filters)
            texts.append(enumName(f.type) + u'=' + f.valueText());
        return texts;
    };
    // Without any filters both scope filters are added, the server before the section.
    EXPECT_EQ(kinds(addLibraryScope(u"srv"_s, u"sec"_s, std::nullopt)),
        (QStringList { u"serverId=srv"_s, u"sectionId=sec"_s }));
    // A server filter that is already present wins over the argument, so a caller can look at
    // another server than the current one.
    EXPECT_EQ(kinds(addLibraryScope(u"srv"_s, u"sec"_s, QList<LibraryFilter> { LibraryFilter::serverId(u"own"_s) })),
        (QStringList { u"serverId=own"_s, u"sectionId=sec"_s }));
    // Existing filters keep their places and only the missing kind is appended at the end.
    EXPECT_EQ(kinds(addLibraryScope(u"srv"_s, u"sec"_s,
                  QList<LibraryFilter> { LibraryFilter::sectionId(u"s2"_s), LibraryFilter::favorite() })),
        (QStringList { u"sectionId=s2"_s, u"favorite=true"_s, u"serverId=srv"_s }));
    const QList<LibraryFilter> both { LibraryFilter::serverId(u"a"_s), LibraryFilter::sectionId(u"b"_s) };
    // With both kinds present the list comes back unchanged, so adding the scope twice does no
    // harm.
    EXPECT_EQ(kinds(addLibraryScope(u"srv"_s, u"sec"_s, both)), kinds(both));

    const QList<LibraryFilter> withFolders { LibraryFilter::of(FilterType::folder, u"/a"_s), LibraryFilter::favorite(),
        LibraryFilter::of(FilterType::folder, u"/b"_s) };
    // Both folder filters go, not just the first, and the one between them stays.
    EXPECT_EQ(kinds(withoutFolderFilters(withFolders)), QStringList { u"favorite=true"_s });
}

TEST(LibrarySortInMemory, ComparesByCodeUnitsAndTime)
{
    // No sort keys are computed here, so the comparison can only use the title, artists, album and
    // time set below.
    const auto song
        = [](const QString& title, const QStringList& artists, const QString& album, std::optional<QDateTime> created) {
              LibrarySong s;
              s.title = title;
              s.artists = artists;
              s.album = album;
              s.createTime = created;
              return s;
          };
    const LibrarySong a = song(u"Zoo"_s, { u"A"_s }, u"b"_s, at(2020));
    const LibrarySong b = song(u"apple"_s, { u"A"_s, u"B"_s }, u"a"_s, at(2021));
    const LibrarySong undated = song(u"é"_s, { u"Z"_s }, u"c"_s, std::nullopt);
    // Holds pointers to the three songs above, so those must outlive the table. The sign is -1
    // when the left song comes first, 1 when it comes last and 0 for a tie.
    struct Case
    {
        SortType sort;
        const LibrarySong* left;
        const LibrarySong* right;
        int sign;
    };
    // The artists compare as "A" against "A" and "B", and the albums as "b" against "a". Each
    // descending case repeats its ascending pair with the sign turned round.
    const Case cases[] = {
        { SortType::nameAsc, &a, &b, -1 }, // "Z" before "a" by code unit
        { SortType::nameDesc, &a, &b, 1 },
        { SortType::nameAsc, &b, &undated, -1 }, // "a" before "é"
        { SortType::artistAsc, &a, &b, -1 }, // a prefix comes first
        { SortType::artistDesc, &a, &b, 1 },
        { SortType::albumAsc, &a, &b, 1 },
        { SortType::albumDesc, &a, &b, -1 },
        { SortType::addTimeAsc, &a, &b, -1 },
        { SortType::addTimeDesc, &a, &b, 1 },
        { SortType::playCountDesc, &a, &b, 1 }, // other orders: newest first
        { SortType::addTimeAsc, &undated, &a, -1 }, // no time counts as oldest
        { SortType::addTimeDesc, &undated, &a, 1 },
        { SortType::addTimeAsc, &undated, &undated, 0 },
        { SortType::nameAsc, &a, &a, 0 },
    };
    for (const Case& c : cases) {
        const int result = compareSongsBySort(c.sort, *c.left, *c.right);
        // Reduces the result to -1, 0 or 1, since a comparison function may return any positive or
        // negative number.
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << enumName(c.sort).toStdString() << " " << c.left->title.toStdString() << " vs "
            << c.right->title.toStdString();
    }

    LibraryArtist hash;
    LibraryArtist letter;
    letter.indexType = u"A"_s;
    // An artist whose index was left at its default sorts before the letter A.
    EXPECT_LT(compareArtistsByIndex(hash, letter), 0);
    EXPECT_EQ(compareArtistsByIndex(letter, letter), 0);

    // The server sort's direction follows the order's name; random has none.
    for (const SortType sort : enumValues<SortType>())
        EXPECT_EQ(serverSortOf(sort).descending, enumName(sort).endsWith(u"Desc"_s)) << enumName(sort).toStdString();
    EXPECT_EQ(serverSortOf(SortType::random).sort, Sort::random);
    // Sort names differ between the app and the server: publish time is requested as the
    // production year.
    EXPECT_EQ(serverSortOf(SortType::publishTimeDesc).sort, Sort::productionYear);
}

TEST(LibraryTextMatch, SongsAndFoldersMatchCaseSensitively)
{
    LibrarySong song;
    song.title = u"Blue Moon"_s;
    song.album = u"Nights"_s;
    song.artists = { u"Ann"_s, u"Bob"_s };
    // "Ann/Bob" matches because the artists are searched as one text joined with a slash. "moon"
    // fails on case alone, unlike the keyword filter, which ignores case.
    const std::pair<QString, bool> cases[] = {
        { u"Moon"_s, true },
        { u"moon"_s, false },
        { u"Nigh"_s, true },
        { u"Ann/Bob"_s, true },
        { u"Cat"_s, false },
    };
    for (const auto& [text, matches] : cases)
        EXPECT_EQ(songMatchesText(text, song), matches) << text.toStdString();
    LibraryFolder folder;
    folder.folderName = u"Rock 80s"_s;
    // The text may stand anywhere in the folder name: "80" is found in the middle of "Rock 80s".
    EXPECT_TRUE(folderMatchesText(u"80"_s, folder));
    EXPECT_FALSE(folderMatchesText(u"rock"_s, folder));
}

TEST(LibraryDownloads, KeepsOnlySongsWhoseFileIsPresent)
{
    QTemporaryDir music;
    ASSERT_TRUE(music.isValid());
    ASSERT_TRUE(QDir(music.path()).mkpath(u"Ann"_s));
    QFile file(QDir(music.path()).filePath(u"Ann/One.flac"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    // Closing writes the buffered bytes to disk. Without it the size read below could still be 0.
    file.close();

    LibrarySong present;
    // The path is relative to the music folder, which is passed separately in each call.
    present.localSongInfo = LocalSongInfo { u"r"_s, u"Ann/One.flac"_s, {}, {}, {}, {}, {}, {} };
    // The result is false when the file is there and true when the song has no usable download, so
    // callers must not read true as "keep".
    EXPECT_FALSE(keepExistingDownloads(present, music.path()));
    // A successful check also updates the song: the size comes from the file itself, five bytes
    // here, and the extension from its name.
    EXPECT_EQ(present.localSongInfo->fileSize, 5);
    EXPECT_EQ(present.localFileExtension, u"flac"_s);

    LibrarySong missing;
    missing.localSongInfo = LocalSongInfo { u"r"_s, u"Ann/Two.flac"_s, {}, {}, {}, {}, {}, {} };
    EXPECT_TRUE(keepExistingDownloads(missing, music.path()));
    // A missing file leaves the size unset rather than setting it to 0.
    EXPECT_EQ(missing.localSongInfo->fileSize, std::nullopt);
    // A song without local information counts as not downloaded, and its absent record must not be
    // read.
    LibrarySong noLocal;
    EXPECT_TRUE(keepExistingDownloads(noLocal, music.path()));
    LibrarySong folderOnly;
    // "Ann" exists on disk but is a folder, so testing only whether the path exists would wrongly
    // accept it.
    folderOnly.localSongInfo = LocalSongInfo { u"r"_s, u"Ann"_s, {}, {}, {}, {}, {}, {} };
    EXPECT_TRUE(keepExistingDownloads(folderOnly, music.path()));
}
