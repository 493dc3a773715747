/*
 * Holds the SQL of the library database and brings a file to the wanted schema version, either by
 * creating the tables afresh or by running the numbered steps between two versions.
 * openLibraryDatabase prepares the folder and passes on to openLibraryDatabaseAt, which opens the
 * file with a LibrarySchema whose overrides lead to the free functions here. A schema change
 * therefore needs two edits that agree: the CREATE text for new files and an upgrade step for
 * existing ones. The list indexes and the sync state table stand outside the steps and are ensured
 * in opened().
 */
#include "library/LibrarySchema.h"

#include "core/AppFolders.h"
#include "core/Log.h"
#include "library/LibrarySearchIndex.h"
#include "library/SongArtistCounts.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteDatabase.h"
#include "model/ServerConfig.h"
#include "servers/ServerKinds.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Column order holds for fresh files only: an upgraded file has its added columns at the end, for
// example disc_number from step 2, so rows have to be read and written by column name. The three
// _alpha columns are sort keys, stored so that the list indexes can order by them.
const QString createSong = uR"(CREATE TABLE song (
    _id TEXT PRIMARY KEY,
    server_type TEXT NOT NULL,
    server_id TEXT NOT NULL,
    section_id TEXT NOT NULL,
    item_id TEXT NOT NULL,
    title TEXT NOT NULL,
    album TEXT NOT NULL,
    artist TEXT NOT NULL,
    album_artist TEXT,
    disc_number INTEGER,
    disc_subtitle TEXT,
    track INTEGER,
    year INTEGER,
    cover_art_id TEXT,
    size INTEGER DEFAULT 0,
    content_type TEXT,
    suffix TEXT,
    starred TEXT,
    duration INTEGER DEFAULT 0,
    bit_rate INTEGER DEFAULT 0,
    path TEXT,
    play_count INTEGER DEFAULT 0,
    create_time TEXT,
    album_id TEXT NOT NULL,
    artist_id TEXT NOT NULL,
    album_artist_id TEXT,
    type TEXT NOT NULL,
    last_play_time TEXT,
    lyric TEXT,
    rating INTEGER DEFAULT 0,
    title_alpha TEXT,
    artist_alpha TEXT,
    album_alpha TEXT,
    sync_id TEXT,
    album_peak REAL DEFAULT 0.0,
    track_peak REAL DEFAULT 0.0,
    album_gain REAL DEFAULT 0.0,
    track_gain REAL DEFAULT 0.0,
    folder_id TEXT,
    media_source_id TEXT
))"_s;

// The server kind is not part of the index although it is part of _id, so two rows that differ
// only in server_type collide here.
const QString createSongIndex = u"CREATE UNIQUE INDEX song_unique_index ON song (server_id, section_id, item_id)"_s;

// Shares its _id with song, but no foreign key ties the two: the upgrade steps that empty song
// leave these rows in place.
const QString createLocalSong = uR"(CREATE TABLE local_song (
    _id TEXT PRIMARY KEY,
    cached_file_path TEXT,
    recommend_date TEXT,
    last_queue_order INTEGER,
    lyric_offset INTEGER,
    saved_lyrics TEXT,
    last_play_progress INTEGER
))"_s;

// rules is NULL for a plain playlist, one that songs can be added to.
const QString createSongList = uR"(CREATE TABLE song_list (
    _id TEXT PRIMARY KEY,
    server_type TEXT NOT NULL,
    server_id TEXT NOT NULL,
    section_id TEXT NOT NULL,
    item_id TEXT NOT NULL,
    name TEXT NOT NULL,
    songCount INTEGER DEFAULT 0,
    duration INTEGER DEFAULT 0,
    public INTEGER DEFAULT 1,
    rules TEXT,
    owner TEXT NOT NULL,
    create_time TEXT NOT NULL,
    update_time TEXT NOT NULL,
    sync_id TEXT
))"_s;

const QString createSongListIndex
    = u"CREATE UNIQUE INDEX song_list_unique_index ON song_list (server_id, section_id, item_id)"_s;

