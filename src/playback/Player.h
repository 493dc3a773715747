#pragma once

#include "core/Subscription.h"
#include "playback/PlayerEvent.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <chrono>

class EventBus;
class QueueController;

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
    // The engine's playing state, or the renderer's.
    virtual bool isPlaying() const { return false; }

    PlayerEventChannel& events() { return m_events; }

protected:
    void publish(PlayerEvent event) { m_events.publish(std::move(event)); }

private:
    QueueController& m_queueController;
    PlayerEventChannel m_events;
    Subscription m_volumeChanged;
};
