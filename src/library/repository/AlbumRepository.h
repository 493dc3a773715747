#pragma once

#include "core/Enums.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "servers/MusicServerClient.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class DatabaseBatch;

// Queues the same writes into `batch`, for writers that add other rows to the
// same transaction.
void addAlbumRows(DatabaseBatch& batch, const QList<LibraryAlbum>& albums);
