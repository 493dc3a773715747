#pragma once

#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "model/LibraryFolder.h"
#include "model/ServerFolder.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

class DatabaseBatch;
class MusicServerClient;

// A folder with what has been loaded under it.
struct LibraryFolderNode
{
    LibraryFolder folder;
    QList<LibraryFolder> children;
    QList<LibrarySong> songs;
};

// One entry of a folder page: a folder or a song.
using FolderPageItem = std::variant<LibraryFolder, LibrarySong>;

// The folder rows a song path lies in, from the top down: "\" counts as "/",
// the last component is the file; a bare name lies in ".", a name under the
// root in "/". Empty for a song without a path.
QList<LibraryFolder> foldersOfPath(
    const QString& path, const QString& serverId, const QString& serverType, const QString& sectionId);
// "CD 2" -> "CD 0000000002": padded digit runs, pinyin initials, upper case.
QString folderNameAlpha(const QString& name);

// Sets each song's folder id to its deepest folder and answers every folder row
// the songs need, each once, parents before children. Songs without a path keep
// no folder id.
QList<LibraryFolder> deriveFoldersOfSongs(QList<LibrarySong>& songs);
// Queues the folder rows into `batch`; a folder row that exists already wins.
void addFolderRows(DatabaseBatch& batch, const QList<LibraryFolder>& folders);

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

// A server folder as a (not stored) library folder: its id and path, the pinyin
// initials of its title in lower case as the alpha.
LibraryFolder libraryFolderFromServerFolder(const ServerFolder& folder);
