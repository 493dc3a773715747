/*
 * Keeps download tasks as rows of one table and strips credentials from their addresses. Tasks are
 * turned into rows and back by a pair of functions that share one column order, and the write path
 * passes each address through the credential filter. The statements drive a task by its status
 * number: fetching the next one takes 0 and 1, pausing sets 2, and resuming sets 0 again.
 * Addresses stored earlier can be passed through the same filter in one sweep.
 */
#include "playback/DownloadTask.h"

#include "core/Redact.h"
#include "library/db/LibraryDatabase.h"

#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Text that does not parse as a URL comes back empty instead of unchanged, since no credential
// could be located in it. Otherwise the user info goes, and each query pair with a secret key is
// dropped whole: if only b is secret, "a=1&b=2" becomes "a=1".
QString urlWithoutCredentials(const QString& text)
{
    if (text.isEmpty())
        return text;
    QUrl url(text);
    if (!url.isValid())
        return QString();
    url.setUserInfo(QString());
    if (url.hasQuery()) {
        const QUrlQuery query(url);
        QUrlQuery kept;
        for (const auto& [key, value] : query.queryItems(QUrl::FullyEncoded)) {
            // The key is decoded for the check, so one written with percent escapes is still
            // recognised; the kept pair goes back in its encoded form.
            if (!isSecretQueryKey(QUrl::fromPercentEncoding(key.toUtf8())))
                kept.addQueryItem(key, value);
        }
        url.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
        // A null query also removes the "?", which an empty but present query would leave at the
        // end.
        if (kept.isEmpty())
            url.setQuery(QString());
    }
    return url.toString(QUrl::FullyEncoded);
}

