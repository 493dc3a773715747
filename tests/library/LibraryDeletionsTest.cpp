/*
 * Runs the library delete functions against a real database in a temporary folder and checks both
 * the number of rows they report and the rows that stay behind. The fixture opens a new database
 * for each test, its add helpers write rows straight through SQL, and column() reads one column
 * back for comparison. Rows are spread over libraries that share a server or a section name, so a
 * delete that compares too few columns shows up at once. The closing test covers a repository that
 * has no database.
 */
#include "library/LibraryDeletions.h"

#include "core/EventBus.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Identifies one library. The delete functions take the section before the server, the reverse of
// the field order here, so call sites pass the two fields by name.
struct Scope
{
    QString server;
    QString section;
};
// The other two scopes each differ from this one in a single field. A delete that compares only
// the server would also hit otherSection, and one that compares only the section would also hit
// otherServer.
const Scope here { u"srv1"_s, u"secA"_s };
const Scope otherSection { u"srv1"_s, u"secB"_s };
const Scope otherServer { u"srv2"_s, u"secA"_s };

// Builds the _id shared by the tables: item "42" in the first scope becomes
// "subsonic_srv1_secA_42". Playlist entries and download tasks refer to rows by this long form,
// while the single-row deletes take the bare item id.
QString rowId(const Scope& scope, const QString& item)
{
    return u"subsonic_"_s + scope.server + u"_"_s + scope.section + u"_"_s + item;
}

class Deletions : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = runTask(openLibraryDatabaseAt(m_dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_NE(m_db, nullptr);
    }

    void exec(const QString& sql, const SqlArgs& args) { runTask(m_db->execute(sql, args)); }

    // Leaving out starred binds an invalid QVariant, which is stored as NULL and means the song is
    // not a favourite.
    void addSong(const Scope& s, const QString& item, const QVariant& starred = QVariant())
    {
        exec(u"INSERT INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist, album_id, "
             "artist_id, type, starred) VALUES (?, 'subsonic', ?, ?, ?, 't', 'a', '//', 'al', '//', 'music', ?)"_s,
            { rowId(s, item), s.server, s.section, item, starred });
    }
    // Without a sync id the column is NULL, which stands for a row that no synchronisation has
    // marked.
    void addAlbum(const Scope& s, const QString& item, const QVariant& syncId = QVariant())
    {
        exec(u"INSERT INTO album (_id, server_type, server_id, section_id, item_id, title, artist, year, cover_art_id, "
             "duration, create_time, artist_id, song_count, sync_id) "
             "VALUES (?, 'subsonic', ?, ?, ?, 't', '//', 0, '', 0, '', '//', 0, ?)"_s,
            { rowId(s, item), s.server, s.section, item, syncId });
    }
    void addArtist(const Scope& s, const QString& item, const QVariant& syncId = QVariant())
    {
        exec(u"INSERT INTO artist (_id, server_type, server_id, section_id, item_id, name, album_count, index_type, "
             "sync_id) VALUES (?, 'subsonic', ?, ?, ?, 'n', 0, 'A', ?)"_s,
            { rowId(s, item), s.server, s.section, item, syncId });
    }
    void addPlaylist(const Scope& s, const QString& item)
    {
        exec(u"INSERT INTO song_list (_id, server_type, server_id, section_id, item_id, name, owner, create_time, "
             "update_time) VALUES (?, 'subsonic', ?, ?, ?, 'p', 'o', '', '')"_s,
            { rowId(s, item), s.server, s.section, item });
    }
    // The INSERT names no columns, so its values must follow the table's column order. Both ids
    // are full row ids, and neither has to exist in its own table, which lets tests create entries
    // without a playlist.
    void addEntry(const QString& playlistRowId, const QString& songRowId, const QString& removeId)
    {
        exec(u"INSERT INTO song_list_relation VALUES (?, 'p', ?, 't', 0, ?)"_s, { playlistRowId, songRowId, removeId });
    }
    void addFolder(const Scope& s, const QString& id)
    {
        exec(u"INSERT INTO folder (_id, server_id, server_type, section_id, folder_name, folder_path) "
             "VALUES (?, ?, 'subsonic', ?, 'f', 'f')"_s,
            { id, s.server, s.section });
    }
    void addDownload(const QString& id)
    {
        exec(u"INSERT INTO download_task VALUES (?, 't', 1, 'http://127.0.0.1:1/d', 'mp3', 0, 0, 0, 0)"_s, { id });
    }

    // Returns the first column of each row as text, duplicates included. The list is sorted here
    // because the queries have no ORDER BY, so expected lists must be written in sorted order.
    QStringList column(const QString& sql)
    {
        QStringList values;
        for (const SqlRow& row : runTask(m_db->query(sql)))
            values.append(row.at(0).toString());
        values.sort();
        return values;
    }

    // Declared before m_db so that it is destroyed after it: the database handle is released
    // before the folder holding its file is removed.
    QTemporaryDir m_dir;
    std::shared_ptr<LibraryDatabase> m_db;
};

