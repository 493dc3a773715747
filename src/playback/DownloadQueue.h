#pragma once

#include "core/Enums.h"
#include "library/CurrentLibrary.h"
#include "library/LibraryRows.h"
#include "playback/DownloadSources.h"
#include "playback/DownloadTask.h"
#include "playback/PlayingSong.h"
#include "preferences/SortTypeSettings.h"
#include "preferences/TransformSettings.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "servers/http/HttpRequest.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class AudioCacheStore;
class EventBus;
class HttpClient;
class LibraryRepository;
class MusicServerClient;

// What the download queue reaches outside itself. Without settings the
// defaults hold; without a cache store downloads go only to a chosen folder.
struct DownloadQueueContext
{
    // The current server's client downloads; the library holds the tasks.
    CurrentServer& server = CurrentServer::none();
    CurrentLibrary& library = CurrentLibrary::none();
    // No download runs without a usable network; none starts by itself on a mobile one.
    Connectivity& connectivity = Connectivity::none();
    DownloadSources& sources = DownloadSources::none();
    // A finished download of the song that plays now makes it play from the file.
    PlayingSong& playing = PlayingSong::none();
    // "transform_settings" and "sort_type_settings", read at each use.
    const AppSettings* settings = nullptr;
    // Its music folder is where downloads go when no folder was chosen.
    const AudioCacheStore* cache = nullptr;
    EventBus* bus = nullptr;
    // The downloader's client, shared with the play reporter's pre-fetch.
    HttpClient* http = nullptr;
    // The clock of the tasks' times; the system clock when empty.
    std::function<QDateTime()> clock;
    // The pause between two asks for the length of a file still being prepared.
    std::chrono::milliseconds lengthWaitInterval { 1000 };
};

// The download queue over the download_task table: one runner takes one task
// at a time, resolves its stream, waits for the server to know the length,
// writes the file under a unique name in the download folder, records it as the
// song's local file with lyrics and cover, and removes the task. UI thread.
class DownloadQueue : public QObject
{
    Q_OBJECT
    // The download tasks not yet done, as last counted.
    Q_PROPERTY(int pendingDownloadCount READ pendingDownloadCount NOTIFY pendingDownloadCountChanged)
public:
    explicit DownloadQueue(DownloadQueueContext context, QObject* parent = nullptr);
    ~DownloadQueue() override;

    // Once at start: stored addresses lose any credential an older version kept.
    QCoro::Task<void> prepare();

    QCoro::Task<int> enqueueDownloads(QList<LibrarySong> songs, AudioQuality quality);
    QCoro::Task<int> refreshDownloadQueue();
    QCoro::Task<void> autoDownloadSongs();
    // Cancels the running download; the runner marks its task failed and a
    // later refresh starts a new runner once the old one has stopped.
    void resetDownloadEngine();

    QCoro::Task<QList<DownloadTask>> listDownloadTasks();
    QCoro::Task<int> pauseDownloadTasks(std::optional<QString> id);
    QCoro::Task<int> resumeDownloadTasks(std::optional<QString> id);
    QCoro::Task<bool> deleteDownloadTask(QString id);

    // `url` is the address to fetch, credentials and all; the task only shows
    // it without them.
    QCoro::Task<bool> downloadWithRedirect(std::shared_ptr<HttpCancelToken> token, HttpHeaders headers, QString path,
        std::shared_ptr<DownloadTask> task, bool resolveRedirects, QString url);

    // The pattern with "{tl-reg}" left out, else " (2)", " (3)", ... : the first
    // that names no file.
    static QString uniqueDownloadPath(const QString& pattern);
    static DownloadTask taskFromSong(
        const LibrarySong& song, AudioQuality quality, AudioFormat transcodeFormat, const QDateTime& now);

    bool isDownloading() const { return m_downloading; }
    // A pass of the runner is under way (also one that a reset cancelled).
    bool isRunning() const { return m_passRunning || m_downloading; }
    // The task the runner works on, or null.
    std::shared_ptr<DownloadTask> runningTask() const { return m_running; }

    int pendingDownloadCount() const { return m_pendingCount; }

    static constexpr int lengthAttempts = 30;
    static constexpr std::chrono::milliseconds progressInterval { 100 };

Q_SIGNALS:
    void pendingDownloadCountChanged();

private:
    QCoro::Task<void> runDownloadQueue(quint64 generation);
    void startRunner();
    QCoro::Task<int> publishCount();
    void publishTask(const std::shared_ptr<DownloadTask>& task);
    LibraryRepository* library() const;
    TransformSettings transform() const;

    DownloadQueueContext m_context;
    bool m_downloading = false;
    // A pass is between its start and its end.
    bool m_passRunning = false;
    // A refresh came while a cancelled pass was still finishing.
    bool m_restartWanted = false;
    // Raised by every reset: a pass of an older generation starts no other.
    quint64 m_generation = 0;
    std::shared_ptr<HttpCancelToken> m_cancelToken;
    std::shared_ptr<DownloadTask> m_running;
    int m_pendingCount = 0;
};
