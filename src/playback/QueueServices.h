#pragma once

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>

class Player;
struct AudioInfo;

// The players as the queue controller drives them; the player globals are the
// program's one.
class QueuePlayers
{
public:
    virtual ~QueuePlayers() = default;

    // The player whose commands the controller calls; none while the players
    // are not ready.
    virtual Player* currentPlayer() const = 0;
    // Every player, ready or not: each is handed the current entry.
    virtual QList<Player*> players() const = 0;
    virtual bool playersReady() const = 0;
    // The play-request gate: true when it ran the action.
    virtual bool throttlePlayRequest(const std::function<void()>& action) = 0;

    // None: no player, never ready, every request runs.
    static QueuePlayers& none();
};

// What outlives the current entry: the saved queue, the long-audio progress
// and the audio cache. The playback is the program's one.
class QueueStore
{
public:
    virtual ~QueueStore() = default;

    // Asks for the debounced save of the queue.
    virtual void requestSave() = 0;
    // Stores the long-audio progress of the song being left.
    virtual QCoro::Task<void> storeLongAudioProgress() = 0;
    // Is the entry's cache or download file on disk?
    virtual bool cachedOnDisk(const AudioInfo& entry) const = 0;
    // The audio cache trim, run one second after the last request.
    virtual void trimAudioCache() = 0;

    // One that keeps nothing and has nothing on disk.
    static QueueStore& none();
};
