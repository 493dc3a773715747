#include "playback/QueueController.h"

#include "core/Log.h"
#include "playback/DetachedTask.h"

#include <numeric>

using namespace Qt::StringLiterals;

QueueController::QueueController(QueueControllerContext context)
    : m_context(std::move(context))
{
    if (!m_context.random)
        m_context.random = defaultQueueRandom();
}

QueueSearchContext QueueController::searchContext() const
{
    QueueSearchContext search;
    search.loopMode = m_context.loopMode && m_context.loopMode();
    search.offline = m_context.offline && m_context.offline();
    search.cachedOnDisk = m_context.cachedOnDisk;
    return search;
}

void QueueController::setPlayMode(bool cycle, std::optional<PlayMode> mode)
{
    if (mode) {
        if (m_queue && m_queue->playMode == *mode)
            return;
        logInfo(u"切换播放模式："_s + enumDebugText(*mode));
        if (m_queue)
            m_queue->playMode = *mode;
    } else if (cycle) {
        if (m_queue) {
            const PlayMode next = m_queue->playMode == PlayMode::all ? PlayMode::shuffle
                : m_queue->playMode == PlayMode::shuffle             ? PlayMode::one
                                                                     : PlayMode::all;
            logInfo(u"切换播放模式："_s + enumDebugText(next));
            m_queue->playMode = next;
        }
    }
    if (!m_queue || m_queue->songs.isEmpty())
        return;

    PlayQueue& queue = *m_queue;
    const std::optional<int> currentSong = queueCurrentSongIndex(queue);
    QList<int> order(queue.songs.size());
    std::iota(order.begin(), order.end(), 0);
    if (queue.playMode == PlayMode::shuffle) {
        shuffleIndices(order, m_context.random);
        if (currentSong && *currentSong >= 0 && *currentSong < order.size()) {
            order.removeOne(*currentSong);
            order.prepend(*currentSong);
        }
        queue.currentIndex = 0;
    } else {
        queue.currentIndex = currentSong && *currentSong >= 0 && *currentSong < order.size() ? *currentSong : 0;
    }
    queue.effectiveIndices = std::move(order);
    announceQueue();
    reloadWithoutWaiting();
}

void QueueController::insertIntoQueue(int position, AudioInfo entry)
{
    logInfo(u"插入歌曲「"_s + entry.title + u"」到播放队列: "_s + QString::number(position));
    if (!m_queue)
        return;
    PlayQueue& queue = *m_queue;
    queue.songs.append(std::move(entry));
    const int index = int(queue.songs.size() - 1);
    queue.effectiveIndices.insert(std::clamp<qsizetype>(position, 0, queue.effectiveIndices.size()), index);
    announceQueue();
}

void QueueController::removeFromQueue(int position)
{
    QString title;
    const bool valid = m_queue && position >= 0 && position < m_queue->effectiveIndices.size();
    if (valid) {
        const int song = m_queue->effectiveIndices.at(position);
        if (song >= 0 && song < m_queue->songs.size())
            title = m_queue->songs.at(song).title;
    }
    logInfo(u"从播放队列移除歌曲: "_s + title);
    if (!valid)
        return;

    PlayQueue& queue = *m_queue;
    const int removed = queue.effectiveIndices.takeAt(position);
    for (int& value : queue.effectiveIndices) {
        if (value > removed)
            --value;
    }
    if (removed >= 0 && removed < queue.songs.size())
        queue.songs.removeAt(removed);
    announceQueue();

    const int current = queue.currentIndex.value_or(0);
    if (position < current)
        queue.currentIndex = current - 1;
    else if (position == current && current >= queue.effectiveIndices.size())
        queue.currentIndex = 0;
    reloadWithoutWaiting();
}

QCoro::Task<void> QueueController::jumpToQueueIndex(int position)
{
    logInfo(u"切换到指定索引："_s + QString::number(position));
    if (position < 0 || !m_queue || position >= m_queue->songs.size())
        co_return;
    if (m_context.storeLongAudioProgress) {
        QCoro::Task<void> storing = m_context.storeLongAudioProgress();
        co_await std::move(storing);
    }
    // The queue may have gone or shrunk while the progress was stored.
    if (!m_queue || position >= m_queue->songs.size())
        co_return;
    m_queue->currentIndex = position;
    reloadWithoutWaiting();
}

QCoro::Task<void> QueueController::playQueueSong(QString songId)
{
    logInfo(u"播放歌曲："_s + songId);
    std::optional<int> found;
    if (m_queue) {
        const PlayQueue& queue = *m_queue;
        for (int p = 0; p < queue.effectiveIndices.size(); ++p) {
            const int song = queue.effectiveIndices.at(p);
            if (song >= 0 && song < queue.songs.size() && queue.songs.at(song).id == songId) {
                found = p;
                break;
            }
        }
    }
    if (!found) {
        logWarning(u"歌曲不在播放队列中"_s);
        co_return;
    }
    co_await jumpToQueueIndex(*found);
}

void QueueController::clearQueue()
{
    logInfo(u"清空播放队列"_s);
    m_queue.reset();
    m_events.publish(PlayerEvent::ofQueue(std::nullopt));
    m_events.publish(PlayerEvent::ofAudioInfo(std::nullopt));
}

bool QueueController::isSameQueue(const PlayQueue& request) const
{
    if (!m_queue || m_queue->id != request.id)
        return false;
    const std::optional<AudioInfo> current = queueCurrentSong(*m_queue);
    const std::optional<AudioInfo> requested = queueCurrentSong(request);
    const bool sameEntry = (!current && !requested) || (current && requested && current->id == requested->id);
    return sameEntry && request.currentIndex.has_value();
}

QList<AudioInfo> QueueController::currentQueueSongs() const
{
    return m_queue ? queueSongsInPlayOrder(*m_queue) : QList<AudioInfo> {};
}

std::optional<AudioInfo> QueueController::currentQueueNextSong() const
{
    return m_queue ? queueNextSong(*m_queue, searchContext()) : std::nullopt;
}

QCoro::Task<void> QueueController::loadCurrentSongDetails(std::optional<AudioInfo> replacement)
{
    if (m_queue && replacement && m_queue->currentIndex)
        replaceQueueCurrentSong(*m_queue, std::move(*replacement));
    m_lastLoadedSong = m_queue ? queueCurrentSong(*m_queue) : std::nullopt;
    m_events.publish(PlayerEvent::ofAudioInfo(m_lastLoadedSong));
    co_return;
}

void QueueController::announceQueue()
{
    m_events.publish(PlayerEvent::ofQueue(currentQueueSongs()));
}

void QueueController::reloadWithoutWaiting()
{
    runDetached(loadCurrentSongDetails(), u"加载当前歌曲信息失败: "_s);
}
