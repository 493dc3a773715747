/*
 * Checks how library songs, albums, artists, playlists and folders turn into SQLite rows and back.
 * The encoding tests call the conversion functions directly, while the fixture tests write to a
 * fresh database file and read it again, through the song save and find functions or through raw
 * SQL and the row readers. The two song builders, one nearly empty and one filled, feed both
 * kinds. A round trip here is not always an identity: some empty lists, dates and local fields
 * come back in another form, and the tests pin down which.
 */
#include "library/LibraryRows.h"
#include "library/LibrarySchema.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "model/EntityReaders.h"

#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// A real library file in the test's temporary home.
class LibraryFile : public testing::Test
{
protected:
    // A failed ASSERT here ends the set-up and googletest skips the test body, so tests can use db
    // without checking it.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        db = runTask(openLibraryDatabaseAt(folder.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_TRUE(db);
    }

    // Writes the values as given, past any save function, so a test can store rows the row
    // converters would not produce. Values pair with columns by position.
    void insert(const QString& table, const QStringList& columns, const SqlArgs& values)
    {
        runTask(db->insert(table, columns, values));
    }

    // Uses EXPECT because ASSERT needs a function returning void. After a wrong row count the test
    // therefore goes on, with the SQL text in the failure message.
    SqlRow onlyRow(const QString& sql, SqlArgs args = {})
    {
        const SqlRows rows = runTask(db->query(sql, std::move(args)));
        EXPECT_EQ(rows.size(), 1) << sql.toStdString();
        return rows.value(0);
    }

    // A file of its own, also when several cases share one process.
    QTemporaryDir folder { QDir(testenv::homeDir()).filePath(u"library-XXXXXX"_s) };
    // Declared after the folder because members are destroyed in reverse order: the fixture lets
    // go of the database before the temporary folder is deleted.
    std::shared_ptr<LibraryDatabase> db;
};

// Builds the date in UTC, so the expected texts and epoch values in the tests do not depend on the
// time zone of the machine.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

// Sets little beyond what identifies a song, leaving artists, dates and most other fields unset.
// This is the input that shows how missing values are stored and read.
LibrarySong sparseSong(const QString& itemId, const QString& title)
{
    Song song(u"subsonic"_s, u"srv1"_s, u"default"_s);
    song.id = itemId;
    song.title = title;
    song.albumId = u"al-1"_s;
    song.type = u"music"_s;
    return librarySongFromSong(song);
}

// Gives nearly every field a value of its own, so that two columns swapped by a converter show up
// as a mismatch.
LibrarySong fullSong()
{
    Song song(u"jellyfin"_s, u"srv2"_s, u"sec-9"_s);
    song.id = u"it-77"_s;
    song.title = u"Track 2 (Live)"_s;
    song.album = u"Greatest"_s;
    song.artists = { u"Ann"_s, u"Bob"_s };
    song.albumArtists = { u"Ann"_s };
    song.discNumber = 2;
    song.discSubtitle = u"Bonus"_s;
    song.track = 7;
    song.year = 1999;
    song.coverArtId = u"cov-1"_s;
    // More than 32 bits can hold (4294967296 is the limit), so a converter that narrows the size
    // would fail the comparison.
    song.size = 123456789012;
    song.contentType = u"audio/flac"_s;
    song.suffix = u"flac"_s;
    // The 250 ms matter: a stored form cut to whole seconds would not match.
    song.starred = utc(2024, 3, 1, 12, 30, 5, 250);
    song.duration = 245;
    song.bitRate = 920;
    song.path = u"Ann/Greatest/07.flac"_s;
    song.playCount = 12;
    song.createTime = utc(2023, 1, 2, 3, 4, 5);
    song.albumId = u"al-42"_s;
    song.artistIds = { u"ar-1"_s, u"ar-2"_s };
    song.albumArtistIds = { u"ar-1"_s };
    song.type = u"music"_s;
    song.lastPlayTime = utc(2024, 5, 6, 7, 8, 9);
    song.lyric = u"[00:01.00]la"_s;
    song.rating = 8;
    song.albumPeak = 0.98;
    song.trackPeak = 0.75;
    song.albumGain = -6.5;
    song.trackGain = -7.25;
    song.mediaSourceId = u"ms-1,lyr-2"_s;
    // The keys are computed before the conversion, so that the library song made from this one can
    // carry them. The folder id is set on the result afterwards.
    songSortKeys(song);
    LibrarySong library = librarySongFromSong(song, u"sync-5"_s);
    library.folderId = u"folder-3"_s;
    return library;
}

