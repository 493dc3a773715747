/*
 * Declares the helper that adds artist rows to a caller's batch, so they commit with its other
 * writes.
 */
#pragma once

#include "core/Enums.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class DatabaseBatch;
class MusicServerClient;

// Queues the same writes into `batch`.
void addArtistRows(DatabaseBatch& batch, const QList<LibraryArtist>& artists);
