#pragma once

#include "browse/SongRows.h"
#include "browse/SongSource.h"
#include "shell/RowListModel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One row of a song list as the view reads it.
struct SongRowMarks
{
    // The current song of the queue, and the queue came from this list.
    bool current = false;
    // Current, and playback runs.
    bool playing = false;
    // Playable now: online, or its cache file is on disk.
    bool available = true;
    bool operator==(const SongRowMarks&) const = default;
};

// A song's row holds only its listed part (see ListedSong).
using SongListRowItem = std::variant<LibraryFolder, ListedSong>;

struct SongListRow
{
    SongListRowItem item;
    bool selected = false;
    SongRowMarks marks;
};

// The rows of a song list, loaded page by page from its source. A first page
// replaces the rows shown (they stay until it arrives), later pages are
// appended as inserted rows, and an event's changes are told row by row.
//
// Loads overlap: each one is numbered when it starts, and an answer is taken
// only from the newest. A reload or a whole-list load supersedes whatever runs;
// a next page is not asked while another load runs. The next page is worked
// out from the rows held, so a list that took rows of another count (the
// refresh of the loaded songs, the queue's fetch) continues right after them.
class SongListLoader : public RowListModel<SongListRow>
{
    Q_OBJECT
public:
    SongListLoader(SongListSource& source, PageInfo pageInfo, QObject* parent = nullptr);

    PageInfo& pageInfo() { return m_pageInfo; }
    const PageInfo& pageInfo() const { return m_pageInfo; }
    // The number of the next page, counted from 1.
    int page() const;
    int pageSize() const { return m_pageSize; }
    int total() const { return m_total; }
    bool hasMore() const { return m_hasMore; }
    bool isLoading() const { return m_waiting; }
    const QString& keyword() const { return m_keyword; }
    void setKeyword(QString keyword) { m_keyword = std::move(keyword); }
    const std::optional<LibraryFilter>& extraFilter() const { return m_extraFilter; }
    void setExtraFilter(std::optional<LibraryFilter> filter) { m_extraFilter = std::move(filter); }
    // The next generic song fetch asks the server even outside direct mode.
    void setForceServer(bool force) { m_forceServer = force; }
    // Told loading at the start of every load, success or empty when a first page ends.
    std::function<void(LoadingState)> onStateChanged;

    // The listed songs of the rows, in their order.
    QList<ListedSong> songs() const;
    // The row's part of a song, its repeated texts shared with the other rows.
    ListedSong listed(const LibrarySong& song) { return listedSong(song, &m_texts); }

    // The next page, appended; false when it was refused or answered none.
    QCoro::Task<bool> loadNextSongPage();
    // The first page again; the rows are replaced when it arrives.
    QCoro::Task<bool> reloadFromStart();
    // The whole list in one load (select all, the bulk actions); the page size
    // of later loads stays the list's own.
    QCoro::Task<bool> loadWholeList();
    // The loaded songs afresh after their local data changed: the rows held
    // and one page more, in one query.
    QCoro::Task<bool> reloadLoadedSongs();
    // The pages loaded so far afresh in one query, replacing the rows (a
    // playlist's refresh: the user keeps the part of the list already seen).
    QCoro::Task<bool> reloadLoadedPages();

    // The favourites afresh from the server, the whole list; the rows (and the
    // library's marks) stay as they are when the server cannot answer.
    QCoro::Task<bool> refreshStarred();
    // The daily recommendations drawn anew under the list id, replacing the rows.
    QCoro::Task<bool> regenerateRecommendations(QString listId);

    // One query for the source; the loader's rows are not touched. `operation`
    // replaces the one the source kind asks for.
    QCoro::Task<std::optional<PagedList<SongListItem>>> fetchSourceSongs(int page, int pageSize, bool random = false,
        std::optional<SongSourceOperation> operation = std::nullopt, QString regenerateId = {});
    // Puts these rows in place of the list's; the list then continues after them.
    void setSongListItems(QList<SongListItem> items);
    // As above for a list made anew: the view pages on through the source
    // after them only when `more` (the source then holds the rest).
    void setSongListItems(QList<SongListItem> items, bool more);
    static bool hasMorePages(const PagedList<SongListItem>& answer);

    // The view's paging.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void retry() override;
    void reload() override;
    // The view may ask for pages from now on (the controller's first load).
    void startPaging() { m_started = true; }

    const SongRowOptions& rowOptions() const { return m_options; }
    // The playing and availability marks of a song's row; asked for every row
    // before it is shown, and for every loaded row by refreshRowMarks.
    void setRowMarks(std::function<SongRowMarks(const ListedSong&)> marks) { m_rowMarks = std::move(marks); }
    // The marks of every loaded row again; only the rows whose marks changed
    // are told.
    void refreshRowMarks();

private:
    enum class LoadKind { nextPage, firstPage, wholeList, loadedSongs, loadedPages, starredRefresh, regenerate };
    QCoro::Task<bool> load(LoadKind kind, QString regenerateId = {});
    void applyAnswer(LoadKind kind, int page, int skip, PagedList<SongListItem> answer);
    void updateStatus();
    QList<SongListRow> rowsOf(QList<SongListItem> items);

    SongListSource& m_source;
    PageInfo m_pageInfo;
    SongRowOptions m_options;
    std::function<SongRowMarks(const ListedSong&)> m_rowMarks;
    SharedTexts m_texts;
    int m_pageSize;
    int m_total = 0;
    bool m_hasMore = true;
    bool m_forceServer = false;
    bool m_started = false;
    bool m_applying = false;
    QString m_keyword;
    std::optional<LibraryFilter> m_extraFilter;
    // The number of the newest load; an answer to an older one is dropped.
    quint64 m_lastRequest = 0;
    // The newest load's answer is still out.
    bool m_waiting = false;
    QString m_error;
};

// What makes two list rows the same row.
QVariant songListItemKey(const SongListRow& row);
