#pragma once

#include "core/Subscription.h"
#include "playback/PlayerEvent.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <chrono>
#include <optional>

class EventBus;
class QueueController;

// The playback rates a player can take; a player without a speed control
// plays at 1.0 only.
struct RateRange
{
    double minimum = 1.0;
    double maximum = 1.0;
};

// The contract both players keep. Screens and services call these operations
// on the current player and listen to the derived streams; nothing reaches
// into a player's internals.
class Player : public QObject
{
    Q_OBJECT
public:
    // Subscribes to volume changes on the bus: each one applies effectiveVolume().
    Player(QueueController& queueController, EventBus& bus, QObject* parent = nullptr);
    ~Player() override;

    QueueController& queueController() const { return m_queueController; }
    bool allowPlayWithOtherApps = false;

    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> togglePlayPause() = 0;
    virtual QCoro::Task<void> seek(std::chrono::milliseconds position) = 0;
    virtual QCoro::Task<void> setRate(double rate) = 0;
    // 0.0 to 1.0.
    virtual QCoro::Task<void> setVolume(double volume) = 0;
    virtual QCoro::Task<void> fadeOut(bool fade = false) = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QList<PlayableDevice> playableDevices() const = 0;
    // The volume the settings and the replay gain call for now.
    virtual double effectiveVolume() const = 0;
    PlayerEventChannel& events() { return m_events; }

    // Whether the player plays now; by default what it last published.
    virtual bool isPlaying() const { return m_lastPlaying; }
    // The position in the current song, none before the first; by default the
    // last one published.
    virtual std::optional<std::chrono::milliseconds> currentPosition() const { return m_lastPosition; }
    // The playback rate now and the rates setRate may take.
    virtual double rate() const { return 1.0; }
    virtual RateRange rateRange() const { return {}; }

Q_SIGNALS:
    void rateChanged();

protected:
    void publish(PlayerEvent event)
    {
        if (event.type == PlayerEventType::playing)
            m_lastPlaying = event.playing;
        else if (event.type == PlayerEventType::position)
            m_lastPosition = event.position.position;
        m_events.publish(std::move(event));
    }

private:
    QueueController& m_queueController;
    PlayerEventChannel m_events;
    Subscription m_volumeChanged;
    bool m_lastPlaying = false;
    std::optional<std::chrono::milliseconds> m_lastPosition;
};
