#pragma once

#include "core/Enums.h"
#include "library/db/SqlTypes.h"
#include "model/Album.h"
#include "model/Artist.h"
#include "model/LibraryFolder.h"
#include "model/Playlist.h"
#include "model/Song.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class LibraryDatabase;
class SqlRowBuffer;

// The records of the library tables and their rows. A row is written as
// (columns, values): each table has a fixed column list and its xxxToRow gives
// the values in that order, so a batch of many rows reuses one prepared
// statement. Each table's columns, its writers, its reader and its insert
// statement are all made from one description of its row (column name, member,
// how the value is stored), so they cannot disagree. Reads take a SqlRow and
// throw EntityReadError when a required column is NULL or holds a value of
// another type.

// One local_song row: what only this device knows of a song.
struct LocalSongInfo
{
    QString id; // the song's row id
    std::optional<QString> cachedFilePath;
    std::optional<qint64> fileSize; // in memory only, filled by listings of local files
    std::optional<QString> recommendDate;
    std::optional<int> lastQueueOrder;
    std::optional<int> lyricOffset;
    std::optional<QString> savedLyrics;
    std::optional<qint64> lastPlayProgress;
};

class LibrarySong : public Song
{
public:
    using Song::Song;

    QString rowId;
    std::optional<LocalSongInfo> localSongInfo; // always present after a read
    std::optional<QString> syncId;
    std::optional<QString> folderId; // the song's deepest folder row
    std::optional<QString> localFilePath; // in memory only
    std::optional<QString> localFileExtension; // in memory only
};

class LibraryAlbum : public Album
{
public:
    using Album::Album;

    QString rowId;
    std::optional<QString> cachedCoverArtPath;
    std::optional<QString> cachedCoverArtMd5;
    std::optional<QString> syncId;
};

class LibraryArtist : public Artist
{
public:
    using Artist::Artist;

    QString rowId;
    std::optional<QString> syncId;
};

class LibraryPlaylist : public ServerEntity
{
public:
    using ServerEntity::ServerEntity;

    QString id; // the playlist's id on its server
    QString name;
    int songCount = 0;
    int duration = 0; // as the server gives it
    std::optional<QString> rules; // smart playlists only
    bool isPublic = true;
    QString owner;
    QDateTime createTime;
    QDateTime updateTime;
    QString rowId;
    std::optional<QString> syncId;
    QList<LibrarySong> songs;
};

// One song_list_relation row: an entry of a playlist.
struct PlaylistSongRelation
{
    QString songListId;
    QString songListName;
    QString songId; // empty when the entry has no song row
    QString songTitle;
    int listIndex = 0; // 0-based
    QString removeId;
};

// One local_playlist row: the user's own position of a playlist.
struct LocalPlaylistOrder
{
    QString id;
    int orderIndex = 0;
};

// Encodings shared by the tables.

// server kind, server id, section id and item id joined by "_": the key of
// every server row, so that two libraries whose ids coincide keep two rows.
QString libraryRowId(
    const QString& serverType, const QString& serverId, const QString& sectionId, const QString& itemId);
// "/a/b/"; "//" for an empty list.
QString multiValueText(const QStringList& values);
// As multiValueText, but NULL for an empty list.
QVariant optionalMultiValue(const QStringList& values);
// NULL gives an empty list; a text of two or more characters loses its first and
// last character and is split at "/"; a shorter text is split as it is.
QStringList parseMultiValue(const QVariant& stored);
// ISO-8601 text of the instant in UTC, ending in "Z"; NULL for no date.
QVariant storedDate(const std::optional<QDateTime>& date);
// No value, empty or unparseable text give no date; a time with a UTC mark or
// offset comes back in local time.
std::optional<QDateTime> parseStoredDate(const std::optional<QString>& text);
std::optional<QDateTime> parseStoredDate(const QVariant& stored);

// The highest rating of a server kind: 10 for Jellyfin, Emby and Plex, else 5.
double maxRating(MusicServerType type);

