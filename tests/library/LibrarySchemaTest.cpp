#include "library/LibrarySchema.h"
#include "core/AppFolders.h"
#include "core/Log.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "library/LibrarySearchIndex.h"
#include "library/LibrarySort.h"
#include "library/SongArtistCounts.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteDatabase.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

struct Column
{
    QString name;
    QString type;
    bool notNull = false;
    QString defaultValue; // as PRAGMA table_info shows it; empty = none
    int primaryKey = 0; // position in the primary key, 0 = not part of it

    // Compares every field, so a changed type, default or key position fails a test just as a
    // missing column does.
    bool operator==(const Column&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it a
// mismatch would be printed as raw bytes. A column shows as, for example, "size INTEGER default 0
// pk0".
void PrintTo(const Column& c, std::ostream* os)
{
    *os << c.name.toStdString() << " " << c.type.toStdString() << (c.notNull ? " not null" : "")
        << (c.defaultValue.isEmpty() ? "" : " default " + c.defaultValue.toStdString()) << " pk" << c.primaryKey;
}

// For a key of one text column. SQLite does not imply NOT NULL for such a key and reports it as
// nullable, hence the false. Keys of several columns are spelled out in the table map, because
// their parts are NOT NULL and have positions from 1 upwards.
Column pk(const QString& name)
{
    return { name, u"TEXT"_s, false, {}, 1 };
}
Column text(const QString& name, bool notNull = false)
{
    return { name, u"TEXT"_s, notNull, {}, 0 };
}
// The default is SQL text, not a number: a column declared DEFAULT 0 is expected as the string
// "0", and one declared 0.0 as "0.0".
Column integer(const QString& name, bool notNull = false, const QString& def = {})
{
    return { name, u"INTEGER"_s, notNull, def, 0 };
}
Column real(const QString& name, const QString& def = {})
{
    return { name, u"REAL"_s, false, def, 0 };
}
constexpr bool NN = true;

// The version-19 schema, column by column, in the order of a new file.
const std::map<QString, QList<Column>>& expectedTables()
{
    // The map iterates in name order, which for these ASCII names is also the order tablesOf asks
    // SQLite for, so the keys can be compared with its list directly. Within a table the order of
    // the columns matters for a new file; the upgrade test sorts both sides first.
    static const std::map<QString, QList<Column>> tables {
        { u"song"_s,
            { pk(u"_id"_s), text(u"server_type"_s, NN), text(u"server_id"_s, NN), text(u"section_id"_s, NN),
                text(u"item_id"_s, NN), text(u"title"_s, NN), text(u"album"_s, NN), text(u"artist"_s, NN),
                text(u"album_artist"_s), integer(u"disc_number"_s), text(u"disc_subtitle"_s), integer(u"track"_s),
                integer(u"year"_s), text(u"cover_art_id"_s), integer(u"size"_s, false, u"0"_s), text(u"content_type"_s),
                text(u"suffix"_s), text(u"starred"_s), integer(u"duration"_s, false, u"0"_s),
                integer(u"bit_rate"_s, false, u"0"_s), text(u"path"_s), integer(u"play_count"_s, false, u"0"_s),
                text(u"create_time"_s), text(u"album_id"_s, NN), text(u"artist_id"_s, NN), text(u"album_artist_id"_s),
                text(u"type"_s, NN), text(u"last_play_time"_s), text(u"lyric"_s), integer(u"rating"_s, false, u"0"_s),
                text(u"title_alpha"_s), text(u"artist_alpha"_s), text(u"album_alpha"_s), text(u"sync_id"_s),
                real(u"album_peak"_s, u"0.0"_s), real(u"track_peak"_s, u"0.0"_s), real(u"album_gain"_s, u"0.0"_s),
                real(u"track_gain"_s, u"0.0"_s), text(u"folder_id"_s), text(u"media_source_id"_s) } },
        { u"local_song"_s,
            { pk(u"_id"_s), text(u"cached_file_path"_s), text(u"recommend_date"_s), integer(u"last_queue_order"_s),
                integer(u"lyric_offset"_s), text(u"saved_lyrics"_s), integer(u"last_play_progress"_s) } },
        { u"song_list"_s,
            { pk(u"_id"_s), text(u"server_type"_s, NN), text(u"server_id"_s, NN), text(u"section_id"_s, NN),
                text(u"item_id"_s, NN), text(u"name"_s, NN), integer(u"songCount"_s, false, u"0"_s),
                integer(u"duration"_s, false, u"0"_s), integer(u"public"_s, false, u"1"_s), text(u"rules"_s),
                text(u"owner"_s, NN), text(u"create_time"_s, NN), text(u"update_time"_s, NN), text(u"sync_id"_s) } },
        { u"song_list_relation"_s,
            { { u"song_list_id"_s, u"TEXT"_s, NN, {}, 1 }, text(u"song_list_name"_s, NN), text(u"song_id"_s, NN),
                text(u"song_title"_s, NN), integer(u"list_index"_s, NN), { u"remove_id"_s, u"TEXT"_s, NN, {}, 2 } } },
        { u"album"_s,
            { pk(u"_id"_s), text(u"server_type"_s, NN), text(u"server_id"_s, NN), text(u"section_id"_s, NN),
                text(u"item_id"_s, NN), text(u"title"_s, NN), text(u"artist"_s, NN), integer(u"year"_s, NN),
                text(u"cover_art_id"_s, NN), integer(u"duration"_s, NN), text(u"create_time"_s, NN),
                text(u"artist_id"_s, NN), integer(u"song_count"_s, NN), text(u"cached_cover_art_path"_s),
                text(u"cached_cover_art_md5"_s), text(u"title_alpha"_s), text(u"artist_alpha"_s), text(u"sync_id"_s),
                text(u"album_artist"_s), text(u"album_artist_id"_s), real(u"rating"_s), text(u"starred"_s) } },
        { u"artist"_s,
            { pk(u"_id"_s), text(u"server_type"_s, NN), text(u"server_id"_s, NN), text(u"section_id"_s, NN),
                text(u"item_id"_s, NN), text(u"name"_s, NN), text(u"biography"_s), integer(u"album_count"_s, NN),
                integer(u"song_count"_s), integer(u"play_count"_s), integer(u"rating"_s), real(u"size"_s),
                text(u"artist_image_url"_s), text(u"index_type"_s, NN), text(u"play_date"_s), text(u"starred"_s),
                text(u"sync_id"_s) } },
        { u"download_task"_s,
            { pk(u"_id"_s), text(u"title"_s, NN), integer(u"quality"_s, NN), text(u"download_url"_s, NN),
                text(u"suffix"_s, NN), integer(u"create_time"_s, NN), integer(u"downloaded_bytes"_s, NN),
                integer(u"total_bytes"_s, NN), integer(u"download_status"_s, NN) } },
        { u"folder"_s,
            { pk(u"_id"_s), text(u"server_id"_s, NN), text(u"server_type"_s, NN), text(u"section_id"_s, NN),
                text(u"folder_name"_s, NN), text(u"folder_name_alpha"_s), text(u"folder_path"_s, NN),
                text(u"parent_id"_s) } },
        { u"local_playlist"_s, { pk(u"_id"_s), integer(u"order_index"_s, NN) } },
        // Outside the versioned schema: every open adds them when missing.
        { u"unfinished_sync"_s,
            { { u"server_id"_s, u"TEXT"_s, NN, {}, 1 }, { u"section_id"_s, u"TEXT"_s, NN, {}, 2 } } },
        { u"song_search"_s,
            { { u"title"_s, {}, false, {}, 0 }, { u"album"_s, {}, false, {}, 0 }, { u"artist"_s, {}, false, {}, 0 },
                { u"album_artist"_s, {}, false, {}, 0 } } },
        { u"song_search_state"_s, { { u"id"_s, u"INTEGER"_s, false, {}, 1 }, integer(u"state"_s, NN) } },
        { u"song_artist_link"_s,
            { { u"artist_key"_s, u"TEXT"_s, NN, {}, 1 }, { u"song"_s, u"INTEGER"_s, NN, {}, 2 } } },
        { u"song_search_words"_s, { { u"song"_s, u"INTEGER"_s, false, {}, 1 }, text(u"words"_s, NN) } },
        { u"song_title_words"_s,
            { { u"rank"_s, u"INTEGER"_s, false, {}, 1 }, integer(u"song"_s, NN), text(u"words"_s, NN) } },
        { u"song_title_scope"_s,
            { { u"server_id"_s, u"TEXT"_s, NN, {}, 1 }, { u"section_id"_s, u"TEXT"_s, NN, {}, 2 },
                integer(u"first_rank"_s, NN), integer(u"last_rank"_s, NN), integer(u"library_songs"_s, NN) } },
        { u"song_artist_lists"_s,
            { { u"server_id"_s, u"TEXT"_s, NN, {}, 1 }, { u"section_id"_s, u"TEXT"_s, NN, {}, 2 },
                { u"artist_id"_s, u"TEXT"_s, NN, {}, 3 }, { u"album_artist_id"_s, u"TEXT"_s, NN, {}, 4 },
                integer(u"songs"_s, NN) } },
    };
    return tables;
}

// An item id is unique only within one library, so each of these indexes covers server, section
// and item. Index names are part of the expectation, as they are the keys of the map.
const std::map<QString, std::pair<QString, QStringList>>& expectedUniqueIndexes()
{
    static const QStringList scope { u"server_id"_s, u"section_id"_s, u"item_id"_s };
    static const std::map<QString, std::pair<QString, QStringList>> indexes {
        { u"song_unique_index"_s, { u"song"_s, scope } },
        { u"song_list_unique_index"_s, { u"song_list"_s, scope } },
        { u"index_album_server_id_item_id"_s, { u"album"_s, scope } },
        { u"index_artist_server_id_item_id"_s, { u"artist"_s, scope } },
    };
    return indexes;
}

// Not part of the versioned schema: they serve the list orders and an album's
// songs within one library, and every open adds the missing ones.
const std::map<QString, std::pair<QString, QStringList>>& expectedListIndexes()
{
    // Puts the library's two columns in front, so that one library's rows lie together in the
    // index and are already in order by the column that follows.
    const auto scoped = [](QStringList columns) { return QStringList { u"server_id"_s, u"section_id"_s } + columns; };
    // Only table and column names are compared. A WHERE clause or a descending column would not
    // show here, which is why song_title_alpha_index and song_versions_index look alike; the query
    // plan test tells them apart by name.
    static const std::map<QString, std::pair<QString, QStringList>> indexes {
        { u"song_title_alpha_index"_s, { u"song"_s, scoped({ u"title_alpha"_s }) } },
        { u"song_create_time_index"_s, { u"song"_s, scoped({ u"create_time"_s }) } },
        { u"song_album_id_index"_s, { u"song"_s, scoped({ u"album_id"_s }) } },
        { u"song_artist_alpha_index"_s, { u"song"_s, scoped({ u"artist_alpha"_s }) } },
        { u"song_album_alpha_index"_s, { u"song"_s, scoped({ u"album_alpha"_s }) } },
        { u"song_track_index"_s, { u"song"_s, scoped({ u"disc_number"_s, u"track"_s, u"album_alpha"_s }) } },
        { u"song_starred_index"_s, { u"song"_s, scoped({ u"starred"_s }) } },
        { u"song_year_index"_s, { u"song"_s, scoped({ u"year"_s }) } },
        { u"song_last_play_time_index"_s, { u"song"_s, scoped({ u"last_play_time"_s }) } },
        { u"song_play_count_index"_s, { u"song"_s, scoped({ u"play_count"_s }) } },
        { u"song_rating_index"_s, { u"song"_s, scoped({ u"rating"_s }) } },
        { u"song_row_id_index"_s, { u"song"_s, scoped({ u"_id"_s }) } },
        { u"song_suffix_index"_s, { u"song"_s, scoped({ u"suffix"_s, u"title_alpha"_s }) } },
        { u"song_versions_index"_s, { u"song"_s, scoped({ u"title_alpha"_s }) } },
        { u"local_song_recommend_date_index"_s, { u"local_song"_s, { u"recommend_date"_s } } },
        { u"album_title_alpha_index"_s, { u"album"_s, { u"server_id"_s, u"section_id"_s, u"title_alpha"_s } } },
        { u"album_create_time_index"_s, { u"album"_s, { u"server_id"_s, u"section_id"_s, u"create_time"_s } } },
    };
    return indexes;
}

// Columns come in table order. An unknown table gives no rows and so an empty list, which then
// fails the comparison instead of raising an error.
QList<Column> columnsOf(SqliteDatabase& db, const QString& table)
{
    QList<Column> columns;
    for (const SqlRow& row : db.query(u"SELECT * FROM pragma_table_info(?)"_s, { table })) {
        columns.append({ row.text(u"name"), row.text(u"type"), row.integer(u"notnull") != 0, row.text(u"dflt_value"),
            int(row.integer(u"pk")) });
    }
    return columns;
}

// Lists real and virtual tables of the main schema by name. Views, temporary tables and SQLite's
// own sqlite_ tables are left out, so a stray table left behind by an upgrade step makes the list
// differ.
QStringList tablesOf(SqliteDatabase& db)
{
    QStringList names;
    // The tables a full-text index keeps for itself are its own business.
    for (const SqlRow& row : db.query(u"SELECT name FROM pragma_table_list WHERE schema = 'main' "
                                      "AND type IN ('table', 'virtual') AND name NOT LIKE 'sqlite_%' ORDER BY name"_s))
        names.append(row.text(u"name"));
    return names;
}

// Explicit indexes (not the automatic ones of primary keys), unique or not:
// name -> (table, columns).
std::map<QString, std::pair<QString, QStringList>> indexesOf(SqliteDatabase& db, bool unique)
{
    std::map<QString, std::pair<QString, QStringList>> result;
    for (const QString& table : tablesOf(db)) {
        for (const SqlRow& index : db.query(u"SELECT * FROM pragma_index_list(?)"_s, { table })) {
            // Origin "c" marks an index made by CREATE INDEX; those behind a primary key or a
            // UNIQUE constraint have other origins and are already covered by the column
            // comparison or have no name of ours. The second half keeps just the kind asked for.
            if (index.text(u"origin") != u"c"_s || (index.integer(u"unique") == 1) != unique)
                continue;
            QStringList columns;
            // The position of a column in an index decides which queries can use it, so the
            // columns are read in sequence order and compared as a list, not as a set.
            for (const SqlRow& column :
                db.query(u"SELECT name FROM pragma_index_info(?) ORDER BY seqno"_s, { index.text(u"name") }))
                columns.append(column.text(u"name"));
            result[index.text(u"name")] = { table, columns };
        }
    }
    return result;
}

std::map<QString, std::pair<QString, QStringList>> uniqueIndexesOf(SqliteDatabase& db)
{
    return indexesOf(db, true);
}

std::map<QString, std::pair<QString, QStringList>> listIndexesOf(SqliteDatabase& db)
{
    return indexesOf(db, false);
}

// Takes its own copy, so the caller's list keeps the table order. Names are unique within a table,
// so the result is the same for any starting order.
QList<Column> sortedByName(QList<Column> columns)
{
    std::sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.name < b.name; });
    return columns;
}

