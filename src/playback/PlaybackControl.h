#pragma once

#include "playback/AudioInfo.h"
#include "playback/PlayQueue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class PlaybackState;

// What a screen does with the playback: start a queue, move within it, read
// what plays now. The program's one reaches the queue controller and the
// current player; before they exist (or without an audio cache) it plays
// nothing and reads an empty queue.
class PlaybackControl
{
public:
    virtual ~PlaybackControl() = default;

    // Hands a new queue to the queue controller, which throttles requests and
    // refuses them while the players are not ready.
    virtual void playQueue(PlayQueue queue) = 0;
    // Makes the entry with that row id current.
    virtual QCoro::Task<void> playQueueSong(QString rowId) = 0;
    // Tells the current player to play.
    virtual QCoro::Task<void> play() = 0;

    virtual bool hasQueue() const = 0;
    // The current queue's id; empty without one.
    virtual QString currentQueueId() const = 0;
    // The entries in play order and the current position in it.
    virtual QList<AudioInfo> queueSongs() const = 0;
    virtual std::optional<int> queuePosition() const = 0;
    virtual void removeFromQueue(int position) = 0;
    virtual void insertIntoQueue(int position, AudioInfo entry) = 0;

    // The one state the players write: the current entry, position, playing.
    virtual PlaybackState& state() = 0;

    // One that plays nothing, with a state of its own that never changes.
    static PlaybackControl& none();
};
