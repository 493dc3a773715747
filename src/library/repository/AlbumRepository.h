#pragma once

#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "model/Enums.h"
#include "servers/MusicServerClient.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class DatabaseBatch;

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
    QList<SortType> sorts, MusicServerType serverType = currentServerType());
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
// Queues the same writes into `batch`, for writers that add other rows to the
// same transaction.
void addAlbumRows(DatabaseBatch& batch, const QList<LibraryAlbum>& albums);

// Audio Station names albums by their artist: the first album artist of the
// album of the client's library with that id, or none.
QCoro::Task<std::optional<QString>> firstAlbumArtistOf(const MusicServerClient& client, QString albumId);
