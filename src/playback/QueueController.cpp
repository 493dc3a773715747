#include "playback/QueueController.h"

#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "playback/PlaybackLibrary.h"
#include "playback/PlaybackState.h"
#include "playback/Player.h"
#include "playback/TaskFailureLog.h"
#include "preferences/AppSettings.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

#include <exception>
#include <numeric>

using namespace Qt::StringLiterals;

QueueController::QueueController(QueuePlayers& players, QueueControllerContext context)
    : m_players(players)
    , m_context(std::move(context))
    , m_cacheTrim([this] { m_context.store.trimAudioCache(); }, 1000)
{
    if (!m_context.random)
        m_context.random = defaultQueueRandom();
    if (!m_context.lyrics)
        m_context.lyrics = std::make_shared<OwnLyricsOnly>();
    if (m_context.bus) {
        m_subscriptions.push_back(m_context.bus->on<AppLifecycleEvent>(
            [this](const AppLifecycleEvent& event) { handleAppLifecycle(event); }));
        m_subscriptions.push_back(
            m_context.bus->on<SongUpdatedEvent>([this](const SongUpdatedEvent& event) { handleSongUpdated(event); }));
        m_subscriptions.push_back(m_context.bus->on<SongTagLyricEvent>([this](const SongTagLyricEvent& event) {
            startTask(m_alive, handleTagLyrics(event), {}, logFailureAs(u"保存标签歌词失败："_s));
        }));
    }
}

QueueController::~QueueController() = default;

void QueueController::setQueue(std::optional<PlayQueue> queue)
{
    m_queue = std::move(queue);
    ++m_queueGeneration;
    handOver();
}

std::optional<PlayItem> QueueController::currentItem() const
{
    if (!m_queue)
        return std::nullopt;
    std::optional<AudioInfo> entry = queueCurrentSong(*m_queue);
    if (!entry)
        return std::nullopt;
    return PlayItem { std::move(*entry), std::chrono::milliseconds(0) };
}

void QueueController::handOver()
{
    const std::optional<PlayItem> item = currentItem();
    for (Player* player : m_players.players())
        player->setItem(item);
}

void QueueController::attachPlayer(Player& player)
{
    std::optional<PlayItem> item = currentItem();
    if (item)
        item->startPosition = std::chrono::milliseconds(m_queue->position);
    player.setItem(item);
    if (item)
        player.restore();
}

QCoro::Task<void> QueueController::advanceAfterFinishing(Player* finished)
{
    const std::weak_ptr<const int> alive = m_alive;
    const QPointer<Player> player(finished);
    const bool moved = co_await skipToNext();
    if (alive.expired() || !moved || !player)
        co_return;
    co_await player->continueAfterFinishing();
}

QueueSearchContext QueueController::searchContext() const
{
    QueueSearchContext search;
    search.loopMode = m_context.settings && m_context.settings->playModeSettings.loopMode;
    search.offline = m_context.connectivity.offline();
    search.store = &m_context.store;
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
    const std::weak_ptr<const int> alive = m_alive;
    {
        QCoro::Task<void> storing = m_context.store.storeLongAudioProgress();
        co_await std::move(storing);
    }
    // The queue may have gone or shrunk while the progress was stored.
    if (alive.expired() || !m_queue || position >= m_queue->songs.size())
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
    QCoro::Task<void> jumping = jumpToQueueIndex(*found);
    co_await std::move(jumping);
}

