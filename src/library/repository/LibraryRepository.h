#pragma once

#include "core/Enums.h"
#include "library/LibraryFilters.h"
#include "library/LibraryHooks.h"
#include "library/LibraryRows.h"
#include "library/repository/AlbumRepository.h"
#include "library/repository/ArtistRepository.h"
#include "library/repository/FolderRepository.h"
#include "library/repository/LibrarySearch.h"
#include "library/repository/PlaylistRepository.h"
#include "library/repository/SongRepository.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "servers/MusicServerClient.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class EventBus;
class LibraryDatabase;

// What the repository asks of the rest of the program at each use: the
// composition root hands its services, a test what it needs. Unset, there is
// no current server, the network is not usable and the do-nothing hooks answer.
struct LibraryRepositoryContext
{
    // The server whose client serves the calls made without a client of their own.
    CurrentServer& server = CurrentServer::none();
    // Not usable without any network or while the current server is offline.
    Connectivity& connectivity = Connectivity::none();
    // The shell's and playback's side. The program's one forwards to what they
    // installed, as the shell may install its hooks while a call waits.
    LibraryHooks& hooks = nullLibraryHooks();
};

// The library: every read and write of the library database, and the calls
// that ask a server first and write its answer back. Made by the composition
// root once the database is open and handed to whoever uses the library.
// Database errors reach the caller as DatabaseError (also when it was made
// without a database); server errors are logged and answered from the database.
class LibraryRepository
{
public:
    LibraryRepository(std::shared_ptr<LibraryDatabase> database, EventBus& bus, LibraryRepositoryContext context = {});
    LibraryRepository(const LibraryRepository&) = delete;
    LibraryRepository& operator=(const LibraryRepository&) = delete;

    // Throws DatabaseError when the repository has no database.
    LibraryDatabase& database() const;
    // The database, or null.
    LibraryDatabase* databaseIfOpen() const { return m_database.get(); }
    EventBus& eventBus() const { return m_bus; }

    // The current server's client, or null.
    MusicServerClient* currentClient() const;
    // The current server's kind; Subsonic when there is none.
    MusicServerType currentServerType() const;
    bool isNetworkUsable() const;
    LibraryHooks& hooks() const;

    // The song of a server by its item id, with its local data; the section is
    // not part of the lookup.
    QCoro::Task<std::optional<LibrarySong>> findSongByItemId(QString serverId, QString itemId);
    // Writes one song as the same upsert as a list of songs; answers the song
    // row's SQLite row id.
    QCoro::Task<qint64> saveSong(LibrarySong song);

    // Songs

    // The song page of a library. A direct-mode server (or force) is asked and its
    // songs are written back with their folders; otherwise, or when the server call
    // fails ("songs error: " in the log), the database answers. A size below 1 asks
    // the server for the whole list through the paging loop. Without `withTotal`
    // the database page is read as querySongPage reads it, for a caller that
    // shows the songs only.
    QCoro::Task<PagedList<LibrarySong>> fetchSongs(MusicServerClient& client, int size,
        std::optional<QList<LibraryFilter>> filters = std::nullopt, int page = 1,
        QList<SortType> sorts = { SortType::addTimeDesc }, bool force = false, bool withTotal = true);

    // The database page: songs with their local data, and the count of all songs
    // under the filters. A size of 0 (or below) reads every row. Stars filters use
    // the rating scale of `serverType`. The random order is the draw of
    // `shuffleSeed` (drawShuffleSeed): its pages list every song once, in the
    // same order as long as the library does not change; without a seed every
    // read draws anew.
    QCoro::Task<PagedList<LibrarySong>> querySongs(QList<LibraryFilter> filters, int page, int size,
        QList<SortType> sorts, std::optional<MusicServerType> serverType = std::nullopt,
        std::optional<quint64> shuffleSeed = std::nullopt);

    // The same page without the count, for a list screen that shows its rows
    // first: where the order has an index the page reads no more songs than it
    // needs. The total is there only where the read learnt it (a short page, or
    // a list whose count was taken). The same rows as querySongs.
    QCoro::Task<PagedList<LibrarySong>> querySongPage(QList<LibraryFilter> filters, int page, int size,
        QList<SortType> sorts, std::optional<MusicServerType> serverType = std::nullopt,
        std::optional<quint64> shuffleSeed = std::nullopt);

