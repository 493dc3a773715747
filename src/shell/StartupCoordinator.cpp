#include "shell/StartupCoordinator.h"

#include "core/Log.h"
#include "core/ViewModelTask.h"

using namespace Qt::StringLiterals;

StartupCoordinator::StartupCoordinator(EventBus& bus, Steps steps, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_steps(std::move(steps))
    , m_tasks(bus.on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) {
        if (m_started || event.kind != BackgroundTaskType::connectServer || event.running)
            return;
        m_started = true;
        startTask<StartupCoordinator*>(this, runStartupTasks());
        startTask<StartupCoordinator*>(this, restoreQueueAndAutoPlay());
    }))
    , m_reloads(bus.on<LibraryReloadEvent>([this](const LibraryReloadEvent& event) { onReload(event); }))
{
}

void StartupCoordinator::launch(const QString& name, const std::function<QCoro::Task<void>()>& step)
{
    if (!step)
        return;
    try {
        startTask<StartupCoordinator*>(
            this, step(), {}, [name](const TaskFailure& failure) { logError(name + u"失败："_s + failure.text); });
    } catch (...) {
        logError(name + u"失败："_s + taskFailureText(std::current_exception()));
    }
}

void StartupCoordinator::firstFrameDrawn()
{
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    launch(u"检查更新"_s, m_steps.checkForUpdates);
    startTask<StartupCoordinator*>(this, finishStartThenConnect());
}

QCoro::Task<bool> StartupCoordinator::awaitStep(std::function<QCoro::Task<void>()> step, QString failure)
{
    try {
        if (step) {
            QCoro::Task<void> running = step();
            co_await std::move(running);
        }
        co_return true;
    } catch (...) {
        logError(failure + taskFailureText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<void> StartupCoordinator::finishStartThenConnect()
{
    // The library work the connection check starts finds the start finished.
    co_await awaitStep(m_steps.finishStart, u"初始化全局信息失败: "_s);
    launch(u"检查服务器连接"_s, m_steps.checkServerConnection);
}

QCoro::Task<void> StartupCoordinator::runStartupTasks()
{
    m_bus.fire(BackgroundTaskEvent { BackgroundTaskType::loadHomeData, true, true, 0, std::nullopt, std::nullopt });
    // Each step on its own: a failing playlist load must not keep the
    // downloads and the synchronisation from starting.
    co_await awaitStep(m_steps.loadPlaylists, u"加载歌单失败："_s);
    launch(u"自动下载"_s, m_steps.autoDownloadSongs);
    launch(u"同步资料库"_s, m_steps.syncLibrary);
    co_await awaitStep(m_steps.refreshDownloadQueue, u"刷新下载队列失败："_s);
    m_bus.fire(BackgroundTaskEvent { BackgroundTaskType::loadHomeData, false, true, 0, std::nullopt, std::nullopt });
}

QCoro::Task<void> StartupCoordinator::restoreQueueAndAutoPlay()
{
    const bool restored = co_await awaitStep(m_steps.restoreQueueAndPlayers, u"恢复播放队列失败："_s);
    if (!restored)
        co_return;
    const bool autoPlay = m_steps.autoPlayOnStart && m_steps.autoPlayOnStart();
    const bool hasSong = m_steps.hasCurrentSong && m_steps.hasCurrentSong();
    if (!autoPlay || !hasSong || !m_steps.askAutoPlay)
        co_return;
    QCoro::Task<bool> question = m_steps.askAutoPlay();
    const bool play = co_await std::move(question);
    if (play && m_steps.play)
        m_steps.play();
}

void StartupCoordinator::onReload(const LibraryReloadEvent& event)
{
    if (event.reloadOnly) {
        launch(u"加载歌单"_s, m_steps.loadPlaylists);
        launch(u"检查服务器连接"_s, m_steps.checkServerConnection);
        return;
    }
    m_started = false;
    if (m_steps.resetHome)
        m_steps.resetHome();
    if (m_steps.resetPlaylists)
        m_steps.resetPlaylists();
    if (m_steps.goHome)
        m_steps.goHome();
}