// Every stored field, so that a round trip that drops or alters one shows which.
void expectSameSong(const LibrarySong& read, const LibrarySong& written)
{
    // Artists, artist ids, sort keys and local song info are not compared here. An empty artist
    // list does not come back as written, and the keys are checked against freshly computed ones,
    // so the round-trip test handles these itself.
    EXPECT_EQ(read.rowId, written.rowId);
    EXPECT_EQ(read.serverType, written.serverType);
    EXPECT_EQ(read.serverId, written.serverId);
    EXPECT_EQ(read.sectionId, written.sectionId);
    EXPECT_EQ(read.id, written.id);
    EXPECT_EQ(read.title, written.title);
    EXPECT_EQ(read.album, written.album);
    EXPECT_EQ(read.albumArtists, written.albumArtists);
    EXPECT_EQ(read.discNumber, written.discNumber);
    EXPECT_EQ(read.discSubtitle, written.discSubtitle);
    EXPECT_EQ(read.track, written.track);
    EXPECT_EQ(read.year, written.year);
    EXPECT_EQ(read.coverArtId, written.coverArtId);
    EXPECT_EQ(read.size, written.size);
    EXPECT_EQ(read.contentType, written.contentType);
    EXPECT_EQ(read.suffix, written.suffix);
    EXPECT_EQ(read.starred, written.starred);
    EXPECT_EQ(read.duration, written.duration);
    EXPECT_EQ(read.bitRate, written.bitRate);
    EXPECT_EQ(read.path, written.path);
    EXPECT_EQ(read.playCount, written.playCount);
    EXPECT_EQ(read.createTime, written.createTime);
    EXPECT_EQ(read.albumId, written.albumId);
    EXPECT_EQ(read.albumArtistIds, written.albumArtistIds);
    EXPECT_EQ(read.type, written.type);
    EXPECT_EQ(read.lastPlayTime, written.lastPlayTime);
    EXPECT_EQ(read.lyric, written.lyric);
    EXPECT_EQ(read.rating, written.rating);
    // The four gain and peak values are compared as doubles with googletest's tolerance of a few
    // units in the last place; the other fields must match exactly.
    EXPECT_DOUBLE_EQ(read.albumPeak, written.albumPeak);
    EXPECT_DOUBLE_EQ(read.trackPeak, written.trackPeak);
    EXPECT_DOUBLE_EQ(read.albumGain, written.albumGain);
    EXPECT_DOUBLE_EQ(read.trackGain, written.trackGain);
    EXPECT_EQ(read.syncId, written.syncId);
    EXPECT_EQ(read.folderId, written.folderId);
    EXPECT_EQ(read.mediaSourceId, written.mediaSourceId);
}

} // namespace

// A list is stored as its parts between slashes, with one slash at each end. The odd inputs are
// fixed as well: NULL is an empty list, "//" and an empty text are one empty part, and a lone "/"
// is two empty parts.
TEST(LibraryRowEncodings, MultiValueTextsReadAsTheirParts)
{
    struct Case
    {
        QVariant stored;
        QStringList values;
    };
    const Case cases[] = {
        { QVariant(), {} },
        { u"/Ann/Bob/"_s, { u"Ann"_s, u"Bob"_s } },
        { u"/Ann/"_s, { u"Ann"_s } },
        { u"//"_s, { u""_s } },
        { u"/"_s, { u""_s, u""_s } },
        { u""_s, { u""_s } },
        { u"/A/C-D/"_s, { u"A"_s, u"C-D"_s } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseMultiValue(c.stored), c.values) << c.stored.toString().toStdString();

    // An empty list has two stored forms. The plain one is "//", which reads back as one empty
    // name; the optional one is NULL, which reads back as an empty list. Which of them a column
    // uses decides whether emptiness survives a round trip.
    EXPECT_EQ(multiValueText({}), u"//"_s);
    EXPECT_EQ(multiValueText({ u"Ann"_s, u"Bob"_s }), u"/Ann/Bob/"_s);
    EXPECT_TRUE(optionalMultiValue({}).isNull());
    EXPECT_EQ(optionalMultiValue({ u"x"_s }).toString(), u"/x/"_s);
}

// Reading gives no date for missing, empty or unreadable text instead of failing, and writing
// gives NULL for an unset or null date.
TEST(LibraryRowEncodings, StoredDatesParseToLocalTimeOrNothing)
{
    EXPECT_EQ(parseStoredDate(std::optional<QString>()), std::nullopt);
    EXPECT_EQ(parseStoredDate(std::optional<QString>(u""_s)), std::nullopt);
    EXPECT_EQ(parseStoredDate(std::optional<QString>(u"yesterday"_s)), std::nullopt);
    // A number is not accepted as a date either.
    EXPECT_EQ(parseStoredDate(QVariant(42)), std::nullopt);

    // The same instant is written from four forms below. With the offset of 5 h 30 min its clock
    // shows 18:00:05.250, yet the stored text must still say 12:30:05.250Z.
    const QDateTime instant = utc(2024, 3, 1, 12, 30, 5, 250);
    EXPECT_TRUE(storedDate(std::nullopt).isNull());
    EXPECT_TRUE(storedDate(QDateTime()).isNull());
    // Every form of the same instant is stored as the same UTC text, so stored
    // dates sort by time whatever zone they were read in.
    for (const QDateTime& form :
        { instant, instant.toUTC(), instant.toLocalTime(), instant.toOffsetFromUtc(5 * 3600 + 1800) }) {
        EXPECT_EQ(storedDate(form).toString(), u"2024-03-01T12:30:05.250Z"_s);
    }
    // Dates made with the older Qt::UTC spec must also match Qt's own text. The first has no
    // milliseconds, so .000 has to be written out.
    for (const QDateTime& utcForm : { QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC),
             QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC) }) {
        EXPECT_EQ(storedDate(utcForm).toString(), utcForm.toString(Qt::ISODateWithMs));
    }
    // 14:30:05.250 at +02:00 is 12:30:05.250 in UTC, so both texts name one instant. The reader
    // must return it in local time, which is why the instants are compared as epoch milliseconds
    // and not as clock times.
    for (const QString& text : { u"2024-03-01T12:30:05.250Z"_s, u"2024-03-01T14:30:05.250+02:00"_s }) {
        const std::optional<QDateTime> read = parseStoredDate(std::optional<QString>(text));
        ASSERT_TRUE(read) << text.toStdString();
        EXPECT_EQ(read->timeSpec(), Qt::LocalTime);
        EXPECT_EQ(read->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
    }
    // Text without a zone is taken as local clock time: 12:30:05 stays 12:30:05 in whatever zone
    // the test runs.
    const std::optional<QDateTime> local = parseStoredDate(std::optional<QString>(u"2024-03-01T12:30:05"_s));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local->time(), QTime(12, 30, 5));
}

