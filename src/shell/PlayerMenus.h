#pragma once

#include "shell/MenuBarModel.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

class PlayerGlobals;

// The Play Control commands on the player globals while they exist (null
// before). Each does nothing while the players are not ready; previous and
// next run without being awaited. The screen lock and quitting are the
// program's: here they do nothing.
class PlayerMenuCommands : public MenuCommands
{
public:
    // `toggleFavourite` sets or clears the favourite mark of these item ids
    // and answers true when the server took it; without it nothing is liked.
    PlayerMenuCommands(std::shared_ptr<PlayerGlobals*> players,
        std::function<QCoro::Task<bool>(bool favourite, QStringList itemIds)> toggleFavourite);

    void togglePlayPause() override;
    void previous() override;
    void next() override;
    std::optional<PlayMode> playMode() const override;
    void setPlayMode(PlayMode mode) override;
    QCoro::Task<std::optional<bool>> toggleLikeCurrentSong() override;
    void releaseScreenLock() override { }
    void quit() override { }

private:
    // The globals only once the players are ready: before that no entry acts.
    PlayerGlobals* readyPlayers() const;

    std::shared_ptr<PlayerGlobals*> m_players;
    std::function<QCoro::Task<bool>(bool, QStringList)> m_toggleFavourite;
};
