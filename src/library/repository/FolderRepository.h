#pragma once

#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "model/LibraryFolder.h"
#include "model/ServerFolder.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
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

// deriveFoldersOfSongs over several lists in turn: a folder is answered only
// for the first list that needs it. A sync writes its pages in order, so a
// later page need not queue the folders an earlier one wrote.
class FolderDerivation
{
public:
    QList<LibraryFolder> derive(QList<LibrarySong>& songs);

private:
    QSet<QString> m_seen;
    // Songs of one directory share its folders: keyed by scope and directory.
    QHash<QString, QString> m_deepestOfDirectory;
};
// Queues the folder rows into `batch`; a folder row that exists already wins.
void addFolderRows(DatabaseBatch& batch, const QList<LibraryFolder>& folders);

// A server folder as a (not stored) library folder: its id and path, the pinyin
// initials of its title in lower case as the alpha.
LibraryFolder libraryFolderFromServerFolder(const ServerFolder& folder);