// Local times are stored by a shorter way than Qt's own conversion; both give
// the same text in zones with summer time and half-hour changes, for the hours
// a clock skips or repeats too, and outside the years of the shorter way.
TEST(LibraryRowEncodings, LocalDatesAreStoredAsQtConvertsThem)
{
    // TZ belongs to the whole process, so its value is kept for the end. The separate flag tells a
    // variable that was unset from one that was set but empty.
    const QByteArray savedZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    for (const char* zone : { "Europe/Berlin", "Australia/Lord_Howe", "America/Sao_Paulo", "UTC" }) {
        qputenv("TZ", zone);
        // Makes the C library take up the changed TZ; without it the local time functions may go
        // on using the zone before.
        tzset();
        QList<QDateTime> dates;
        // Around the 2024 changes of the zones above, and a quiet day.
        for (const QDate day : { QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2024, 4, 7), QDate(2024, 10, 6),
                 QDate(2018, 11, 4), QDate(2018, 2, 18), QDate(2024, 7, 1) }) {
            // Covers three days of instants, from UTC midnight of the day before, so the clock
            // change falls inside the range whatever the zone's offset. Steps of 7 minutes reach
            // varied minutes, and step % 1000 adds milliseconds: step 1400 is 23 h 20 min after
            // the start plus 400 ms.
            const QDateTime start(day.addDays(-1), QTime(0, 0), Qt::UTC);
            for (qint64 step = 0; step < 3 * 24 * 60; step += 7)
                dates.append(QDateTime::fromMSecsSinceEpoch(
                    start.toMSecsSinceEpoch() + step * 60'000 + step % 1000, Qt::LocalTime));
            // The second set starts from clock times instead of instants, one each quarter of an
            // hour. It reaches times that a change skips or repeats, which walking over instants
            // cannot express in the same way.
            for (int minutes = 0; minutes < 24 * 60; minutes += 15)
                dates.append(QDateTime(day, QTime(0, 0).addSecs(minutes * 60), Qt::LocalTime));
        }
        // Dates far from the changes. In Berlin, 00:30 on 1 January 1970 is 23:30 UTC on the day
        // before, so its epoch value is negative and the UTC date differs from the local one in
        // day and year.
        for (const QDateTime& edge : { QDateTime(QDate(1900, 6, 1), QTime(12, 0), Qt::LocalTime),
                 QDateTime(QDate(1970, 1, 1), QTime(0, 30), Qt::LocalTime),
                 QDateTime(QDate(2037, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime),
                 QDateTime(QDate(2100, 1, 1), QTime(8, 0), Qt::LocalTime) })
            dates.append(edge);
        for (const QDateTime& date : std::as_const(dates)) {
            // A clock time that a change skips can give an invalid date, and that has no instant
            // to compare.
            if (!date.isValid())
                continue;
            // Qt's own conversion is the reference. The zone and local time are printed on failure
            // because the loops give thousands of dates.
            EXPECT_EQ(storedDate(date).toString().toStdString(), date.toUTC().toString(Qt::ISODateWithMs).toStdString())
                << zone << " " << date.toString(Qt::ISODateWithMs).toStdString();
        }
    }
    // The checks above are EXPECTs, so a failed comparison still reaches this point and later
    // tests in the process get their zone back.
    if (hadZone)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
    tzset();
}

// A row id joins server type, server id, section id and item id with underscores, in that order.
// It serves as the key under which relation and local rows refer to a song, so a changed format
// would no longer match rows already stored.
TEST(LibraryRowEncodings, RowIdsAndRatingScales)
{
    EXPECT_EQ(libraryRowId(u"subsonic"_s, u"17"_s, u"default"_s, u"abc"_s), u"subsonic_17_default_abc"_s);
    // Ratings run to 10 on three of these server types and to 5 on the other three.
    const std::pair<MusicServerType, double> scales[] = {
        { MusicServerType::jellyfin, 10.0 },
        { MusicServerType::emby, 10.0 },
        { MusicServerType::plex, 10.0 },
        { MusicServerType::subsonic, 5.0 },
        { MusicServerType::navidrome, 5.0 },
        { MusicServerType::audioStation, 5.0 },
    };
    for (const auto& [type, scale] : scales)
        EXPECT_EQ(maxRating(type), scale) << enumName(type).toStdString();
}

// Chinese characters become the first letters of their pinyin, Latin text becomes lower case, and
// numbers are padded to ten digits. Several artists of a song are joined with a slash, as in
// "zjl/lin".
TEST(LibraryRowEncodings, SongSortKeysFollowTheReadFields)
{
    LibrarySong song = sparseSong(u"1"_s, u"晴天 2"_s);
    song.artists = { u"周杰伦"_s, u"Lin"_s };
    song.album = u"叶惠美"_s;
    computeSongSortKeys(song);
    EXPECT_EQ(song.titleAlpha, u"qt 0000000002"_s);
    EXPECT_EQ(song.artistAlpha, u"zjl/lin"_s);
    EXPECT_EQ(song.albumAlpha, u"yhm"_s);

    // Compared as plain text, "Track 10" would come before "Track 2", since 1 sorts before 2.
    // Padded to 0000000010 and 0000000002 they sort by number.
    LibrarySong ten = sparseSong(u"2"_s, u"Track 10"_s);
    LibrarySong two = sparseSong(u"3"_s, u"Track 2"_s);
    computeSongSortKeys(ten);
    computeSongSortKeys(two);
    EXPECT_LT(two.titleAlpha, ten.titleAlpha);
}

// The row is a bare list of values, so each one must stand at the position its column has in
// songColumns. The size check comes first because the lookups below rely on it.
TEST(LibraryRowEncodings, SongRowValuesFollowTheColumnList)
{
    const LibrarySong song = fullSong();
    const SqlArgs row = songToRow(song);
    ASSERT_EQ(row.size(), songColumns().size());
    // indexOf returns -1 for an unknown name, which at() does not accept, so a column looked up
    // here has to be in the list.
    const auto value = [&](const QString& column) { return row.at(songColumns().indexOf(column)); };
    EXPECT_EQ(value(u"_id"_s).toString(), u"jellyfin_srv2_sec-9_it-77"_s);
    EXPECT_EQ(value(u"artist"_s).toString(), u"/Ann/Bob/"_s);
    EXPECT_EQ(value(u"artist_id"_s).toString(), u"/ar-1/ar-2/"_s);
    EXPECT_EQ(value(u"starred"_s).toString(), u"2024-03-01T12:30:05.250Z"_s);
    EXPECT_EQ(value(u"title_alpha"_s).toString(), song.titleAlpha);

    const QJsonObject json = librarySongToJson(song);
    // The JSON form holds two keys more than there are columns.
    EXPECT_EQ(json.size(), songColumns().size() + 2);
    EXPECT_EQ(json.value(u"item_id"_s).toString(), u"it-77"_s);
    // The key must be present with a JSON null when there is no local info: for an absent key
    // isNull() would be false.
    EXPECT_TRUE(json.value(u"cached_file_path"_s).isNull());
    LibrarySong cached = song;
    cached.localSongInfo = LocalSongInfo { song.rowId, u"songs/a.flac"_s, {}, u"2024-05-05"_s, {}, {}, {}, {} };
    EXPECT_EQ(librarySongToJson(cached).value(u"cached_file_path"_s).toString(), u"songs/a.flac"_s);
    EXPECT_EQ(librarySongToJson(cached).value(u"recommend_date"_s).toString(), u"2024-05-05"_s);
}

// One case of the round-trip test. The name becomes part of the googletest name, so it must be
// unique and made of letters, digits and underscores.
struct SongRoundTrip
{
    const char* name;
    LibrarySong song;
};

// Takes WithParamInterface and not TestWithParam, because LibraryFile already derives from
// testing::Test and a second Test base would make the class ambiguous.
class SongRowRoundTrip : public LibraryFile, public testing::WithParamInterface<SongRoundTrip>
{
};

// Saves a song, finds it again by server id and item id, then looks at the raw row too. Reading
// alone could hide a wrong stored form that the reader happens to undo.
TEST_P(SongRowRoundTrip, ReadsBackWhatWasWritten)
{
    const LibrarySong& written = GetParam().song;
    runTask(saveSong(*db, written));

    const std::optional<LibrarySong> read = runTask(findSongByItemId(*db, written.serverId, written.id));
    ASSERT_TRUE(read);
    expectSameSong(*read, written);
    // Artists and ids come back as written, except that an empty list reads as one empty name.
    const QStringList expectedArtists = written.artists.isEmpty() ? QStringList { u""_s } : written.artists;
    // An empty list is stored as "//" in the artist columns, and that reads as one empty text. The
    // expected value copies this instead of the written list.
    EXPECT_EQ(read->artists, expectedArtists);
    EXPECT_EQ(read->artistIds, written.artistIds.isEmpty() ? QStringList { u""_s } : written.artistIds);
    // The stored keys must equal those computed from the written fields, whether or not the case
    // filled them in beforehand.
    LibrarySong keys = written;
    computeSongSortKeys(keys);
    EXPECT_EQ(read->titleAlpha, keys.titleAlpha);
    EXPECT_EQ(read->artistAlpha, keys.artistAlpha);
    EXPECT_EQ(read->albumAlpha, keys.albumAlpha);
    // No case sets local info itself, yet a song read from the file has it, with the song's row id
    // as its id.
    ASSERT_TRUE(read->localSongInfo);
    EXPECT_EQ(read->localSongInfo->id, written.rowId);

    // The stored forms themselves.
    const SqlRow raw = onlyRow(u"SELECT * FROM song WHERE _id = ?"_s, { written.rowId });
    // Artist and album artist differ when empty: the first is stored as "//", the second as NULL.
    // That is why an empty album artist list comes back empty and can be compared directly.
    EXPECT_EQ(raw.text(u"artist"), multiValueText(written.artists));
    EXPECT_EQ(raw.isNull(u"album_artist"), written.albumArtists.isEmpty());
    EXPECT_EQ(raw.isNull(u"starred"), !written.starred.has_value());
    // Dates travel as instants: written in UTC, read in local time.
    if (written.starred) {
        EXPECT_EQ(read->starred->timeSpec(), Qt::LocalTime);
        EXPECT_EQ(read->starred->toMSecsSinceEpoch(), written.starred->toMSecsSinceEpoch());
    }
}

// The cases cover a filled song, a nearly empty one, Chinese text for the sort keys, and slashes.
// Another case needs only one more SongRoundTrip here.
INSTANTIATE_TEST_SUITE_P(Songs, SongRowRoundTrip,
    testing::Values(SongRoundTrip { "full", fullSong() }, SongRoundTrip { "sparse", sparseSong(u"s-1"_s, u"Bare"_s) },
        SongRoundTrip { "chinese",
            [] {
                LibrarySong song = sparseSong(u"c-1"_s, u"七里香"_s);
                song.album = u"七里香"_s;
                song.artists = { u"周杰伦"_s };
                song.artistIds = { u"z1"_s };
                return song;
            }() },
        SongRoundTrip { "slashes",
            [] {
                // The slash in the title must stay as it is, since a title is not a multi-value
                // column. The artists AC and DC are stored as "/AC/DC/" and come back as two
                // names.
                LibrarySong song = sparseSong(u"x-1"_s, u"AC/DC Live"_s);
                song.artists = { u"AC"_s, u"DC"_s };
                song.albumArtists = { u"AC"_s, u"DC"_s };
                song.albumArtistIds = { u"1"_s, u"2"_s };
                song.starred = utc(2000, 1, 1);
                song.lyric = u""_s;
                return song;
            }() }),
    [](const testing::TestParamInfo<SongRoundTrip>& info) { return std::string(info.param.name); });

// A batch writes song rows value by value, other writers as value lists: the
// file must hold the same either way, NULLs, empty texts and number types included.
TEST_F(LibraryFile, BatchSongRowsStoreWhatValueRowsStore)
{
    LibrarySong local = fullSong();
    // A local time makes both writers convert to UTC, where the dates of fullSong are in UTC from
    // the start.
    local.createTime = QDateTime(QDate(2022, 7, 1), QTime(23, 30), Qt::LocalTime);
    local.syncId = u"abc"_s;
    local.folderId = u""_s;
    // Null strings and a date that is set but null, in place of unset fields: the value writer and
    // the in-place writer must agree on whether these become NULL or an empty text.
    LibrarySong blank = sparseSong(u"n-1"_s, QString());
    blank.serverType = QString();
    blank.titleAlpha = QString();
    blank.coverArtId = QString();
    blank.starred = QDateTime();
    QStringList quoted;
    // quote() keeps apart what a plain read would blur: NULL gives NULL, an empty text gives '',
    // the number 1 gives 1 and the text 1 gives '1'. It also keeps a single NULL from turning the
    // whole concatenation into NULL.
    for (const QString& column : songColumns())
        quoted.append(u"quote("_s + column + u')');
    const QString stored = u"SELECT "_s + quoted.join(u" || '|' || "_s) + u" AS v FROM song"_s;
    // Both writers run the same statement, so a difference can only come from the values they
    // bind.
    const QString insert = SqliteDatabase::insertOrReplaceSql(u"song"_s, songColumns());
    for (const LibrarySong& song : { fullSong(), sparseSong(u"s-1"_s, u"Bare"_s), local, blank }) {
        DatabaseBatch values;
        values.execute(insert, songToRow(song));
        runTask(db->commit(std::move(values)));
        const QString fromValues = onlyRow(stored).text(u"v");
        // The comparing query has no WHERE clause and expects one row, so the table is emptied
        // after each write.
        runTask(db->execute(u"DELETE FROM song"_s));

        DatabaseBatch inPlace;
        // The callback holds song by reference. That is valid because the batch is committed
        // within the same pass of the loop.
        inPlace.executeFilled(insert, [&song](SqlRowBuffer& row) { writeSongRow(song, row); });
        runTask(db->commit(std::move(inPlace)));
        EXPECT_EQ(onlyRow(stored).text(u"v"), fromValues) << song.id.toStdString();
        runTask(db->execute(u"DELETE FROM song"_s));
    }
}

TEST_F(LibraryFile, JoinedSongReadCarriesLocalDataButNoPlayProgress)
{
    LibrarySong song = sparseSong(u"l-1"_s, u"Local"_s);
    // In order: row id, cached file path, file size, recommend date, queue order, lyric offset,
    // saved lyrics and play progress. The file size of 999 and the progress of 61000 are the two
    // that the joined read below must not return.
    song.localSongInfo
        = LocalSongInfo { song.rowId, u"/cache/l-1.mp3"_s, 999, u"2024-06-01"_s, 4, -300, u"[00:00]x"_s, 61000 };
    // Saving the song also stores its local info, in the local_song table.
    runTask(saveSong(*db, song));

    const std::optional<LibrarySong> read = runTask(findSongByItemId(*db, u"srv1"_s, u"l-1"_s));
    ASSERT_TRUE(read && read->localSongInfo);
    const LocalSongInfo& local = *read->localSongInfo;
    EXPECT_EQ(local.id, song.rowId);
    EXPECT_EQ(local.cachedFilePath, u"/cache/l-1.mp3"_s);
    EXPECT_EQ(local.recommendDate, u"2024-06-01"_s);
    EXPECT_EQ(local.lastQueueOrder, 4);
    EXPECT_EQ(local.lyricOffset, -300);
    EXPECT_EQ(local.savedLyrics, u"[00:00]x"_s);
    // The progress is in the file, as the direct read of local_song shows further down, but a
    // joined song does not carry it. Code that needs it has to read the local row.
    EXPECT_EQ(local.lastPlayProgress, std::nullopt);
    EXPECT_EQ(local.fileSize, std::nullopt);

    // The local_song row itself keeps all seven columns.
    const LocalSongInfo stored
        = localSongInfoFromRow(onlyRow(u"SELECT * FROM local_song WHERE _id = ?"_s, { song.rowId }));
    EXPECT_EQ(stored.lastPlayProgress, 61000);
    EXPECT_EQ(stored.cachedFilePath, u"/cache/l-1.mp3"_s);

    // With a table alias, the function gives the prefixed list for a join: five columns, without
    // the row id and the play progress. Without an alias it describes the whole table, as the
    // column test near the end checks.
    EXPECT_EQ(localSongColumns(u"b"_s),
        u"b.cached_file_path,b.recommend_date,b.last_queue_order,b.lyric_offset,b.saved_lyrics"_s);
    // An unknown item id is an empty result and not an error.
    EXPECT_EQ(runTask(findSongByItemId(*db, u"srv1"_s, u"missing"_s)), std::nullopt);
}

TEST_F(LibraryFile, PlaylistEntryColumnsOfAJoinedSongRow)
{
    const LibrarySong song = sparseSong(u"p-1"_s, u"Entry"_s);
    runTask(saveSong(*db, song));
    const PlaylistSongRelation relation { u"pl-1"_s, u"Mix"_s, song.rowId, u"Entry"_s, 3, u"rm-9"_s };
    insert(u"song_list_relation"_s, songListRelationColumns(), playlistSongRelationToRow(relation));

    // The join adds the relation's columns to those of the song. The saved song sets no remove id,
    // so the one found after reading can only come from the relation row.
    const SqlRow row = onlyRow(u"SELECT a.*, r.song_list_id, r.remove_id FROM song a JOIN song_list_relation r "
                               u"ON r.song_id = a._id"_s);
    EXPECT_EQ(songFromRow(row).removeId, u"rm-9"_s);

    const PlaylistSongRelation read = playlistSongRelationFromRow(onlyRow(u"SELECT * FROM song_list_relation"_s));
    EXPECT_EQ(read.songListId, relation.songListId);
    EXPECT_EQ(read.songListName, relation.songListName);
    EXPECT_EQ(read.songId, relation.songId);
    EXPECT_EQ(read.songTitle, relation.songTitle);
    EXPECT_EQ(read.listIndex, 3);
    EXPECT_EQ(read.removeId, relation.removeId);
}

// Two albums share the item id al-1 on servers srvA and srvB. Their row ids include the server id,
// so the second insert must add a row and not replace or clash with the first.
TEST_F(LibraryFile, AlbumRowsRoundTripAndStayApartAcrossServers)
{
    Album album(u"navidrome"_s, u"srvA"_s, u"default"_s);
    album.id = u"al-1"_s;
    album.title = u"范特西"_s;
    album.artists = { u"周杰伦"_s, u"Guest"_s };
    album.year = 2001;
    album.coverArtId = u"c-1"_s;
    album.rating = 4.5;
    album.starred = utc(2022, 2, 2, 2, 2, 2);
    album.duration = 3000;
    album.createdTime = utc(2021, 1, 1);
    album.artistIds = { u"a1"_s, u"a2"_s };
    album.songCount = 10;
    albumSortKeys(album);
    LibraryAlbum first = libraryAlbumFromAlbum(album, u"sync-1"_s);
    // The cached cover fields are filled in on the library album, after the conversion from the
    // plain album.
    first.cachedCoverArtPath = u"/covers/1.jpg"_s;
    first.cachedCoverArtMd5 = u"abc"_s;

    Album same = album;
    same.serverId = u"srvB"_s;
    same.title = u"Other server"_s;
    // Clears the cover id so that the second row also shows an unset optional coming back unset.
    same.coverArtId.reset();
    const LibraryAlbum second = libraryAlbumFromAlbum(same);
    insert(u"album"_s, albumColumns(), libraryAlbumToRow(first));
    insert(u"album"_s, albumColumns(), libraryAlbumToRow(second));

    // The order by server id puts srvA first, and the row indexes below depend on it.
    const SqlRows rows = runTask(db->query(u"SELECT * FROM album ORDER BY server_id"_s));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].text(u"_id"), u"navidrome_srvA_default_al-1"_s);
    EXPECT_EQ(rows[0].text(u"item_id"), u"al-1"_s);
    EXPECT_TRUE(rows[0].isNull(u"album_artist"));

    const LibraryAlbum read = libraryAlbumFromRow(rows[0]);
    EXPECT_EQ(read.id, u"al-1"_s);
    EXPECT_EQ(read.rowId, first.rowId);
    EXPECT_EQ(read.title, album.title);
    EXPECT_EQ(read.artists, album.artists);
    EXPECT_EQ(read.albumArtists, QStringList {});
    EXPECT_EQ(read.year, 2001);
    EXPECT_EQ(read.coverArtId, u"c-1"_s);
    EXPECT_DOUBLE_EQ(read.rating, 4.5);
    // Compared as epoch milliseconds, because only the instant has to survive the round trip and
    // not the time spec.
    EXPECT_EQ(read.starred->toMSecsSinceEpoch(), album.starred->toMSecsSinceEpoch());
    EXPECT_EQ(read.createdTime.toMSecsSinceEpoch(), album.createdTime.toMSecsSinceEpoch());
    EXPECT_EQ(read.artistIds, album.artistIds);
    EXPECT_EQ(read.songCount, 10);
    EXPECT_EQ(read.cachedCoverArtPath, u"/covers/1.jpg"_s);
    EXPECT_EQ(read.cachedCoverArtMd5, u"abc"_s);
    EXPECT_EQ(read.syncId, u"sync-1"_s);
    EXPECT_EQ(read.titleAlpha, u"ftx"_s);
    // An album's artist key runs the names together, giving "zjlguest", where a song's key puts a
    // slash between them.
    EXPECT_EQ(read.artistAlpha, u"zjlguest"_s);

    const LibraryAlbum other = libraryAlbumFromRow(rows[1]);
    EXPECT_EQ(other.id, u"al-1"_s);
    EXPECT_EQ(other.title, u"Other server"_s);
    EXPECT_EQ(other.coverArtId, std::nullopt);
}

