/*
 * Turns menu commands into calls on the player globals, which are looked up through a shared
 * holder at each command, so globals set or cleared later are seen without rebuilding this object.
 * Playback and liking need ready players, while reading or setting the play mode needs only an
 * existing queue. Play, previous and next start a task and return; liking is a coroutine whose
 * caller receives the new state.
 */
#include "shell/PlayerMenus.h"

#include "core/ViewModelTask.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"

// A null `players` is replaced by a holder that contains null, so the methods can dereference
// m_players and need to test only its content.
PlayerMenuCommands::PlayerMenuCommands(std::shared_ptr<PlayerGlobals*> players,
    std::function<QCoro::Task<bool>(bool favourite, QStringList itemIds)> toggleFavourite)
    : m_players(players ? std::move(players) : std::make_shared<PlayerGlobals*>(nullptr))
    , m_toggleFavourite(std::move(toggleFavourite))
{
}

PlayerGlobals* PlayerMenuCommands::readyPlayers() const
{
    PlayerGlobals* globals = *m_players;
    return globals && globals->playersReady() ? globals : nullptr;
}

void PlayerMenuCommands::togglePlayPause()
{
    PlayerGlobals* globals = readyPlayers();
    Player* player = globals ? globals->currentPlayer() : nullptr;
    if (player)
        startTask(nullptr, player->togglePlayPause());
}

void PlayerMenuCommands::previous()
{
    if (PlayerGlobals* globals = readyPlayers())
        startTask(nullptr, globals->queueController().playPreviousAndResume());
}

void PlayerMenuCommands::next()
{
    if (PlayerGlobals* globals = readyPlayers())
        startTask(nullptr, globals->queueController().playNextAndResume());
}

std::optional<PlayMode> PlayerMenuCommands::playMode() const
{
    PlayerGlobals* globals = *m_players;
    if (!globals || !globals->queueController().queue())
        return std::nullopt;
    return globals->queueController().queue()->playMode;
}

void PlayerMenuCommands::setPlayMode(PlayMode mode)
{
    PlayerGlobals* globals = *m_players;
    if (globals && globals->queueController().queue())
        globals->queueController().setPlayMode(false, mode);
}

QCoro::Task<std::optional<bool>> PlayerMenuCommands::toggleLikeCurrentSong()
{
    PlayerGlobals* globals = readyPlayers();
    if (!globals || !m_toggleFavourite)
        co_return std::nullopt;
    const std::optional<AudioInfo> song = globals->currentSong();
    if (!song)
        co_return std::nullopt;
    // A starred song gives false and an unstarred one true. That value is the answer once the
    // change is accepted; nullopt covers both a refusal and having no song to change.
    const bool makeFavourite = !song->starred;
    QStringList ids;
    ids.append(song->itemId);
    QCoro::Task<bool> change = m_toggleFavourite(makeFavourite, ids);
    const bool accepted = co_await std::move(change);
    if (!accepted)
        co_return std::nullopt;
    co_return makeFavourite;
}
