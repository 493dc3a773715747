#pragma once

#include "core/Enums.h"
#include "core/EventBus.h"
#include "core/Subscription.h"
#include "playback/AudioInfo.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The current lyric line; its form belongs to the lyric tracker.
struct LyricLine;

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

// One event of a player stream: the kind and the payload of that kind only.
struct PlayerEvent
{
    PlayerEventType type = PlayerEventType::playing;
    bool playing = false;
    bool trackCompleted = false;
    QList<PlayableDevice> playableDevices;
    std::chrono::milliseconds duration { 0 };
    std::optional<AudioInfo> audioInfo;
    PositionInfo position;
    // Null for no line.
    std::shared_ptr<const LyricLine> lyricLine;
    std::optional<QList<AudioInfo>> queue;

    static PlayerEvent ofPlaying(bool playing);
    static PlayerEvent ofTrackCompleted(bool completed);
    static PlayerEvent ofPlayableDevices(QList<PlayableDevice> devices);
    static PlayerEvent ofDuration(std::chrono::milliseconds duration);
    static PlayerEvent ofAudioInfo(std::optional<AudioInfo> entry);
    static PlayerEvent ofPosition(PositionInfo position);
    static PlayerEvent ofLyricLine(std::shared_ptr<const LyricLine> line);
    static PlayerEvent ofQueue(std::optional<QList<AudioInfo>> entries);
};

// A multi-listener stream of player events. Delivery is that of the event bus:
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