// The key is the playlist and remove_id, not the song, so one song can stand in a playlist twice
// as long as its entries have different remove_ids. Steps 16 of the upgrade runs this same text.
const QString createSongListRelation = uR"(CREATE TABLE song_list_relation (
    song_list_id TEXT NOT NULL,
    song_list_name TEXT NOT NULL,
    song_id TEXT NOT NULL,
    song_title TEXT NOT NULL,
    list_index INTEGER NOT NULL,
    remove_id TEXT NOT NULL,
    PRIMARY KEY (song_list_id, remove_id)
))"_s;

const QString createAlbum = uR"(CREATE TABLE album (
    _id TEXT PRIMARY KEY,
    server_type TEXT NOT NULL,
    server_id TEXT NOT NULL,
    section_id TEXT NOT NULL,
    item_id TEXT NOT NULL,
    title TEXT NOT NULL,
    artist TEXT NOT NULL,
    year INTEGER NOT NULL,
    cover_art_id TEXT NOT NULL,
    duration INTEGER NOT NULL,
    create_time TEXT NOT NULL,
    artist_id TEXT NOT NULL,
    song_count INTEGER NOT NULL,
    cached_cover_art_path TEXT,
    cached_cover_art_md5 TEXT,
    title_alpha TEXT,
    artist_alpha TEXT,
    sync_id TEXT,
    album_artist TEXT,
    album_artist_id TEXT,
    rating REAL,
    starred TEXT
))"_s;

const QString createAlbumIndex
    = u"CREATE UNIQUE INDEX index_album_server_id_item_id ON album (server_id, section_id, item_id)"_s;

const QString createArtist = uR"(CREATE TABLE artist (
    _id TEXT PRIMARY KEY,
    server_type TEXT NOT NULL,
    server_id TEXT NOT NULL,
    section_id TEXT NOT NULL,
    item_id TEXT NOT NULL,
    name TEXT NOT NULL,
    biography TEXT,
    album_count INTEGER NOT NULL,
    song_count INTEGER,
    play_count INTEGER,
    rating INTEGER,
    size REAL,
    artist_image_url TEXT,
    index_type TEXT NOT NULL,
    play_date TEXT,
    starred TEXT,
    sync_id TEXT
))"_s;

const QString createArtistIndex
    = u"CREATE UNIQUE INDEX index_artist_server_id_item_id ON artist (server_id, section_id, item_id)"_s;

// Upgrade step 3 runs this text too. A column added here also reaches files older than version 3,
// so the step that adds it to existing files must skip those, as step 9 does for quality.
const QString createDownloadTask = uR"(CREATE TABLE download_task (
    _id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    quality INTEGER NOT NULL,
    download_url TEXT NOT NULL,
    suffix TEXT NOT NULL,
    create_time INTEGER NOT NULL,
    downloaded_bytes INTEGER NOT NULL,
    total_bytes INTEGER NOT NULL,
    download_status INTEGER NOT NULL
))"_s;

// Upgrade step 10 runs this text as well, which is why step 18 adds the scope columns only to
// files that already had a folder table.
const QString createFolder = uR"(CREATE TABLE folder (
    _id TEXT PRIMARY KEY,
    server_id TEXT NOT NULL,
    server_type TEXT NOT NULL,
    section_id TEXT NOT NULL,
    folder_name TEXT NOT NULL,
    folder_name_alpha TEXT,
    folder_path TEXT NOT NULL,
    parent_id TEXT
))"_s;

// _id is the _id of a song_list row, so a change of playlist keys has to be carried over to this
// table, as rekeyAlbumsAndPlaylists does.
const QString createLocalPlaylist = uR"(CREATE TABLE local_playlist (
    _id TEXT PRIMARY KEY,
    order_index INTEGER NOT NULL
))"_s;

