#pragma once

#include "core/Subscription.h"
#include "home/LocalSongStores.h"
#include "library/CurrentLibrary.h"
#include "playback/DownloadTask.h"
#include "servers/CurrentServer.h"
#include "shell/RowListModel.h"
#include "shell/UserPrompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class DownloadQueue;
class EventBus;

// What the download manager works with. Cancel All deletes the tasks of the
// current server's songs from the current library.
struct DownloadManagerContext
{
    DownloadManagerContext() = default;
    DownloadManagerContext(
        CurrentLibrary& library, CurrentServer& server, LocalSongStores& stores, UserPrompts& prompts)
        : library(library)
        , server(server)
        , stores(stores)
        , prompts(prompts)
    {
    }

    CurrentLibrary& library = CurrentLibrary::none();
    CurrentServer& server = CurrentServer::none();
    LocalSongStores& stores = LocalSongStores::none();
    UserPrompts& prompts = UserPrompts::none();
    EventBus* bus = nullptr;
};

// One row of the manager: the stored task and the line under its title.
struct DownloadRow
{
    DownloadTask task;
    QString statusLine;
};

// "Pending", "Downloading", ... in the current language.
QString downloadStatusText(DownloadStatus status);
// The line under a task's title: its stored status, or, for the task the
// downloader works on, the live status with the share received.
QString downloadStatusLine(const DownloadTask& stored, const DownloadTask* current);

// The download manager page: every task of the download table with its status
// line, and the pause, resume and cancel actions. A progress report changes
// the one row it names; a change of the table's count brings the list to the
// table's new state row by row, so the view keeps its place.
class DownloadManagerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")
    Q_PROPERTY(ListModelBase* tasks READ tasks CONSTANT)
    Q_PROPERTY(bool anyActive READ anyActive NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
public:
    explicit DownloadManagerModel(DownloadManagerContext context, QObject* parent = nullptr);
    ~DownloadManagerModel() override;

    ListModelBase* tasks() const { return m_rows; }
    const QList<DownloadRow>& rows() const { return m_rows->rows(); }
    bool anyActive() const;
    bool empty() const { return m_rows->rows().isEmpty(); }
    const std::optional<DownloadTask>& currentDownload() const { return m_current; }

    // The whole table afresh.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggleAllDownloads();
    Q_INVOKABLE void cancelAllDownloads();
    Q_INVOKABLE void toggleDownloadTask(const QString& songId);
    Q_INVOKABLE void removeDownloadTask(const QString& songId);

    // The same, awaitable (tests).
    QCoro::Task<void> reloadTasks();
    QCoro::Task<void> toggleAll();
    QCoro::Task<void> cancelAll();
    QCoro::Task<void> toggleTask(QString songId);
    QCoro::Task<void> removeTask(QString songId);

    // What the bus subscription runs for each published task.
    void applyProgress(const DownloadTask& task);

Q_SIGNALS:
    void changed();

private:
    void setTasks(QList<DownloadTask> tasks);
    void forgetCurrentIf(const QString& songId);
    DownloadQueue* queue() const;
    void toast(const QString& text) const;

    DownloadManagerContext m_context;
    RowListModel<DownloadRow>* m_rows;
    std::optional<DownloadTask> m_current;
    Subscription m_counts;
    Subscription m_progress;
};