// Songs.
const QStringList& songColumns();
SqlArgs songToRow(const LibrarySong& song);
// The values of songToRow written into a batch row (between its beginRow and endRow).
void writeSongRow(const LibrarySong& song, SqlRowBuffer& buffer);
// The upsert of a song row on its key: a fresh server row that has no folder
// link or sync id keeps the stored ones.
const QString& songUpsertSql();
// Takes a plain song row, or one joined with local_song (localSongColumns) and
// with song_list_relation. The sort keys are computed again, not read.
LibrarySong songFromRow(const SqlRow& row);
// The song row plus "cached_file_path" and "recommend_date" of its local data.
QJsonObject librarySongToJson(const LibrarySong& song);
LibrarySong librarySongFromSong(const Song& song, std::optional<QString> syncId = std::nullopt);
LibrarySong librarySongFromSong(Song&& song, std::optional<QString> syncId = std::nullopt);
LibrarySong& computeSongSortKeys(LibrarySong& song);

// Local song data.
const QStringList& localSongColumns();
SqlArgs localSongInfoToRow(const LocalSongInfo& info);
LocalSongInfo localSongInfoFromRow(const SqlRow& row);
// The upsert of a local row on its key: one without a play progress keeps the stored one.
const QString& localSongUpsertSql();
// The select list of the local_song columns joined to a song row, e.g.
// "b.cached_file_path,b.recommend_date,...". The play progress is not among them.
QString localSongColumns(const QString& alias);

// Albums.
const QStringList& albumColumns();
SqlArgs libraryAlbumToRow(const LibraryAlbum& album);
LibraryAlbum libraryAlbumFromRow(const SqlRow& row);
// The upsert of an album row on its key: one without a cached cover or sync id keeps the stored ones.
const QString& albumUpsertSql();
LibraryAlbum libraryAlbumFromAlbum(const Album& album, std::optional<QString> syncId = std::nullopt);

// Artists.
const QStringList& artistColumns();
SqlArgs libraryArtistToRow(const LibraryArtist& artist);
LibraryArtist libraryArtistFromRow(const SqlRow& row);
LibraryArtist libraryArtistFromArtist(const Artist& artist, std::optional<QString> syncId = std::nullopt);

// Playlists.
const QStringList& songListColumns();
SqlArgs libraryPlaylistToRow(const LibraryPlaylist& playlist);
LibraryPlaylist libraryPlaylistFromRow(const SqlRow& row);
LibraryPlaylist libraryPlaylistFromPlaylist(const Playlist& playlist);
// A playlist without rules: one that songs can be added to.
bool isPlainPlaylist(const LibraryPlaylist& playlist);

// Playlist entries.
const QStringList& songListRelationColumns();
SqlArgs playlistSongRelationToRow(const PlaylistSongRelation& relation);
PlaylistSongRelation playlistSongRelationFromRow(const SqlRow& row);

// Folders.
const QStringList& folderColumns();
SqlArgs libraryFolderToRow(const LibraryFolder& folder);
// The values of libraryFolderToRow written into a batch row.
void writeFolderRow(const LibraryFolder& folder, SqlRowBuffer& buffer);
// The insert of a folder row; a folder row that exists already wins.
const QString& folderInsertSql();
LibraryFolder folderFromRow(const SqlRow& row);

// The user's playlist order.
const QStringList& localPlaylistColumns();
SqlArgs localPlaylistOrderToRow(const LocalPlaylistOrder& order);
LocalPlaylistOrder localPlaylistOrderFromRow(const SqlRow& row);

// The song of a server by its item id, with its local data; the section is not
// part of the lookup.
QCoro::Task<std::optional<LibrarySong>> findSongByItemId(LibraryDatabase& database, QString serverId, QString itemId);
// Writes the song row and, when the song has local data, its local_song row, in
// one transaction, as the same upsert as a list of songs: a stored folder link,
// sync id or play progress the song does not carry stays. The result is the
// song row's SQLite row id.
QCoro::Task<qint64> saveSong(LibraryDatabase& database, LibrarySong song);
