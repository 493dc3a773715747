#include "playback/PlayerEvent.h"

PlayerEvent PlayerEvent::ofPlaying(bool playing)
{
    PlayerEvent event;
    event.type = PlayerEventType::playing;
    event.playing = playing;
    return event;
}

PlayerEvent PlayerEvent::ofTrackCompleted(bool completed)
{
    PlayerEvent event;
    event.type = PlayerEventType::trackCompleted;
    event.trackCompleted = completed;
    return event;
}

PlayerEvent PlayerEvent::ofPlayableDevices(QList<PlayableDevice> devices)
{
    PlayerEvent event;
    event.type = PlayerEventType::playableDevices;
    event.playableDevices = std::move(devices);
    return event;
}

PlayerEvent PlayerEvent::ofDuration(std::chrono::milliseconds duration)
{
    PlayerEvent event;
    event.type = PlayerEventType::duration;
    event.duration = duration;
    return event;
}

PlayerEvent PlayerEvent::ofAudioInfo(std::optional<AudioInfo> entry)
{
    PlayerEvent event;
    event.type = PlayerEventType::audioInfo;
    event.audioInfo = std::move(entry);
    return event;
}

PlayerEvent PlayerEvent::ofPosition(PositionInfo position)
{
    PlayerEvent event;
    event.type = PlayerEventType::position;
    event.position = position;
    return event;
}

PlayerEvent PlayerEvent::ofLyricLine(std::shared_ptr<const LyricLine> line)
{
    PlayerEvent event;
    event.type = PlayerEventType::lyricLine;
    event.lyricLine = std::move(line);
    return event;
}

PlayerEvent PlayerEvent::ofQueue(std::optional<QList<AudioInfo>> entries)
{
    PlayerEvent event;
    event.type = PlayerEventType::queue;
    event.queue = std::move(entries);
    return event;
}
