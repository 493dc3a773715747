#pragma once

#include "core/Subscription.h"
#include "playback/LyricLineTracker.h"
#include "playback/PlaybackState.h"
#include "playback/PlayerEvent.h"
#include "playback/QueueController.h"
#include "playback/SleepTimer.h"
#include "playback/Throttle.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class EventBus;
class Player;

// What the player globals need from outside, handed in by whoever owns them.
// The queue's settings also give the sleep timer "stopWhenSongFinished", and
// its store takes the save asked for at every change of playing.
struct PlayerGlobalsContext
{
    QueueControllerContext queue;
    // The lyric-line step run on every position of the current player; none:
    // nothing runs.
    LyricLineTracker* lyricTracker = nullptr;
    // The sleep timer's clock; the system clock when empty.
    std::function<QDateTime()> sleepTimerClock;
};

// The process-wide player state: the queue controller, the players by kind,
// the playback state, the sleep timer and the play request throttle. Each part
// is made on first use. Owned by the application services; every other
// subsystem is handed a reference.
//
// The flow is one way: the controller hands the players what to play, each
// player reports its engine's events, and the current player's reports are
// written into the playback state at once, which everything else reads.
class PlayerGlobals final : public QueuePlayers, private SleepTimerPlayer
{
public:
    PlayerGlobals(EventBus& bus, PlayerGlobalsContext context = {});
    ~PlayerGlobals() override;
    PlayerGlobals(const PlayerGlobals&) = delete;
    PlayerGlobals& operator=(const PlayerGlobals&) = delete;

    QueueController& queueController();
    PlayerType currentPlayerType() const { return PlayerType::local; }
    PlaybackState& state() { return *m_state; }
    SleepTimer& sleepTimer();
    Throttle& playRequestThrottle();
    bool playersReady() const override { return m_playersReady; }
    void setPlayersReady(bool ready) { m_playersReady = ready; }
    EventBus& eventBus() const { return m_bus; }

    // Keeps the player for the life of the globals, writes its reports into
    // the playback state while it is current, and hands it the queue's entry.
    Player& addPlayer(PlayerType kind, std::unique_ptr<Player> player);

    // None while the players are not ready; else the first player of the kind.
    Player* currentPlayer() const override { return currentPlayer(currentPlayerType()); }
    Player* currentPlayer(PlayerType kind) const;
    // None while the players are not ready or without a queue.
    std::optional<AudioInfo> currentSong();
    // Every registered player, ready or not, in registration order.
    QList<Player*> players() const override;
    // Through the play-request throttle.
    bool throttlePlayRequest(const std::function<void()>& action) override;
    // Every registered player's devices, in registration order.
    QList<PlayableDevice> playableDevices() const;

    // When the sleep timer runs out: pause the current player, clear the
    // stop-after-current-song flag and announce the change.
    QCoro::Task<void> stopForSleepTimer() override;

private:
    bool hasCurrentPlayer() const override { return currentPlayer() != nullptr; }
    bool currentPlayerPlays() const override;
    void connectPlayer(PlayerType kind, Player& player);

    EventBus& m_bus;
    PlayerGlobalsContext m_context;
    // Made first and gone last: the players and the controller write to it.
    std::unique_ptr<PlaybackState> m_state;
    std::unique_ptr<QueueController> m_queueController;
    std::unique_ptr<SleepTimer> m_sleepTimer;
    std::unique_ptr<Throttle> m_playRequestThrottle;
    // Destroyed before the controller and the state they use.
    std::vector<std::pair<PlayerType, std::unique_ptr<Player>>> m_players;
    bool m_playersReady = false;
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

// The controller's stream of its play order and current entry, for the views
// that show the queue.
[[nodiscard]] Subscription queueEvents(QueueController& controller, std::function<void(const PlayerEvent&)> listener);
// A queue event without a list arrives as an empty list.
[[nodiscard]] Subscription queueChangedStream(
    QueueController& controller, std::function<void(const QList<AudioInfo>&)> listener);
[[nodiscard]] Subscription queueAudioInfoStream(
    QueueController& controller, std::function<void(const std::optional<AudioInfo>&)> listener);
