/*
 * Drives the download manager page from two sources: the stored tasks, read through the download
 * queue, and the live task published on the event bus. A download count event reloads the whole
 * list, while a progress event rewrites only one row's status line. Each action changes the stored
 * tasks, drops the live task where it no longer applies, refreshes the queue and then reloads the
 * list. The actions are coroutines, and the model may be destroyed while one waits.
 */
#include "home/DownloadManagerModel.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/LibraryDeletions.h"
#include "library/repository/LibraryRepository.h"
#include "playback/DownloadQueue.h"
#include "servers/MusicServerClient.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

QString downloadStatusText(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::pending:
        return QCoreApplication::translate("DownloadManagerModel", "Pending");
    case DownloadStatus::downloading:
        return QCoreApplication::translate("DownloadManagerModel", "Downloading");
    case DownloadStatus::paused:
        return QCoreApplication::translate("DownloadManagerModel", "Paused");
    case DownloadStatus::failed:
        return QCoreApplication::translate("DownloadManagerModel", "Failed");
    case DownloadStatus::completed:
        return QCoreApplication::translate("DownloadManagerModel", "Completed");
    }
    return {};
}

// The live task counts only if its id matches the stored one; its status then replaces the stored
// status, which may lag behind.
QString downloadStatusLine(const DownloadTask& stored, const DownloadTask* current)
{
    if (!current || current->id != stored.id)
        return downloadStatusText(stored.status);
    const DownloadStatus status = current->status;
    // A total of zero during a download is shown as the server still transcoding.
    if (status == DownloadStatus::downloading && current->totalBytes == 0)
        return QCoreApplication::translate("DownloadManagerModel", "Server is transcoding...");
    // A negative total means that no share can be worked out. Past this point the total is above
    // zero, so the division is sound.
    if (current->totalBytes == -1 || status != DownloadStatus::downloading || current->totalBytes < 0)
        return downloadStatusText(status);
    // With 1,500,000 of 6,000,000 bytes the line reads "Downloading 25.00%".
    const double share = double(current->downloadedBytes) / double(current->totalBytes) * 100.0;
    return downloadStatusText(status) + u' ' + QString::number(share, 'f', 2) + u'%';
}

namespace {

// Pending counts as active, so the toggle actions pause a waiting task instead of resuming it.
bool isActive(DownloadStatus status)
{
    return status == DownloadStatus::downloading || status == DownloadStatus::pending;
}

QList<RowListModel<DownloadRow>::Role> downloadRoles()
{
    return {
        { "songId", [](const DownloadRow& r) { return r.task.id; } },
        { "title", [](const DownloadRow& r) { return r.task.title; } },
        { "statusLine", [](const DownloadRow& r) { return r.statusLine; } },
        { "active", [](const DownloadRow& r) { return isActive(r.task.status); } },
    };
}

} // namespace

DownloadManagerModel::DownloadManagerModel(DownloadManagerContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_rows(new RowListModel<DownloadRow>(downloadRoles(), this))
{
    // The bus is optional; without it the list changes only through reloads. Both handlers capture
    // this, which is why the subscriptions are held as members.
    if (EventBus* bus = m_context.bus) {
        m_counts = bus->on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) {
            if (event.kind == BackgroundTaskType::downloadAudio)
                reload();
        });
        m_progress = bus->on<std::shared_ptr<DownloadTask>>([this](const std::shared_ptr<DownloadTask>& task) {
            if (task)
                applyProgress(*task);
        });
    }
}

DownloadManagerModel::~DownloadManagerModel() = default;

// Can be null, so each action checks the result before using it.
DownloadQueue* DownloadManagerModel::queue() const
{
    return m_context.stores.downloadQueue();
}

void DownloadManagerModel::toast(const QString& text) const
{
    m_context.prompts.showTextToast(text);
}

bool DownloadManagerModel::anyActive() const
{
    for (const DownloadRow& row : m_rows->rows()) {
        if (isActive(row.task.status))
            return true;
    }
    return false;
}

void DownloadManagerModel::applyProgress(const DownloadTask& task)
{
    // Remembered even when no row has this id yet, so that setTasks can show the live status once
    // the row arrives.
    m_current = task;
    const int at = m_rows->indexWhere([&](const DownloadRow& row) { return row.task.id == task.id; });
    if (at < 0)
        return;
    DownloadRow row = m_rows->at(at);
    // Only the line changes. The row's stored task keeps its status, so anyActive is unaffected
    // and changed need not be emitted.
    row.statusLine = downloadStatusLine(row.task, &task);
    m_rows->setRow(at, std::move(row));
}

void DownloadManagerModel::setTasks(QList<DownloadTask> tasks)
{
    QList<DownloadRow> rows;
    rows.reserve(tasks.size());
    for (DownloadTask& task : tasks) {
        // Must be worked out before the task is moved into the row.
        const QString line = downloadStatusLine(task, m_current ? &*m_current : nullptr);
        rows.append({ std::move(task), line });
    }
    // A row whose status changed keeps its place in the view; only its texts change.
    m_rows->assign(std::move(rows), [](const DownloadRow& row) { return QVariant(row.task.id); });
    // anyActive and empty are computed from the rows, so their readers have to be told after each
    // new list.
    Q_EMIT changed();
}