TEST_F(LibraryFile, AlbumAndPlaylistDatesThatCannotBeReadBecomeNow)
{
    // One second of slack: a current time cut to whole seconds would still pass the checks below.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The values follow the order of albumColumns, so a column added or moved there needs the same
    // change here. The text "not a date" stands where a date belongs, and the reader must put in
    // the current time. A song's unreadable create time becomes unset instead.
    insert(u"album"_s, albumColumns(),
        { u"r"_s, u"plex"_s, u"s"_s, u"x"_s, u"i"_s, u"T"_s, u"//"_s, 1990, u""_s, 0, u"not a date"_s, u"//"_s, 1,
            QVariant(), QVariant(), u"t"_s, u""_s, QVariant(), QVariant(), QVariant(), QVariant(), QVariant() });
    const LibraryAlbum album = libraryAlbumFromRow(onlyRow(u"SELECT * FROM album"_s));
    EXPECT_GE(album.createdTime, before);
    EXPECT_DOUBLE_EQ(album.rating, 0.0);

    // These values follow songListColumns in the same way. One of the two dates is empty and the
    // other is unreadable; both must become the current time.
    insert(u"song_list"_s, songListColumns(),
        { u"r"_s, u"plex"_s, u"s"_s, u"x"_s, u"i"_s, u"N"_s, 1, 2, 0, QVariant(), u"me"_s, u""_s, u"bad"_s,
            QVariant() });
    const LibraryPlaylist playlist = libraryPlaylistFromRow(onlyRow(u"SELECT * FROM song_list"_s));
    EXPECT_GE(playlist.createTime, before);
    EXPECT_GE(playlist.updateTime, before);
    EXPECT_FALSE(playlist.isPublic);
}

