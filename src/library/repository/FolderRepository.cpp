/*
 * Derives a folder tree from song paths, stores it, and lets callers browse it. Derivation walks
 * each path from the top, gives each folder an id built from its scope and path, and links songs
 * to their deepest folder. Browsing asks the server when it keeps folders of its own; otherwise,
 * or when that call fails, it loads a node from the `folder` and `song` tables, passing through
 * folders that hold nothing but one other folder. Sharing one `FolderDerivation` between several
 * song lists keeps its memory of folders already derived, so their rows are not produced again.
 */
#include "library/repository/FolderRepository.h"

#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/RepositoryRule.h"
#include "library/repository/SongRepository.h"
#include "model/SortKeys.h"
#include "servers/MusicServerClient.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The id depends on nothing but scope and path, so deriving the same folder again gives the same
// id, and a parent can be linked without a lookup. Server "s1", section "2" and path "/music" give
// "s1_2_/music".
QString folderRowId(const QString& serverId, const QString& sectionId, const QString& folderPath)
{
    return serverId + u'_' + sectionId + u'_' + folderPath;
}

// The directory components of a path with "/" separators; the root is its own
// first component. Empty when the path names no file.
QStringList directoryComponents(QString path)
{
    // Both separator styles are unified first, so a path with backslashes yields the same folders
    // as its slashed form.
    path.replace(u'\\', u'/');
    const bool absolute = path.startsWith(u'/');
    while (path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty())
        return {};
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return { u"."_s };
    // "/music/rock/a.mp3" gives "/", "music", "rock"; "/a.mp3" gives just "/". Empty parts from
    // doubled separators are dropped.
    QStringList components;
    if (absolute)
        components.append(u"/"_s);
    for (const QString& part : path.left(slash).split(u'/', Qt::SkipEmptyParts))
        components.append(part);
    return components;
}

// The left join keeps songs that have no `local_song` row. The text is built once and shared.
const QString& songSelect()
{
    static const QString sql
        = u"SELECT a.*,"_s + localSongColumns(u"b"_s) + u" FROM song a LEFT JOIN local_song b ON a._id = b._id"_s;
    return sql;
}

// When a type occurs more than once, the last filter wins.
std::optional<QString> lastValueOf(const QList<LibraryFilter>& filters, FilterType type)
{
    std::optional<QString> value;
    for (const LibraryFilter& filter : filters) {
        if (filter.type == type)
            value = filter.valueText();
    }
    return value;
}

// The starting point when no folder is asked for: a folder without a parent in this server and
// section, the first by sort key if there are several.
QCoro::Task<std::optional<LibraryFolder>> firstTopFolder(
    LibraryRepository& repository, QString serverId, QString sectionId)
{
    SqlArgs args { serverId, sectionId };
    QCoro::Task<SqlRows> reading = repository.database().query(
        u"SELECT * FROM folder WHERE parent_id IS NULL AND server_id = ? AND section_id = ? "
        "ORDER BY folder_name_alpha LIMIT 1"_s,
        std::move(args));
    const SqlRows rows = co_await std::move(reading);
    if (rows.isEmpty())
        co_return std::nullopt;
    std::optional<LibraryFolder> folder = folderFromRow(rows.first());
    co_return folder;
}

