/*
 * Makes the queue controller, sleep timer and play throttle on first use and ties each added
 * player to the one playback state. A player's signal runs a lambda that, for most reports, first
 * checks that the player's kind is the current one and then writes the state, whose own signals
 * carry the news on. A finished song goes to the queue controller instead. The functions at the
 * end give listeners the controller's events, whole or filtered by kind.
 */
#include "playback/PlayerGlobals.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "playback/Player.h"
#include "playback/TaskFailureLog.h"
#include "preferences/AppSettings.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

PlayerGlobals::PlayerGlobals(EventBus& bus, PlayerGlobalsContext context)
    : m_bus(bus)
    , m_context(std::move(context))
    , m_state(std::make_unique<PlaybackState>())
{
    // A newly set entry marks the end of the song before it, which is when a pending stop takes
    // effect. Setting the same entry again counts too, as the state announces each write; clearing
    // the entry doesn't.
    QObject::connect(m_state.get(), &PlaybackState::currentEntryChanged, m_state.get(), [this] {
        if (m_state->currentEntry() && sleepTimer().stopAfterCurrentSong())
            startTask(m_alive, stopForSleepTimer(), {}, logFailureAs(u"自动停止播放失败: "_s));
    });
}

PlayerGlobals::~PlayerGlobals()
{
    // Players go first because they use the controller and the state. Resetting the controller
    // here also ends it before the sleep timer, which member order alone would destroy earlier.
    m_players.clear();
    m_queueController.reset();
}

QueueController& PlayerGlobals::queueController()
{
    if (!m_queueController) {
        QueueControllerContext context = m_context.queue;
        // Works on a copy of the context, so a state supplied by the owner wins and m_context
        // stays as it was handed in.
        if (!context.state)
            context.state = m_state.get();
        m_queueController = std::make_unique<QueueController>(*this, std::move(context));
    }
    return *m_queueController;
}

SleepTimer& PlayerGlobals::sleepTimer()
{
    if (!m_sleepTimer) {
        SleepTimerContext timer { m_context.queue.settings, m_context.sleepTimerClock };
        // SleepTimerPlayer is a private base, so the conversion is allowed only inside this class;
        // make_unique could not do it from *this.
        SleepTimerPlayer& player = *this;
        m_sleepTimer = std::make_unique<SleepTimer>(&m_bus, player, std::move(timer));
    }
    return *m_sleepTimer;
}

bool PlayerGlobals::currentPlayerPlays() const
{
    const Player* player = currentPlayer();
    return player && player->isPlaying();
}

Throttle& PlayerGlobals::playRequestThrottle()
{
    // One throttle serves all callers, so play requests from different places count against the
    // same 500 ms.
    if (!m_playRequestThrottle)
        m_playRequestThrottle = std::make_unique<Throttle>(500ms);
    return *m_playRequestThrottle;
}

bool PlayerGlobals::throttlePlayRequest(const std::function<void()>& action)
{
    return playRequestThrottle()(action);
}

Player& PlayerGlobals::addPlayer(PlayerType kind, std::unique_ptr<Player> player)
{
    // Taken before the pointer moves into the list. The player must not be null; it stays at its
    // address when the vector grows, so the reference and the connections hold.
    Player& added = *player;
    m_players.emplace_back(kind, std::move(player));
    // Connected before it is attached, so that whatever the player reports while it takes over the
    // queue's entry already reaches the state.
    connectPlayer(kind, added);
    queueController().attachPlayer(added);
    return added;
}

Player* PlayerGlobals::currentPlayer(PlayerType kind) const
{
    if (!m_playersReady)
        return nullptr;
    for (const auto& [type, player] : m_players) {
        if (type == kind)
            return player.get();
    }
    return nullptr;
}

std::optional<AudioInfo> PlayerGlobals::currentSong()
{
    // Tested before queueController() is called, so that asking early doesn't create the
    // controller.
    if (!m_playersReady)
        return std::nullopt;
    const std::optional<PlayQueue>& queue = queueController().queue();
    return queue ? queueCurrentSong(*queue) : std::nullopt;
}

QList<Player*> PlayerGlobals::players() const
{
    QList<Player*> players;
    for (const auto& entry : m_players)
        players.append(entry.second.get());
    return players;
}