using ScopeDeletion = std::function<QCoro::Task<int>(LibraryDatabase&, QString, QString)>;

// Pairs a delete function with the table it empties. The table name is pasted into the SELECT as
// text because SQL cannot bind identifiers.
struct LibraryWideCase
{
    const char* label;
    QString table;
    ScopeDeletion remove;
};

} // namespace

TEST_F(Deletions, LibraryWideDeletionsTouchOnlyThatServerAndSection)
{
    // The lambdas give the five functions one common signature, so a single loop can check them
    // all.
    const std::vector<LibraryWideCase> cases {
        { "songs", u"song"_s,
            [](auto& db, auto section, auto server) { return deleteLibrarySongs(db, section, server); } },
        { "albums", u"album"_s,
            [](auto& db, auto section, auto server) { return deleteLibraryAlbums(db, section, server); } },
        { "artists", u"artist"_s,
            [](auto& db, auto section, auto server) { return deleteLibraryArtists(db, section, server); } },
        { "playlists", u"song_list"_s,
            [](auto& db, auto section, auto server) { return deleteLibraryPlaylists(db, section, server); } },
        { "folders", u"folder"_s,
            [](auto& db, auto section, auto server) { return deleteLibraryFolders(db, section, server); } },
    };
    // Three scopes with two items each give six rows per table. Each delete should report 2 and
    // leave four.
    for (const Scope& s : { here, otherSection, otherServer }) {
        for (const QString& item : { u"1"_s, u"2"_s }) {
            addSong(s, item);
            addAlbum(s, item);
            addArtist(s, item);
            addPlaylist(s, item);
            addFolder(s, rowId(s, item));
        }
    }
    for (const LibraryWideCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case reads and empties a different table, so the rows seeded once serve all the
        // cases whatever their order.
        EXPECT_EQ(runTask(c.remove(*m_db, here.section, here.server)), 2);
        EXPECT_EQ(column(u"SELECT server_id || '/' || section_id FROM "_s + c.table),
            (QStringList { u"srv1/secB"_s, u"srv1/secB"_s, u"srv2/secA"_s, u"srv2/secA"_s }));
    }
}

TEST_F(Deletions, SingleRowsAreFoundByItemIdWithinTheirLibrary)
{
    // The same item id on another server or section is another item.
    for (const Scope& s : { here, otherSection, otherServer }) {
        addSong(s, u"42"_s);
        addAlbum(s, u"42"_s);
        addPlaylist(s, u"42"_s);
    }
    EXPECT_EQ(runTask(deleteSongRow(*m_db, u"42"_s, here.section, here.server)), 1);
    EXPECT_EQ(runTask(deleteAlbumRow(*m_db, u"42"_s, here.section, here.server)), 1);
    EXPECT_EQ(runTask(deletePlaylistRow(*m_db, u"42"_s, here.section, here.server)), 1);
    const QStringList left { rowId(otherSection, u"42"_s), rowId(otherServer, u"42"_s) };
    EXPECT_EQ(column(u"SELECT _id FROM song"_s), left);
    EXPECT_EQ(column(u"SELECT _id FROM album"_s), left);
    EXPECT_EQ(column(u"SELECT _id FROM song_list"_s), left);
    // An id that matches nothing is reported as 0 rows and is not an error.
    EXPECT_EQ(runTask(deleteAlbumRow(*m_db, u"missing"_s, here.section, here.server)), 0);
}