    // The count of the list that querySongPage pages, which a screen awaits once
    // the first page is shown. It reads every match in the list's order once
    // and keeps them, so that the later pages are cut from them until the
    // library changes.
    QCoro::Task<int> countSongs(QList<LibraryFilter> filters, QList<SortType> sorts,
        std::optional<MusicServerType> serverType = std::nullopt, std::optional<quint64> shuffleSeed = std::nullopt);

    // One song by its server item id. On the server path a song the server no longer
    // knows has its stored row deleted and gives none.
    QCoro::Task<std::optional<LibrarySong>> fetchSongDetail(
        MusicServerClient& client, QString itemId, bool force = false);

    // A fresher copy of the song from the current server when one is connected and
    // the network is usable; the given song otherwise.
    QCoro::Task<LibrarySong> refreshSongDetail(LibrarySong song);

    // The stored song of that row id with its local data, or none.
    QCoro::Task<std::optional<LibrarySong>> findSongById(QString rowId);

    // The stored songs of those row ids that exist, with their local data, in
    // no particular order.
    QCoro::Task<QList<LibrarySong>> findSongsByRowIds(QStringList rowIds);

    // Writes the song rows in one batch. A row that exists already is updated in
    // place: its server columns take the new values, while what only this device
    // knows (folder link and sync id when the new song carries none, the local_song
    // row) is kept. A song that carries LocalSongInfo also writes its local row
    // (the play progress is kept when the info holds none).
    QCoro::Task<void> saveSongs(QList<LibrarySong> songs);

    // Derives the songs' folders and writes folder rows and song rows in one batch;
    // answers the songs with their folder ids.
    QCoro::Task<QList<LibrarySong>> saveSongsWithFolders(QList<LibrarySong> songs);

    // The parameters of the client's song-list call for these filters (the last
    // filter setting a parameter wins). Audio Station takes names where other kinds
    // take ids: the album filter sends the first album artist of the client's
    // stored album with that server id (or row id), the artist filter the artist's
    // name, both read from the stored rows.
    QCoro::Task<SongListQuery> songListQueryFor(const MusicServerClient& client, QList<LibraryFilter> filters);

    // The albums of a library. Album rows are keyed by their row id
    // ("kind_server_section_item"); operations given an album id take the item id
    // of the client's library. Database errors reach the caller; server errors are
    // logged and answered from the database.

    // The album page. A direct server (or force) is asked and its albums written
    // back; otherwise, or after a failure ("albumsExt error: "), the database
    // answers: the recently-played list when the sorts hold playTimeDesc, else the
    // most-played list for playCountDesc (both ignore filters, page and size), else
    // queryAlbums over the client's library.
    QCoro::Task<PagedList<LibraryAlbum>> fetchAlbums(MusicServerClient& client,
        std::optional<QList<LibraryFilter>> filters = std::nullopt, int page = 1,
        QList<SortType> sorts = { SortType::addTimeDesc }, int size = 20, bool force = false);

    // The stored album page and the count under the filters. A size of 0 (or
    // below) reads every row. Stars filters use the rating scale of `serverType`.
    QCoro::Task<PagedList<LibraryAlbum>> queryAlbums(QList<LibraryFilter> filters, int page, int size,
        QList<SortType> sorts, std::optional<MusicServerType> serverType = std::nullopt);

    // Up to 20 albums of the library whose songs were played, by their songs'
    // highest play count, or latest play time; an album without a row drops out.
    QCoro::Task<QList<LibraryAlbum>> queryMostPlayedAlbums(QString sectionId, QString serverId);

    QCoro::Task<QList<LibraryAlbum>> queryRecentlyPlayedAlbums(QString sectionId, QString serverId);

    // One album by its item id. A direct server (or force) is asked (Audio Station
    // by the stored album's title); an album the server no longer knows loses its
    // row and gives none. Otherwise, or after a failure ("albumDetailExt error: "),
    // the stored row answers.
    QCoro::Task<std::optional<LibraryAlbum>> fetchAlbumDetail(
        MusicServerClient& client, QString albumId, bool force = false);

    // The album row of that row id.
    QCoro::Task<std::optional<LibraryAlbum>> findAlbumRow(QString albumRowId);

    // The album of the client's library whose item id (or row id) is `albumId`.
    QCoro::Task<std::optional<LibraryAlbum>> findAlbumInLibrary(const MusicServerClient& client, QString albumId);