TEST_F(LibraryFile, PlaylistRowsRoundTripAndStayApartAcrossServers)
{
    Playlist playlist(u"emby"_s, u"srvA"_s, u"lib-1"_s);
    playlist.itemId = u"pl-1"_s;
    playlist.name = u"Road"_s;
    playlist.songCount = 12;
    playlist.duration = 3600;
    playlist.rules = u"{\"all\":[]}"_s;
    playlist.isPublic = false;
    playlist.owner = u"ann"_s;
    playlist.createTime = utc(2020, 1, 1, 1, 1, 1);
    playlist.updateTime = utc(2020, 2, 2, 2, 2, 2);
    const LibraryPlaylist first = libraryPlaylistFromPlaylist(playlist);
    // A playlist with rules is not a plain one. The second, made from the same playlist with its
    // rules cleared, is.
    EXPECT_FALSE(isPlainPlaylist(first));
    playlist.serverId = u"srvB"_s;
    playlist.rules.reset();
    playlist.isPublic = true;
    LibraryPlaylist second = libraryPlaylistFromPlaylist(playlist);
    second.syncId = u"sync-2"_s;
    EXPECT_TRUE(isPlainPlaylist(second));
    insert(u"song_list"_s, songListColumns(), libraryPlaylistToRow(first));
    insert(u"song_list"_s, songListColumns(), libraryPlaylistToRow(second));

    const SqlRows rows = runTask(db->query(u"SELECT * FROM song_list ORDER BY server_id"_s));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].text(u"_id"), u"emby_srvA_lib-1_pl-1"_s);
    // The public flag is stored as the number 0 or 1 and must read back as a bool.
    EXPECT_EQ(rows[0].integer(u"public"), 0);
    EXPECT_EQ(rows[0].integer(u"songCount"), 12);
    const LibraryPlaylist read = libraryPlaylistFromRow(rows[0]);
    EXPECT_EQ(read.id, u"pl-1"_s);
    EXPECT_EQ(read.rowId, first.rowId);
    EXPECT_EQ(read.name, u"Road"_s);
    EXPECT_EQ(read.songCount, 12);
    EXPECT_EQ(read.duration, 3600);
    EXPECT_EQ(read.rules, first.rules);
    EXPECT_FALSE(read.isPublic);
    EXPECT_EQ(read.owner, u"ann"_s);
    EXPECT_EQ(read.createTime.toMSecsSinceEpoch(), first.createTime.toMSecsSinceEpoch());
    EXPECT_EQ(read.updateTime.toMSecsSinceEpoch(), first.updateTime.toMSecsSinceEpoch());
    // The first playlist was converted without a sync id, and it must come back unset, not as an
    // empty text.
    EXPECT_EQ(read.syncId, std::nullopt);
    const LibraryPlaylist readSecond = libraryPlaylistFromRow(rows[1]);
    EXPECT_EQ(readSecond.id, u"pl-1"_s);
    EXPECT_TRUE(readSecond.isPublic);
    EXPECT_EQ(readSecond.syncId, u"sync-2"_s);
}

