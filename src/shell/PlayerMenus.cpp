#include "shell/PlayerMenus.h"

#include "core/ViewModelTask.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"

#include <memory>

namespace {

// The globals only once the players are ready: before that no entry acts.
PlayerGlobals* readyPlayers(const std::function<PlayerGlobals*()>& players)
{
    PlayerGlobals* globals = players ? players() : nullptr;
    return globals && globals->playersReady() ? globals : nullptr;
}

} // namespace

void bindPlayerMenus(MenuBarModel::Actions& actions, PlayerMenuSources sources)
{
    auto shared = std::make_shared<PlayerMenuSources>(std::move(sources));

    actions.togglePlayPause = [shared] {
        PlayerGlobals* globals = readyPlayers(shared->players);
        Player* player = globals ? globals->currentPlayer() : nullptr;
        if (player)
            startTask(nullptr, player->togglePlayPause());
    };
    actions.previous = [shared] {
        if (PlayerGlobals* globals = readyPlayers(shared->players))
            startTask(nullptr, globals->queueController().playPreviousAndResume());
    };
    actions.next = [shared] {
        if (PlayerGlobals* globals = readyPlayers(shared->players))
            startTask(nullptr, globals->queueController().playNextAndResume());
    };
    actions.playMode = [shared]() -> std::optional<PlayMode> {
        PlayerGlobals* globals = shared->players ? shared->players() : nullptr;
        if (!globals || !globals->queueController().queue())
            return std::nullopt;
        return globals->queueController().queue()->playMode;
    };
    actions.setPlayMode = [shared](PlayMode mode) {
        PlayerGlobals* globals = shared->players ? shared->players() : nullptr;
        if (globals && globals->queueController().queue())
            globals->queueController().setPlayMode(false, mode);
    };
    actions.toggleLikeCurrentSong = [shared]() -> QCoro::Task<std::optional<bool>> {
        PlayerGlobals* globals = readyPlayers(shared->players);
        if (!globals || !shared->toggleFavourite)
            co_return std::nullopt;
        const std::optional<AudioInfo> song = globals->currentSong();
        if (!song)
            co_return std::nullopt;
        const bool makeFavourite = !song->starred;
        QStringList ids;
        ids.append(song->itemId);
        QCoro::Task<bool> change = shared->toggleFavourite(makeFavourite, ids);
        const bool accepted = co_await std::move(change);
        if (!accepted)
            co_return std::nullopt;
        co_return makeFavourite;
    };
}
