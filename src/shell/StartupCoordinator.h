#pragma once

#include "core/EventBus.h"
#include "core/Events.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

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
    // The steps; every member may be empty (the step is skipped).
    struct Steps
    {
        std::function<QCoro::Task<void>()> loadPlaylists;
        std::function<QCoro::Task<void>()> autoDownloadSongs;
        std::function<QCoro::Task<void>()> syncLibrary;
        std::function<QCoro::Task<void>()> refreshDownloadQueue;
        std::function<QCoro::Task<void>()> restoreQueueAndPlayers;
        std::function<bool()> autoPlayOnStart;
        std::function<bool()> hasCurrentSong;
        // The 3 s auto-play question: true when the countdown ran out.
        std::function<QCoro::Task<bool>()> askAutoPlay;
        std::function<void()> play;
        // Fetches the update manifest into the update view model.
        std::function<QCoro::Task<void>()> checkForUpdates;
        // The network watcher's connection check, forced.
        std::function<QCoro::Task<void>()> checkServerConnection;
        // The start-up work the first frame does not wait for; it ends before
        // that first connection check begins.
        std::function<QCoro::Task<void>()> finishStart;
        std::function<void()> resetHome;
        std::function<void()> resetPlaylists;
        std::function<void()> goHome;
    };

    StartupCoordinator(EventBus& bus, Steps steps, QObject* parent = nullptr);

    bool started() const { return m_started; }
    // After the window's first frame: the update check, and the rest of the
    // start followed by a forced connection check.
    void firstFrameDrawn();

    QCoro::Task<void> runStartupTasks();
    QCoro::Task<void> restoreQueueAndAutoPlay();

private:
    // Runs the step to its end in the background; a failure is logged.
    void launch(const QString& name, const std::function<QCoro::Task<void>()>& step);
    void onReload(const LibraryReloadEvent& event);
    QCoro::Task<void> finishStartThenConnect();
    // Runs one step when it is there; a failure is logged with its text and answered false.
    static QCoro::Task<bool> awaitStep(std::function<QCoro::Task<void>()> step, QString failure);

    EventBus& m_bus;
    Steps m_steps;
    bool m_started = false;
    bool m_firstFrameSeen = false;
    Subscription m_tasks;
    Subscription m_reloads;
};