TEST_F(Deletions, IdListDeletionsBindEveryIdAndHandleEmptyAndLongLists)
{
    for (int i = 0; i < 1200; ++i)
        addSong(here, QString::number(i));
    // Entries 0 to 4 point at the first five songs, and each remove_id equals its song's number,
    // so the surviving entries can be read off directly.
    for (int i = 0; i < 5; ++i)
        addEntry(u"p"_s, rowId(here, QString::number(i)), QString::number(i));

    EXPECT_EQ(sqlPlaceholders(3), u"?,?,?"_s);
    // An empty list must delete nothing; it must not turn into a statement without a condition.
    EXPECT_EQ(runTask(deleteSongsByIds(*m_db, {})), 0);
    // A hostile id is only ever a value.
    EXPECT_EQ(runTask(deleteSongsByIds(*m_db, { u"x') OR 1=1 --"_s })), 0);
    EXPECT_EQ(runTask(deleteSongsByIds(*m_db, { rowId(here, u"0"_s), rowId(here, u"1"_s), rowId(here, u"2"_s) })), 3);
    // 1200 songs less the three just removed. It also proves that the two calls before deleted
    // nothing.
    EXPECT_EQ(column(u"SELECT count(*) FROM song"_s), QStringList { u"1197"_s });

    // Song 0 is already gone from the song table, yet its entry is still found: deleting songs
    // leaves their entries behind, and this call matches on the ids stored in the entries
    // themselves.
    EXPECT_EQ(runTask(deletePlaylistRelationsBySongIds(*m_db, { rowId(here, u"0"_s), rowId(here, u"4"_s) })), 2);
    EXPECT_EQ(column(u"SELECT remove_id FROM song_list_relation"_s), (QStringList { u"1"_s, u"2"_s, u"3"_s }));

    // More ids than one statement may bind.
    QStringList all;
    for (int i = 3; i < 1200; ++i)
        all.append(rowId(here, QString::number(i)));
    // The result must be the total for the whole list, not the count of one statement.
    EXPECT_EQ(runTask(deleteSongsByIds(*m_db, all)), 1197);
    EXPECT_EQ(column(u"SELECT count(*) FROM song"_s), QStringList { u"0"_s });
}

TEST_F(Deletions, PlaylistEntriesAndDownloadTasksAreFoundThroughTheirLibraryRows)
{
    addPlaylist(here, u"P"_s);
    addPlaylist(otherServer, u"P"_s);
    addEntry(rowId(here, u"P"_s), u"s1"_s, u"r1"_s);
    addEntry(rowId(here, u"P"_s), u"s2"_s, u"r2"_s);
    addEntry(rowId(otherServer, u"P"_s), u"s1"_s, u"r1"_s);
    addEntry(u"no_such_playlist"_s, u"s1"_s, u"r1"_s);
    // Both playlists have item id "P", so only the server tells them apart. The entry without a
    // playlist row belongs to no library and stays, which is why entries have to be deleted while
    // their playlists still exist.
    EXPECT_EQ(runTask(deleteLibraryPlaylistEntries(*m_db, here.section, here.server)), 2);
    EXPECT_EQ(column(u"SELECT song_list_id FROM song_list_relation"_s),
        (QStringList { u"no_such_playlist"_s, rowId(otherServer, u"P"_s) }));

    addSong(here, u"1"_s);
    addSong(otherSection, u"1"_s);
    addDownload(rowId(here, u"1"_s));
    addDownload(rowId(otherSection, u"1"_s));
    addDownload(u"orphan"_s);
    // A task belongs to a library when its id equals the _id of a song there. The orphan task
    // matches no song and is kept.
    EXPECT_EQ(runTask(deleteLibraryDownloadTasks(*m_db, here.section, here.server)), 1);
    EXPECT_EQ(column(u"SELECT _id FROM download_task"_s), (QStringList { u"orphan"_s, rowId(otherSection, u"1"_s) }));
}

