/*
 * Turns play positions into songs, searches for the next or previous position to play, and
 * converts a queue to and from its saved form. A play position goes through effectiveIndices to an
 * index into songs, and the lookups that return a song check both steps, so a stale value gives no
 * song. The searches only return a position; moving currentIndex is left to the caller.
 */
#include "playback/PlayQueue.h"

#include "preferences/SavedPlayQueue.h"

#include <QRandomGenerator>

#include <exception>
#include <numeric>

PlayQueue::PlayQueue(QList<AudioInfo> songs, std::optional<int> currentIndex, QList<int> effectiveIndices, QString id,
    PlayMode playMode, qint64 position, std::optional<PageInfo> pageInfo)
    : id(std::move(id))
    , songs(std::move(songs))
    , effectiveIndices(std::move(effectiveIndices))
    , currentIndex(currentIndex)
    , position(position)
    , playMode(playMode)
    , pageInfo(std::move(pageInfo))
{
    // The members are named through this because the parameters of the same name have been moved
    // from. Three songs without an order get 0, 1, 2.
    if (this->effectiveIndices.isEmpty()) {
        this->effectiveIndices.resize(this->songs.size());
        std::iota(this->effectiveIndices.begin(), this->effectiveIndices.end(), 0);
    }
}

std::optional<int> queueCurrentSongIndex(const PlayQueue& queue)
{
    if (!queue.currentIndex || *queue.currentIndex < 0 || *queue.currentIndex >= queue.effectiveIndices.size())
        return std::nullopt;
    // With the order 2, 0, 1 and currentIndex 1 this gives 0, the first song. The result is not
    // checked against songs here, so the functions below do that before they use it.
    return queue.effectiveIndices.at(*queue.currentIndex);
}

std::optional<AudioInfo> queueCurrentSong(const PlayQueue& queue)
{
    if (queue.songs.isEmpty())
        return std::nullopt;
    const std::optional<int> index = queueCurrentSongIndex(queue);
    if (!index || *index < 0 || *index >= queue.songs.size())
        return std::nullopt;
    return queue.songs.at(*index);
}

void replaceQueueCurrentSong(PlayQueue& queue, AudioInfo entry)
{
    // Without a valid current song the entry is dropped and the queue stays as it was.
    const std::optional<int> index = queueCurrentSongIndex(queue);
    if (index && *index >= 0 && *index < queue.songs.size())
        queue.songs[*index] = std::move(entry);
}

QList<AudioInfo> queueSongsInPlayOrder(const PlayQueue& queue)
{
    QList<AudioInfo> ordered;
    ordered.reserve(queue.effectiveIndices.size());
    for (int index : queue.effectiveIndices) {
        if (index >= 0 && index < queue.songs.size())
            ordered.append(queue.songs.at(index));
    }
    return ordered;
}

namespace {

// The entry at a play position may be played now.
bool playableAt(const PlayQueue& queue, int position, const QueueSearchContext& context)
{
    // Online a position passes without a bounds check; only offline are the bounds tested and the
    // store asked.
    if (!context.offline)
        return true;
    if (position < 0 || position >= queue.effectiveIndices.size())
        return false;
    const int song = queue.effectiveIndices.at(position);
    if (song < 0 || song >= queue.songs.size())
        return false;
    return context.store->cachedOnDisk(queue.songs.at(song));
}

} // namespace