QList<PlayableDevice> PlayerGlobals::playableDevices() const
{
    QList<PlayableDevice> devices;
    for (const auto& entry : m_players)
        devices += entry.second->playableDevices();
    return devices;
}

QCoro::Task<void> PlayerGlobals::stopForSleepTimer()
{
    logInfo(u"自动停止播放"_s);
    // The globals may be destroyed while the pause is awaited. This copy lives in the coroutine
    // and expires with m_alive, so it can be asked afterwards without touching this.
    const std::weak_ptr<const int> alive = m_alive;
    Player* player = currentPlayer();
    if (player)
        co_await player->pause();
    if (alive.expired())
        co_return;
    // Cleared even when there was no player to pause, and before the event, so that its listeners
    // find the flag down.
    sleepTimer().setStopAfterCurrentSong(false);
    m_bus.fire(SleepTimerChangedEvent {});
}

// Each report is written while the player emits it, so a listener of the
// state hears an engine event in the same turn of the event loop.
void PlayerGlobals::connectPlayer(PlayerType kind, Player& player)
{
    PlaybackState* state = m_state.get();
    // Compares kinds, not players, and doesn't look at playersReady: reports are written even
    // while currentPlayer() still returns null.
    const auto current = [this, kind] { return kind == currentPlayerType(); };
    // The list in the signal is ignored: the state holds the outputs of all players, so they are
    // gathered again, whichever player changed.
    QObject::connect(&player, &Player::devicesChanged, state,
        [this, state](const QList<PlayableDevice>&) { state->setDevices(playableDevices()); });
    QObject::connect(&player, &Player::playingChanged, state, [this, state, current](bool playing) {
        if (!current())
            return;
        logDebug(u"播放状态: "_s + (playing ? u"true"_s : u"false"_s));
        state->setPlaying(playing);
        // Asked for on each playing report of the current player, also a repeated one, after the
        // state has the new value.
        m_context.queue.store.requestSave();
    });
    QObject::connect(
        &player, &Player::trackCompleted, state, [state](bool completed) { state->reportTrackCompleted(completed); });
    QObject::connect(&player, &Player::durationChanged, state, [state, current](std::chrono::milliseconds duration) {
        if (current())
            state->setDuration(duration);
    });
    QObject::connect(&player, &Player::positionChanged, state, [this, state, current](const PositionInfo& position) {
        if (!current())
            return;
        state->setPosition(position);
        if (m_context.lyricTracker)
            m_context.lyricTracker->trackLyricLine(position);
    });
    QObject::connect(&player, &Player::bufferingChanged, state, [state, current](bool buffering) {
        if (current())
            state->setBuffering(buffering);
    });
    // The signal carries no value, so the rate is read from the player that sent it.
    QObject::connect(&player, &Player::rateChanged, state, [state, current, &player] {
        if (current())
            state->setSpeed(player.rate());
    });
    QObject::connect(&player, &Player::volumeApplied, state, [state, current](double volume) {
        if (current())
            state->setVolume(volume);
    });
    // No check for the current kind; the controller is handed the player that finished.
    QObject::connect(&player, &Player::finished, state, [this, &player] {
        startTask(&player, queueController().advanceAfterFinishing(&player), {},
            logFailureAs(u"[player]播放完成处理失败："_s));
    });
}

namespace {

QList<AudioInfo> queueOf(const PlayerEvent& e)
{
    return e.queue.value_or(QList<AudioInfo> {});
}

std::optional<AudioInfo> audioInfoOf(const PlayerEvent& e)
{
    return e.audioInfo;
}

} // namespace

// Both kinds of event arrive here, so a listener must look at the type before it reads a payload.
Subscription queueEvents(QueueController& controller, std::function<void(const PlayerEvent&)> listener)
{
    return controller.events().subscribe(std::move(listener));
}

Subscription queueChangedStream(QueueController& controller, std::function<void(const QList<AudioInfo>&)> listener)
{
    return subscribeKind<QList<AudioInfo>>(controller.events(), PlayerEventType::queue, &queueOf, std::move(listener));
}

Subscription queueAudioInfoStream(
    QueueController& controller, std::function<void(const std::optional<AudioInfo>&)> listener)
{
    // An event without an entry is passed on as nullopt, not dropped, so listeners also hear that
    // nothing is current.
    return subscribeKind<std::optional<AudioInfo>>(
        controller.events(), PlayerEventType::audioInfo, &audioInfoOf, std::move(listener));
}
