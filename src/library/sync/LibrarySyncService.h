#pragma once

#include "core/Enums.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class EventBus;
class LibraryRepository;
class MusicServerClient;
class ServerConfig;

// What the synchronisation asks of the servers besides the current one's
// record: their status, the connection check, whether one is still configured
// and how its songs can be listed. The program's one reaches the network
// watcher and the server registry once the start-up made them.
class SyncServers
{
public:
    virtual ~SyncServers() = default;

    // Stores the server's status in its record; never fails. Null: the current one.
    virtual QCoro::Task<void> refreshServerStatus(MusicServerClient* client) = 0;
    // The network watcher's forced connection check.
    virtual QCoro::Task<void> checkServerConnection() = 0;
    // Is the server still configured? A library that was removed gets no writes.
    virtual bool serverRegistered(const QString& serverId) const = 0;
    // Can the client page through every song? A Subsonic server in the password
    // form cannot; its songs come album by album.
    virtual bool canListAllSongs(const MusicServerClient& client) const = 0;

    // One that refreshes and checks nothing, keeps every server and lists all songs.
    static SyncServers& none();
};

// What the synchronisation reads and uses outside itself.
struct LibrarySyncContext
{
    EventBus* bus = nullptr;
    // The record synchronised when no server is named.
    CurrentServer& server = CurrentServer::none();
    // Nothing is synchronised while the network is not usable.
    Connectivity& connectivity = Connectivity::none();
    SyncServers& servers = SyncServers::none();
    // "incrementalSync" of the data fetch settings; on without settings.
    const AppSettings* settings = nullptr;
    // The id of the next synchronisation; a random one when empty. Tests
    // number their runs.
    std::function<QString()> newSyncId;
};

// While it lives, no synchronisation work of its library starts or writes.
class LibrarySyncHold
{
public:
    LibrarySyncHold() = default;
    LibrarySyncHold(std::weak_ptr<QHash<QString, int>> holds, QString serverId);
    LibrarySyncHold(LibrarySyncHold&& other) noexcept;
    LibrarySyncHold& operator=(LibrarySyncHold&& other) noexcept;
    LibrarySyncHold(const LibrarySyncHold&) = delete;
    LibrarySyncHold& operator=(const LibrarySyncHold&) = delete;
    ~LibrarySyncHold();

    void release();

private:
    std::weak_ptr<QHash<QString, int>> m_holds;
    QString m_serverId;
};

// Copies a server library into the library database in the background: songs,
// albums, artists and playlists, one library at a time, with progress shown as
// background-task events. Everything runs on the UI thread.
class LibrarySyncService
{
public:
    // The repository outlives the service.
    LibrarySyncService(LibrarySyncContext context, LibraryRepository& repository);

    // The id of the running synchronisation; none while idle.
    const std::optional<QString>& syncId() const { return m_syncId; }
    bool isRunning() const { return m_syncId.has_value(); }
    bool isCancelled() const { return m_cancelled; }
    // Stops a running synchronisation at its next page, playlist or write. The
    // flag stays set until the next synchronisation starts.
    void cancel() { m_cancelled = true; }
    // Stops every synchronisation work of the server's library (a running
    // synchronisation, playlist step or playlist refresh) and waits until it
    // has ended, its last write included. Until the hold is released no work
    // of that library starts or writes; the library removal keeps it while it
    // deletes the rows and forgets the server.
    QCoro::Task<LibrarySyncHold> cancelLibraryAndWait(QString serverId);
    // Empties the running-task slot, so a new synchronisation may start at once.
    void clearSyncTask() { m_syncId.reset(); }

    // The server's library, or the current server's; its client, or the current
    // one. Refused while one runs or the network is not usable.
    QCoro::Task<void> syncLibrary(std::shared_ptr<ServerConfig> server = nullptr, bool force = false);

