#pragma once

#include "core/Enums.h"
#include "core/EventBus.h"
#include "core/Subscription.h"
#include "playback/AudioInfo.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// One output choice of a player.
struct PlayableDevice
{
    PlayerType type = PlayerType::local;
    ConnectingState state = ConnectingState::disconnected;
    QString id;
    QString name;

    bool operator==(const PlayableDevice&) const = default;
};

struct PositionInfo
{
    std::chrono::milliseconds position { 0 };
    std::chrono::milliseconds buffered { 0 };
    std::chrono::milliseconds duration { 0 };

    // Keeps buffered, and duration unless a new one is given.
    PositionInfo withPosition(std::chrono::milliseconds newPosition,
        std::optional<std::chrono::milliseconds> newDuration = std::nullopt) const
    {
        return { newPosition, buffered, newDuration.value_or(duration) };
    }
    bool operator==(const PositionInfo&) const = default;
};

inline std::chrono::milliseconds operator+(const PositionInfo& info, std::chrono::milliseconds span)
{
    return info.position + span;
}

// One event of the queue controller's stream: the play order (kind queue) or
// the current entry (kind audioInfo). What a player does travels elsewhere:
// through its signals into the playback state.
struct PlayerEvent
{
    PlayerEventType type = PlayerEventType::queue;
    std::optional<AudioInfo> audioInfo;
    std::optional<QList<AudioInfo>> queue;

    static PlayerEvent ofAudioInfo(std::optional<AudioInfo> entry);
    static PlayerEvent ofQueue(std::optional<QList<AudioInfo>> entries);
};

// A multi-listener stream of queue events. Delivery is that of the event bus:
// later on the event loop, never inside publish(), in publishing order, and only
// to listeners that subscribed before the event was published.
class PlayerEventChannel
{
public:
    PlayerEventChannel() = default;
    PlayerEventChannel(const PlayerEventChannel&) = delete;
    PlayerEventChannel& operator=(const PlayerEventChannel&) = delete;

    void publish(PlayerEvent event) { m_bus.fire(std::move(event)); }
    [[nodiscard]] Subscription subscribe(std::function<void(const PlayerEvent&)> listener)
    {
        return m_bus.on<PlayerEvent>(std::move(listener));
    }

private:
    EventBus m_bus;
};

// A stream of one kind of event, mapped to that kind's payload.
template<class T>
[[nodiscard]] Subscription subscribeKind(PlayerEventChannel& channel, PlayerEventType type,
    std::function<T(const PlayerEvent&)> payload, std::function<void(const T&)> listener)
{
    return channel.subscribe(
        [type, payload = std::move(payload), listener = std::move(listener)](const PlayerEvent& event) {
            if (event.type == type)
                listener(payload(event));
        });
}
