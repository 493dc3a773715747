#pragma once

#include "shell/MenuBarModel.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>

class PlayerGlobals;

// Where the Play Control entries reach the playback: the player globals while
// they exist (null before), and the favourite change of the library (empty or
// null-returning while no library is open).
struct PlayerMenuSources
{
    std::function<PlayerGlobals*()> players;
    // Sets or clears the favourite mark of these item ids; true when the server took it.
    std::function<QCoro::Task<bool>(bool favourite, QStringList itemIds)> toggleFavourite;
};

// Fills the play/pause, previous, next, play-mode and like actions. Each does
// nothing while the players are not ready; previous and next run without
// being awaited.
void bindPlayerMenus(MenuBarModel::Actions& actions, PlayerMenuSources sources);