// Returns the day's log up to now, or an empty string if it cannot be opened. It may hold lines of
// earlier opens; a test about a single open has to cut those off itself.
QString todaysLog()
{
    QFile file(logFolder() + u'/' + logFileName(QDate::currentDate()));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Reads the main database file alone, not a write-ahead log beside it. An unreadable file gives an
// empty array, the same as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file as version `version` of the program left it.
void writeOldFile(const QString& path, int version)
{
    // The fixture is chosen by number, so version 7 reads library/schema-v7.sql. Each version that
    // a test asks for needs its own script.
    const QByteArray script = testenv::readFixture(u"library/schema-v%1.sql"_s.arg(version));
    // A failed ASSERT leaves this helper but not the test that called it; the test then goes on
    // without the old file and fails at its own checks.
    ASSERT_FALSE(script.isEmpty());
    // The second option is the write-ahead log, switched off here so that the old content lies in
    // the main file, where fileBytes can compare it.
    auto db = SqliteDatabase::open(path, SqliteDatabase::OpenOptions { false, false });
    db->executeScript(QString::fromUtf8(script));
}

// Goes straight to SQLite instead of through the library's opening code, so looking at a file
// neither creates nor upgrades anything and the version read is the one that was left there.
std::unique_ptr<SqliteDatabase> inspect(const QString& path)
{
    return SqliteDatabase::open(path, SqliteDatabase::OpenOptions { true, false });
}

// A table name cannot be bound as an argument, so it is quoted into the text. count(*) gives one
// row even for an empty table, so first() has something to return.
qint64 rowCount(SqliteDatabase& db, const QString& table)
{
    return db.query(u"SELECT count(*) FROM "_s + quoteSqlIdentifier(table)).first().at(0).toLongLong();
}

// Gives each test its own directory, deleted with the fixture object. SetUp only settles the path:
// no database exists there until a test writes one or calls openAt.
class LibrarySchemaFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(u"tolvane.db"_s);
    }

    // Waits for the open to finish. A null result means the file is of a newer version, while
    // other failures arrive as DatabaseError. The server type matters to upgrade step 15 alone
    // among the cases tested here. Where a test checks the result inline, the handle is released
    // again at the end of that statement.
    std::shared_ptr<LibraryDatabase> openAt(std::optional<MusicServerType> current = std::nullopt)
    {
        return runTask(openLibraryDatabaseAt(m_path, current));
    }

    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