// A page of a long list is read from the index of its order instead of
// sorting the whole library for every page: every song order has one, its
// column after the scope columns that every list query carries. An album's
// songs are found by their album id instead of a pass over the library, the
// songs of one file type and the songs with a version in their title (few, kept
// in a partial index) by their own index, in title order.
const QStringList listIndexes {
    u"CREATE INDEX IF NOT EXISTS song_title_alpha_index ON song (server_id, section_id, title_alpha)"_s,
    u"CREATE INDEX IF NOT EXISTS song_create_time_index ON song (server_id, section_id, create_time)"_s,
    u"CREATE INDEX IF NOT EXISTS song_album_id_index ON song (server_id, section_id, album_id)"_s,
    u"CREATE INDEX IF NOT EXISTS song_artist_alpha_index ON song (server_id, section_id, artist_alpha)"_s,
    u"CREATE INDEX IF NOT EXISTS song_album_alpha_index ON song (server_id, section_id, album_alpha)"_s,
    u"CREATE INDEX IF NOT EXISTS song_track_index ON song (server_id, section_id, disc_number, track, album_alpha)"_s,
    u"CREATE INDEX IF NOT EXISTS song_starred_index ON song (server_id, section_id, starred)"_s,
    u"CREATE INDEX IF NOT EXISTS song_year_index ON song (server_id, section_id, year)"_s,
    u"CREATE INDEX IF NOT EXISTS song_last_play_time_index ON song (server_id, section_id, last_play_time)"_s,
    u"CREATE INDEX IF NOT EXISTS song_play_count_index ON song (server_id, section_id, play_count)"_s,
    u"CREATE INDEX IF NOT EXISTS song_rating_index ON song (server_id, section_id, rating)"_s,
    u"CREATE INDEX IF NOT EXISTS song_row_id_index ON song (server_id, section_id, _id)"_s,
    u"CREATE INDEX IF NOT EXISTS song_suffix_index ON song (server_id, section_id, suffix, title_alpha)"_s,
    u"CREATE INDEX IF NOT EXISTS song_versions_index ON song (server_id, section_id, title_alpha)"
    u" WHERE title LIKE '%(%)'"_s,
    u"CREATE INDEX IF NOT EXISTS album_title_alpha_index ON album (server_id, section_id, title_alpha)"_s,
    u"CREATE INDEX IF NOT EXISTS album_create_time_index ON album (server_id, section_id, create_time)"_s,
    u"CREATE INDEX IF NOT EXISTS local_song_recommend_date_index ON local_song (recommend_date)"_s,
};

// Libraries whose last synchronisation did not finish. Like the list indexes it
// is not part of the versioned schema: every open creates it when missing.
const QString createUnfinishedSync = uR"(CREATE TABLE IF NOT EXISTS unfinished_sync (
    server_id TEXT NOT NULL,
    section_id TEXT NOT NULL,
    PRIMARY KEY (server_id, section_id)))"_s;

// The definition is the column name with its type and constraints. SQLite has no IF NOT EXISTS for
// ADD COLUMN, so adding a column that is already there fails.
QString addColumn(const QString& table, const QString& definition)
{
    return u"ALTER TABLE "_s + table + u" ADD COLUMN "_s + definition;
}

QString deleteAll(const QString& table)
{
    return u"DELETE FROM "_s + table;
}

// The server scope of step 18: the rows are gone first, so NOT NULL without a default is allowed.
void addScope(QStringList& out, const QString& table, const QString& uniqueIndex)
{
    out << deleteAll(table);
    for (const QString& column : { u"server_type"_s, u"server_id"_s, u"section_id"_s, u"item_id"_s })
        out << addColumn(table, column + u" TEXT NOT NULL"_s);
    out << uniqueIndex;
}

// Album and playlist rows are keyed like song and artist rows ("kind_server_section_item"),
// so that two servers with the same item id keep two rows. Files of version 18 keyed them
// by the bare item id; their rows, the playlist entries and the user's playlist order
// follow the new keys. Older files have no such rows left at this point.
const QString scopedRowId = u"server_type || '_' || server_id || '_' || section_id || '_' || item_id"_s;

