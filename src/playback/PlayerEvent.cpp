/*
 * Builds queue events whose type matches the one payload filled in; the other payload stays
 * nullopt, as the stream filters expect.
 */
#include "playback/PlayerEvent.h"

PlayerEvent PlayerEvent::ofAudioInfo(std::optional<AudioInfo> entry)
{
    PlayerEvent event;
    event.type = PlayerEventType::audioInfo;
    event.audioInfo = std::move(entry);
    return event;
}

PlayerEvent PlayerEvent::ofQueue(std::optional<QList<AudioInfo>> entries)
{
    PlayerEvent event;
    event.type = PlayerEventType::queue;
    event.queue = std::move(entries);
    return event;
}