std::optional<int> nextQueueIndex(const PlayQueue& queue, const QueueSearchContext& context)
{
    if (queue.songs.isEmpty())
        return std::nullopt;
    // With no current position both searches start at the front of the play order.
    if (!queue.currentIndex)
        return 0;
    const int current = *queue.currentIndex;
    // Repeating one song keeps the position, even offline and without asking for its file.
    if (queue.playMode == PlayMode::one)
        return current;
    // The search wraps at the number of songs, so it counts on the play order having one entry per
    // song.
    const int count = int(queue.songs.size());
    int p = current + 1;
    // Each position is visited at most once before the search meets the
    // current one again, so the loop ends.
    for (int step = 0; step <= count + 1; ++step) {
        // With four songs and current 3, p is 4 here: loopMode continues at 0, otherwise the queue
        // has ended.
        if (p >= count) {
            if (!context.loopMode)
                return std::nullopt;
            if (queue.effectiveIndices.size() == 1)
                return 0;
            p = 0;
        }
        // Back at the start, no other position was playable; the current one is returned without a
        // check of its own file.
        if (p == current)
            return p;
        if (playableAt(queue, p, context))
            return p;
        ++p;
    }
    // Reached when the current position lies outside the queue, so p never meets it, and no entry
    // is playable; the step limit ends the search.
    return std::nullopt;
}

std::optional<int> previousQueueIndex(const PlayQueue& queue, const QueueSearchContext& context)
{
    if (queue.songs.isEmpty())
        return std::nullopt;
    if (!queue.currentIndex)
        return 0;
    const int current = *queue.currentIndex;
    if (queue.playMode == PlayMode::one)
        return current;
    const int count = int(queue.songs.size());
    int p = current - 1;
    for (int step = 0; step <= count + 1; ++step) {
        // Going back wraps whatever loopMode says: from position 0 of four songs p becomes -1 and
        // then 3.
        if (p < 0) {
            p = count - 1;
            if (queue.effectiveIndices.size() == 1)
                return p;
        }
        if (p == current)
            return p;
        if (playableAt(queue, p, context))
            return p;
        --p;
    }
    return std::nullopt;
}

std::optional<AudioInfo> queueNextSong(const PlayQueue& queue, const QueueSearchContext& context)
{
    const std::optional<int> next = nextQueueIndex(queue, context);
    // The search can return a position outside the play order, so both the position and the song
    // index are checked again.
    if (!next || *next < 0 || *next >= queue.effectiveIndices.size())
        return std::nullopt;
    const int song = queue.effectiveIndices.at(*next);
    if (song < 0 || song >= queue.songs.size())
        return std::nullopt;
    return queue.songs.at(song);
}

SavedPlayQueue savedQueueOf(const PlayQueue& queue)
{
    SavedPlayQueue saved;
    saved.id = queue.id;
    saved.effectiveIndices = queue.effectiveIndices;
    saved.currentIndex = queue.currentIndex;
    saved.position = queue.position;
    saved.playMode = queue.playMode;
    saved.pageInfo = queue.pageInfo;
    return saved;
}

OrderedJson savedQueueToJson(const PlayQueue& queue)
{
    return savedQueueOf(queue).toJson();
}

std::optional<PlayQueue> playQueueFromSaved(const SavedPlayQueue& saved)
{
    // With no songs given, an empty saved order stays empty. The order and current position refer
    // to songs the caller still has to fill in; until then queueCurrentSong() gives none.
    PlayQueue queue({}, saved.currentIndex, saved.effectiveIndices, saved.id, saved.playMode, saved.position,
        saved.pageInfo.value_or(PageInfo {}));
    return queue;
}

std::optional<PlayQueue> playQueueFromSavedJson(const QJsonObject& object)
{
    try {
        return playQueueFromSaved(SavedPlayQueue::fromJson(object));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QueueRandom defaultQueueRandom()
{
    return [](int bound) { return bound <= 1 ? 0 : int(QRandomGenerator::global()->bounded(bound)); };
}

void shuffleIndices(QList<int>& indices, const QueueRandom& random)
{
    // Works from the end: for i = 3 the draw comes from 0 to 3, and the entry swapped into place 3
    // is not touched again. Lists of fewer than two entries stay as they are.
    for (qsizetype i = indices.size() - 1; i > 0; --i) {
        int j = random(int(i + 1));
        // A draw outside the range is replaced by i, which swaps the entry with itself and keeps
        // the access within the list.
        if (j < 0 || j > i)
            j = int(i);
        std::swap(indices[i], indices[j]);
    }
}