// Loads one folder with its direct children and songs, calling itself to pass through folders with
// a single child. `visited` travels by value through the calls and holds the ids already opened.
QCoro::Task<std::optional<LibraryFolderNode>> loadFolderNodeFrom(
    LibraryRepository& repository, MusicServerClient& client, QList<LibraryFilter> filters, QSet<QString> visited)
{
    const std::optional<QString> folderId = lastValueOf(filters, FilterType::folder);
    const std::optional<QString> keyword = lastValueOf(filters, FilterType::keyword);
    std::optional<LibraryFolder> folder;
    if (folderId) {
        QCoro::Task<std::optional<LibraryFolder>> reading = repository.findFolderRow(*folderId);
        folder = co_await std::move(reading);
    } else {
        QCoro::Task<std::optional<LibraryFolder>> reading
            = firstTopFolder(repository, client.server().id, client.sectionId());
        folder = co_await std::move(reading);
    }
    if (!folder || !folder->id)
        co_return std::nullopt;
    visited.insert(*folder->id);

    LibraryFolderNode node;
    node.folder = *folder;
    QList<LibraryFilter> childFilter { LibraryFilter::of(FilterType::folder, *folder->id) };
    QCoro::Task<QList<LibraryFolder>> children = repository.queryChildFolders(std::move(childFilter));
    node.children = co_await std::move(children);
    QCoro::Task<QList<LibrarySong>> songs = repository.queryFolderSongs(*folder->id);
    const QList<LibrarySong> stored = co_await std::move(songs);
    // The songs were already selected by folder id, so folder filters are taken out and the
    // remaining ones are applied in memory.
    node.songs = filterSongsInMemory(client, withoutFolderFilters(filters), stored);

    // A folder that only holds one folder is skipped; a damaged tree whose rows
    // point back at themselves must not send this round forever.
    if (node.children.size() == 1 && node.songs.isEmpty() && node.children.first().id
        && !visited.contains(*node.children.first().id)) {
        // The child becomes the new folder filter and the other filters go along. If "/" holds
        // only "music" and that holds only "rock" with songs in it, opening "/" answers the node
        // of "rock".
        QList<LibraryFilter> next { LibraryFilter::of(FilterType::folder, *node.children.first().id) };
        next.append(withoutFolderFilters(filters));
        QCoro::Task<std::optional<LibraryFolderNode>> descending
            = loadFolderNodeFrom(repository, client, std::move(next), std::move(visited));
        std::optional<LibraryFolderNode> deeper = co_await std::move(descending);
        co_return deeper;
    }

    // The keyword narrows the children only after the step down was decided. A folder with two
    // children, one of them matching, is therefore shown with that one child instead of being
    // passed through.
    if (keyword) {
        QList<LibraryFolder> kept;
        for (const LibraryFolder& child : std::as_const(node.children)) {
            if (folderMatchesText(*keyword, child))
                kept.append(child);
        }
        node.children = kept;
        QList<LibrarySong> matching;
        for (const LibrarySong& song : std::as_const(node.songs)) {
            if (songMatchesText(*keyword, song))
                matching.append(song);
        }
        node.songs = matching;
    }
    std::optional<LibraryFolderNode> result = std::move(node);
    co_return result;
}

// Reads one page of the server's own folders. Songs on it are stored; folders are only converted
// for the page and not written here.
QCoro::Task<PagedList<FolderPageItem>> fetchServerFolders(
    LibraryRepository& repository, FolderBrowser& browser, std::optional<QString> folderId, int page, int size)
{
    QCoro::Task<PagedList<FolderEntry>> asking = browser.listFolders(page, folderId.value_or(QString()), size);
    const PagedList<FolderEntry> answer = co_await std::move(asking);

    QList<LibrarySong> songs;
    for (const FolderEntry& entry : answer.items) {
        if (const Song* song = entry.song())
            songs.append(librarySongFromSong(*song));
    }
    QCoro::Task<QList<LibrarySong>> saving = repository.saveSongsWithFolders(songs);
    const QList<LibrarySong> written = co_await std::move(saving);

    PagedList<FolderPageItem> result;
    result.total = answer.total;
    result.page = answer.page;
    result.pageSize = answer.pageSize;
    qsizetype songIndex = 0;
    // Rebuilds the server's mixed order of folders and songs. Stored songs are matched to entries
    // by position, so this relies on the save returning them in the order given; song entries
    // beyond the end of that list are left out.
    for (const FolderEntry& entry : answer.items) {
        if (const ServerFolder* folder = entry.folder()) {
            LibraryFolder row = libraryFolderFromServerFolder(*folder);
            // The server entry's conversion leaves the parent unset, so it is filled with the
            // folder asked for, which is none at the top level.
            row.parentId = folderId;
            result.items.append(row);
        } else if (entry.song() && songIndex < written.size()) {
            result.items.append(written[songIndex++]);
        }
    }
    co_return result;
}

} // namespace

QString folderNameAlpha(const QString& name)
{
    return titleSortKey(name).toUpper();
}

