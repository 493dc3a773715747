#pragma once

#include "core/Enums.h"
#include "core/PageInfo.h"
#include "playback/AudioInfo.h"
#include "playback/QueueServices.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class OrderedJson;
struct SavedPlayQueue;

// The list a player works through: the songs in the order they were handed
// over, a separate play order that realises the play mode, the current position
// in that play order and the position in the song to resume at.
struct PlayQueue
{
    PlayQueue() = default;
    // An empty play order stands for 0, 1, ..., n-1.
    PlayQueue(QList<AudioInfo> songs, std::optional<int> currentIndex, QList<int> effectiveIndices, QString id,
        PlayMode playMode, qint64 position = 0, std::optional<PageInfo> pageInfo = std::nullopt);

    QString id;
    QList<AudioInfo> songs;
    // Play position p plays songs[effectiveIndices[p]].
    QList<int> effectiveIndices;
    // A position in the play order, not an index into songs.
    std::optional<int> currentIndex;
    qint64 position = 0; // milliseconds
    PlayMode playMode = PlayMode::all;
    std::optional<PageInfo> pageInfo;
};

// What the next and previous searches need to know of the world.
struct QueueSearchContext
{
    // "loopMode" of the play-mode settings: wrap at the end of the queue.
    bool loopMode = false;
    // The current server is unreachable: only entries with a file on disk count.
    bool offline = false;
    // Is the entry's cache or download file on disk? Asked only while offline.
    // Never null.
    const QueueStore* store = &QueueStore::none();
};

std::optional<int> queueCurrentSongIndex(const PlayQueue& queue);
std::optional<AudioInfo> queueCurrentSong(const PlayQueue& queue);
// currentIndex must be set.
void replaceQueueCurrentSong(PlayQueue& queue, AudioInfo entry);
// A play-order value beyond the songs is skipped.
QList<AudioInfo> queueSongsInPlayOrder(const PlayQueue& queue);
std::optional<int> nextQueueIndex(const PlayQueue& queue, const QueueSearchContext& context);
std::optional<int> previousQueueIndex(const PlayQueue& queue, const QueueSearchContext& context);
std::optional<AudioInfo> queueNextSong(const PlayQueue& queue, const QueueSearchContext& context);

// The saved form ("last_playlist"), without the songs.
SavedPlayQueue savedQueueOf(const PlayQueue& queue);
OrderedJson savedQueueToJson(const PlayQueue& queue);
// A queue with no songs from the saved form; none when "id" or "position" is
// missing or the text is no JSON object. Absent optional keys take their
// defaults: no play order, no current position, shuffle, an empty page.
std::optional<PlayQueue> playQueueFromSaved(const SavedPlayQueue& saved);
std::optional<PlayQueue> playQueueFromSavedJson(const QJsonObject& object);

// A uniformly drawn integer in [0, bound); the shuffle takes its randomness from it.
using QueueRandom = std::function<int(int bound)>;
// The shipped source: the general generator, unseeded.
QueueRandom defaultQueueRandom();
// Fisher-Yates over the list.
void shuffleIndices(QList<int>& indices, const QueueRandom& random);