    // The steps, public for the callers that run one alone.
    // Forced, an empty library, or a server that does not keep the newest-first
    // order: the whole list is read and rows it did not show are dropped.
    // Otherwise the newest pages up to the first one already stored.
    QCoro::Task<void> syncSongs(QString id, int localCount, MusicServerClient& client, bool force);
    QCoro::Task<void> syncAlbums(QString id, MusicServerClient& client);
    QCoro::Task<void> syncArtists(QString id, MusicServerClient& client);
    // Without a client the current one. A playlist-only run (6-character id) is
    // refused while a library synchronisation runs.
    QCoro::Task<void> syncPlaylists(QString id, MusicServerClient* client = nullptr);
    // Refreshes one playlist's row and first entry and announces it.
    QCoro::Task<void> syncPlaylist(QString playlistItemId, MusicServerClient* client = nullptr);

    // The forced connection check, then the current server's status.
    QCoro::Task<void> requestScanStatusCheck();

private:
    enum class WalkEnd { completed, stopped, incomplete };
    // Counts one piece of work of a library while it lives.
    class Work
    {
    public:
        Work(LibrarySyncService& service, QString serverId);
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;
        ~Work();

    private:
        LibrarySyncService& m_service;
        QString m_serverId;
    };

    // Shows a step's background task while it lives; its end is announced
    // however the step ends (finished, stopped or failed).
    class ProgressScope
    {
    public:
        ProgressScope(LibrarySyncService& service, BackgroundTaskType kind, std::optional<QString> message);
        ProgressScope(const ProgressScope&) = delete;
        ProgressScope& operator=(const ProgressScope&) = delete;
        ~ProgressScope();
        void update(std::optional<QString> message);

    private:
        LibrarySyncService& m_service;
        BackgroundTaskType m_kind;
    };

    // Resumes its coroutine after the next piece of work has ended.
    struct NextWorkEnd
    {
        LibrarySyncService& service;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { service.m_waiters.append(waiter); }
        void await_resume() const noexcept { }
    };

    // A paged list of one kind of row: songs, albums or artists. Each is a
    // traits type of static members (what it asks, stores and drops, and its
    // log lines) with the state of one walk as its `Walk`, a `PageWalk`.
    struct PageWalk;
    struct SongPages;
    struct AlbumPages;
    struct ArtistPages;

    bool isHeld(const QString& serverId) const;

    // One step over a paged list: its progress and log lines, the walk, and
    // the rows the server dropped once the walk saw them all.
    template<class Rows> QCoro::Task<void> syncPages(typename Rows::Walk& walk);
    // Page rounds from the first until the server's end, a stop, or a paging
    // that cannot reach the end; each round is stored before the next.
    template<class Rows> QCoro::Task<WalkEnd> walkPages(typename Rows::Walk& walk, ProgressScope& progress);
    QCoro::Task<void> removeStaleSongs(QString id, MusicServerClient& client);
    // The current server's client, when a step was called without one.
    std::shared_ptr<MusicServerClient> currentClient() const;
    // Is the library being removed, or gone from the registry?
    bool libraryClosed(const MusicServerClient& client) const;
    // Closed, or the running synchronisation cancelled.
    bool stopRequested(const MusicServerClient& client) const;
    bool canListAllSongs(const MusicServerClient& client) const;
    bool incrementalSync() const;
    void publish(BackgroundTaskType kind, bool running, std::optional<QString> message = std::nullopt);

    LibrarySyncContext m_context;
    LibraryRepository& m_repository;
    std::optional<QString> m_syncId;
    bool m_cancelled = false;
    // Set by a step that ended before the server's end (stopped, a failed or
    // repeated page, the page cap): the library stays marked unfinished.
    bool m_stepUnfinished = false;
    // Running work and holds, by server id.
    QHash<QString, int> m_work;
    std::shared_ptr<QHash<QString, int>> m_holds = std::make_shared<QHash<QString, int>>();
    // Waiting for work to end; each is resumed once, from the event loop.
    QList<std::coroutine_handle<>> m_waiters;
    // Wake-ups are posted to it, so none outlives the service.
    std::unique_ptr<QObject> m_wakeContext = std::make_unique<QObject>();
};
