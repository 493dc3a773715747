#pragma once

#include "playback/AudioInfo.h"
#include "playback/PlayerEvent.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

// What plays now, in one place: the current entry and the current player's
// position, duration, playing and buffering flags, speed and volume. The
// player globals write it once per engine event; the media controls, the
// reporter and the views read it and listen to its signals, which are emitted
// at once, inside the write.
class PlaybackState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the player globals")
    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY currentEntryChanged)
    Q_PROPERTY(QString entryId READ entryId NOTIFY currentEntryChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentEntryChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 bufferedMs READ bufferedMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY durationChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
public:
    explicit PlaybackState(QObject* parent = nullptr);

    const std::optional<AudioInfo>& currentEntry() const { return m_entry; }
    bool hasEntry() const { return m_entry.has_value(); }
    QString entryId() const { return m_entry ? m_entry->id : QString(); }
    QString title() const { return m_entry ? m_entry->title : QString(); }
    // None before the current player reported its first position.
    const std::optional<std::chrono::milliseconds>& position() const { return m_position; }
    const PositionInfo& positionInfo() const { return m_positionInfo; }
    qint64 positionMs() const { return m_positionInfo.position.count(); }
    qint64 bufferedMs() const { return m_positionInfo.buffered.count(); }
    std::chrono::milliseconds duration() const { return m_duration; }
    qint64 durationMs() const { return m_duration.count(); }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    double speed() const { return m_speed; }
    double volume() const { return m_volume; }
    // Every player's outputs, in registration order.
    const QList<PlayableDevice>& devices() const { return m_devices; }

    // Every write announces itself, also when the value stays: a repeated
    // duration or entry is news to its listeners (a restore seeks on it).
    void setCurrentEntry(std::optional<AudioInfo> entry);
    void setPosition(const PositionInfo& position);
    void setDuration(std::chrono::milliseconds duration);
    void setPlaying(bool playing);
    void setBuffering(bool buffering);
    void setSpeed(double speed);
    void setVolume(double volume);
    void setDevices(QList<PlayableDevice> devices);
    // The current player reached (true) or left (false) the end of its song.
    void reportTrackCompleted(bool completed) { Q_EMIT trackCompleted(completed); }

Q_SIGNALS:
    void currentEntryChanged();
    void positionChanged();
    void durationChanged();
    void playingChanged();
    void bufferingChanged();
    void speedChanged();
    void volumeChanged();
    void devicesChanged();
    void trackCompleted(bool completed);

private:
    std::optional<AudioInfo> m_entry;
    std::optional<std::chrono::milliseconds> m_position;
    PositionInfo m_positionInfo;
    std::chrono::milliseconds m_duration { 0 };
    bool m_playing = false;
    bool m_buffering = false;
    double m_speed = 1.0;
    double m_volume = 1.0;
    QList<PlayableDevice> m_devices;
};
