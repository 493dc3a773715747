#include "playback/PlayerGlobals.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "playback/DetachedTask.h"
#include "playback/Player.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

PlayerGlobals::PlayerGlobals(EventBus& bus, PlayerGlobalsContext context)
    : m_bus(bus)
    , m_context(std::move(context))
{
}

PlayerGlobals::~PlayerGlobals()
{
    m_forwarding.clear();
    m_players.clear();
}

PlayerEventChannel& PlayerGlobals::playerEvents()
{
    if (!m_playerEvents)
        m_playerEvents = std::make_unique<PlayerEventChannel>();
    return *m_playerEvents;
}

QueueController& PlayerGlobals::queueController()
{
    if (!m_queueController) {
        QueueControllerContext context = m_context.queue;
        if (!context.currentPlayer)
            context.currentPlayer = [this] { return currentPlayer(); };
        if (!context.playersReady)
            context.playersReady = [this] { return m_playersReady; };
        if (!context.playRequestThrottle)
            context.playRequestThrottle
                = [this](const std::function<void()>& action) { return playRequestThrottle()(action); };
        m_queueController = std::make_unique<QueueController>(std::move(context));
        forwardQueueEvents();
    }
    return *m_queueController;
}

SleepTimer& PlayerGlobals::sleepTimer()
{
    if (!m_sleepTimer) {
        SleepTimerContext timer;
        timer.now = m_context.sleepTimerClock;
        timer.stopWhenSongFinished = m_context.stopWhenSongFinished;
        timer.hasCurrentPlayer = [this] { return currentPlayer() != nullptr; };
        timer.currentPlayerPlays = [this] {
            const Player* player = currentPlayer();
            return player && player->isPlaying();
        };
        timer.stopAction = [this] { return stopForSleepTimer(); };
        m_sleepTimer = std::make_unique<SleepTimer>(&m_bus, std::move(timer));
    }
    return *m_sleepTimer;
}

Throttle& PlayerGlobals::playRequestThrottle()
{
    if (!m_playRequestThrottle)
        m_playRequestThrottle = std::make_unique<Throttle>(500ms);
    return *m_playRequestThrottle;
}

Player& PlayerGlobals::addPlayer(PlayerType kind, std::unique_ptr<Player> player)
{
    Player& added = *player;
    m_players.emplace_back(kind, std::move(player));
    forwardPlayerEvents(kind, added);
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
    Player* player = currentPlayer();
    if (player)
        co_await player->pause();
    sleepTimer().setStopAfterCurrentSong(false);
    m_bus.fire(SleepTimerChangedEvent {});
}

void PlayerGlobals::forwardPlayerEvents(PlayerType kind, Player& player)
{
    // Every handler runs from the event loop; the globals outlive the players'
    // subscriptions, which they drop first.
    auto forward = [this, kind](const PlayerEvent& event) {
        const bool current = kind == currentPlayerType();
        switch (event.type) {
        case PlayerEventType::playableDevices:
            playerEvents().publish(PlayerEvent::ofPlayableDevices(playableDevices()));
            break;
        case PlayerEventType::playing:
            if (!current)
                break;
            logDebug(u"播放状态: "_s + (event.playing ? u"true"_s : u"false"_s));
            playerEvents().publish(event);
            if (m_context.requestQueueSave)
                m_context.requestQueueSave();
            break;
        case PlayerEventType::trackCompleted:
            playerEvents().publish(event);
            break;
        case PlayerEventType::duration:
            if (current)
                playerEvents().publish(event);
            break;
        case PlayerEventType::position:
            if (!current)
                break;
            playerEvents().publish(event);
            if (m_context.lyricTracker)
                m_context.lyricTracker->trackLyricLine(event.position);
            break;
        default:
            break;
        }
    };
    m_forwarding.push_back(player.events().subscribe(std::move(forward)));
}

void PlayerGlobals::forwardQueueEvents()
{
    auto forward = [this](const PlayerEvent& event) {
        if (event.type != PlayerEventType::audioInfo)
            return;
        playerEvents().publish(event);
        if (event.audioInfo && sleepTimer().stopAfterCurrentSong())
            runDetached(stopForSleepTimer(), u"自动停止播放失败: "_s);
    };
    m_forwarding.push_back(m_queueController->events().subscribe(std::move(forward)));
}

namespace {

template<class T>
Subscription mapped(PlayerEventChannel& channel, PlayerEventType type, T (*payload)(const PlayerEvent&),
    std::function<void(const T&)> listener)
{
    return subscribeKind<T>(channel, type, payload, std::move(listener));
}

bool playingOf(const PlayerEvent& e)
{
    return e.playing;
}
bool completedOf(const PlayerEvent& e)
{
    return e.trackCompleted;
}
QList<PlayableDevice> devicesOf(const PlayerEvent& e)
{
    return e.playableDevices;
}
std::chrono::milliseconds durationOf(const PlayerEvent& e)
{
    return e.duration;
}
std::optional<AudioInfo> audioInfoOf(const PlayerEvent& e)
{
    return e.audioInfo;
}
PositionInfo positionOf(const PlayerEvent& e)
{
    return e.position;
}
std::shared_ptr<const LyricLine> lyricLineOf(const PlayerEvent& e)
{
    return e.lyricLine;
}
QList<AudioInfo> queueOf(const PlayerEvent& e)
{
    return e.queue.value_or(QList<AudioInfo> {});
}

} // namespace

Subscription queueEvents(QueueController& controller, std::function<void(const PlayerEvent&)> listener)
{
    return controller.events().subscribe(std::move(listener));
}

Subscription queueChangedStream(QueueController& controller, std::function<void(const QList<AudioInfo>&)> listener)
{
    return mapped(controller.events(), PlayerEventType::queue, &queueOf, std::move(listener));
}

Subscription queueAudioInfoStream(
    QueueController& controller, std::function<void(const std::optional<AudioInfo>&)> listener)
{
    return mapped(controller.events(), PlayerEventType::audioInfo, &audioInfoOf, std::move(listener));
}

Subscription playingStream(PlayerGlobals& globals, std::function<void(const bool&)> listener)
{
    return mapped(globals.playerEvents(), PlayerEventType::playing, &playingOf, std::move(listener));
}

Subscription trackCompletedStream(PlayerGlobals& globals, std::function<void(const bool&)> listener)
{
    return mapped(globals.playerEvents(), PlayerEventType::trackCompleted, &completedOf, std::move(listener));
}

Subscription playableDevicesStream(PlayerGlobals& globals, std::function<void(const QList<PlayableDevice>&)> listener)
{
    return mapped(globals.playerEvents(), PlayerEventType::playableDevices, &devicesOf, std::move(listener));
}

Subscription durationStream(PlayerGlobals& globals, std::function<void(const std::chrono::milliseconds&)> listener)
{
    return mapped(globals.playerEvents(), PlayerEventType::duration, &durationOf, std::move(listener));
}

Subscription audioInfoStream(PlayerGlobals& globals, std::function<void(const std::optional<AudioInfo>&)> listener)
{
    return mapped(globals.playerEvents(), PlayerEventType::audioInfo, &audioInfoOf, std::move(listener));
}

Subscription positionStream(PlayerGlobals& globals, std::function<void(const PositionInfo&)> listener)
{
    return mapped(globals.playerEvents(), PlayerEventType::position, &positionOf, std::move(listener));
}

Subscription lyricLineStream(
    PlayerGlobals& globals, std::function<void(const std::shared_ptr<const LyricLine>&)> listener)
{
    return mapped(globals.playerEvents(), PlayerEventType::lyricLine, &lyricLineOf, std::move(listener));
}
