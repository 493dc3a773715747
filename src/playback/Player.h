#pragma once

#include "core/Subscription.h"
#include "playback/PlayerEvent.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <chrono>
#include <optional>

class EventBus;

// The playback rates a player can take; a player without a speed control
// plays at 1.0 only.
struct RateRange
{
    double minimum = 1.0;
    double maximum = 1.0;
};

// What the queue controller hands a player: the entry to play and where in it
// to start (a restored queue's saved position, else the beginning).
struct PlayItem
{
    AudioInfo entry;
    std::chrono::milliseconds startPosition { 0 };
};

// The contract both players keep. The queue controller hands a player what to
// play and calls its commands; the player reports what its engine does through
// its signals, which the player globals write into the one playback state.
// A player never reads the queue.
class Player : public QObject
{
    Q_OBJECT
public:
    // Subscribes to volume changes on the bus: each one applies effectiveVolume().
    explicit Player(EventBus& bus, QObject* parent = nullptr);
    ~Player() override;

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

    // Whether the player plays now; by default what it last reported.
    virtual bool isPlaying() const { return m_lastPlaying; }
    // The position in the current song, none before the first; by default the
    // last one reported.
    virtual std::optional<std::chrono::milliseconds> currentPosition() const { return m_lastPosition; }
    // The playback rate now and the rates setRate may take.
    virtual double rate() const { return 1.0; }
    virtual RateRange rateRange() const { return {}; }

    // The hand-over from the queue controller. The item is what every command
    // plays from now on; none while the queue has no current entry.
    const std::optional<PlayItem>& item() const { return m_item; }
    void setItem(std::optional<PlayItem> item) { m_item = std::move(item); }
    // The queue's list changed (empty: nothing left to play), or its current
    // entry was announced. The player answers on the next turn of the event
    // loop, with the item it holds by then.
    void queueChanged(bool empty);
    void entryChanged();
    // Once, when the player joins a queue that was saved before it existed.
    virtual void restore() { }
    // The controller moved the queue on after this player finished its song.
    virtual QCoro::Task<void> continueAfterFinishing() { co_return; }

Q_SIGNALS:
    void playingChanged(bool playing);
    void positionChanged(const PositionInfo& position);
    void durationChanged(std::chrono::milliseconds duration);
    void bufferingChanged(bool buffering);
    void trackCompleted(bool completed);
    // The song played to its end: the controller moves the queue on.
    void finished();
    void devicesChanged(const QList<PlayableDevice>& devices);
    void rateChanged();
    void volumeApplied(double volume);

protected:
    virtual void onQueueChanged(bool) { }
    virtual void onEntryChanged() { }

    void reportPlaying(bool playing)
    {
        m_lastPlaying = playing;
        Q_EMIT playingChanged(playing);
    }
    void reportPosition(const PositionInfo& position)
    {
        m_lastPosition = position.position;
        Q_EMIT positionChanged(position);
    }
    void reportDuration(std::chrono::milliseconds duration) { Q_EMIT durationChanged(duration); }
    void reportTrackCompleted(bool completed) { Q_EMIT trackCompleted(completed); }
    void reportDevices(const QList<PlayableDevice>& devices) { Q_EMIT devicesChanged(devices); }

private:
    std::optional<PlayItem> m_item;
    Subscription m_volumeChanged;
    bool m_lastPlaying = false;
    std::optional<std::chrono::milliseconds> m_lastPosition;
};