namespace {

// The folders of a path from the top down; `known` tells the ids already
// derived, whose rows are left out (their sort keys are the costly part).
// Answers the id of the deepest folder, or none when the path names no file.
template<class Known>
std::optional<QString> addFoldersOfPath(const QString& path, const QString& serverId, const QString& serverType,
    const QString& sectionId, Known&& known, QList<LibraryFolder>& out)
{
    QString folderPath;
    std::optional<QString> parentId;
    for (const QString& component : directoryComponents(path)) {
        // Grows the path step by step: "/", then "/music", then "/music/rock". The middle case
        // avoids a doubled slash after the root.
        if (folderPath.isEmpty())
            folderPath = component;
        else if (folderPath.endsWith(u'/'))
            folderPath += component;
        else
            folderPath += u'/' + component;
        QString id = folderRowId(serverId, sectionId, folderPath);
        // `known` may record the id as it answers, so it is called exactly once per component.
        if (!known(id)) {
            LibraryFolder folder;
            folder.id = id;
            folder.serverId = serverId;
            folder.serverType = serverType;
            folder.sectionId = sectionId;
            folder.folderName = component;
            folder.folderNameAlpha = folderNameAlpha(component);
            folder.folderPath = folderPath;
            folder.parentId = parentId;
            out.append(std::move(folder));
        }
        // Moves on even when the row was left out, so folders further down still link to the right
        // parent.
        parentId = std::move(id);
    }
    return parentId;
}

// What decides a path's folders: its scope and everything before its last
// separator (trailing separators aside), so songs of one directory share it.
QString directoryKey(const LibrarySong& song)
{
    // Dereferences the optional, so the caller must have checked that the song has a path.
    QStringView path = *song.path;
    while (path.endsWith(u'/') || path.endsWith(u'\\'))
        path.chop(1);
    // Names no file: nothing to share.
    if (path.isEmpty())
        return {};
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString key;
    key.reserve(song.serverId.size() + song.sectionId.size() + song.serverType.size() + slash + 5);
    // The null characters keep the parts apart: without them, server "a" with section "bc" would
    // share a key with "ab" and "c".
    key.append(song.serverId).append(u'\0').append(song.sectionId).append(u'\0').append(song.serverType);
    // A path without a separator lies in ".", which no prefix spells.
    key.append(slash < 0 ? u'\1' : u'\0');
    if (slash >= 0)
        key.append(path.left(slash));
    return key;
}

} // namespace

// Remembers nothing between calls: the check always says unknown, so each folder on the path gets
// a row, parents first.
QList<LibraryFolder> foldersOfPath(
    const QString& path, const QString& serverId, const QString& serverType, const QString& sectionId)
{
    QList<LibraryFolder> folders;
    addFoldersOfPath(
        path, serverId, serverType, sectionId, [](const QString&) { return false; }, folders);
    return folders;
}

// Sets `folderId` on the given songs in place and returns only folders not seen by this object
// before. Songs without a path, or whose path names no file, keep the folder id they came with.
QList<LibraryFolder> FolderDerivation::derive(QList<LibrarySong>& songs)
{
    QList<LibraryFolder> folders;
    // Inserting an id that is already present leaves the size unchanged, so one insert both tests
    // and records it.
    const auto known = [this](const QString& id) {
        const qsizetype before = m_seen.size();
        m_seen.insert(id);
        return m_seen.size() == before;
    };
    for (LibrarySong& song : songs) {
        if (!song.path || song.path->isEmpty())
            continue;
        const QString key = directoryKey(song);
        // A second song of the same directory takes the folder id from here and skips walking its
        // path. The key keeps the separators as written, so "a\b" and "a/b" miss each other here,
        // yet `known` still prevents duplicate rows.
        if (const auto found = m_deepestOfDirectory.constFind(key);
            !key.isEmpty() && found != m_deepestOfDirectory.cend()) {
            song.folderId = *found;
            continue;
        }
        const std::optional<QString> deepest
            = addFoldersOfPath(*song.path, song.serverId, song.serverType, song.sectionId, known, folders);
        if (!deepest)
            continue;
        song.folderId = deepest;
        if (!key.isEmpty())
            m_deepestOfDirectory.insert(key, *deepest);
    }
    return folders;
}

// Starts with an empty memory, so folders repeated within this list appear once, but a second call
// returns them again.
QList<LibraryFolder> deriveFoldersOfSongs(QList<LibrarySong>& songs)
{
    FolderDerivation derivation;
    return derivation.derive(songs);
}

void addFolderRows(DatabaseBatch& batch, const QList<LibraryFolder>& folders)
{
    const QString& sql = folderInsertSql();
    for (const LibraryFolder& folder : folders)
        batch.executeFilled(sql, [&folder](SqlRowBuffer& row) { writeFolderRow(folder, row); });
}

// Writes the folder rows only. The songs come back with their folder ids set, and storing them is
// left to the caller.
QCoro::Task<QList<LibrarySong>> LibraryRepository::saveFoldersOfSongs(QList<LibrarySong> songs)
{
    const QList<LibraryFolder> folders = deriveFoldersOfSongs(songs);
    if (!folders.isEmpty()) {
        DatabaseBatch batch;
        addFolderRows(batch, folders);
        QCoro::Task<void> writing = database().commit(std::move(batch));
        co_await std::move(writing);
    }
    QList<LibrarySong> result = songs;
    co_return result;
}

QCoro::Task<int> LibraryRepository::saveFolderRow(LibraryFolder folder)
{
    const SqlArgs row = libraryFolderToRow(folder);
    auto write = [row](SqliteDatabase& db) {
        db.execute(folderInsertSql(), row);
        // Read in the same callback as the insert, so the count belongs to that statement.
        return db.changes();
    };
    QCoro::Task<int> writing = database().run(std::move(write));
    const int written = co_await std::move(writing);
    co_return written;
}