// The engine is reset only when it was working on this song; pausing or removing another task
// leaves the running download alone.
void DownloadManagerModel::forgetCurrentIf(const QString& songId)
{
    if (m_current && m_current->id == songId) {
        m_current.reset();
        if (DownloadQueue* downloads = queue())
            downloads->resetDownloadEngine();
    }
}

// Like the other invokable actions, this returns nothing to the caller; the outcome shows in the
// list once the coroutine has run.
void DownloadManagerModel::reload()
{
    startTask(this, reloadTasks(), u"加载下载任务失败："_s);
}

void DownloadManagerModel::toggleAllDownloads()
{
    startTask(this, toggleAll(), u"切换下载任务失败："_s);
}

void DownloadManagerModel::cancelAllDownloads()
{
    startTask(this, cancelAll(), u"取消下载任务失败："_s);
}

void DownloadManagerModel::toggleDownloadTask(const QString& songId)
{
    // The coroutine takes the id by value, so it does not depend on the caller's string after its
    // first wait.
    startTask(this, toggleTask(songId), u"切换下载任务失败："_s);
}

void DownloadManagerModel::removeDownloadTask(const QString& songId)
{
    startTask(this, removeTask(songId), u"删除下载任务失败："_s);
}

QCoro::Task<void> DownloadManagerModel::reloadTasks()
{
    // The QPointer turns null when the model is destroyed, so it is tested after a wait before
    // members are touched again.
    QPointer<DownloadManagerModel> self(this);
    DownloadQueue* downloads = queue();
    // Without a queue the present rows stay as they are.
    if (!downloads)
        co_return;
    QList<DownloadTask> tasks = co_await downloads->listDownloadTasks();
    if (!self)
        co_return;
    setTasks(std::move(tasks));
}

QCoro::Task<void> DownloadManagerModel::toggleAll()
{
    QPointer<DownloadManagerModel> self(this);
    DownloadQueue* downloads = queue();
    if (!downloads || empty()) {
        toast(QCoreApplication::translate("DownloadManagerModel", "No download task"));
        co_return;
    }
    // One active task is enough to pause everything: with one pending and three paused, the action
    // pauses. Only when none is active does it resume them all.
    if (!anyActive()) {
        co_await downloads->resumeDownloadTasks(std::nullopt);
    } else {
        co_await downloads->pauseDownloadTasks(std::nullopt);
        if (!self)
            co_return;
        // Otherwise the reload would lay the old live "Downloading" status over a row that is now
        // paused.
        m_current.reset();
        downloads->resetDownloadEngine();
    }
    // The queue is refreshed before the list is read again, so the rows show the state after both
    // steps.
    co_await downloads->refreshDownloadQueue();
    if (!self)
        co_return;
    co_await reloadTasks();
}

QCoro::Task<void> DownloadManagerModel::cancelAll()
{
    QPointer<DownloadManagerModel> self(this);
    DownloadQueue* downloads = queue();
    // The tasks of the current library's songs; none without a current server.
    const std::shared_ptr<MusicServerClient> client = m_context.server.client();
    LibraryRepository* repository = m_context.library.repository();
    if (!downloads || empty() || !client || !repository) {
        toast(QCoreApplication::translate("DownloadManagerModel", "No download task"));
        co_return;
    }
    // Deletes by library section and server id, so tasks that belong to another server stay.
    co_await deleteLibraryDownloadTasks(repository->database(), client->sectionId(), client->server().id);
    if (!self)
        co_return;
    // Unconditional, unlike in forgetCurrentIf: the live task is dropped whichever song it belongs
    // to.
    m_current.reset();
    downloads->resetDownloadEngine();
    co_await downloads->refreshDownloadQueue();
    if (!self)
        co_return;
    co_await reloadTasks();
}

QCoro::Task<void> DownloadManagerModel::toggleTask(QString songId)
{
    QPointer<DownloadManagerModel> self(this);
    DownloadQueue* downloads = queue();
    // An id without a row ends the action silently.
    const int at = m_rows->indexWhere([&](const DownloadRow& row) { return row.task.id == songId; });
    if (!downloads || at < 0)
        co_return;
    // Decided by the stored status in the row, not by the live one.
    if (isActive(m_rows->at(at).task.status)) {
        co_await downloads->pauseDownloadTasks(songId);
        if (!self)
            co_return;
        forgetCurrentIf(songId);
    } else {
        co_await downloads->resumeDownloadTasks(songId);
    }
    co_await downloads->refreshDownloadQueue();
    if (!self)
        co_return;
    co_await reloadTasks();
}

QCoro::Task<void> DownloadManagerModel::removeTask(QString songId)
{
    QPointer<DownloadManagerModel> self(this);
    DownloadQueue* downloads = queue();
    if (!downloads)
        co_return;
    // Needs no row in the list, so a task the page has not loaded yet can be removed too. The
    // deletion comes before the engine reset and the queue refresh, so neither runs while the task
    // is still stored.
    co_await downloads->deleteDownloadTask(songId);
    if (!self)
        co_return;
    forgetCurrentIf(songId);
    co_await downloads->refreshDownloadQueue();
    if (!self)
        co_return;
    co_await reloadTasks();
}