// Uses the program's own location instead of a temporary path, so it also pins the file name and
// folder. It needs a test environment in which no library file exists there yet, as the log must
// show a creation.
TEST(LibrarySchemaCreation, NewFileHasItsTablesFourIndexesVersionAndLogLines)
{
    initLogging(false);
    std::shared_ptr<LibraryDatabase> handle = runTask(openLibraryDatabase(std::nullopt));
    ASSERT_NE(handle, nullptr);
    // Lets go of the library's handle before the file is looked at over another connection.
    handle.reset();

    const QString path = QDir(applicationSupportDir()).filePath(u"tolvane.db"_s);
    ASSERT_TRUE(QFileInfo::exists(path));
    auto db = inspect(path);
    EXPECT_EQ(db->userVersion(), 19);

    QStringList expectedNames;
    for (const auto& [name, columns] : expectedTables())
        expectedNames.append(name);
    // Compared as whole lists, so an extra table fails as well as a missing one.
    EXPECT_EQ(tablesOf(*db), expectedNames);
    for (const auto& [name, columns] : expectedTables()) {
        SCOPED_TRACE(name.toStdString());
        // For a new file even the order of the columns has to match, unlike for an upgraded one.
        EXPECT_EQ(columnsOf(*db, name), columns);
    }
    EXPECT_EQ(uniqueIndexesOf(*db), expectedUniqueIndexes());
    EXPECT_EQ(listIndexesOf(*db), expectedListIndexes());
    // Write-ahead logging is recorded in the file itself, so this connection reports "wal"
    // although it was opened without asking for it.
    EXPECT_EQ(db->query(u"PRAGMA journal_mode"_s).first().at(0).toString(), u"wal"_s);

    const QString log = todaysLog();
    // The messages say, in order, where the database is, that version 19 is being created, and
    // which version it now has. indexOf gives -1 for a missing line: the first check rules that
    // out for the location, and the strict comparisons after it rule it out for the other two.
    const qsizetype location = log.indexOf(u"数据库位置："_s + path);
    const qsizetype creating = log.indexOf(u"正在创建数据库, 版本：19"_s);
    const qsizetype version = log.indexOf(u"数据库版本：19"_s);
    EXPECT_GE(location, 0);
    EXPECT_GT(creating, location);
    EXPECT_GT(version, creating);
    // The message for an upgrade. A new file must be created directly at version 19, not be built
    // up through the old steps.
    EXPECT_FALSE(log.contains(u"升级数据库"_s));
}

// The first open creates the file; the second must find it current and log just its location and
// version.
TEST(LibrarySchemaCreation, CurrentFileIsOpenedWithoutAnyStep)
{
    initLogging(false);
    runTask(openLibraryDatabase(std::nullopt)).reset();
    const QString before = todaysLog();
    ASSERT_NE(runTask(openLibraryDatabase(std::nullopt)), nullptr);
    // Drops what was logged up to the first open, which holds the creation line and would make the
    // checks below fail.
    const QString added = todaysLog().mid(before.size());
    EXPECT_TRUE(added.contains(u"数据库位置："_s));
    EXPECT_TRUE(added.contains(u"数据库版本：19"_s));
    EXPECT_FALSE(added.contains(u"正在创建数据库"_s));
    EXPECT_FALSE(added.contains(u"升级数据库"_s));
}

// The parameter is the version of the old file; the path and openAt come from the fixture.
class LibrarySchemaUpgrade : public LibrarySchemaFile, public testing::WithParamInterface<int>
{
};

