#pragma once

#include "core/EventBus.h"
#include "core/Events.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The steps of the start that the program's services do; the shell does the
// others itself (playlists, update check, auto-play question, home page).
// A step that fails throws; it is logged and the others still run.
class StartupServiceSteps
{
public:
    virtual ~StartupServiceSteps() = default;

    // The start-up work the first frame does not wait for; it ends before
    // the first connection check begins.
    virtual QCoro::Task<void> finishStart() = 0;
    // The network watcher's connection check, forced.
    virtual QCoro::Task<void> checkServerConnection() = 0;
    // The current server's status, read again (also after the frame's Retry).
    virtual QCoro::Task<void> refreshServerStatus() = 0;
    virtual QCoro::Task<void> autoDownloadSongs() = 0;
    virtual QCoro::Task<void> syncLibrary() = 0;
    virtual QCoro::Task<void> refreshDownloadQueue() = 0;
    virtual QCoro::Task<void> restoreQueueAndPlayers() = 0;
    virtual bool hasCurrentSong() = 0;
    virtual void play() = 0;
    virtual void resetHome() = 0;

    // One whose steps do nothing, with no song to play.
    static StartupServiceSteps& none();
};

// Starts the library work of this run once the first connection check has
// ended: playlists, automatic downloads, the library synchronisation, the
// download queue, and the restore of the last queue with the auto-play
// question. Each step runs on its own: one that fails is logged and the
// others still run. A removed or replaced library starts it all over after
// the next connection check.
class StartupCoordinator : public QObject
{
    Q_OBJECT
public:
    // Every step of a start: the services' ones and the shell's own.
    class Steps : public StartupServiceSteps
    {
    public:
        virtual QCoro::Task<void> loadPlaylists() = 0;
        // Fetches the update manifest into the update view model.
        virtual QCoro::Task<void> checkForUpdates() = 0;
        virtual bool autoPlayOnStart() = 0;
        // The 3 s auto-play question: true when the countdown ran out.
        virtual QCoro::Task<bool> askAutoPlay() = 0;
        virtual void resetPlaylists() = 0;
        virtual void goHome() = 0;
    };

    // The steps must stay until the coordinator goes.
    StartupCoordinator(EventBus& bus, Steps& steps, QObject* parent = nullptr);

    bool started() const { return m_started; }
    // After the window's first frame: the update check, and the rest of the
    // start followed by a forced connection check.
    void firstFrameDrawn();

    QCoro::Task<void> runStartupTasks();
    QCoro::Task<void> restoreQueueAndAutoPlay();

private:
    // Runs the step to its end in the background; a failure is logged.
    void launch(const QString& name, QCoro::Task<void> (Steps::*step)());
    void onReload(const LibraryReloadEvent& event);
    QCoro::Task<void> finishStartThenConnect();
    // Runs one step; a failure is logged with its text and answered false.
    QCoro::Task<bool> awaitStep(QCoro::Task<void> (Steps::*step)(), QString failure);

    EventBus& m_bus;
    Steps& m_steps;
    bool m_started = false;
    bool m_firstFrameSeen = false;
    Subscription m_tasks;
    Subscription m_reloads;
};
