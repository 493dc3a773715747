/*
 * Fetches a song list from its source page by page and keeps it as rows that a view reads through
 * named roles. The public load calls differ in the kind they pass to load(), which works out page,
 * size and overlap, awaits fetchSourceSongs() and hands the answer to applyAnswer(). Loads may
 * overlap, so a shared request number decides whose answer counts. The flags for waiting, error
 * and more pages feed both the status shown and canFetchMore(), so they are set before
 * updateStatus() runs.
 */
#include "browse/SongListLoader.h"

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "shell/Formatting.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {
// Null for a folder row, which is how the roles below tell the two kinds apart. The pointer points
// into the row and lasts no longer than it does.
const ListedSong* songOf(const SongListRow& row)
{
    return std::get_if<ListedSong>(&row.item);
}

// Each role must answer for both kinds of row, so the song-only ones give a folder an empty text,
// zero or false. The options are captured by value because the getters outlive this call.
QList<RowListModel<SongListRow>::Role> songListRoles(const SongRowOptions& options)
{
    using Row = SongListRow;
    return {
        { "isFolder", [](const Row& row) { return !songOf(row); } },
        { "songId", [](const Row& row) { return songOf(row) ? songOf(row)->id : QString(); } },
        { "rowId", [](const Row& row) { return songOf(row) ? songOf(row)->rowId : QString(); } },
        { "title",
            [](const Row& row) {
                if (const ListedSong* song = songOf(row))
                    return song->title;
                return std::get<LibraryFolder>(row.item).folderName;
            } },
        { "artist", [](const Row& row) { return songOf(row) ? songOf(row)->artists : QString(); } },
        { "album", [](const Row& row) { return songOf(row) ? songOf(row)->album : QString(); } },
        { "duration", [](const Row& row) { return songOf(row) ? songOf(row)->duration : 0; } },
        { "starred", [](const Row& row) { return songOf(row) && songOf(row)->starred; } },
        { "selected", [](const Row& row) { return row.selected; } },
        { "current", [](const Row& row) { return row.marks.current; } },
        { "playing", [](const Row& row) { return row.marks.playing; } },
        { "available", [](const Row& row) { return row.marks.available; } },
        { "subtitle", [](const Row& row) { return songOf(row) ? songRowSubtitle(*songOf(row)) : QString(); } },
        { "labels",
            [options](
                const Row& row) { return songOf(row) ? songRowLabels(*songOf(row), options.localMusic) : QString(); } },
        { "unknownDuration", [](const Row& row) { return songOf(row) && songHasUnknownDuration(*songOf(row)); } },
        { "starMark",
            [options](const Row& row) { return options.showStarMark && songOf(row) && songOf(row)->starred; } },
        { "cachedMark", [](const Row& row) { return songOf(row) && songRowCachedMark(*songOf(row)); } },
        // The track number in an album, empty elsewhere (the view numbers the row).
        { "trackText",
            [options](const Row& row) {
                const ListedSong* song = songOf(row);
                return options.albumMode && song ? formatCompactCount(song->track) : QString();
            } },
        { "discBadge",
            [options](const Row& row) {
                const ListedSong* song = songOf(row);
                return options.albumMode && song && song->discNumber > 0 ? formatCompactCount(song->discNumber)
                                                                         : QString();
            } },
        { "titleTone",
            [](const Row& row) {
                // A folder counts as available here, since its marks say nothing about a cache
                // file.
                return rowToneName(songTitleTone(row.marks.current, !songOf(row) || row.marks.available));
            } },
        { "numberTone",
            [](const Row& row) {
                return songOf(row) ? rowToneName(songNumberTone(*songOf(row), row.marks.current)) : QString();
            } },
        { "folderId",
            [](const Row& row) {
                return songOf(row) ? QString() : std::get<LibraryFolder>(row.item).id.value_or(QString());
            } },
    };
}

} // namespace

// The prefix keeps a folder from matching a song whose row id equals the folder's id. Folders
// without an id share one key.
QVariant songListItemKey(const SongListRow& row)
{
    if (const ListedSong* song = songOf(row))
        return song->rowId;
    return u"folder:"_s + std::get<LibraryFolder>(row.item).id.value_or(QString());
}