// Runs once for each old version. The expectations depend on the version because a value can be
// kept only if the old file already had a column for it; otherwise the column appears with null or
// its default.
TEST_P(LibrarySchemaUpgrade, ReachesVersion19WithTheColumnsOfANewFileAndKeepsLocalRows)
{
    const int version = GetParam();
    writeOldFile(m_path, version);
    initLogging(false);
    ASSERT_NE(openAt(), nullptr);
    // The message names both ends, for example "7 to 19". The steps in between are not logged as
    // separate upgrades here but as one.
    EXPECT_TRUE(todaysLog().contains(u"升级数据库： %1 to 19"_s.arg(version)));

    auto db = inspect(m_path);
    EXPECT_EQ(db->userVersion(), 19);
    QStringList expectedNames;
    for (const auto& [name, columns] : expectedTables())
        expectedNames.append(name);
    // Stops the test here on a difference, since the checks below read these tables by name.
    ASSERT_EQ(tablesOf(*db), expectedNames);
    for (const auto& [name, columns] : expectedTables()) {
        SCOPED_TRACE(name.toStdString());
        QList<Column> expected = columns;
        // The fixtures of these versions got the column by ALTER, which needs a default.
        if (name == u"download_task"_s && version >= 3) {
            // SQLite refuses to add a NOT NULL column without a default. Files of version 1 and 2
            // do not go through that ALTER: they get download_task with quality already in it, so
            // for them the plain expectation stands.
            for (Column& column : expected) {
                if (column.name == u"quality"_s)
                    column.defaultValue = u"2"_s;
            }
        }
        // Columns added later sit at the end of an upgraded table; only their set must match.
        EXPECT_EQ(sortedByName(columnsOf(*db, name)), sortedByName(expected));
    }
    EXPECT_EQ(uniqueIndexesOf(*db), expectedUniqueIndexes());
    EXPECT_EQ(listIndexesOf(*db), expectedListIndexes());

    // Data only this device has survives every upgrade.
    const SqlRows local = db->query(u"SELECT * FROM local_song"_s);
    // Has to stop the test when the row is missing, because first() on an empty result is not
    // allowed.
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local.first().text(u"cached_file_path"), u"/cache/S1.mp3"_s);
    // The column exists from version 2 on and the fixtures fill it. A version 1 file gains it
    // during the upgrade, so its row holds null; last_play_progress behaves the same from version
    // 12.
    EXPECT_EQ(local.first().isNull(u"last_queue_order"), version < 2);
    EXPECT_EQ(local.first().isNull(u"last_play_progress"), version < 12);

    const SqlRows entries = db->query(u"SELECT * FROM song_list_relation"_s);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().text(u"song_title"), u"Song one"_s);
    // Both columns are NOT NULL, so a row from before they existed gets a filler: 0 as the index
    // before version 4 and an empty remove_id before version 6. A version 5 file therefore ends
    // with index 3 and an empty remove_id.
    EXPECT_EQ(entries.first().integer(u"list_index"), version >= 4 ? 3 : 0);
    EXPECT_EQ(entries.first().text(u"remove_id"), version >= 6 ? u"r1"_s : u""_s);

    const SqlRows tasks = db->query(u"SELECT * FROM download_task"_s);
    // Download tasks exist from version 3 on; an older file ends with an empty table.
    ASSERT_EQ(tasks.size(), version >= 3 ? 1 : 0);
    if (version >= 3) {
        // Files of versions 3 to 8 get the column during the upgrade and show its default 2. From
        // version 9 the fixture has its own value 1, which the upgrade must not overwrite.
        EXPECT_EQ(tasks.first().integer(u"quality"), version >= 9 ? 1 : 2);
        EXPECT_EQ(tasks.first().integer(u"total_bytes"), 200);
    }
    EXPECT_EQ(rowCount(*db, u"local_playlist"_s), version >= 17 ? 1 : 0);

    // The server caches are emptied by the steps that changed their shape.
    const qint64 cached = version >= 18 ? 1 : 0;
    // Of the versions tested, 18 alone keeps its cached rows. For 17 and below these tables end up
    // empty, which loses nothing for good as they hold copies of what the server has.
    for (const QString& table : { u"song"_s, u"album"_s, u"artist"_s, u"song_list"_s, u"folder"_s }) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(rowCount(*db, table), cached);
    }
    // SQLite ignores case in column names, but this comparison of text does not, so it pins the
    // exact spelling in a table whose other names use underscores.
    EXPECT_EQ(db->query(u"SELECT name FROM pragma_table_info('song_list') WHERE name = 'songCount'"_s).size(), 1);
}

// The upper bound of Range is excluded, so this runs versions 1 to 18. It has to grow by one with
// each new schema version, along with a fixture for the version that was current before.
INSTANTIATE_TEST_SUITE_P(EveryOlderVersion, LibrarySchemaUpgrade, testing::Range(1, 19));

// Covers the one upgrade that keeps cached rows but changes their keys. Whatever refers to a
// playlist by key has to change with it, or its entries and position would be orphaned.
TEST_F(LibrarySchemaFile, Version18AlbumAndPlaylistRowsAreRekeyedByTheirLibrary)
{
    writeOldFile(m_path, 18);
    ASSERT_NE(openAt(), nullptr);
    auto db = inspect(m_path);

    const SqlRows albums = db->query(u"SELECT _id, item_id, rating FROM album"_s);
    ASSERT_EQ(albums.size(), 1);
    // The new key joins server type, server id, section id and item id with underscores: subsonic,
    // srv1, sec1 and A1. The item id column keeps the server's bare id.
    EXPECT_EQ(albums.first().text(u"_id"), u"subsonic_srv1_sec1_A1"_s);
    EXPECT_EQ(albums.first().text(u"item_id"), u"A1"_s);
    // 4.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(albums.first().real(u"rating"), 4.5);

    const SqlRows lists = db->query(u"SELECT _id, item_id FROM song_list"_s);
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().text(u"_id"), u"subsonic_srv1_sec1_P1"_s);
    EXPECT_EQ(lists.first().text(u"item_id"), u"P1"_s);
    // Entries and the user's playlist order follow their playlist.
    EXPECT_EQ(db->query(u"SELECT song_list_id FROM song_list_relation"_s).first().text(u"song_list_id"),
        u"subsonic_srv1_sec1_P1"_s);
    EXPECT_EQ(db->query(u"SELECT _id FROM local_playlist"_s).first().text(u"_id"), u"subsonic_srv1_sec1_P1"_s);
    // Song and artist rows were keyed this way already.
    EXPECT_EQ(db->query(u"SELECT _id FROM song"_s).first().text(u"_id"), u"subsonic_srv1_sec1_S1"_s);
    EXPECT_EQ(db->query(u"SELECT _id FROM artist"_s).first().text(u"_id"), u"subsonic_srv1_sec1_R1"_s);
}

