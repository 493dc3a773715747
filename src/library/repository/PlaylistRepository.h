#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DatabaseBatch;
class MusicServerClient;

// Queues the same writes into `batch`, for writers that add other rows to the
// same transaction.
void addPlaylistRows(DatabaseBatch& batch, const QList<LibraryPlaylist>& playlists);

void addPlaylistEntries(DatabaseBatch& batch, const QList<PlaylistSongRelation>& entries);