namespace downloadtasks {

namespace {

const QString selectAll = u"SELECT _id, title, quality, download_url, suffix, create_time, downloaded_bytes, "
                          "total_bytes, download_status FROM download_task"_s;
// Starts with a space because it is appended directly to other SQL. Status comes before age, so an
// older task of a higher status still sorts after a newer one of a lower status.
const QString byStatusAndAge = u" ORDER BY download_status, create_time"_s;
const QString table = u"download_task"_s;

// The order here must match the values in toRow and the nine placeholders in insert; a new column
// has to be added in all three, and in selectAll and fromRow to be read back.
const QStringList& columns()
{
    static const QStringList list { u"_id"_s, u"title"_s, u"quality"_s, u"download_url"_s, u"suffix"_s,
        u"create_time"_s, u"downloaded_bytes"_s, u"total_bytes"_s, u"download_status"_s };
    return list;
}

// Filtering the address here covers both insert and update, so neither caller has to clean it
// first.
SqlArgs toRow(const DownloadTask& task)
{
    return { task.id, task.title, enumIndex(task.quality), urlWithoutCredentials(task.downloadUrl), task.suffix,
        task.createTime.toMSecsSinceEpoch(), task.downloadedBytes, task.totalBytes, enumIndex(task.status) };
}

} // namespace

DownloadTask fromRow(const SqlRow& row)
{
    DownloadTask task;
    task.id = row.text(u"_id");
    task.title = row.text(u"title");
    task.quality = enumFromIndex<AudioQuality>(int(row.integer(u"quality"))).value_or(AudioQuality::origin);
    task.downloadUrl = row.text(u"download_url");
    task.suffix = row.text(u"suffix");
    task.createTime = QDateTime::fromMSecsSinceEpoch(row.integer(u"create_time"));
    task.downloadedBytes = row.integer(u"downloaded_bytes");
    task.totalBytes = row.integer(u"total_bytes");
    const qint64 status = row.integer(u"download_status", 3);
    // An index outside the enum reads as failed, so a damaged row is shown as such instead of as a
    // task ready to run.
    task.status = enumFromIndex<DownloadStatus>(int(status)).value_or(DownloadStatus::failed);
    return task;
}

// Reads without claiming: the row keeps its status, so a second call returns the same task until
// it is updated, paused or removed.
QCoro::Task<std::optional<DownloadTask>> next(LibraryDatabase& db)
{
    const QString sql = selectAll + u" WHERE download_status in (?, ?)"_s + byStatusAndAge + u" LIMIT 1"_s;
    const SqlArgs args { 0, 1 };
    const SqlRows rows = co_await db.query(sql, args);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return fromRow(rows.first());
}

QCoro::Task<QList<DownloadTask>> list(LibraryDatabase& db)
{
    const SqlRows rows = co_await db.query(selectAll + byStatusAndAge);
    QList<DownloadTask> tasks;
    tasks.reserve(rows.size());
    for (const SqlRow& row : rows)
        tasks.append(fromRow(row));
    co_return tasks;
}

// Counts the paused and failed rows too, not just those that next would take.
QCoro::Task<int> count(LibraryDatabase& db)
{
    const QString sql = u"SELECT COUNT(*) AS n FROM download_task"_s;
    const SqlRows rows = co_await db.query(sql);
    co_return rows.isEmpty() ? 0 : int(rows.first().integer(u"n"));
}

QCoro::Task<int> insert(LibraryDatabase& db, QList<DownloadTask> tasks)
{
    if (tasks.isEmpty())
        co_return 0;
    // OR IGNORE keeps the existing row when the id is already present, along with its progress and
    // status.
    const QString sql
        = u"INSERT OR IGNORE INTO download_task (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(columns().join(u", "_s));
    DatabaseBatch batch;
    for (const DownloadTask& task : tasks)
        batch.execute(sql, toRow(task));
    // Taken before the batch is moved away. Ignored rows count as well: three tasks, one of them
    // already stored, give 3.
    const int statements = batch.size();
    co_await db.commit(std::move(batch));
    co_return statements;
}

// The task is taken by value so that it outlives the suspension at the database call. False means
// that no row has this id, for example because the task was deleted meanwhile; no new row is
// created.
QCoro::Task<bool> update(LibraryDatabase& db, DownloadTask task)
{
    const SqlCondition where { u"_id = ?"_s, { task.id } };
    const int changed = co_await db.update(table, columns(), toRow(task), where);
    co_return changed > 0;
}

QCoro::Task<bool> remove(LibraryDatabase& db, QString id)
{
    const SqlCondition where { u"_id = ?"_s, { id } };
    const int removed = co_await db.remove(table, where);
    co_return removed > 0;
}

QCoro::Task<int> pause(LibraryDatabase& db, std::optional<QString> id)
{
    const SqlCondition where
        = id ? SqlCondition { u"_id = ?"_s, { *id } } : SqlCondition { u"download_status in (?, ?)"_s, { 0, 1 } };
    const QStringList column { u"download_status"_s };
    const SqlArgs value { 2 };
    co_return co_await db.update(table, column, value, where);
}

QCoro::Task<int> resume(LibraryDatabase& db, std::optional<QString> id)
{
    const SqlCondition where
        = id ? SqlCondition { u"_id = ?"_s, { *id } } : SqlCondition { u"download_status in (?, ?)"_s, { 2, 3 } };
    const QStringList column { u"download_status"_s };
    const SqlArgs value { 0 };
    co_return co_await db.update(table, column, value, where);
}

QCoro::Task<int> scrubStoredUrls(LibraryDatabase& db)
{
    const QString sql = u"SELECT _id, download_url FROM download_task WHERE download_url <> ''"_s;
    const SqlRows rows = co_await db.query(sql);
    DatabaseBatch batch;
    for (const SqlRow& row : rows) {
        const QString stored = row.text(u"download_url");
        const QString clean = urlWithoutCredentials(stored);
        // Rows that the filter leaves unchanged are not written, so a repeated run finds nothing
        // to do. A stored text that is no valid URL is replaced by an empty one.
        if (clean != stored)
            batch.update(u"download_task"_s, { u"download_url"_s }, { clean },
                SqlCondition { u"_id = ?"_s, { row.text(u"_id") } });
    }
    const int changed = batch.size();
    if (!batch.isEmpty())
        co_await db.commit(std::move(batch));
    co_return changed;
}

} // namespace downloadtasks