// Servers number their items independently, so both may have an album 42. The key and the unique
// index must both include the server, or the second write would replace the first.
TEST_F(LibrarySchemaFile, TwoServersWithTheSameAlbumItemIdKeepTwoRows)
{
    auto handle = openAt();
    ASSERT_NE(handle, nullptr);
    // The key and the album columns declared NOT NULL without a default; leaving one out would
    // make the insert fail.
    const QStringList columns { u"_id"_s, u"server_type"_s, u"server_id"_s, u"section_id"_s, u"item_id"_s, u"title"_s,
        u"artist"_s, u"year"_s, u"cover_art_id"_s, u"duration"_s, u"create_time"_s, u"artist_id"_s, u"song_count"_s };
    // The values follow the order of the column list above, 13 of each. Server "one" gives the key
    // subsonic_one_sec_42 and server "two" gives subsonic_two_sec_42.
    auto album = [](const QString& server, const QString& title) {
        return SqlArgs { u"subsonic_"_s + server + u"_sec_42"_s, u"subsonic"_s, server, u"sec"_s, u"42"_s, title,
            u"//"_s, 2000, u"c"_s, 1, u"2024-01-01T00:00:00.000Z"_s, u"//"_s, 1 };
    };
    DatabaseBatch batch;
    batch.insertOrReplace(u"album"_s, columns, album(u"one"_s, u"First server"_s));
    batch.insertOrReplace(u"album"_s, columns, album(u"two"_s, u"Second server"_s));
    runTask(handle->commit(std::move(batch)));
    // Asks by item id without a server, so both rows have to come back.
    SqlRows rows = runTask(handle->query(u"SELECT title FROM album WHERE item_id = ? ORDER BY title"_s, { u"42"_s }));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].text(u"title"), u"First server"_s);
    EXPECT_EQ(rows[1].text(u"title"), u"Second server"_s);

    // Writing the same library item again replaces its row instead of adding one.
    runTask(handle->insert(u"album"_s, columns, album(u"one"_s, u"First again"_s)));
    rows = runTask(handle->query(u"SELECT title FROM album WHERE server_id = ?"_s, { u"one"_s }));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().text(u"title"), u"First again"_s);
}

// One server setting for step 15. songsLeft counts what remains of the single song in the version
// 14 fixture.
struct AudioStationCase
{
    const char* label;
    std::optional<MusicServerType> current;
    qint64 songsLeft;
};

// Step 15 depends on the kind of server in use. With no server known, the songs must be kept.
TEST(LibrarySchemaSteps, Step15EmptiesSongsOnlyForAnAudioStationServer)
{
    const std::vector<AudioStationCase> cases {
        { "audio station", MusicServerType::audioStation, 0 },
        { "subsonic", MusicServerType::subsonic, 1 },
        { "no server", std::nullopt, 1 },
    };
    for (const AudioStationCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new directory for each case, since the fixture script creates its tables and needs a
        // file without them.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"v14.db"_s);
        writeOldFile(path, 14);
        auto db = SqliteDatabase::open(path);
        // Runs this step alone. A full upgrade from version 14 ends with an empty song table
        // whatever the server is, which would hide the difference.
        upgradeLibrarySchema(*db, 14, 15, c.current);
        EXPECT_EQ(rowCount(*db, u"song"_s), c.songsLeft);
    }
}

// Looks at the generated SQL without a database. Adding a column that a table already has is an
// error in SQLite, so a step must know from which version the file started, not just which step is
// being run.
TEST(LibrarySchemaSteps, VersionConditionsKeepColumnsFromBeingAddedTwice)
{
    // Searches for a part of a statement, so the tests do not depend on the column's type or
    // default that follow.
    auto contains = [](const QStringList& statements, const QString& part) {
        return std::any_of(statements.begin(), statements.end(), [&](const QString& s) { return s.contains(part); });
    };
    const QString quality = u"ADD COLUMN quality"_s;
    const QString folderScope = u"ALTER TABLE folder ADD COLUMN server_id"_s;
    // From versions 1 and 2 the table is made on the way with quality included; from 3 to 8 it
    // exists without it; from 9 it has it. Both ends of the middle range are checked, 3 and 8.
    EXPECT_FALSE(contains(libraryUpgradeStatements(1, 19, {}), quality));
    EXPECT_FALSE(contains(libraryUpgradeStatements(2, 19, {}), quality));
    EXPECT_TRUE(contains(libraryUpgradeStatements(3, 19, {}), quality));
    EXPECT_TRUE(contains(libraryUpgradeStatements(8, 19, {}), quality));
    EXPECT_FALSE(contains(libraryUpgradeStatements(9, 19, {}), quality));
    // The same pattern for the folder table: a file of version 9 gets it with server_id on the
    // way, while files from 10 on already have the table and need the column added.
    EXPECT_FALSE(contains(libraryUpgradeStatements(9, 19, {}), folderScope));
    EXPECT_TRUE(contains(libraryUpgradeStatements(10, 19, {}), folderScope));
    EXPECT_TRUE(contains(libraryUpgradeStatements(17, 19, {}), folderScope));
    // A file that is already current must give no statements at all.
    EXPECT_TRUE(libraryUpgradeStatements(19, 19, {}).isEmpty());
}

// An upgrade has to be all or nothing. Version 15 is chosen because step 16 then does real work
// before step 17 fails.
TEST_F(LibrarySchemaFile, UpgradeFailingHalfWayLeavesTheOldFileAsItWas)
{
    writeOldFile(m_path, 15);
    {
        // A stray table makes step 17 fail after steps 16 has already run.
        auto db = SqliteDatabase::open(m_path, SqliteDatabase::OpenOptions { false, false });
        // Takes the name that step 17 wants for its own table. The surrounding block closes the
        // connection before the file's bytes are read.
        db->executeScript(u"CREATE TABLE local_playlist (stray TEXT)"_s);
    }
    const QByteArray before = fileBytes(m_path);
    EXPECT_THROW(openAt(), DatabaseError);
    // Stricter than comparing rows: switching to write-ahead logging would also change the file's
    // header, so the failed attempt may not leave that behind either.
    EXPECT_EQ(fileBytes(m_path), before);
    {
        auto db = inspect(m_path);
        // The version must be undone along with the tables. If it had moved on, the next open
        // would skip steps whose results were rolled back.
        EXPECT_EQ(db->userVersion(), 15);
        EXPECT_EQ(rowCount(*db, u"song"_s), 1);
        // Step 16 ran before the failure; none of it remains.
        EXPECT_TRUE(tablesOf(*db).contains(u"song_list_relation"_s));
        // The working table of step 16; finding it would mean that a part of the step had been
        // kept.
        EXPECT_FALSE(tablesOf(*db).contains(u"song_list_relation_temp"_s));
    }
}

// Follows the failure above to its end: once the obstacle is gone, the same file upgrades
// normally, which works only if nothing of the first attempt is left to collide with.
TEST_F(LibrarySchemaFile, RetryAfterAFailedUpgradeStartsFromTheOldVersion)
{
    writeOldFile(m_path, 15);
    {
        auto db = SqliteDatabase::open(m_path, SqliteDatabase::OpenOptions { false, false });
        db->executeScript(u"CREATE TABLE local_playlist (stray TEXT)"_s);
    }
    EXPECT_THROW(openAt(), DatabaseError);
    {
        auto db = SqliteDatabase::open(m_path, SqliteDatabase::OpenOptions { false, false });
        // Removes the stray table, so that step 17 can now create its own under that name.
        db->executeScript(u"DROP TABLE local_playlist"_s);
    }
    ASSERT_NE(openAt(), nullptr);
    EXPECT_EQ(inspect(m_path)->userVersion(), 19);
}