// For example, playlist "42" of server "s1" and section "3" gets the key "<server_type>_s1_3_42".
// The tables that refer to playlists must be updated first, because they find their playlist by
// its old key.
void rekeyAlbumsAndPlaylists(QStringList& out)
{
    // Without the WHERE, an entry whose playlist has no row would get NULL from the subquery and
    // break the NOT NULL of song_list_id.
    out << u"UPDATE song_list_relation SET song_list_id = (SELECT "_s + scopedRowId
            + u" FROM song_list WHERE song_list._id = song_list_relation.song_list_id)"
              " WHERE song_list_id IN (SELECT _id FROM song_list)"_s;
    // The same guard matters here for another reason: SQLite accepts NULL in a TEXT primary key,
    // so an unmatched row would silently lose its id.
    out << u"UPDATE local_playlist SET _id = (SELECT "_s + scopedRowId
            + u" FROM song_list WHERE song_list._id = local_playlist._id)"
              " WHERE _id IN (SELECT _id FROM song_list)"_s;
    // From here on the old playlist keys are gone. Rows that already have the scoped key are left
    // untouched.
    out << u"UPDATE song_list SET _id = "_s + scopedRowId + u" WHERE _id != "_s + scopedRowId;
    out << u"UPDATE album SET _id = "_s + scopedRowId + u" WHERE _id != "_s + scopedRowId;
}

// Queues the statements in list order, which callers depend on: a table comes before its index,
// and a rename before the new table of the same name.
void applyInOneBatch(SqliteDatabase& db, const QStringList& statements)
{
    DatabaseBatch batch;
    for (const QString& statement : statements)
        batch.execute(statement);
    batch.applyTo(db);
}

} // namespace

QString libraryDatabasePath()
{
    return QDir(applicationSupportDir()).filePath(u"tolvane.db"_s);
}

// The tables and their unique indexes at the current version, each index after its table. The list
// indexes are separate, and unfinished_sync is created only by ensureLibrarySyncState.
QStringList librarySchemaStatements()
{
    return { createSong, createSongIndex, createLocalSong, createSongList, createSongListIndex, createSongListRelation,
        createAlbum, createAlbumIndex, createArtist, createArtistIndex, createDownloadTask, createFolder,
        createLocalPlaylist };
}

QStringList libraryListIndexStatements()
{
    return listIndexes;
}

// A missing index makes lists slower but not wrong, so a DatabaseError is logged and the database
// stays usable. IF NOT EXISTS in each statement allows a run at every open.
void ensureLibraryListIndexes(SqliteDatabase& db)
{
    try {
        applyInOneBatch(db, listIndexes);
    } catch (const DatabaseError& error) {
        logWarning(u"list indexes not created: "_s + error.message());
    }
}

// As with the list indexes, a DatabaseError ends in a warning and does not stop the opening.
void ensureLibrarySyncState(SqliteDatabase& db)
{
    try {
        db.execute(createUnfinishedSync);
    } catch (const DatabaseError& error) {
        logWarning(u"sync state table not created: "_s + error.message());
    }
}