using StaleDeletion = std::function<QCoro::Task<int>(LibraryDatabase&, QString, QString, QString)>;
struct StaleCase
{
    const char* label;
    QString table;
    std::function<void(Deletions&, const Scope&, const QString&, const QVariant&)> add;
    StaleDeletion remove;
};

// Offers the protected add helpers as public methods, because the lambdas in the case table only
// receive a Deletions reference and could not call them through it. Their static_cast holds as
// long as the object passed in is this fixture.
class StaleDeletions : public Deletions
{
public:
    void album(const Scope& s, const QString& item, const QVariant& sync) { addAlbum(s, item, sync); }
    void artist(const Scope& s, const QString& item, const QVariant& sync) { addArtist(s, item, sync); }
};

TEST_F(StaleDeletions, KeepOnlyRowsOfTheLatestSynchronisation)
{
    const std::vector<StaleCase> cases {
        { "albums", u"album"_s,
            [](Deletions& d, const Scope& s, const QString& i, const QVariant& v) {
                static_cast<StaleDeletions&>(d).album(s, i, v);
            },
            [](auto& db, auto sync, auto section, auto server) {
                return deleteStaleAlbums(db, sync, section, server);
            } },
        { "artists", u"artist"_s,
            [](Deletions& d, const Scope& s, const QString& i, const QVariant& v) {
                static_cast<StaleDeletions&>(d).artist(s, i, v);
            },
            [](auto& db, auto sync, auto section, auto server) {
                return deleteStaleArtists(db, sync, section, server);
            } },
    };
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.label);
        c.add(*this, here, u"new1"_s, u"sync2"_s);
        c.add(*this, here, u"new2"_s, u"sync2"_s);
        c.add(*this, here, u"old"_s, u"sync1"_s);
        // A NULL sync id needs its own handling in SQL, since NULL compared with "sync2" is
        // neither true nor false and a plain inequality would skip the row.
        c.add(*this, here, u"never"_s, QVariant());
        c.add(*this, otherSection, u"old"_s, u"sync1"_s);
        // Removes "old" and "never". The row in the other section carries the same outdated sync
        // id but must survive.
        EXPECT_EQ(runTask(c.remove(*m_db, u"sync2"_s, here.section, here.server)), 2);
        EXPECT_EQ(column(u"SELECT _id FROM "_s + c.table),
            (QStringList { rowId(here, u"new1"_s), rowId(here, u"new2"_s), rowId(otherSection, u"old"_s) }));
    }
}

TEST_F(Deletions, ClearingFavouritesRunsWithoutBeingAwaitedAndStaysInItsLibrary)
{
    addSong(here, u"1"_s, u"2024-01-01T00:00:00.000Z"_s);
    addSong(otherServer, u"1"_s, u"2024-01-01T00:00:00.000Z"_s);
    // Takes a pointer and returns nothing to wait for, unlike the deletes above, which return a
    // task with a row count.
    clearLibraryFavourites(m_db.get(), here.section, here.server);
    // Calls run in order, so this query sees the update.
    EXPECT_EQ(column(u"SELECT server_id || ':' || coalesce(starred, 'none') FROM song"_s),
        (QStringList { u"srv1:none"_s, u"srv2:2024-01-01T00:00:00.000Z"_s }));
    // A null database must be accepted quietly, as a caller that does not wait has no task through
    // which to receive an error.
    clearLibraryFavourites(nullptr, here.section, here.server);
    EventBus bus;
    const LibraryRepository closed(nullptr, bus);
    clearLibraryFavourites(closed.databaseIfOpen(), here.section, here.server);
}

TEST(DeletionsWithoutDatabase, FailWithADatabaseError)
{
    EventBus bus;
    const LibraryRepository closed(nullptr, bus);
    // The call to database() is evaluated inside EXPECT_THROW, so the test holds whether the error
    // comes from that call or from the task itself.
    EXPECT_THROW(runTask(deleteLibrarySongs(closed.database(), u"sec"_s, u"srv"_s)), DatabaseError);
    EXPECT_THROW(runTask(deleteSongsByIds(closed.database(), QStringList { u"x"_s })), DatabaseError);
}