// A creation that breaks off must not leave a file that passes for finished. The schema is swapped
// for one that fails at the latest possible moment, when every table has been written.
TEST_F(LibrarySchemaFile, FailedCreationLeavesAnEmptyFileToBeCreatedAgain)
{
    // The whole schema is written, then the disk fails.
    class FailingSchema final : public DatabaseSchema
    {
    public:
        void create(SqliteDatabase& db, int version) override
        {
            // The real creation runs first, so there is something to roll back; throwing at once
            // would prove little.
            createLibrarySchema(db, version);
            throw DatabaseError(u"disk trouble"_s);
        }
        // Required by the interface and left empty, as this test is about creation alone.
        void upgrade(SqliteDatabase&, int, int) override { }
        void opened(SqliteDatabase&) override { }
    };
    EXPECT_THROW(runTask(LibraryDatabase::open(m_path, 19, std::make_shared<FailingSchema>())), DatabaseError);
    {
        auto db = inspect(m_path);
        // 0 is the version SQLite gives a database that has not been set up. It has to stand again
        // after the failure, so that the next open takes the file for a new one.
        EXPECT_EQ(db->userVersion(), 0);
        EXPECT_TRUE(tablesOf(*db).isEmpty());
    }
    // Opens the same file with the real schema, which would fail on existing tables if any had
    // survived.
    ASSERT_NE(openAt(), nullptr);
    EXPECT_EQ(inspect(m_path)->userVersion(), 19);
}

// A file written by a later version is refused with a null handle instead of an exception, and is
// not changed, so the later version can still use it.
TEST_F(LibrarySchemaFile, NewerVersionFileIsNotOpenedAndStaysUntouched)
{
    initLogging(false);
    // Both journal modes are tried, since a newer file may be in either and opening must not
    // convert it.
    for (const bool writeAheadLog : { false, true }) {
        SCOPED_TRACE(writeAheadLog ? "wal" : "rollback journal");
        // Does nothing in the first round. In the second it clears the file of the first, in which
        // the table "future" already exists.
        QFile::remove(m_path);
        {
            auto db = SqliteDatabase::open(m_path, SqliteDatabase::OpenOptions { false, writeAheadLog });
            db->executeScript(
                u"CREATE TABLE future (x TEXT); INSERT INTO future VALUES ('kept'); PRAGMA user_version = 20"_s);
        }
        const QByteArray before = fileBytes(m_path);
        EXPECT_EQ(openAt(), nullptr);
        EXPECT_EQ(fileBytes(m_path), before);
        // In rollback mode a log file would show that the open had switched the mode. In the other
        // mode such a file is a normal companion of the database, so it is not checked.
        if (!writeAheadLog) {
            EXPECT_FALSE(QFileInfo::exists(m_path + u"-wal"_s));
        }
        EXPECT_EQ(inspect(m_path)->userVersion(), 20);
    }
    // The log has to name the version that was found; this wording has no colon, unlike the line
    // for a successful open.
    EXPECT_TRUE(todaysLog().contains(u"数据库版本 20"_s));
}

// A damaged library is reported, not silently replaced by an empty one, because the user may still
// want to recover the file.
TEST_F(LibrarySchemaFile, UnreadableFileFailsWithoutBeingReplaced)
{
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content does not begin with the header that marks an SQLite file, so SQLite rejects
        // it as not a database. An empty file would not do, as SQLite accepts that as a new one.
        file.write(QByteArray(4096, 'x'));
    }
    EXPECT_THROW(openAt(), DatabaseError);
    EXPECT_EQ(fileBytes(m_path), QByteArray(4096, 'x'));
}

// These indexes are not tied to a version number, so a file that is already at 19 has to gain the
// missing ones without an upgrade step.
TEST_F(LibrarySchemaFile, Version19FileWithoutListIndexesGetsThemOnOpen)
{
    ASSERT_NE(openAt(), nullptr);
    {
        auto db = SqliteDatabase::open(m_path);
        for (const auto& [name, index] : expectedListIndexes())
            db->executeScript(u"DROP INDEX "_s + quoteSqlIdentifier(name));
        // Makes sure the preparation worked; otherwise the final comparison would pass without the
        // open having restored anything.
        ASSERT_TRUE(listIndexesOf(*db).empty());
    }
    ASSERT_NE(openAt(), nullptr);
    auto db = inspect(m_path);
    EXPECT_EQ(db->userVersion(), 19);
    EXPECT_EQ(listIndexesOf(*db), expectedListIndexes());
}

// A keyword table made anew during an open is still empty, so the state stored beside it must not
// go on saying that it matches the songs.
TEST_F(LibrarySchemaFile, Version19FileWithoutTheKeywordIndexGetsAStaleOneOnOpen)
{
    ASSERT_NE(openAt(), nullptr);
    {
        auto db = SqliteDatabase::open(m_path);
        // The state is set to 1 first, so a 0 afterwards shows that the open itself reset it on
        // finding the table gone.
        db->executeScript(u"UPDATE song_search_state SET state = 1; DROP TABLE song_search"_s);
    }
    ASSERT_NE(openAt(), nullptr);
    auto db = inspect(m_path);
    EXPECT_EQ(tablesOf(*db).count(u"song_search"_s), 1);
    EXPECT_EQ(db->query(u"SELECT state FROM song_search_state"_s).first().integer(u"state"), 0);
}

// The artist counts as kept, and as the songs give them.
QStringList keptArtistCounts(SqliteDatabase& db)
{
    // Each kept row becomes one line of text, for example "srv|default|/ar1/|/ar1/|1", so that a
    // difference is easy to read in a failure message.
    QStringList out;
    for (const SqlRow& row : db.query(u"SELECT server_id || '|' || section_id || '|' || artist_id || '|' || "
                                      "album_artist_id || '|' || songs AS line FROM song_artist_lists ORDER BY line"_s))
        out.append(row.text(u"line"));
    return out;
}

QStringList songArtistCounts(SqliteDatabase& db)
{
    QStringList out;
    // Builds the same lines by grouping the songs. In SQL, joining null to text gives null, so a
    // missing album artist is turned into an empty string first, both for the text and for the
    // grouping: song s2 gives "srv|default|/ar1/ar2/||1".
    for (const SqlRow& row : db.query(u"SELECT server_id || '|' || section_id || '|' || artist_id || '|' || "
                                      "coalesce(album_artist_id, '') || '|' || count(*) AS line FROM song "
                                      "GROUP BY server_id, section_id, artist_id, coalesce(album_artist_id, '') "
                                      "ORDER BY line"_s))
        out.append(row.text(u"line"));
    return out;
}

// The artist counts of one library as songArtistCount gives them (-1 for
// none), and as a scan of the songs gives them.
QList<qint64> artistCountsOf(SqliteDatabase& db, const QString& serverId)
{
    QList<qint64> out;
    // The ids differ in case from some of those stored in the songs, so both ways of counting have
    // to treat case alike to agree.
    for (const QString& id : { u"ar1"_s, u"AR2"_s, u"ar3"_s })
        out.append(songArtistCount(db, serverId, u"default"_s, [&id](const QString& alias) {
            return artistIdListsHold(id, alias);
        }).value_or(-1));
    return out;
}