// Only builds the list and runs nothing. Each step assumes the tables as the steps before it left
// them, so new steps go at the end. Equal versions give an empty list. The current server kind
// matters to step 15 alone.
QStringList libraryUpgradeStatements(int oldVersion, int newVersion, std::optional<MusicServerType> currentServerType)
{
    QStringList out;
    // The old version is excluded and the new one included: from 17 to 19, steps 18 and 19 run and
    // step 17 does not.
    const auto step = [&](int number) { return oldVersion < number && number <= newVersion; };
    if (step(2)) {
        out << addColumn(u"song"_s, u"disc_number INTEGER"_s) << addColumn(u"song"_s, u"disc_subtitle TEXT"_s)
            << addColumn(u"local_song"_s, u"last_queue_order INTEGER"_s);
    }
    if (step(3))
        out << createDownloadTask;
    // The default is needed because the table may hold rows, and SQLite refuses a NOT NULL column
    // without one on a table that is not empty. Step 6 does the same with an empty text.
    if (step(4))
        out << addColumn(u"song_list_relation"_s, u"list_index INTEGER NOT NULL DEFAULT 0"_s);
    if (step(5)) {
        out << addColumn(u"album"_s, u"title_alpha TEXT"_s) << addColumn(u"album"_s, u"artist_alpha TEXT"_s)
            << addColumn(u"song"_s, u"title_alpha TEXT"_s) << addColumn(u"song"_s, u"artist_alpha TEXT"_s)
            << addColumn(u"song"_s, u"album_alpha TEXT"_s) << addColumn(u"local_song"_s, u"lyric_offset INTEGER"_s);
    }
    if (step(6))
        out << addColumn(u"song_list_relation"_s, u"remove_id TEXT NOT NULL DEFAULT ''"_s);
    if (step(7)) {
        for (const QString& table : { u"song_list"_s, u"artist"_s, u"album"_s, u"song"_s })
            out << addColumn(table, u"sync_id TEXT"_s);
    }
    if (step(8)) {
        for (const QString& column : { u"album_peak"_s, u"track_peak"_s, u"album_gain"_s, u"track_gain"_s })
            out << addColumn(u"song"_s, column + u" REAL DEFAULT 0.0"_s);
    }
    // Step 3 already creates the table with this column.
    if (step(9) && oldVersion >= 3)
        out << addColumn(u"download_task"_s, u"quality INTEGER NOT NULL DEFAULT 2"_s);
    if (step(10))
        out << createFolder << addColumn(u"song"_s, u"folder_id TEXT"_s);
    if (step(11))
        out << addColumn(u"local_song"_s, u"saved_lyrics TEXT"_s);
    // Song and folder rows are dropped here, while album rows stay until step 14 and have NULL in
    // the new columns.
    if (step(12)) {
        out << addColumn(u"local_song"_s, u"last_play_progress INTEGER"_s)
            << addColumn(u"song"_s, u"album_artist TEXT"_s) << addColumn(u"song"_s, u"album_artist_id TEXT"_s)
            << deleteAll(u"song"_s) << addColumn(u"album"_s, u"album_artist TEXT"_s)
            << addColumn(u"album"_s, u"album_artist_id TEXT"_s) << deleteAll(u"folder"_s);
    }
    if (step(13))
        out << addColumn(u"song"_s, u"media_source_id TEXT"_s);
    if (step(14)) {
        out << deleteAll(u"song"_s) << addColumn(u"album"_s, u"rating REAL"_s)
            << addColumn(u"album"_s, u"starred TEXT"_s) << deleteAll(u"album"_s);
    }
    // Makes a difference only to files of version 14, since step 14 has already emptied song for
    // older ones. Without a current server the songs stay, unless step 18 follows in the same
    // upgrade and empties the table.
    if (step(15) && currentServerType && serverKind(*currentServerType).songsDroppedAtSchema == 15)
        out << deleteAll(u"song"_s);
    // SQLite cannot add a primary key to an existing table, so the table is renamed, created again
    // and filled from the old one.
    if (step(16)) {
        const QString columns = u"song_list_id, song_list_name, song_id, song_title, list_index, remove_id"_s;
        // Entries with the same song_list_id and remove_id collapse into the one inserted last; a
        // plain INSERT would fail on them. The columns are named on both sides so that their order
        // in the old table does not matter.
        out << u"ALTER TABLE song_list_relation RENAME TO song_list_relation_temp"_s << createSongListRelation
            << u"INSERT OR REPLACE INTO song_list_relation ("_s + columns + u") SELECT "_s + columns
                + u" FROM song_list_relation_temp"_s
            << u"DROP TABLE song_list_relation_temp"_s;
    }
    if (step(17))
        out << createLocalPlaylist;
    // Empties albums, artists, playlists and songs, because existing rows have no values for the
    // new scope columns.
    if (step(18)) {
        addScope(out, u"album"_s, createAlbumIndex);
        addScope(out, u"artist"_s, createArtistIndex);
        addScope(out, u"song_list"_s, createSongListIndex);
        addScope(out, u"song"_s, createSongIndex);
        // Step 10 already creates the folder table with its scope.
        if (oldVersion >= 10) {
            // The folder table has no item_id and no unique index, so addScope does not fit. Its
            // rows still have to go first, for the same NOT NULL reason.
            out << deleteAll(u"folder"_s);
            for (const QString& column : { u"server_type"_s, u"server_id"_s, u"section_id"_s })
                out << addColumn(u"folder"_s, column + u" TEXT NOT NULL"_s);
        }
    }
    // Files from before version 18 reach the rekeying with album and song_list just emptied by
    // step 18, so it changes rows only in files that start at version 18.
    if (step(19)) {
        out << addColumn(u"song_list"_s, u"rules TEXT"_s);
        rekeyAlbumsAndPlaylists(out);
    }
    return out;
}