void QueueController::clearQueue()
{
    logInfo(u"清空播放队列"_s);
    m_queue.reset();
    ++m_queueGeneration;
    handOver();
    m_events.publish(PlayerEvent::ofQueue(std::nullopt));
    for (Player* player : m_players.players())
        player->queueChanged(true);
    announceEntry(std::nullopt);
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

namespace {

QCoro::Task<EntryCoverResult> noCover()
{
    co_return EntryCoverResult {};
}

} // namespace

AudioInfo* QueueController::currentEntry()
{
    if (!m_queue || !m_queue->currentIndex)
        return nullptr;
    const std::optional<int> index = queueCurrentSongIndex(*m_queue);
    if (!index || *index < 0 || *index >= m_queue->songs.size())
        return nullptr;
    return &m_queue->songs[*index];
}

Player* QueueController::player() const
{
    return m_players.currentPlayer();
}

QCoro::Task<void> QueueController::loadCurrentSongDetails(std::optional<AudioInfo> replacement)
{
    const std::weak_ptr<const int> alive = m_alive;
    AudioInfo* e = currentEntry();
    if (e && replacement) {
        replacement->coverColors = e->coverColors;
        replacement->coverImage = e->coverImage;
        replacement->coverUri = e->coverUri;
        replacement->remoteCoverUrl = e->remoteCoverUrl;
        replacement->lyric = e->lyric;
        replacement->parsedLyrics = e->parsedLyrics;
        *e = *replacement;
        announceEntry(*replacement);
        co_return;
    }
    if (e && m_context.library) {
        const QString id = e->id;
        const QString title = e->title;
        const QString serverId = e->serverId;
        const std::optional<AudioInfo> next = currentQueueNextSong();
        if (next && m_context.covers) {
            // Fetched ahead so the next cover is ready when its song starts.
            const EntryCoverRequest nextCover { next->albumId, next->coverArtId, next->album, next->artist,
                next->serverId };
            QCoro::Task<EntryCoverResult> ahead = m_context.covers->fetchCover(nextCover);
            auto ignore = [](QCoro::Task<EntryCoverResult> task) -> QCoro::Task<void> { co_await std::move(task); };
            startTask(m_alive, ignore(std::move(ahead)), {}, logFailureAs(u"加载封面失败："_s));
        }
        const std::optional<LibrarySong> row = co_await m_context.library->findSongById(id);
        if (alive.expired())
            co_return;
        if (!row) {
            logError(u"数据库不存在此歌曲！id："_s + id + u"， title："_s + title);
            co_return;
        }
        try {
            AudioInfo fresh = songFromDbRow(*row);
            if (m_lastLoadedSong) {
                fresh.coverColors = m_lastLoadedSong->coverColors;
                fresh.coverImage = m_lastLoadedSong->coverImage;
                fresh.coverUri = m_lastLoadedSong->coverUri;
            }
            AudioInfo* still = currentEntry();
            if (!still || still->id != id)
                co_return;
            *still = fresh;
            announceEntry(fresh);

            const QString artist
                = !row->albumArtists.isEmpty() ? row->albumArtists.join(u'/') : row->artists.join(u'/');
            const EntryCoverRequest request { row->albumId, row->coverArtId.value_or(id), row->album, artist,
                serverId };
            QCoro::Task<EntryCoverResult> cover = m_context.covers ? m_context.covers->fetchCover(request) : noCover();
            // Both lookups run at once; each waits only for itself.
            QCoro::Task<void> covering = applyCover(id, std::move(cover));
            QCoro::Task<void> lyrics = m_context.lyrics->load(*this, *row, id);
            co_await std::move(lyrics);
            co_await std::move(covering);
        } catch (const std::exception& error) {
            logError(u"获取歌曲信息失败："_s + redact(QString::fromUtf8(error.what())));
        }
        if (alive.expired())
            co_return;
        // A load that the user has moved past leaves the newer entry alone.
        const AudioInfo* now = currentEntry();
        if (!now || now->id != id)
            co_return;
    }
    const AudioInfo* current = currentEntry();
    m_lastLoadedSong = current ? std::optional<AudioInfo>(*current) : std::nullopt;
    announceEntry(m_lastLoadedSong);
    if (m_context.settings && !m_context.settings->transformSettings.saveWhenStreaming)
        m_cacheTrim();
}

QCoro::Task<void> QueueController::applyCover(QString id, QCoro::Task<EntryCoverResult> lookup)
{
    const std::weak_ptr<const int> alive = m_alive;
    const EntryCoverResult result = co_await std::move(lookup);
    if (alive.expired())
        co_return;
    AudioInfo* current = currentEntry();
    if (!current || current->id != id)
        co_return;
    if (!result.file) {
        current->coverImage.reset();
        current->coverUri.reset();
        current->remoteCoverUrl.reset();
        current->coverColors.reset();
        co_return;
    }
    const QString file = *result.file;
    auto readImage = [file] { return QImage(file); };
    QFuture<QImage> reading = QtConcurrent::run(readImage);
    const QImage image = co_await reading;
    if (alive.expired())
        co_return;
    std::optional<CoverColors> colors;
    if (m_context.coverColors && !image.isNull()) {
        std::optional<CoverColors> drawn = co_await m_context.coverColors->colorsOf(image);
        colors = drawn;
        if (alive.expired())
            co_return;
    }
    current = currentEntry();
    if (!current || current->id != id)
        co_return;
    current->coverImage = image;
    current->coverUri = QUrl::fromLocalFile(file);
    current->remoteCoverUrl = result.remoteUrl;
    current->coverColors = colors;
}

void QueueController::playQueue(PlayQueue request)
{
    if (!m_players.playersReady()) {
        m_context.notices.showTextToast(QCoreApplication::translate("QueueController", "Connecting to the server"));
        return;
    }
    auto start = [this, request]() mutable {
        startTask(m_alive, startQueue(std::move(request)), {}, logFailureAs(u"播放失败："_s));
    };
    m_players.throttlePlayRequest(start);
}

// The controller may go (a server change, the program ending) while a start
// waits for a fade or a store: each step after a wait first checks the guard,
// and the players are held by QPointer for the same reason.
QCoro::Task<void> QueueController::startQueue(PlayQueue request)
{
    const std::weak_ptr<const int> alive = m_alive;
    QPointer<Player> current = player();
    if (isSameQueue(request)) {
        logInfo(u"相同的媒体资源，切换播放状态"_s);
        if (!current)
            co_return;
        if (current->playableDevices().value(0).type == PlayerType::local) {
            co_await current->togglePlayPause();
        } else if (current->isPlaying()) {
            co_await current->pause();
        } else {
            co_await current->play();
        }
        co_return;
    }
    {
        QCoro::Task<void> storing = m_context.store.storeLongAudioProgress();
        co_await std::move(storing);
        if (alive.expired())
            co_return;
    }
    if (current) {
        co_await current->fadeOut(true);
        if (alive.expired())
            co_return;
    }
    const int b = request.currentIndex.value_or(0);
    if (b > 0 && b < request.songs.size())
        request.songs = request.songs.mid(b) + request.songs.mid(0, b);
    request.currentIndex = 0;
    request.effectiveIndices.resize(request.songs.size());
    std::iota(request.effectiveIndices.begin(), request.effectiveIndices.end(), 0);
    request.position = 0;
    m_queue = std::move(request);
    ++m_queueGeneration;
    handOver();
    setPlayMode(false, std::nullopt);
    current = player();
    if (current) {
        co_await current->play();
        if (alive.expired())
            co_return;
    }
    const bool autoOpen = !m_context.settings || m_context.settings->personalizationSettings.autoOpenPlayingPage;
    if (autoOpen && m_context.nowPlayingOpen)
        m_context.nowPlayingOpen->setValue(true);
}

QCoro::Task<bool> QueueController::skipToNext()
{
    logInfo(u"切换到下一首歌曲"_s);
    const std::optional<int> next = m_queue ? nextQueueIndex(*m_queue, searchContext()) : std::nullopt;
    const bool moved = co_await skipTo(next);
    co_return moved;
}

QCoro::Task<bool> QueueController::skipToPrevious()
{
    logInfo(u"切换到上一首歌曲"_s);
    const std::optional<int> previous = m_queue ? previousQueueIndex(*m_queue, searchContext()) : std::nullopt;
    const bool moved = co_await skipTo(previous);
    co_return moved;
}

QCoro::Task<bool> QueueController::skipTo(std::optional<int> position)
{
    const std::weak_ptr<const int> alive = m_alive;
    const QPointer<Player> current = player();
    if (m_queue && position) {
        if (*position == m_queue->currentIndex.value_or(0)) {
            if (current) {
                co_await current->seek(std::chrono::milliseconds(0));
                if (current)
                    co_await current->play();
            }
            co_return true;
        }
        // A queue started while this skip waited is not this skip's to move.
        const quint64 generation = m_queueGeneration;
        {
            QCoro::Task<void> storing = m_context.store.storeLongAudioProgress();
            co_await std::move(storing);
            if (alive.expired())
                co_return false;
        }
        if (current) {
            co_await current->fadeOut(true);
            if (alive.expired())
                co_return false;
        }
        if (!m_queue || generation != m_queueGeneration)
            co_return false;
        m_queue->currentIndex = *position;
        handOver();
        QCoro::Task<void> loading = loadCurrentSongDetails();
        co_await std::move(loading);
        co_return true;
    }
    if (current) {
        co_await current->seek(std::chrono::milliseconds(0));
        if (current)
            co_await current->pause();
    }
    co_return false;
}

QCoro::Task<void> QueueController::playNextAndResume()
{
    const std::weak_ptr<const int> alive = m_alive;
    co_await skipToNext();
    if (alive.expired())
        co_return;
    Player* current = player();
    if (current && !current->isPlaying())
        co_await current->play();
}

QCoro::Task<void> QueueController::playPreviousAndResume()
{
    const std::weak_ptr<const int> alive = m_alive;
    co_await skipToPrevious();
    if (alive.expired())
        co_return;
    Player* current = player();
    if (current && !current->isPlaying())
        co_await current->play();
}

void QueueController::handleAppLifecycle(const AppLifecycleEvent& event)
{
    if (event.state != u"AppLifecycleState.resumed"_s)
        return;
    const AudioInfo* current = currentEntry();
    if (current && current->coverColors)
        return;
    reloadWithoutWaiting();
}

void QueueController::handleSongUpdated(const SongUpdatedEvent& event)
{
    if (!event.song || !m_queue)
        return;
    const AudioInfo fresh = songFromDbRow(*event.song);
    AudioInfo* found = nullptr;
    for (AudioInfo& entry : m_queue->songs) {
        if (entry.itemId == fresh.itemId) {
            found = &entry;
            break;
        }
    }
    if (!found)
        return;
    const AudioInfo* current = currentEntry();
    if (current && current->itemId == fresh.itemId)
        startTask(m_alive, loadCurrentSongDetails(fresh), {}, logFailureAs(u"加载当前歌曲信息失败: "_s));
    else
        *found = fresh;
}

QCoro::Task<void> QueueController::handleTagLyrics(SongTagLyricEvent event)
{
    if (!m_context.library)
        co_return;
    const std::weak_ptr<const int> alive = m_alive;
    const std::optional<LibrarySong> row = co_await m_context.library->findSongById(event.songId);
    if (alive.expired() || !row)
        co_return;
    LocalSongInfo local = row->localSongInfo.value_or(LocalSongInfo {});
    local.id = row->rowId.isEmpty() ? event.songId : row->rowId;
    const QString old = row->lyric && !row->lyric->isEmpty() ? *row->lyric : local.savedLyrics.value_or(QString());
    if (!old.isEmpty() && hasTimedLyricLines(old))
        co_return;
    local.savedLyrics = event.lyric;
    const QList<LocalSongInfo> infos { local };
    QCoro::Task<void> saving = m_context.library->saveLocalSongInfos(infos);
    co_await std::move(saving);
    if (alive.expired())
        co_return;
    const AudioInfo* current = currentEntry();
    if (current && current->id == event.songId)
        reloadWithoutWaiting();
}

void QueueController::announceQueue()
{
    const QList<AudioInfo> songs = currentQueueSongs();
    handOver();
    m_events.publish(PlayerEvent::ofQueue(songs));
    for (Player* player : m_players.players())
        player->queueChanged(songs.isEmpty());
}

void QueueController::announceEntry(std::optional<AudioInfo> entry)
{
    handOver();
    m_events.publish(PlayerEvent::ofAudioInfo(entry));
    for (Player* player : m_players.players())
        player->entryChanged();
    // Last: its listeners may call back into the controller.
    if (m_context.state)
        m_context.state->setCurrentEntry(std::move(entry));
}

void QueueController::reloadWithoutWaiting()
{
    // The players hold the new current entry before its details are read.
    handOver();
    startTask(m_alive, loadCurrentSongDetails(), {}, logFailureAs(u"加载当前歌曲信息失败: "_s));
}