QList<qint64> scannedArtistCountsOf(SqliteDatabase& db, const QString& serverId)
{
    QList<qint64> out;
    for (const QString& id : { u"ar1"_s, u"AR2"_s, u"ar3"_s }) {
        const SqlCondition holds = artistIdListsHold(id, u"a"_s);
        // The reference result: the same condition applied to each song row. The server id is
        // bound before the condition's own arguments, because its placeholder comes first in the
        // text.
        out.append(db.queryIntegers(u"SELECT count(*) FROM song a WHERE server_id = ? AND section_id = 'default' AND "_s
                             + holds.where,
                         SqlArgs { serverId } + holds.args)
                       .value(0));
    }
    return out;
}

// One way in which the kept counts can stop matching the songs, and what may still be used right
// after it. The flags default to false, so a case states only what survives.
struct KeptCountsCase
{
    const char* label;
    // Run by hand on the file, closed or open as `reopen` says.
    QString change;
    bool reopen = false;
    // Whether each library's counts are still used right after the change.
    bool srvKept = false;
    bool otherKept = false;
};

// The artist counts are made with the keyword index and used only while they
// match the songs: a deletion drops its library's, a song write or a rebuild
// by a build that does not know them drops them all, and a file from an earlier
// form that counted every write by triggers loses those at the next open. The
// next refresh counts whatever is missing. No song write runs a trigger.
TEST_F(LibrarySchemaFile, KeptArtistCountsAreUsedOnlyWhileTheyAreTheSongs)
{
    // %1 serves as both row key and item id, %2 is the server, and %3 the artist id list. %4
    // stands outside quotes, so it must be passed as an SQL literal, either a quoted list or NULL.
    const QString insert = u"INSERT INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist, "
                           "album_id, artist_id, album_artist_id, type) VALUES ('%1', 'navidrome', '%2', 'default', "
                           "'%1', 't', 'a', 'r', 'al', '%3', %4, 'music')"_s;
    // Added to hand-written SQL that inserts or changes songs. No trigger watches such writes, so
    // the statement itself has to mark the index and the counts as out of date.
    const QString asWritten = u"; UPDATE song_search_state SET state = 0"_s;
    // The deletion alone leaves the other library's counts in use, and it needs no state change
    // because a trigger handles it. The rebuild case moves the state through 2 to 1 without making
    // counts. The last case needs a new open, as that is when the earlier triggers are looked for.
    const std::vector<KeptCountsCase> cases {
        { "a deletion", u"DELETE FROM song WHERE item_id = 's2'"_s, false, false, true },
        { "a song write", insert.arg(u"s5"_s, u"srv"_s, u"/ar3/"_s, u"'/ar1/'"_s) + asWritten },
        { "a changed artist", u"UPDATE song SET artist_id = '/ar3/ar2/' WHERE item_id = 's1'"_s + asWritten },
        { "a rebuild that left the counts out",
            u"UPDATE song_search_state SET state = 2; UPDATE song_search_state SET state = 1"_s },
        { "the earlier counting triggers",
            u"CREATE TRIGGER song_artist_lists_insert AFTER INSERT ON song BEGIN SELECT 1; END; "
            "CREATE TRIGGER song_artist_lists_update AFTER UPDATE ON song BEGIN SELECT 1; END"_s,
            true },
    };
    std::shared_ptr<LibraryDatabase> handle = openAt();
    ASSERT_NE(handle, nullptr);
    // s1 names ar1 in both of its lists, while a scan counts the song once, so adding up the two
    // columns would give too much. s2 and s4 have two artists and no album artist, and s4 belongs
    // to the other library.
    runTask(handle->execute(insert.arg(u"s1"_s, u"srv"_s, u"/ar1/"_s, u"'/ar1/'"_s)));
    runTask(handle->execute(insert.arg(u"s2"_s, u"srv"_s, u"/ar1/ar2/"_s, u"NULL"_s)));
    runTask(handle->execute(insert.arg(u"s3"_s, u"srv"_s, u"/ar3/"_s, u"'/AR2/'"_s)));
    runTask(handle->execute(insert.arg(u"s4"_s, u"other"_s, u"/ar1/ar2/"_s, u"NULL"_s)));
    runTask(handle->execute(u"UPDATE song_search_state SET state = 0"_s));
    // Checks each library by itself: kept counts must equal a scan, and dropped ones must give -1
    // for all three ids, not an old number. It uses its own connection and so sees only what has
    // been committed.
    const auto expectExact = [this](bool srvKept, bool otherKept) {
        auto db = inspect(m_path);
        for (const auto& [server, kept] : { std::pair { u"srv"_s, srvKept }, std::pair { u"other"_s, otherKept } }) {
            SCOPED_TRACE(server.toStdString());
            if (kept)
                EXPECT_EQ(artistCountsOf(*db, server), scannedArtistCountsOf(*db, server));
            else
                EXPECT_EQ(artistCountsOf(*db, server), (QList<qint64> { -1, -1, -1 }));
        }
        // The table is compared row by row only when both libraries are kept, because the lines
        // cover all libraries together.
        if (srvKept && otherKept)
            EXPECT_EQ(keptArtistCounts(*db), songArtistCounts(*db));
        QStringList songTriggers;
        for (const SqlRow& row :
            db->query(u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'song' ORDER BY name"_s))
            songTriggers.append(row.text(u"name"));
        // The two deletion triggers are the only ones allowed on song. One for inserts or updates
        // would run for each song written and slow down a large sync.
        EXPECT_EQ(songTriggers, (QStringList { u"song_artist_lists_deletion"_s, u"song_title_scope_deletion"_s }));
    };
    // No counts exist before the first refresh; callers must be told so instead of getting zeros.
    expectExact(false, false);
    runTask(refreshSongSearchIndex(*handle));
    expectExact(true, true);
    // The cases build on one another in the same file: s2 stays deleted and s5 stays added. Each
    // starts from complete counts because the round before ended with a refresh, and the expected
    // numbers come from a scan instead of being fixed.
    for (const KeptCountsCase& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.reopen) {
            // The library's handle is released before the file is changed from outside, then the
            // file is opened anew so that the opening steps meet the old triggers.
            handle.reset();
            SqliteDatabase::open(m_path)->executeScript(c.change);
            handle = openAt();
            ASSERT_NE(handle, nullptr);
        } else {
            // Runs on the library's own connection. The SQL is copied into the function, so it
            // does not depend on the loop's variable.
            runTask(handle->run([change = c.change](SqliteDatabase& db) { db.executeScript(change); }));
        }
        expectExact(c.srvKept, c.otherKept);
        // A refresh must fill in whatever the case removed, for one library or for both.
        runTask(refreshSongSearchIndex(*handle));
        expectExact(true, true);
    }
}

// A query as the lists issue it, with the plan SQLite should choose for it.
struct ListPlanCase
{
    const char* label;
    QString sql;
    // A text that must appear in the plan. It is mostly an index name, but it may be a table or a
    // whole step, such as the lookup of a song's joined words by its primary key.
    QString index;
    // An album's few songs are sorted; a whole library must not be.
    bool sortsFewRows = false;
};

// Without these plans a page of a long list sorts or reads the whole library each time.
TEST_F(LibrarySchemaFile, FirstPageOfTheCommonOrdersReadsAnIndexInsteadOfSorting)
{
    auto handle = openAt();
    ASSERT_NE(handle, nullptr);
    const QString scope = u" WHERE a.server_id = ? AND a.section_id = ? ORDER BY "_s;
    // Song pages also show the local columns, so these plans include the join, which must not
    // break the order that the index provides.
    const QString joined
        = u"SELECT a.*,"_s + localSongColumns(u"b"_s) + u" FROM song a LEFT JOIN local_song b ON a._id = b._id"_s;
    const QString page = u" LIMIT ? OFFSET ?"_s;
    // The queries use the program's own order and filter builders, so a change there that defeats
    // an index shows up here. INDEXED BY makes SQLite fail if the named index cannot be used. NOT
    // INDEXED bars the indexes of song but still allows lookup by row id, so the candidates have
    // to come from the link or keyword table.
    const std::vector<ListPlanCase> cases {
        { "songs by title", joined + scope + songOrderBy(SortType::nameAsc) + page, u"song_title_alpha_index"_s },
        { "songs by title, descending", joined + scope + songOrderBy(SortType::nameDesc) + page,
            u"song_title_alpha_index"_s },
        { "song row ids by title",
            u"SELECT a.rowid AS row_number FROM song a"_s + scope + u"a."_s + songOrderBy(SortType::nameAsc) + page,
            u"song_title_alpha_index"_s },
        { "favourite songs by title",
            u"SELECT a.rowid FROM song a WHERE a.starred is not null AND a.server_id = ? AND a.section_id = ? ORDER BY a."_s
                + songOrderBy(SortType::nameAsc) + page,
            u"song_title_alpha_index"_s },
        { "songs newest first", joined + scope + songOrderBy(SortType::addTimeDesc) + page,
            u"song_create_time_index"_s },
        { "an album's songs",
            u"SELECT a.rowid FROM song a WHERE "_s
                + buildSongWhere(
                    addLibraryScope(u"srv"_s, u"sec"_s, QList<LibraryFilter> { LibraryFilter::album(u"al"_s) }),
                    MusicServerType::subsonic)
                      .where
                + u" ORDER BY a."_s + songOrderBy(SortType::nameAsc) + page,
            u"song_album_id_index"_s, true },
        { "an artist's songs",
            u"SELECT a.rowid FROM song a NOT INDEXED WHERE "_s
                + buildSongWhere(
                    addLibraryScope(u"srv"_s, u"sec"_s, QList<LibraryFilter> { LibraryFilter::artist(u"ar"_s) }),
                    MusicServerType::subsonic)
                      .where
                + u" ORDER BY a."_s + songOrderBy(SortType::nameAsc) + page,
            u"song_artist_link"_s, true },
        { "songs of a file type by title",
            u"SELECT a.rowid FROM song a WHERE "_s
                + buildSongWhere(
                    addLibraryScope(u"srv"_s, u"sec"_s, QList<LibraryFilter> { LibraryFilter::fileType(u"MP3"_s) }),
                    MusicServerType::subsonic)
                      .where
                + u" ORDER BY a."_s + songOrderBy(SortType::nameAsc) + page,
            u"song_suffix_index"_s },
        { "songs with versions by title",
            u"SELECT a.rowid FROM song a WHERE "_s
                + buildSongWhere(
                    addLibraryScope(u"srv"_s, u"sec"_s, QList<LibraryFilter> { LibraryFilter::multipleVersions() }),
                    MusicServerType::subsonic)
                      .where
                + u" ORDER BY a."_s + songOrderBy(SortType::nameAsc) + page,
            u"song_versions_index"_s },
        // Walked in the order's index (named), each song tested on its joined
        // texts alone (the song row is not read while the index is current):
        // nothing is sorted.
        { "songs holding a keyword by title",
            u"SELECT a.rowid FROM song a INDEXED BY song_title_alpha_index WHERE "_s
                + buildSongWhere(
                    addLibraryScope(u"srv"_s, u"sec"_s, QList<LibraryFilter> { LibraryFilter::keyword(u"Love"_s) }),
                    MusicServerType::subsonic, KeywordTest::probe)
                      .where
                + u" ORDER BY a."_s + songOrderBy(SortType::nameAsc) + page,
            u"SEARCH words USING INTEGER PRIMARY KEY"_s },
        { "songs holding two characters by title",
            u"SELECT a.rowid FROM song a INDEXED BY song_title_alpha_index WHERE "_s
                + buildSongWhere(
                    addLibraryScope(u"srv"_s, u"sec"_s, QList<LibraryFilter> { LibraryFilter::keyword(u"晴天"_s) }),
                    MusicServerType::subsonic, KeywordTest::probe)
                      .where
                + u" ORDER BY a."_s + songOrderBy(SortType::nameAsc) + page,
            u"SEARCH words USING INTEGER PRIMARY KEY"_s },
        // A rare keyword's few candidates come from the trigram index.
        { "songs holding a keyword, every match",
            u"SELECT a.rowid FROM song a NOT INDEXED WHERE "_s
                + buildSongWhere(
                    addLibraryScope(u"srv"_s, u"sec"_s, QList<LibraryFilter> { LibraryFilter::keyword(u"Love"_s) }),
                    MusicServerType::subsonic)
                      .where
                + u" ORDER BY a."_s + songOrderBy(SortType::nameAsc) + page,
            u"song_search VIRTUAL TABLE"_s, true },
        { "albums by title",
            u"SELECT * FROM album WHERE server_id = ? AND section_id = ? ORDER BY "_s + albumOrderBy(SortType::nameAsc)
                + page,
            u"album_title_alpha_index"_s },
        { "albums newest first",
            u"SELECT * FROM album WHERE server_id = ? AND section_id = ? ORDER BY "_s
                + albumOrderBy(SortType::addTimeDesc) + page,
            u"album_create_time_index"_s },
    };
    for (const ListPlanCase& c : cases) {
        SCOPED_TRACE(c.label);
        SqlArgs args { u"srv"_s, u"sec"_s, 100, 0 };
        // The filters add placeholders of their own. EXPLAIN QUERY PLAN does not run the query, so
        // only the number of arguments has to fit; adding at the front keeps 100 and 0 on LIMIT
        // and OFFSET. Six placeholders give srv, srv, srv, sec, 100, 0.
        while (args.size() < c.sql.count(u'?'))
            args.prepend(u"srv"_s);
        const SqlRows steps = runTask(handle->query(u"EXPLAIN QUERY PLAN "_s + c.sql, args));
        QStringList plan;
        for (const SqlRow& step : steps)
            plan.append(step.text(u"detail"));
        // The plan comes as one row for each step. Joined into one text, it can be searched as a
        // whole and shown when a check fails.
        const QString text = plan.join(u"; "_s);
        EXPECT_TRUE(text.contains(c.index)) << text.toStdString();
        // SQLite names a temporary B-tree when it has to sort. The check works both ways: a long
        // list must not sort, and a case marked as sorting few rows must do so, which keeps the
        // marks honest.
        EXPECT_EQ(text.contains(u"TEMP B-TREE"_s), c.sortsFewRows) << text.toStdString();
    }
}