TEST_F(LibraryFile, ArtistFolderAndOrderRowsRoundTrip)
{
    Artist artist(u"plex"_s, u"srv"_s, u"7"_s);
    artist.itemId = u"ar-9"_s;
    artist.name = u"周杰伦"_s;
    artist.biography = u"bio"_s;
    artist.albumCount = 14;
    artist.songCount = 150;
    artist.rating = 9;
    artist.size = 1.5e9;
    artist.artistImageUrl = u"/img/9"_s;
    artist.indexType = u"Z"_s;
    artist.playDate = utc(2024, 1, 1);
    const LibraryArtist full = libraryArtistFromArtist(artist, u"s-1"_s);
    // An artist with only its ids and a name, to show what the reader gives for missing values.
    Artist bare(u"plex"_s, u"srv"_s, u"7"_s);
    bare.itemId = u"ar-10"_s;
    bare.name = u"Bare"_s;
    insert(u"artist"_s, artistColumns(), libraryArtistToRow(full));
    insert(u"artist"_s, artistColumns(), libraryArtistToRow(libraryArtistFromArtist(bare)));

    // Item ids sort as text, so "ar-9" is greater than "ar-10" and descending order puts the
    // filled artist first.
    const SqlRows rows = runTask(db->query(u"SELECT * FROM artist ORDER BY item_id DESC"_s));
    ASSERT_EQ(rows.size(), 2);
    const LibraryArtist read = libraryArtistFromRow(rows[0]);
    EXPECT_EQ(read.rowId, u"plex_srv_7_ar-9"_s);
    EXPECT_EQ(read.itemId, u"ar-9"_s);
    EXPECT_EQ(read.name, artist.name);
    EXPECT_EQ(read.biography, artist.biography);
    EXPECT_EQ(read.albumCount, 14);
    EXPECT_EQ(read.songCount, 150);
    // A count that was never set stays unset; it must not turn into 0.
    EXPECT_EQ(read.playCount, std::nullopt);
    EXPECT_EQ(read.rating, 9);
    EXPECT_EQ(read.size, 1.5e9);
    EXPECT_EQ(read.artistImageUrl, artist.artistImageUrl);
    EXPECT_EQ(read.indexType, u"Z"_s);
    EXPECT_EQ(read.playDate->toMSecsSinceEpoch(), artist.playDate->toMSecsSinceEpoch());
    EXPECT_EQ(read.starred, std::nullopt);
    EXPECT_EQ(read.syncId, u"s-1"_s);
    const LibraryArtist readBare = libraryArtistFromRow(rows[1]);
    // An artist without an index type reads as "#", while the missing rating and size stay unset.
    EXPECT_EQ(readBare.indexType, u"#"_s);
    EXPECT_EQ(readBare.rating, std::nullopt);
    EXPECT_EQ(readBare.size, std::nullopt);

    // The last field is the parent id. It is left empty here and must come back unset.
    const LibraryFolder folder { u"f-1"_s, u"srv"_s, u"plex"_s, u"7"_s, u"Rock"_s, u"ROCK"_s, u"/m/Rock"_s,
        std::nullopt };
    insert(u"folder"_s, folderColumns(), libraryFolderToRow(folder));
    const LibraryFolder readFolder = folderFromRow(onlyRow(u"SELECT * FROM folder"_s));
    EXPECT_EQ(readFolder.id, folder.id);
    EXPECT_EQ(readFolder.serverId, folder.serverId);
    EXPECT_EQ(readFolder.serverType, folder.serverType);
    EXPECT_EQ(readFolder.sectionId, folder.sectionId);
    EXPECT_EQ(readFolder.folderName, folder.folderName);
    EXPECT_EQ(readFolder.folderNameAlpha, folder.folderNameAlpha);
    EXPECT_EQ(readFolder.folderPath, folder.folderPath);
    EXPECT_EQ(readFolder.parentId, std::nullopt);

    insert(u"local_playlist"_s, localPlaylistColumns(), localPlaylistOrderToRow({ u"pl-3"_s, 5 }));
    const LocalPlaylistOrder order = localPlaylistOrderFromRow(onlyRow(u"SELECT * FROM local_playlist"_s));
    EXPECT_EQ(order.id, u"pl-3"_s);
    EXPECT_EQ(order.orderIndex, 5);
}