    // Writes the album; where it has no cached cover (path, digest) or sync id, the
    // stored row's are kept and copied into `album`, which must outlive the await.
    // Answers the insert's SQLite row id.
    QCoro::Task<qint64> saveAlbumDetailRow(LibraryAlbum& album);

    // One batch. A stored album keeps its cached cover and sync id where the new
    // value has none.
    QCoro::Task<void> saveAlbumRows(QList<LibraryAlbum> albums);

    // Audio Station names albums by their artist: the first album artist of the
    // album of the client's library with that id, or none.
    QCoro::Task<std::optional<QString>> firstAlbumArtistOf(const MusicServerClient& client, QString albumId);

    // The artists of a library. Artist rows are keyed by their row id
    // ("kind_server_section_item"). Database errors reach the caller; server errors
    // are logged and answered from the database (or with none, for the detail).

    // The artist list. A direct server (or force) is asked for every page of 500,
    // each page written before the next is asked, and the list is ordered by index
    // letter; otherwise, or after a failure ("artistsExt error: "), queryArtists
    // answers over the client's library.
    QCoro::Task<QList<LibraryArtist>> fetchArtists(
        MusicServerClient& client, std::optional<QList<LibraryFilter>> filters = std::nullopt, bool force = false);

    // The stored artists under the filters, by index letter and name. Stars
    // filters use the rating scale of `serverType`.
    QCoro::Task<QList<LibraryArtist>> queryArtists(
        QList<LibraryFilter> filters, std::optional<MusicServerType> serverType = std::nullopt);

    // One page of the artist list, in the order of `queryArtists`, with the
    // count under the filters. Page 1 of a direct server (or force) first asks
    // the server for the whole list, which writes its rows; every page is then
    // read from the stored rows, so a library of many thousand artists is never
    // held at once. A size of 0 (or below) reads every row.
    QCoro::Task<PagedList<LibraryArtist>> fetchArtistsPage(
        MusicServerClient& client, std::optional<QList<LibraryFilter>> filters, int page, int size, bool force = false);
    QCoro::Task<PagedList<LibraryArtist>> queryArtistsPage(
        QList<LibraryFilter> filters, int page, int size, std::optional<MusicServerType> serverType = std::nullopt);

    // Always asks the server (Audio Station by the artist's name when one is
    // given). An artist the server no longer knows loses its row of the client's
    // library and gives none; a failure ("artistDetailExt error: ") gives none and
    // leaves the row.
    QCoro::Task<std::optional<LibraryArtist>> fetchArtistDetail(
        MusicServerClient& client, QString artistItemId, std::optional<QString> artistName = std::nullopt);

    // The artist row of that row id.
    QCoro::Task<std::optional<LibraryArtist>> findArtistRow(QString artistRowId);

    // The artist of the client's library whose item id (or row id) is `artistId`.
    QCoro::Task<std::optional<LibraryArtist>> findArtistInLibrary(const MusicServerClient& client, QString artistId);

    // Audio Station names artists where other kinds take ids: the stored name of
    // the artist of the client's library with that id, or none.
    QCoro::Task<std::optional<QString>> artistNameOf(const MusicServerClient& client, QString artistId);

    // Insert-or-replace; answers the insert's SQLite row id.
    QCoro::Task<qint64> saveArtistRow(LibraryArtist artist);

    // One batch of insert-or-replace.
    QCoro::Task<void> saveArtistRows(QList<LibraryArtist> artists);

    // Folders

    // Derives and writes the songs' folder rows in one batch; answers the songs with
    // their folder ids set. saveSongsWithFolders (SongRepository.h) writes folders
    // and songs together, which is what a writer of songs normally wants.
    QCoro::Task<QList<LibrarySong>> saveFoldersOfSongs(QList<LibrarySong> songs);

    // Inserts one folder row; an existing row with the same id wins. Answers the
    // number of rows written (0 or 1).
    QCoro::Task<int> saveFolderRow(LibraryFolder folder);

    // The folder page of the browser. A direct Emby, Audio Station or Plex server
    // answers with its own folders (the folder filter's value is the parent, none
    // for the top); every other case lists the derived tree's node, its child
    // folders then its songs, all of them on any page, with total 0.
    QCoro::Task<PagedList<FolderPageItem>> fetchFolders(
        MusicServerClient& client, std::optional<QList<LibraryFilter>> filters, int page, int size);

