#pragma once

#include "library/LibraryRows.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The page size of a song list by the type of its source: a folder's songs
// come 1000 at a time, a genre's 200, every other list 100.
int songListPageSize(const QString& sourceType);

// The paging loader of the song lists: loads page after page of the list's
// source and appends them. The source addresses a page as the rows from
// page size x (page - 1) on; the loader keeps count of the rows it holds, so a
// page that was loaded with another size (the short first page of a refresh)
// is followed by the rows right after it.
class SongListLoader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool reloading READ reloading NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
public:
    using Fetcher = std::function<QCoro::Task<PagedList<LibrarySong>>(int page, int pageSize)>;
    static constexpr int refreshPageSize = 20;

    SongListLoader(Fetcher fetch, int pageSize, QObject* parent = nullptr);

    const QList<LibrarySong>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    int page() const { return m_page; }
    int pageSize() const { return m_pageSize; }
    bool hasMore() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    // The full-screen loading state of an emptied list.
    bool reloading() const { return m_reloading; }

    // The next page, appended; does nothing while a load runs or at the end.
    // Answers whether the page came.
    QCoro::Task<bool> loadMore();
    // Empties the list and loads its first page again.
    QCoro::Task<bool> reload();
    // The pull-to-refresh: the first 20 rows only, then the list goes on with
    // its own page size.
    QCoro::Task<bool> refresh();

Q_SIGNALS:
    void rowsChanged();
    void stateChanged();

private:
    QCoro::Task<bool> loadPage();

    Fetcher m_fetch;
    QList<LibrarySong> m_rows;
    int m_page = 1;
    int m_pageSize;
    bool m_hasMore = true;
    bool m_loading = false;
    bool m_failed = false;
    bool m_reloading = false;
    // Bumped by every reload; a page of an earlier list is dropped.
    quint64 m_generation = 0;
};