// The list indexes come after the tables they refer to. opened() asks for them again, which then
// changes nothing.
void createLibrarySchema(SqliteDatabase& db, int version)
{
    logInfo(u"正在创建数据库, 版本："_s + QString::number(version));
    applyInOneBatch(db, librarySchemaStatements() + listIndexes);
}

// Leaves the list indexes out; upgraded files get them from ensureLibraryListIndexes.
void upgradeLibrarySchema(
    SqliteDatabase& db, int oldVersion, int newVersion, std::optional<MusicServerType> currentServerType)
{
    logInfo(u"升级数据库： "_s + QString::number(oldVersion) + u" to "_s + QString::number(newVersion));
    applyInOneBatch(db, libraryUpgradeStatements(oldVersion, newVersion, currentServerType));
}

void logDatabaseVersion(SqliteDatabase& db)
{
    logInfo(u"数据库版本："_s + QString::number(db.userVersion()));
}

namespace {

// Adapts the functions above to the DatabaseSchema interface and carries the server kind, for
// which upgrade() has no parameter.
class LibrarySchema final : public DatabaseSchema
{
public:
    explicit LibrarySchema(std::optional<MusicServerType> currentServerType)
        : m_currentServerType(currentServerType)
    {
    }
    void create(SqliteDatabase& db, int version) override { createLibrarySchema(db, version); }
    void upgrade(SqliteDatabase& db, int oldVersion, int newVersion) override
    {
        upgradeLibrarySchema(db, oldVersion, newVersion, m_currentServerType);
    }
    // The indexes and tables ensured here are independent of the version number, so existing files
    // get them without an upgrade step.
    void opened(SqliteDatabase& db) override
    {
        ensureLibraryListIndexes(db);
        ensureLibrarySyncState(db);
        ensureSongSearchIndex(db);
        ensureSongArtistCounts(db);
        logDatabaseVersion(db);
    }

private:
    std::optional<MusicServerType> m_currentServerType;
};

} // namespace

// The path is taken by value so that it lives in the coroutine frame across the co_await. A file
// with a newer schema gives a null pointer, which callers must check for; other errors are thrown
// to the awaiting caller.
QCoro::Task<std::shared_ptr<LibraryDatabase>> openLibraryDatabaseAt(
    QString path, std::optional<MusicServerType> currentServerType)
{
    auto schema = std::make_shared<LibrarySchema>(currentServerType);
    try {
        std::unique_ptr<LibraryDatabase> db
            = co_await LibraryDatabase::open(path, librarySchemaVersion, std::move(schema));
        std::shared_ptr<LibraryDatabase> shared(std::move(db));
        co_return shared;
    } catch (const DatabaseTooNewError& error) {
        // No downgrade exists; writing would damage what the newer program relies on.
        logError(u"数据库版本 %1 高于本程序支持的版本 %2，不打开数据库，文件保持不变"_s.arg(error.fileVersion())
                     .arg(librarySchemaVersion));
    }
    co_return std::shared_ptr<LibraryDatabase>();
}

// Uses the standard path and creates its folder first. The result can be null, as with
// openLibraryDatabaseAt.
QCoro::Task<std::shared_ptr<LibraryDatabase>> openLibraryDatabase(std::optional<MusicServerType> currentServerType)
{
    const QString path = libraryDatabasePath();
    logInfo(u"数据库位置："_s + path);
    // A failure here is ignored: opening then fails with the real reason.
    QDir().mkpath(applicationSupportDir());
    co_return co_await openLibraryDatabaseAt(path, currentServerType);
}