// The server is asked only if it has folders of its own and its client can browse them. Its answer
// is returned as it is; otherwise the page is filled from the stored tree, subfolders before
// songs.
QCoro::Task<PagedList<FolderPageItem>> LibraryRepository::fetchFolders(
    MusicServerClient& client, std::optional<QList<LibraryFilter>> filters, int page, int size)
{
    const QList<LibraryFilter> given = filters.value_or(QList<LibraryFilter>());
    if (shouldAskServer(client, false) && client.kind().ownFolders) {
        if (auto* browser = dynamic_cast<FolderBrowser*>(&client)) {
            // Keeps the error beyond the handler, so that logging and the awaited fallback run
            // outside it.
            std::exception_ptr failure;
            try {
                QCoro::Task<PagedList<FolderPageItem>> asking
                    = fetchServerFolders(*this, *browser, lastValueOf(given, FilterType::folder), page, size);
                PagedList<FolderPageItem> result = co_await std::move(asking);
                co_return result;
            } catch (const DatabaseError&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
            logServerFailure(u"foldersExt error: "_s, failure);
        }
    }
    // The stored node is not cut into pages: all its children and songs are returned, whatever
    // `size` says.
    QCoro::Task<std::optional<LibraryFolderNode>> loading = loadFolderNode(client, given);
    const std::optional<LibraryFolderNode> node = co_await std::move(loading);
    PagedList<FolderPageItem> result;
    result.total = 0;
    result.page = page;
    result.pageSize = size;
    if (node) {
        for (const LibraryFolder& child : node->children)
            result.items.append(child);
        for (const LibrarySong& song : node->songs)
            result.items.append(song);
    }
    co_return result;
}

QCoro::Task<std::optional<LibraryFolderNode>> LibraryRepository::loadFolderNode(
    MusicServerClient& client, std::optional<QList<LibraryFilter>> filters)
{
    QCoro::Task<std::optional<LibraryFolderNode>> loading
        = loadFolderNodeFrom(*this, client, filters.value_or(QList<LibraryFilter>()), {});
    std::optional<LibraryFolderNode> node = co_await std::move(loading);
    co_return node;
}

// Of the filters only the folder one is used. Without it the query selects folders that have no
// parent, which needs IS NULL because comparing with a bound null matches no row in SQL.
QCoro::Task<QList<LibraryFolder>> LibraryRepository::queryChildFolders(std::optional<QList<LibraryFilter>> filters)
{
    const std::optional<QString> parentId = lastValueOf(filters.value_or(QList<LibraryFilter>()), FilterType::folder);
    QString sql = u"SELECT * FROM folder WHERE "_s;
    SqlArgs args;
    if (parentId) {
        sql += u"parent_id = ?"_s;
        args.append(*parentId);
    } else {
        sql += u"parent_id IS NULL"_s;
    }
    sql += u" ORDER BY folder_name_alpha"_s;
    QCoro::Task<SqlRows> reading = database().query(sql, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    QList<LibraryFolder> folders;
    folders.reserve(rows.size());
    for (const SqlRow& row : rows)
        folders.append(folderFromRow(row));
    co_return folders;
}

// Returns only songs directly in this folder, not those in its subfolders.
QCoro::Task<QList<LibrarySong>> LibraryRepository::queryFolderSongs(QString folderId)
{
    SqlArgs args { folderId };
    QCoro::Task<SqlRows> reading
        = database().query(songSelect() + u" WHERE a.folder_id = ? ORDER BY a.title_alpha ASC"_s, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    QList<LibrarySong> songs;
    songs.reserve(rows.size());
    for (const SqlRow& row : rows)
        songs.append(songFromRow(row));
    co_return songs;
}

QCoro::Task<std::optional<LibraryFolder>> LibraryRepository::findFolderRow(QString folderId)
{
    SqlArgs args { folderId };
    QCoro::Task<SqlRows> reading = database().query(u"SELECT * FROM folder WHERE _id = ? LIMIT 1"_s, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    if (rows.isEmpty())
        co_return std::nullopt;
    std::optional<LibraryFolder> folder = folderFromRow(rows.first());
    co_return folder;
}

// Takes the id the server gave, unlike derived folders, whose id is built from scope and path. The
// parent is left for the caller to set.
LibraryFolder libraryFolderFromServerFolder(const ServerFolder& folder)
{
    LibraryFolder result;
    result.id = folder.id;
    result.serverId = folder.serverId;
    result.serverType = folder.serverType;
    result.sectionId = folder.sectionId;
    result.folderName = folder.title;
    result.folderNameAlpha = nameSortKey(folder.title);
    result.folderPath = folder.path;
    return result;
}