    // The derived folder of the folder filter (the client's first top folder
    // without one), descending through folders that hold exactly one folder and no
    // songs; its children filtered by the keyword, its songs by all filters.
    QCoro::Task<std::optional<LibraryFolderNode>> loadFolderNode(
        MusicServerClient& client, std::optional<QList<LibraryFilter>> filters);

    // With a folder filter: the folders under it; without: the top folders of every
    // library. Ordered by folder_name_alpha.
    QCoro::Task<QList<LibraryFolder>> queryChildFolders(std::optional<QList<LibraryFilter>> filters);

    // The songs directly in the folder, with their local data, by title.
    QCoro::Task<QList<LibrarySong>> queryFolderSongs(QString folderId);

    QCoro::Task<std::optional<LibraryFolder>> findFolderRow(QString folderId);

    // What only this device knows of a song, in the local_song table of the
    // library database. A row exists only for songs that some
    // operation gave local data. Database errors (also a database that is not open)
    // reach the caller as DatabaseError. Ids are song row ids (`_id`).

    // All seven columns of the song's row, or none.
    QCoro::Task<std::optional<LocalSongInfo>> findLocalSongInfo(QString songRowId);

    // When `song` carries no local data: its stored row, or an empty one with the
    // song's row id. Nothing is written. `song` must outlive the await.
    QCoro::Task<void> attachLocalSongInfo(LibrarySong& song);

