#pragma once

#include "core/Enums.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class LibraryDatabase;
class SqlRow;

// One row of download_task; also published on the event bus as
// std::shared_ptr<DownloadTask> while it downloads.
struct DownloadTask
{
    // The song's row id: one task per song.
    QString id;
    QString title;
    AudioQuality quality = AudioQuality::origin;
    // "" until resolved; never with a credential in it.
    QString downloadUrl;
    QString suffix;
    QDateTime createTime;
    qint64 downloadedBytes = 0;
    // 0 until known; -1 when no length was reported.
    qint64 totalBytes = 0;
    // Stored as its index. Only pending, paused and failed are ever written:
    // downloading lives in the runner's copy, and a finished task is deleted.
    DownloadStatus status = DownloadStatus::pending;

    bool operator==(const DownloadTask&) const = default;
};

// The URL without its user info and without the values of the query keys that
// carry credentials: what may be stored or shown.
QString urlWithoutCredentials(const QString& url);

// The table's own statements, all with bound arguments.
namespace downloadtasks {

// The oldest pending (or downloading) task.
QCoro::Task<std::optional<DownloadTask>> next(LibraryDatabase& db);
// Every task, by status and age.
QCoro::Task<QList<DownloadTask>> list(LibraryDatabase& db);
QCoro::Task<int> count(LibraryDatabase& db);
// One batch; a task of a song that already has one is left as it is. Answers
// the number of statements.
QCoro::Task<int> insert(LibraryDatabase& db, QList<DownloadTask> tasks);
// Writes every column (the URL without credentials); true when a row changed.
QCoro::Task<bool> update(LibraryDatabase& db, DownloadTask task);
QCoro::Task<bool> remove(LibraryDatabase& db, QString id);
// Pending tasks (or the one of that id) become paused; answers rows changed.
QCoro::Task<int> pause(LibraryDatabase& db, std::optional<QString> id);
// Paused and failed tasks (or the one of that id) become pending.
QCoro::Task<int> resume(LibraryDatabase& db, std::optional<QString> id);
// Rewrites stored URLs that still carry a credential; answers rows changed.
QCoro::Task<int> scrubStoredUrls(LibraryDatabase& db);

DownloadTask fromRow(const SqlRow& row);

} // namespace downloadtasks