// The base class is built first, so its roles take their options from the parameter before it is
// moved. The later members read m_pageInfo instead, which relies on it being declared ahead of
// m_options and m_pageSize.
SongListLoader::SongListLoader(SongListSource& source, PageInfo pageInfo, QObject* parent)
    : RowListModel<SongListRow>(songListRoles(songRowOptions(pageInfo.type, pageInfo.isSmartPlaylist)), parent)
    , m_source(source)
    , m_pageInfo(std::move(pageInfo))
    , m_options(songRowOptions(m_pageInfo.type, m_pageInfo.isSmartPlaylist))
    , m_pageSize(songListPageSize(m_pageInfo.type))
{
}

// Takes the items by value so that folders can be moved out. Marks are set here, before the rows
// reach the model, so a view never sees a new song row with stale ones; without a marks function
// the defaults stay.
QList<SongListRow> SongListLoader::rowsOf(QList<SongListItem> items)
{
    QList<SongListRow> rows;
    rows.reserve(items.size());
    for (SongListItem& item : items) {
        if (auto* folder = std::get_if<LibraryFolder>(&item)) {
            rows.append({ std::move(*folder), false, {} });
            continue;
        }
        rows.append({ listed(std::get<LibrarySong>(item)), false, {} });
        if (m_rowMarks)
            rows.last().marks = m_rowMarks(std::get<ListedSong>(rows.last().item));
    }
    return rows;
}

// Folders are skipped and unchanged rows are left alone, so a change of the current song redraws a
// few rows instead of the list.
void SongListLoader::refreshRowMarks()
{
    if (!m_rowMarks)
        return;
    for (int i = 0; i < rowCount(); ++i) {
        const ListedSong* song = songOf(at(i));
        if (!song)
            continue;
        const SongRowMarks marks = m_rowMarks(*song);
        if (marks == at(i).marks)
            continue;
        // The row is copied whole so that its selection survives the replacement.
        SongListRow row = at(i);
        row.marks = marks;
        setRow(i, std::move(row));
    }
}

// Counts full pages held, folders included. With a page size of 50, 100 rows give page 3, while 70
// rows give page 2, whose first 20 rows are already here.
int SongListLoader::page() const
{
    return rowCount() / m_pageSize + 1;
}

QList<ListedSong> SongListLoader::songs() const
{
    QList<ListedSong> list;
    for (const SongListRow& row : rows()) {
        if (const ListedSong* song = songOf(row))
            list.append(*song);
    }
    return list;
}

// A page size of 0 stands for a whole-list answer, which has nothing after it. Without a total,
// any non-empty page may have a successor. With a total of 150, page 3 of 50 is the last, and a
// page shorter than its size also ends the list, whatever the total says.
bool SongListLoader::hasMorePages(const PagedList<SongListItem>& answer)
{
    if (answer.pageSize == 0)
        return false;
    if (!answer.total)
        return !answer.items.isEmpty();
    // Widened first, so that the product cannot overflow an int.
    if (qint64(answer.page) * answer.pageSize >= *answer.total)
        return false;
    return answer.items.size() >= answer.pageSize;
}

QCoro::Task<bool> SongListLoader::loadNextSongPage()
{
    // A second ask for the page that is on its way would append it twice.
    if (m_waiting)
        co_return false;
    const bool ok = co_await load(LoadKind::nextPage);
    co_return ok;
}

// Does not look at m_waiting: starting it outdates a running load, whose answer is then dropped.
QCoro::Task<bool> SongListLoader::reloadFromStart()
{
    const bool ok = co_await load(LoadKind::firstPage);
    co_return ok;
}

QCoro::Task<bool> SongListLoader::loadWholeList()
{
    const bool ok = co_await load(LoadKind::wholeList);
    co_return ok;
}

QCoro::Task<bool> SongListLoader::reloadLoadedSongs()
{
    const bool ok = co_await load(LoadKind::loadedSongs);
    co_return ok;
}

QCoro::Task<bool> SongListLoader::reloadLoadedPages()
{
    const bool ok = co_await load(LoadKind::loadedPages);
    co_return ok;
}

QCoro::Task<bool> SongListLoader::refreshStarred()
{
    const bool ok = co_await load(LoadKind::starredRefresh);
    co_return ok;
}

