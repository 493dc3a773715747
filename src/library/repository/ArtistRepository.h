#pragma once

#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "model/Enums.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class DatabaseBatch;
class MusicServerClient;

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
    QList<LibraryFilter> filters, MusicServerType serverType = currentServerType());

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
// Queues the same writes into `batch`.
void addArtistRows(DatabaseBatch& batch, const QList<LibraryArtist>& artists);
