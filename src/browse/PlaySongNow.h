#pragma once

#include "playback/AudioInfo.h"
#include "playback/PlayQueue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class LibraryRepository;

// The queue as "play this one song now" sees it; the composition root or a
// test fills it. Empty members do nothing.
struct PlayNowQueue
{
    std::function<bool()> hasQueue;
    // The entries in play order and the current position in it.
    std::function<QList<AudioInfo>()> songs;
    std::function<std::optional<int>()> position;
    std::function<void(int position)> remove;
    std::function<void(int position, AudioInfo entry)> insert;
    // Makes the entry with that row id current.
    std::function<QCoro::Task<void>(QString rowId)> playQueueSong;
    // Tells the current player to play.
    std::function<QCoro::Task<void>()> play;
    // Starts a new queue.
    std::function<void(PlayQueue queue)> playQueue;
};

// Plays one library song (by its row id) at once: a queue of its own when
// there is none, else moved (or put) right after the current entry and made
// current. A key without a song does nothing.
QCoro::Task<void> playLibrarySongNow(LibraryRepository* repository, PlayNowQueue queue, QString key);
