#pragma once

#include "shell/StartupCoordinator.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

// Every step of a start, recorded by its name in the order it ran; a step
// named in `failing` throws. The start's own work is `finish`; it and the
// update check record nothing. A test that needs a step to do more derives
// and overrides only that one.
class FakeStartupSteps : public StartupCoordinator::Steps
{
public:
    QStringList calls;
    QStringList failing;
    bool autoPlay = false;
    // The auto-play question's answer: true when the countdown ran out.
    bool answer = true;
    bool currentSong = true;
    // The start's own work; nothing when empty.
    std::function<QCoro::Task<void>()> finish;

    QCoro::Task<void> finishStart() override
    {
        if (finish)
            co_await finish();
    }
    QCoro::Task<void> checkServerConnection() override { return step(QStringLiteral("connect")); }
    // Only the frame's Retry reads the status; the start never does.
    QCoro::Task<void> refreshServerStatus() override { return step(QStringLiteral("status")); }
    QCoro::Task<void> autoDownloadSongs() override { return step(QStringLiteral("autoDownload")); }
    QCoro::Task<void> syncLibrary() override { return step(QStringLiteral("sync")); }
    QCoro::Task<void> refreshDownloadQueue() override { return step(QStringLiteral("downloads")); }
    QCoro::Task<void> restoreQueueAndPlayers() override { return step(QStringLiteral("restore")); }
    bool hasCurrentSong() override { return currentSong; }
    void play() override { calls.append(QStringLiteral("play")); }
    void resetHome() override { calls.append(QStringLiteral("resetHome")); }

    QCoro::Task<void> loadPlaylists() override { return step(QStringLiteral("playlists")); }
    QCoro::Task<void> checkForUpdates() override { co_return; }
    bool autoPlayOnStart() override { return autoPlay; }
    QCoro::Task<bool> askAutoPlay() override
    {
        calls.append(QStringLiteral("ask"));
        co_return answer;
    }
    void resetPlaylists() override { calls.append(QStringLiteral("resetPlaylists")); }
    void goHome() override { calls.append(QStringLiteral("goHome")); }

private:
    QCoro::Task<void> step(QString name)
    {
        calls.append(name);
        if (failing.contains(name))
            throw std::runtime_error(name.toStdString() + " broke");
        co_return;
    }
};
