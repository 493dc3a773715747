#pragma once

#include "model/Enums.h"
#include "playback/PlayQueue.h"
#include "playback/PlayerEvent.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the controller asks of the rest of the program; every member may be
// left empty and then reads as off, online, not cached and nothing to store.
struct QueueControllerContext
{
    std::function<bool()> loopMode;
    std::function<bool()> offline;
    std::function<bool(const AudioInfo&)> cachedOnDisk;
    // The shuffle's randomness; the shipped generator when empty.
    QueueRandom random;
    // Stores the long-audio progress of the song being left.
    std::function<QCoro::Task<void>()> storeLongAudioProgress;
};

// Owns the one current play queue (or none) and makes the edits to it. Every
// edit that changes the list announces the play order on the controller's own
// stream (kind queue); every edit that may change the current song reloads its
// details, which announces the current entry (kind audioInfo). UI thread only.
class QueueController
{
public:
    explicit QueueController(QueueControllerContext context = {});
    QueueController(const QueueController&) = delete;
    QueueController& operator=(const QueueController&) = delete;

    const std::optional<PlayQueue>& queue() const { return m_queue; }
    std::optional<PlayQueue>& queue() { return m_queue; }
    void setQueue(std::optional<PlayQueue> queue) { m_queue = std::move(queue); }
    const std::optional<AudioInfo>& lastLoadedSong() const { return m_lastLoadedSong; }

    PlayerEventChannel& events() { return m_events; }
    QueueSearchContext searchContext() const;

    // With a mode: switch to it (nothing when the queue already has it). Else
    // with cycle: all -> shuffle -> one -> all. Else only the play order is
    // rebuilt. Every rebuild in shuffle draws a new order.
    void setPlayMode(bool cycle = true, std::optional<PlayMode> mode = std::nullopt);
    // The entry is appended to the songs and its index placed at `position` of
    // the play order; the current position does not move.
    void insertIntoQueue(int position, AudioInfo entry);
    void removeFromQueue(int position);
    QCoro::Task<void> jumpToQueueIndex(int position);
    QCoro::Task<void> playQueueSong(QString songId);
    void clearQueue();
    bool isSameQueue(const PlayQueue& request) const;
    QList<AudioInfo> currentQueueSongs() const;
    std::optional<AudioInfo> currentQueueNextSong() const;

    // Announces the current entry as it now stands.
    QCoro::Task<void> loadCurrentSongDetails(std::optional<AudioInfo> replacement = std::nullopt);

private:
    void announceQueue();
    void reloadWithoutWaiting();

    QueueControllerContext m_context;
    std::optional<PlayQueue> m_queue;
    std::optional<AudioInfo> m_lastLoadedSong;
    PlayerEventChannel m_events;
};
