/*
 * Stores each reported value before it emits the signal, so a directly connected slot already
 * reads the new value. Entry, position, duration, playing and devices are announced on each write;
 * buffering, speed and volume only when they differ.
 */
#include "playback/PlaybackState.h"

PlaybackState::PlaybackState(QObject* parent)
    : QObject(parent)
{
}

void PlaybackState::setCurrentEntry(std::optional<AudioInfo> entry)
{
    m_entry = std::move(entry);
    Q_EMIT currentEntryChanged();
}

void PlaybackState::setPosition(const PositionInfo& position)
{
    // Held apart from the full info because zero there could also mean that nothing was reported
    // yet.
    m_position = position.position;
    m_positionInfo = position;
    Q_EMIT positionChanged();
}

void PlaybackState::setDuration(std::chrono::milliseconds duration)
{
    m_duration = duration;
    Q_EMIT durationChanged();
}

void PlaybackState::setPlaying(bool playing)
{
    m_playing = playing;
    Q_EMIT playingChanged();
}

void PlaybackState::setBuffering(bool buffering)
{
    const bool changed = buffering != m_buffering;
    m_buffering = buffering;
    if (changed)
        Q_EMIT bufferingChanged();
}

void PlaybackState::setSpeed(double speed)
{
    const bool changed = speed != m_speed;
    m_speed = speed;
    if (changed)
        Q_EMIT speedChanged();
}

void PlaybackState::setVolume(double volume)
{
    // Compared before the store; a first report of 1.0 equals the initial value and stays silent.
    const bool changed = volume != m_volume;
    m_volume = volume;
    if (changed)
        Q_EMIT volumeChanged();
}

void PlaybackState::setDevices(QList<PlayableDevice> devices)
{
    m_devices = std::move(devices);
    Q_EMIT devicesChanged();
}
