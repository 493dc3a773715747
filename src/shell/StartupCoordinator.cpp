/*
 * Runs the steps of a program start in order and keeps a failing step from stopping the others.
 * The first frame triggers the update check and the finishing work, which is followed by the
 * connection check. The event that a connectServer task has ended then starts the library tasks
 * and the queue restore side by side. m_started limits this to once until a full library reload
 * clears it.
 */
#include "shell/StartupCoordinator.h"

#include "core/Log.h"
#include "core/ViewModelTask.h"

using namespace Qt::StringLiterals;

// One shared object that lives until the program ends, so callers can keep the reference.
StartupServiceSteps& StartupServiceSteps::none()
{
    class Nothing final : public StartupServiceSteps
    {
    public:
        QCoro::Task<void> finishStart() override { co_return; }
        QCoro::Task<void> checkServerConnection() override { co_return; }
        QCoro::Task<void> refreshServerStatus() override { co_return; }
        QCoro::Task<void> autoDownloadSongs() override { co_return; }
        QCoro::Task<void> syncLibrary() override { co_return; }
        QCoro::Task<void> refreshDownloadQueue() override { co_return; }
        QCoro::Task<void> restoreQueueAndPlayers() override { co_return; }
        bool hasCurrentSong() override { return false; }
        void play() override { }
        void resetHome() override { }
    };
    static Nothing nothing;
    return nothing;
}

StartupCoordinator::StartupCoordinator(EventBus& bus, Steps& steps, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_steps(steps)
    , m_tasks(bus.on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) {
        // Only the end of a connection check counts. m_started is set before the tasks start, so a
        // further check that ends while they run does not start them twice.
        if (m_started || event.kind != BackgroundTaskType::connectServer || event.running)
            return;
        m_started = true;
        startTask<StartupCoordinator*>(this, runStartupTasks());
        startTask<StartupCoordinator*>(this, restoreQueueAndAutoPlay());
    }))
    , m_reloads(bus.on<LibraryReloadEvent>([this](const LibraryReloadEvent& event) { onReload(event); }))
{
}

// Does not wait for the step. A failure can come in two ways: from the running task, or thrown by
// the call itself before there is a task; both are logged.
void StartupCoordinator::launch(const QString& name, QCoro::Task<void> (Steps::*step)())
{
    try {
        startTask<StartupCoordinator*>(this, (m_steps.*step)(), {},
            [name](const TaskFailure& failure) { logError(name + u"失败："_s + failure.text); });
    } catch (...) {
        logError(name + u"失败："_s + taskFailureText(std::current_exception()));
    }
}

void StartupCoordinator::firstFrameDrawn()
{
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    launch(u"检查更新"_s, &Steps::checkForUpdates);
    startTask<StartupCoordinator*>(this, finishStartThenConnect());
}

// Turns an exception into false, so the waiting coroutine goes on to its next step.
QCoro::Task<bool> StartupCoordinator::awaitStep(QCoro::Task<void> (Steps::*step)(), QString failure)
{
    try {
        QCoro::Task<void> running = (m_steps.*step)();
        co_await std::move(running);
        co_return true;
    } catch (...) {
        logError(failure + taskFailureText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<void> StartupCoordinator::finishStartThenConnect()
{
    // The library work the connection check starts finds the start finished.
    co_await awaitStep(&Steps::finishStart, u"初始化全局信息失败: "_s);
    // Runs also when finishStart failed, since the answer of awaitStep is not used.
    launch(u"检查服务器连接"_s, &Steps::checkServerConnection);
}

QCoro::Task<void> StartupCoordinator::runStartupTasks()
{
    m_bus.fire(BackgroundTaskEvent { BackgroundTaskType::loadHomeData, true, true, 0, std::nullopt, std::nullopt });
    // Each step on its own: a failing playlist load must not keep the
    // downloads and the synchronisation from starting.
    co_await awaitStep(&Steps::loadPlaylists, u"加载歌单失败："_s);
    launch(u"自动下载"_s, &Steps::autoDownloadSongs);
    launch(u"同步资料库"_s, &Steps::syncLibrary);
    co_await awaitStep(&Steps::refreshDownloadQueue, u"刷新下载队列失败："_s);
    // Sent even if the awaited steps failed. The download and synchronisation tasks were only
    // launched and may still be running.
    m_bus.fire(BackgroundTaskEvent { BackgroundTaskType::loadHomeData, false, true, 0, std::nullopt, std::nullopt });
}

QCoro::Task<void> StartupCoordinator::restoreQueueAndAutoPlay()
{
    const bool restored = co_await awaitStep(&Steps::restoreQueueAndPlayers, u"恢复播放队列失败："_s);
    // After a failed restore there is no auto-play and no question.
    if (!restored)
        co_return;
    // The question is asked only when the setting is on and the restored queue has a current song.
    if (!m_steps.autoPlayOnStart() || !m_steps.hasCurrentSong())
        co_return;
    QCoro::Task<bool> question = m_steps.askAutoPlay();
    const bool play = co_await std::move(question);
    if (play)
        m_steps.play();
}

void StartupCoordinator::onReload(const LibraryReloadEvent& event)
{
    // m_started stays as it is here, so after a completed start the new connection check does not
    // run the startup tasks again.
    if (event.reloadOnly) {
        launch(u"加载歌单"_s, &Steps::loadPlaylists);
        launch(u"检查服务器连接"_s, &Steps::checkServerConnection);
        return;
    }
    // Lets the next connection check that ends start everything again. m_firstFrameSeen stays set,
    // so the first-frame work is not repeated.
    m_started = false;
    m_steps.resetHome();
    m_steps.resetPlaylists();
    m_steps.goHome();
}