QCoro::Task<bool> SongListLoader::regenerateRecommendations(QString listId)
{
    const bool ok = co_await load(LoadKind::regenerate, std::move(listId));
    co_return ok;
}

// Everything taken from the loader is read before the first wait, because the loader may be
// destroyed during it. The source is held by its own reference and has to outlive the fetch.
QCoro::Task<std::optional<PagedList<SongListItem>>> SongListLoader::fetchSourceSongs(
    int page, int pageSize, bool random, std::optional<SongSourceOperation> operation, QString regenerateId)
{
    QPointer<SongListLoader> self(this);
    SongListSource& source = m_source;
    SongSourceRequest request = songSourceRequest(
        m_pageInfo, m_keyword, m_extraFilter, page, pageSize, random, m_forceServer, source.settings());
    if (operation)
        request.operation = *operation;
    if (!regenerateId.isEmpty()) {
        request.regenerate = true;
        request.id = std::move(regenerateId);
    }
    const bool localMusic = m_pageInfo.type == u"local_music"_s;
    // The force flag serves one request: it is already in the one just built, and the next fetch
    // starts without it.
    m_forceServer = false;
    std::optional<PagedList<SongListItem>> answer = co_await source.fetch(request);
    if (!answer)
        co_return answer;
    QList<LibrarySong> songs;
    // Local infos are attached to a plain list of songs, so each song's position is noted to put
    // it back among the folders. For folder, song, song the positions are 1 and 2. The attaching
    // must keep the count and order of the songs.
    QList<int> at;
    for (int i = 0; i < answer->items.size(); ++i) {
        if (auto* song = std::get_if<LibrarySong>(&answer->items[i])) {
            songs.append(std::move(*song));
            at.append(i);
        }
    }
    co_await source.attachLocalSongInfos(songs);
    qint64 bytes = 0;
    for (int i = 0; i < at.size(); ++i) {
        // A song without a local file, or with one of unknown size, adds nothing to the sum.
        if (songs.at(i).localSongInfo)
            bytes += songs.at(i).localSongInfo->fileSize.value_or(0);
        answer->items[at.at(i)] = std::move(songs[i]);
    }
    if (localMusic && self) {
        const QString size = formatByteSize(bytes, 2);
        self->m_pageInfo.pageSubTitle
            = QCoreApplication::translate("SongListLoader", "Total space occupied: %1").arg(size);
    }
    co_return answer;
}