// Every table's row description names each of the table's columns once: a
// column the schema gained but the rows do not write would be lost by every
// sync, and one the schema lacks would fail every write.
TEST_F(LibraryFile, EveryRowDescriptionHoldsEachColumnOfItsTable)
{
    // Only the tables in this list are checked, so a new table with a row description has to be
    // added by hand.
    const std::pair<QString, QStringList> tables[] = {
        { u"song"_s, songColumns() },
        { u"local_song"_s, localSongColumns() },
        { u"album"_s, albumColumns() },
        { u"artist"_s, artistColumns() },
        { u"song_list"_s, songListColumns() },
        { u"song_list_relation"_s, songListRelationColumns() },
        { u"folder"_s, folderColumns() },
        { u"local_playlist"_s, localPlaylistColumns() },
    };
    for (const auto& [table, described] : tables) {
        QStringList stored;
        for (const SqlRow& row : runTask(db->query(u"SELECT name FROM pragma_table_info(?)"_s, { table })))
            stored.append(row.text(u"name"));
        // Order does not matter here, so both lists are sorted. They stay lists and not sets, so a
        // column named twice still fails.
        QStringList sorted = described;
        sorted.sort();
        stored.sort();
        EXPECT_EQ(sorted, stored) << table.toStdString();
    }
}

