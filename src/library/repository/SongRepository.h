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

// Queues the song rows (and the local rows of songs that carry them) into
// `batch`, for writers that add rows of other tables to the same transaction.
void addSongRows(DatabaseBatch& batch, const QList<LibrarySong>& songs);

// The server's songs as library songs (row ids set, no local data).
QList<LibrarySong> librarySongsFromSongs(const QList<Song>& songs, std::optional<QString> syncId = std::nullopt);
// The same, taking the songs over instead of copying them.
QList<LibrarySong> librarySongsFromSongs(QList<Song>&& songs, std::optional<QString> syncId = std::nullopt);

class FolderDerivation;
// Sets the songs' folder ids and queues their folder rows, then their rows,
// into `batch`: what saveSongsWithFolders commits, for a writer that gathers
// several lists into one transaction.
void addSongsWithFolders(DatabaseBatch& batch, FolderDerivation& folders, QList<LibrarySong>& songs);

// A new draw of the random order, for a list that keeps it while it pages
// (querySongPage and its neighbours take it).
quint64 drawShuffleSeed();