QCoro::Task<bool> SongListLoader::load(LoadKind kind, QString regenerateId)
{
    QPointer<SongListLoader> self(this);
    // Taking a new number is what outdates every load still running.
    const quint64 request = ++m_lastRequest;
    int page = 1;
    int size = m_pageSize;
    int skip = 0;
    switch (kind) {
    case LoadKind::nextPage:
        // With 70 rows and a page size of 50 this asks for page 2 and skips its first 20 rows, so
        // the list goes on at row 71.
        page = this->page();
        skip = rowCount() % m_pageSize;
        break;
    case LoadKind::firstPage:
        break;
    case LoadKind::wholeList:
        size = 0;
        break;
    case LoadKind::loadedSongs:
    case LoadKind::loadedPages:
        // One query as page 1, rounded up past the rows held: 100 rows at 50 a page ask for 150,
        // and 70 rows ask for 100.
        size = this->page() * m_pageSize;
        break;
    case LoadKind::starredRefresh:
        size = 0;
        break;
    case LoadKind::regenerate:
        break;
    }
    std::optional<SongSourceOperation> operation;
    if (kind == LoadKind::starredRefresh)
        operation = SongSourceOperation::starredRefresh;
    m_waiting = true;
    m_error.clear();
    if (onStateChanged)
        onStateChanged(LoadingState::loading);
    updateStatus();
    std::optional<PagedList<SongListItem>> answer;
    // The failure is kept until after the check below, so an outdated load cannot put its error on
    // a list that a newer one is filling.
    std::exception_ptr failure;
    try {
        answer = co_await fetchSourceSongs(page, size, false, operation, regenerateId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is tested first because the number is read through it. An outdated load leaves
    // m_waiting alone, as that flag now belongs to the newer load.
    if (!self || request != self->m_lastRequest)
        co_return false;
    m_waiting = false;
    // The rows and m_hasMore stay as they were, so retry() can carry on from the same place.
    if (failure) {
        m_error = taskFailureText(failure);
        logWarning(u"加载歌曲列表失败："_s + m_error);
        updateStatus();
        co_return false;
    }
    if (!answer) {
        // A refresh the server could not answer leaves the list as it was.
        if (kind != LoadKind::starredRefresh)
            m_hasMore = false;
        updateStatus();
        co_return false;
    }
    applyAnswer(kind, page, skip, std::move(*answer));
    co_return true;
}

void SongListLoader::applyAnswer(LoadKind kind, int page, int skip, PagedList<SongListItem> answer)
{
    // A view that asks for more while it is told of the new rows would start
    // the next page inside this one.
    const QScopedValueRollback applying(m_applying, true);
    // Must come before the items are moved out on the next line, because it counts them.
    m_hasMore = hasMorePages(answer);
    QList<SongListRow> rows = rowsOf(std::move(answer.items));
    if (kind == LoadKind::nextPage) {
        // Drops the rows already held. The bound covers a page shorter than the overlap: 15 rows
        // with a skip of 20 leave none.
        rows.remove(0, std::min(skip, int(rows.size())));
        // A page that adds nothing new is the end, or the view would ask it for ever.
        if (rows.isEmpty())
            m_hasMore = false;
        appendRows(std::move(rows));
    } else if (kind == LoadKind::loadedSongs) {
        // The rows that stay keep their place in the view and their selection.
        QSet<QString> selected;
        for (const SongListRow& old : this->rows()) {
            if (old.selected)
                selected.insert(songListItemKey(old).toString());
        }
        for (SongListRow& row : rows)
            row.selected = selected.contains(songListItemKey(row).toString());
        assign(std::move(rows), songListItemKey);
    } else {
        // No selection is carried over here, unlike in the branch above.
        clear();
        appendRows(std::move(rows));
    }
    // A missing or zero total falls back to the number of rows.
    m_total = answer.total && *answer.total != 0 ? int(*answer.total) : rowCount();
    updateStatus();
    if (page == 1 && kind != LoadKind::loadedSongs && onStateChanged)
        onStateChanged(rowCount() > 0 ? LoadingState::success : LoadingState::empty);
}

// The new number makes a running load drop its answer instead of overwriting these rows. That load
// then returns early and would never clear m_waiting, so it is cleared here.
void SongListLoader::setSongListItems(QList<SongListItem> items)
{
    ++m_lastRequest;
    m_waiting = false;
    clear();
    appendRows(rowsOf(std::move(items)));
    updateStatus();
}

void SongListLoader::setSongListItems(QList<SongListItem> items, bool more)
{
    // As a list that was never paged: the view asks for pages only while the
    // source holds more.
    m_hasMore = true;
    // Set before the rows go in, since a view may ask canFetchMore() as soon as they appear.
    m_started = more;
    m_error.clear();
    setSongListItems(std::move(items));
}

// The order is the priority: a running load hides an old error, and an error hides the end of the
// list, so a retry can still be offered.
void SongListLoader::updateStatus()
{
    if (m_waiting)
        setStatus(Status::loading);
    else if (!m_error.isEmpty())
        setStatus(Status::failed, m_error);
    else if (!m_hasMore)
        setStatus(Status::end);
    else
        setStatus(Status::idle);
}

// The list is flat, so a valid parent has no rows to fetch. An error blocks further pages until
// retry() or another load clears it, which keeps the view from repeating a failing request.
bool SongListLoader::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_started && m_hasMore && !m_waiting && !m_applying && m_error.isEmpty();
}

void SongListLoader::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    startTask<QObject*, bool>(this, loadNextSongPage(), [](bool) {});
}

// An empty list starts over from the first page; otherwise the failed page is asked for again,
// worked out from the rows held.
void SongListLoader::retry()
{
    if (m_error.isEmpty())
        return;
    m_error.clear();
    if (rowCount() == 0)
        startTask<QObject*, bool>(this, reloadFromStart(), [](bool) {});
    else
        startTask<QObject*, bool>(this, loadNextSongPage(), [](bool) {});
}

void SongListLoader::reload()
{
    // Opens paging too, so the view may go on after the first page.
    m_started = true;
    startTask<QObject*, bool>(this, reloadFromStart(), [](bool) {});
}
