/*
 * Loads a song list page by page through a fetch function and appends the rows. The number of rows
 * held decides which page comes next, and a generation number lets a reload overtake a fetch still
 * under way. Rows and flags are changed before the signals that announce them.
 */
#include "shell/SongListLoader.h"

#include "core/Log.h"
#include "core/ViewModelTask.h"

#include <QPointer>

using namespace Qt::StringLiterals;

int songListPageSize(const QString& sourceType)
{
    if (sourceType == u"folder"_s)
        return 1000;
    if (sourceType == u"genre"_s)
        return 200;
    return 100;
}

// loadPage divides by the page size, so zero or less becomes 100.
SongListLoader::SongListLoader(Fetcher fetch, int pageSize, QObject* parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
    , m_pageSize(pageSize > 0 ? pageSize : 100)
{
}

QCoro::Task<bool> SongListLoader::loadMore()
{
    if (m_loading || !m_hasMore)
        co_return false;
    const bool ok = co_await loadPage();
    co_return ok;
}

QCoro::Task<bool> SongListLoader::reload()
{
    // Makes a fetch still under way outdated, which is why m_loading can be cleared although that
    // fetch has not ended.
    ++m_generation;
    m_rows.clear();
    m_page = 1;
    m_hasMore = true;
    m_loading = false;
    m_reloading = true;
    Q_EMIT rowsChanged();
    Q_EMIT stateChanged();
    const bool ok = co_await loadPage();
    co_return ok;
}

QCoro::Task<bool> SongListLoader::refresh()
{
    QPointer<SongListLoader> self(this);
    // The small size holds only for this reload; the list's own size is put back whether the page
    // came or not.
    const int ownSize = m_pageSize;
    m_pageSize = refreshPageSize;
    const bool ok = co_await reload();
    if (self)
        self->m_pageSize = ownSize;
    co_return ok;
}

QCoro::Task<bool> SongListLoader::loadPage()
{
    QPointer<SongListLoader> self(this);
    const quint64 generation = m_generation;
    const int size = m_pageSize;
    // The page that holds the first row not loaded yet, and how many of its
    // rows are here already.
    const int held = int(m_rows.size());
    // With 20 rows held and size 100 this asks for page 1 and skips 20 rows, appending the other
    // 80. With 200 held it asks for page 3 and skips none.
    const int page = held / size + 1;
    const int skip = held % size;
    m_loading = true;
    m_failed = false;
    Q_EMIT stateChanged();
    std::optional<PagedList<LibrarySong>> answer;
    // Kept here: a fetcher that is a coroutine lambda reads its captures from it
    // after the loader may have gone.
    const Fetcher fetch = m_fetch;
    try {
        QCoro::Task<PagedList<LibrarySong>> request = fetch(page, size);
        answer = co_await std::move(request);
    } catch (...) {
        logWarning(u"加载歌曲列表失败："_s + taskFailureText(std::current_exception()));
    }
    // An outdated fetch leaves the flags alone; they belong to the newer load now.
    if (!self || generation != self->m_generation)
        co_return false;
    m_loading = false;
    m_reloading = false;
    if (!answer) {
        // Rows and m_hasMore stay as they were, so loadMore can ask for the same page again.
        m_failed = true;
        Q_EMIT stateChanged();
        co_return false;
    }
    const QList<LibrarySong> items = answer->items;
    const int received = int(items.size());
    if (received > skip) {
        m_rows.append(items.mid(skip));
        Q_EMIT rowsChanged();
    }
    ++m_page;
    // A page without new rows ends the list even if the total promises more. Without a total, a
    // full page means there may be another.
    if (answer->total)
        m_hasMore = m_rows.size() < *answer->total && received > skip;
    else
        m_hasMore = received >= size;
    Q_EMIT stateChanged();
    co_return true;
}