// Builds rows in memory, without a database, so a column can hold a value of the wrong kind. Such
// a value in a required column must raise EntityReadError and not quietly become a default.
TEST(LibraryRowReads, RequiredColumnsOfTheWrongKindFailTheRead)
{
    const LibrarySong song = fullSong();
    const QStringList& columns = songColumns();
    const SqlArgs good = songToRow(song);
    // Shows that the unchanged row can be read, so each throw below is due to the one value
    // replaced.
    EXPECT_NO_THROW(songFromRow(SqlRow(columns, good)));

    struct Case
    {
        QString column;
        QVariant value;
    };
    // Covers NULL in required columns, a number where text belongs, text where a number belongs,
    // and 1.5 where only a whole number will do.
    const Case broken[] = {
        { u"title"_s, QVariant() },
        { u"item_id"_s, QVariant() },
        { u"type"_s, 5 },
        { u"duration"_s, QVariant() },
        { u"size"_s, u"big"_s },
        { u"play_count"_s, 1.5 },
        { u"track"_s, u"seven"_s },
    };
    for (const Case& c : broken) {
        // A fresh copy for each case, so the broken values do not add up.
        SqlArgs values = good;
        values[columns.indexOf(c.column)] = c.value;
        EXPECT_THROW(songFromRow(SqlRow(columns, values)), EntityReadError) << c.column.toStdString();
    }

    // NULL where a neutral value is defined.
    SqlArgs nulls = good;
    for (const QString& column : { u"rating"_s, u"album_peak"_s, u"track_gain"_s, u"starred"_s })
        nulls[columns.indexOf(column)] = QVariant();
    // Unreadable text in the optional create time is forgiven and reads as no date, unlike the
    // wrong values above.
    nulls[columns.indexOf(u"create_time"_s)] = u"garbage"_s;
    const LibrarySong lenient = songFromRow(SqlRow(columns, nulls));
    EXPECT_EQ(lenient.rating, 0);
    EXPECT_EQ(lenient.albumPeak, 0.0);
    EXPECT_EQ(lenient.trackGain, 0.0);
    EXPECT_EQ(lenient.starred, std::nullopt);
    EXPECT_EQ(lenient.createTime, std::nullopt);

    // A column absent from the row counts as an error too: the artist row has nothing but its id,
    // and the local song row lacks the id.
    EXPECT_THROW(libraryArtistFromRow(SqlRow(QStringList { u"_id"_s }, { u"x"_s })), EntityReadError);
    EXPECT_THROW(localSongInfoFromRow(SqlRow(QStringList { u"cached_file_path"_s }, { u"x"_s })), EntityReadError);
}
