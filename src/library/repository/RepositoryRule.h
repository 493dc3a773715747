#pragma once

#include "core/Log.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <concepts>
#include <exception>
#include <functional>
#include <optional>

class MusicServerClient;

// Does an operation ask the server (its record is in direct mode, or the caller
// forces it) rather than answer from the library database?
bool shouldAskServer(const MusicServerClient& client, bool force);

// Logs a failed server call at level error as `prefix` followed by the error's
// (redacted) text, e.g. "songs error: ...".
void logServerFailure(const QString& prefix, const std::exception& error);
void logServerFailure(const QString& prefix, std::exception_ptr error);

// The page size of every whole-list fetch.
inline constexpr int serverPageSize = 500;
// No library has a million items behind one list; a server that keeps answering
// full pages past this is stuck and the loop stops with what it has.
inline constexpr int serverPageCap = 2000;

// One page request of the paging loop: answers page `page` (from 1) of `pageSize`
// items. Build it as a plain lambda that calls a free coroutine function with its
// captures passed by value, e.g.
//     [client, query](int page, int size) { return fetchSongPage(client, query, page, size); }
// never as a coroutine lambda: a coroutine lambda's captures live in the lambda
// object, which the std::function may move while the page is in flight.
template<class T> using PageFetcher = std::function<QCoro::Task<PagedList<T>>(int page, int pageSize)>;

// What makes two items the same for the repeated-page check; an empty key opts
// an item out of it.
template<class T> using PageItemKey = std::function<QString(const T&)>;

namespace repository_detail {
template<class T>
concept HasTextId = requires(const T& item)
{
    {
        item.id
        } -> std::convertible_to<QString>;
};
template<class T>
concept HasRemoveId = requires(const T& item)
{
    {
        item.removeId
        } -> std::convertible_to<std::optional<QString>>;
};

// The item's id, with a playlist entry's remove id so that a playlist that holds
// the same song many times is not taken for a repeated page.
template<class T> PageItemKey<T> defaultPageKey()
{
    if constexpr (HasTextId<T>) {
        return [](const T& item) {
            QString key = item.id;
            if constexpr (HasRemoveId<T>) {
                if (item.removeId)
                    key += u'\x1f' + *item.removeId;
            }
            return key;
        };
    } else {
        return {};
    }
}

// Logs why the loop stopped before the server ran out of pages.
void logPagingStop(const QString& why, int page);
} // namespace repository_detail

// The paging loop: pages of `pageSize` from page 1 upward, one after the other.
// After each answer:
//   1. a page without items ends the loop;
//   2. a page whose item keys are exactly those of the page before ends the loop
//      without adding them (a server that ignores the page number);
//   3. the page's items are appended;
//   4. an answer whose page size is 0 ends the loop (the whole list in one page);
//   5. with a total: page x page size >= total ends the loop;
//   6. with `shortPageEnds` (a server known to fill every page but the last),
//      a page with fewer items than its page size ends the loop; a server that
//      caps its pages below the asked size is paged on;
//   7. after `pageCap` pages the loop ends with a warning.
// A failing page request propagates to the caller, with nothing returned.
template<class T>
QCoro::Task<QList<T>> collectAllPages(PageFetcher<T> fetch, int pageSize = serverPageSize, int pageCap = serverPageCap,
    PageItemKey<T> key = repository_detail::defaultPageKey<T>(), bool shortPageEnds = true)
{
    QList<T> all;
    QStringList previousKeys;
    for (int page = 1;; ++page) {
        if (page > pageCap) {
            repository_detail::logPagingStop(QStringLiteral("page cap reached"), page - 1);
            break;
        }
        QCoro::Task<PagedList<T>> request = fetch(page, pageSize);
        PagedList<T> answer = co_await std::move(request);
        if (answer.items.isEmpty())
            break;
        if (key) {
            QStringList keys;
            keys.reserve(answer.items.size());
            bool keyed = true;
            for (const T& item : std::as_const(answer.items)) {
                QString itemKey = key(item);
                if (itemKey.isEmpty()) {
                    keyed = false;
                    break;
                }
                keys.append(std::move(itemKey));
            }
            if (keyed && page > 1 && keys == previousKeys) {
                repository_detail::logPagingStop(QStringLiteral("repeated page"), page);
                break;
            }
            previousKeys = keyed ? std::move(keys) : QStringList();
        }
        const qsizetype received = answer.items.size();
        all.append(std::move(answer.items));
        if (answer.pageSize == 0)
            break;
        if (answer.total && qint64(page) * answer.pageSize >= *answer.total)
            break;
        if (shortPageEnds && received < answer.pageSize)
            break;
    }
    co_return all;
}

// The combined result of a whole-list fetch: total 0, page 1, page size 0.
template<class T> PagedList<T> wholeListPage(QList<T> items)
{
    PagedList<T> list;
    list.items = std::move(items);
    list.total = 0;
    list.page = 1;
    list.pageSize = 0;
    return list;
}