    // The same for many songs with one read.
    QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>& songs);

    // Insert-or-replace of all seven columns; answers the SQLite row id of the insert.
    QCoro::Task<qint64> saveLocalSongInfo(LocalSongInfo info);

    // One batch for the list.
    QCoro::Task<void> saveLocalSongInfos(QList<LocalSongInfo> infos);

    // The rows of those ids that exist, in no particular order.
    QCoro::Task<QList<LocalSongInfo>> findLocalSongInfos(QStringList songRowIds);

    // Answers how many rows were deleted.
    QCoro::Task<int> deleteLocalSongInfos(QStringList songRowIds);

    // Position i of the list becomes the queue order of that song's row; every other
    // row loses its order. Songs without a local_song row get none. An empty list
    // only clears.
    QCoro::Task<void> saveQueueOrder(QStringList songRowIds);

    // The songs of every library with a saved queue order, in that order, with
    // their local data.
    QCoro::Task<QList<LibrarySong>> loadSavedQueueSongs();

    // Changes an existing row only.
    QCoro::Task<void> saveLyricOffset(QString songRowId, int offsetMs);

    // The songs of the server, in any of its sections, whose item id is one of
    // `itemIds`, with their local data, newest first.
    QCoro::Task<QList<LibrarySong>> findSongsByItemIds(QStringList itemIds, QString serverId);

    // Every local_song row that names a cached file.
    QCoro::Task<QList<LocalSongInfo>> findLocalSongsWithCachedFile();

    // The songs of one library whose local data names a cached file, newest first.
    QCoro::Task<QList<LibrarySong>> findCachedSongs(QString sectionId, QString serverId);

    // The playlists of a library, their stored entries (song_list_relation) and the
    // user's sidebar order. Playlist rows and their entries are keyed by the
    // playlist's row id (LibraryPlaylist::rowId, "kind_server_section_item"); only
    // the calls that ask the server take the playlist's item id on that server.
    // Database errors reach the caller; server errors are logged and answered from
    // the database.

    // A direct server's playlists, written back; otherwise, on an empty answer or a
    // failure, the stored playlists of the client's library.
    QCoro::Task<QList<LibraryPlaylist>> fetchPlaylists(MusicServerClient& client);

    // The stored playlists of one library, in the table's order.
    QCoro::Task<QList<LibraryPlaylist>> queryPlaylists(QString sectionId, QString serverId);

    // One batch of insert-or-replace.
    QCoro::Task<void> savePlaylistRows(QList<LibraryPlaylist> playlists);

    // Writes every column over the stored row of the same playlist in its library;
    // answers the number of rows changed.
    QCoro::Task<int> updatePlaylistRow(LibraryPlaylist playlist);

    // The songs of a playlist, always asked of the server first. `playlistItemId`
    // is the playlist's id on the server. A size below 1 gathers every page (total
    // 0, page 1, page size 0); a size of exactly 0 also replaces every stored entry
    // of the playlist. The entries, the songs' folders and the songs are written
    // back; on a failure the stored entries answer.
    QCoro::Task<PagedList<LibrarySong>> fetchPlaylistSongs(
        MusicServerClient& client, QString playlistItemId, QString playlistName, int size, SortType sort, int page = 1);
    // The same from the server only: a failed call throws instead of answering
    // with the stored entries, for a caller that must have every song or none.
    QCoro::Task<PagedList<LibrarySong>> fetchPlaylistSongsFromServer(
        MusicServerClient& client, QString playlistItemId, QString playlistName, int size, SortType sort, int page = 1);

    // The stored songs of a playlist with their local data, each carrying its
    // entry's removeId. addTimeAsc and addTimeDesc follow the playlist's own order;
    // the other sorts order the songs. A size below 1 reads every entry.
    QCoro::Task<PagedList<LibrarySong>> queryPlaylistSongs(
        int page, QString sectionId, QString serverId, int size, QString playlistRowId, SortType sort);

    // One batch of insert-or-replace.
    QCoro::Task<void> savePlaylistEntries(QList<PlaylistSongRelation> entries);

    QCoro::Task<void> deletePlaylistEntries(QString playlistRowId);

    // An empty list deletes nothing.
    QCoro::Task<void> deletePlaylistEntriesOfSongs(QString playlistRowId, QStringList songRowIds);

    // Entries whose removeId, read as a number, lies within low..high (both
    // included), in that numeric order. Audio Station keeps positions there.
    QCoro::Task<QList<PlaylistSongRelation>> findPlaylistEntriesInRange(QString playlistRowId, int low, int high);

    // The removeIds of the entries of these songs, in ascending text order.
    QCoro::Task<QStringList> findPlaylistEntriesOfSongs(QString playlistRowId, QStringList songRowIds);

    QCoro::Task<bool> playlistContainsSong(QString playlistRowId, QString songRowId);

    // The number of distinct playlists holding the song.
    QCoro::Task<int> countPlaylistsContainingSong(QString songRowId);

    QCoro::Task<std::optional<LocalPlaylistOrder>> findLocalPlaylistOrder(QString id);

    // One batch of insert-or-replace.
    QCoro::Task<void> saveLocalPlaylistOrders(QList<LocalPlaylistOrder> orders);

    // The stored songs of one library (without local data) that an entry of an
    // imported playlist file may stand for: the same path, or the same title (by
    // an artist named as one whole name of the song's artists, when one is given;
    // "%", "_" and "\\" in it are plain characters). The caller takes the first.
    QCoro::Task<QList<LibrarySong>> findSongsForImport(
        QString path, std::optional<QString> artist, QString title, QString serverId, QString sectionId);
    // The same for many entries at once: for each, in order, the server id of
    // the song findSongsForImport would give first (a path match before a title
    // match, then the earliest stored), or none. One query for every few
    // hundred entries, so a long file is matched in a few hundred queries.
    struct ImportEntry
    {
        std::optional<QString> path;
        std::optional<QString> artist;
        QString title;
    };
    static constexpr qsizetype importMatchBatch = 500;
    QCoro::Task<QList<std::optional<QString>>> matchSongsForImport(
        QList<ImportEntry> entries, QString serverId, QString sectionId);

    // The favourite mark lives on the server and is mirrored in the song rows'
    // `starred` column (the date it was set).

    // Sets (favourite true) or clears the mark of the current server's songs with
    // these item ids, one server call after the other. Offline or without a
    // current client it only shows the offline toast. Every song the server
    // accepted is written to the database and, with notify, announced, also when
    // a later one is refused; the answer is true only when every song changed.
    // With notify a refusal shows the failure toast. Database errors reach the caller.
    QCoro::Task<bool> toggleFavourite(bool favourite, QStringList itemIds, bool notify = true);

    // The same with the client and its server's id given; null is taken as offline.
    QCoro::Task<bool> toggleFavourite(
        MusicServerClient* client, QString serverId, bool favourite, QStringList itemIds, bool notify = true);

    // The favourites list afresh from the server: every starred song of the
    // client's library is asked first, then the library's marks are replaced by
    // the answer in one transaction (every other song of the library loses its
    // mark, the answered songs are written with theirs). A failed call changes
    // nothing, logs "songs error: " and answers none.
    QCoro::Task<std::optional<PagedList<LibrarySong>>> refreshStarredSongs(
        MusicServerClient& client, QList<SortType> sorts);

    // The mark of the server's song rows with this item id, in every section:
    // now, or none.
    QCoro::Task<void> setSongStarred(QString itemId, QString serverId);

    QCoro::Task<void> clearSongStarred(QString itemId, QString serverId);

    // Search

    // The songs, albums and artists matching the keyword, by relevance. A
    // direct-mode server is searched and its answer stored; every other search, and
    // one whose server call failed ("search error: "), runs on the database: songs
    // and albums of every stored library, artists too except on Audio Station,
    // whose artist search stays within the client's library. The keyword is a
    // bound LIKE value: "%" and "_" in it keep their pattern meaning. The
    // database's songs beyond the first searchSongsReadWhole come as row ids.
    QCoro::Task<SearchResult> searchLibrary(MusicServerClient& client, QString keyword);

    // Title, artist or album contains the keyword (ASCII case ignored); newest first.
    QCoro::Task<QList<LibrarySong>> searchSongRows(QString keyword);

    // The songs of searchSongRows by relevance: the first `readWhole` whole,
    // the rest by row id (in `moreSongIds`).
    QCoro::Task<SearchResult> searchSongsByRelevance(QString keyword, int readWhole = searchSongsReadWhole);

    // Title or artist contains the keyword, with the count under the same
    // condition; page 1 of size 20 in its description, every match in its items.
    QCoro::Task<PagedList<LibraryAlbum>> searchAlbumRows(QString keyword);

    QCoro::Task<QList<LibraryArtist>> searchArtistRows(QString keyword);

    // Recommendations

    // The daily recommendations: a set of songs drawn at random from the client's
    // library, marked with the recommendation id in their local data, so the same
    // set comes back all day and across restarts. A new set is drawn when refresh
    // is set or when fewer than `size` songs carry the id; a library that cannot
    // fill a whole set recommends nothing. The caller's filters narrow the answer
    // in memory without changing the stored set.
    QCoro::Task<PagedList<LibrarySong>> fetchDailyRecommendations(MusicServerClient& client, SortType sort,
        int longestSeconds, int size, QString recommendationId,
        std::optional<QList<LibraryFilter>> filters = std::nullopt, bool refresh = false);

    // The songs of one library marked with the id, with their local data, in the
    // order of the sort type.
    QCoro::Task<QList<LibrarySong>> queryRecommendedSongs(
        QString recommendationId, SortType sort, QString sectionId, QString serverId);

    // Removes the marks of one library; other libraries keep theirs.
    QCoro::Task<void> clearRecommendationMarks(QString sectionId, QString serverId);

    // Synchronisation state

    // The number of song rows of one library.
    QCoro::Task<int> countLibrarySongs(QString sectionId, QString serverId);

    // Those of the row ids that have a song row.
    QCoro::Task<QSet<QString>> findStoredSongRowIds(QStringList rowIds);

    // Song rows of the library that the synchronisation `syncId` did not write.
    QCoro::Task<int> deleteStaleSongs(QString syncId, QString sectionId, QString serverId);

    // Folder rows of the library that no song row lies in and no folder row hangs
    // under, level by level, so that a folder left empty by deleted songs goes too.
    QCoro::Task<int> deleteUnusedFolders(QString sectionId, QString serverId);

    // A synchronisation of the library began and has not finished: it was
    // stopped, failed, or its paging ended before the server's end. Kept in the
    // database, so that the next synchronisation after a restart still knows.
    QCoro::Task<bool> isSyncUnfinished(QString sectionId, QString serverId);

    QCoro::Task<void> setSyncUnfinished(QString sectionId, QString serverId, bool unfinished);

    // Playlist rows of the library whose item id is not in `keptItemIds`, with
    // their entries.
    QCoro::Task<int> deletePlaylistsNotIn(QStringList keptItemIds, QString sectionId, QString serverId);

    // The server's playlist as a stored row, written; a playlist the server no
    // longer has loses its row. None then, and after a failure (logged as
    // "playlistDetailExt error: ").
    QCoro::Task<std::optional<LibraryPlaylist>> fetchPlaylistRow(MusicServerClient& client, QString playlistId);

    // Insert-or-replace into song_list; the SQLite row id, 0 without a database.
    QCoro::Task<qint64> saveLibraryPlaylist(LibraryPlaylist playlist);

private:
    QCoro::Task<PagedList<LibrarySong>> fetchSongsFromServer(
        MusicServerClient& client, SongListQuery query, int size, int page);

    std::shared_ptr<LibraryDatabase> m_database;
    EventBus& m_bus;
    LibraryRepositoryContext m_context;
};
