/*
 * Follows the playback state's signals to track one song at a time, while a timer compares the
 * position with quarters of its duration. Passing the first quarter reports the play to the server
 * and counts it in the library; each quarter passed also looks further ahead in the queue and may
 * send a HEAD request for a song there. Apart from that, once the current song is cached, the next
 * one is downloaded under a temporary name, checked and renamed into the cache. A change of entry
 * prunes those downloads. The coroutines can outlive the reporter, so they check a QPointer after
 * waiting before they touch members.
 */
#include "playback/PlaybackReporter.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "library/LibraryRows.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "playback/AudioCacheStore.h"
#include "playback/CacheFiles.h"
#include "playback/PlaybackMedia.h"
#include "playback/PlaybackState.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "playback/StreamFailure.h"
#include "playback/TaskFailureLog.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/http/HttpClient.h"
#include "tags/AudioTags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString tag = u"[server_notify]"_s;
const QString tempSuffix = u".temp"_s;

bool fileHasData(const QString& path)
{
    const QFileInfo info(path);
    // An empty file does not count as cached.
    return info.isFile() && info.size() > 0;
}

// Why a downloaded answer is no song (a page of text, another size than the
// song's); empty when it may be one.
QString notASong(const QString& path, qint64 bytes, qint64 knownSize)
{
    // A known size of 0 means unknown and skips this test. With 5000000 known, 4999999 received
    // bytes are refused as "length 4999999 of 5000000".
    if (knownSize > 0 && bytes != knownSize)
        return u"length "_s + QString::number(bytes) + u" of "_s + QString::number(knownSize);
    // Catches an error page sent in place of the audio; the first 512 bytes decide. A file that
    // cannot be opened passes.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && looksLikeTextPage(file.read(512)))
        return u"not audio"_s;
    return {};
}

QString failureText(const std::exception& error)
{
    // HttpError's own message is preferred to what(); either text goes through redact before it is
    // logged.
    if (const auto* http = dynamic_cast<const HttpError*>(&error))
        return redact(http->message());
    return redact(QString::fromUtf8(error.what()));
}

} // namespace

PlaybackReporter::PlaybackReporter(PlaybackReporterContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_pruneThrottle(500ms, m_context.throttleClock)
{
    if (m_context.players) {
        const PlaybackState* state = &m_context.players->state();
        // Only true is latched. It lets the next playing or entry event of the same song start a
        // new play, as when a song repeats, and startTracking clears it.
        connect(state, &PlaybackState::trackCompleted, this, [this](bool completed) {
            if (completed)
                m_completed = true;
        });
        connect(state, &PlaybackState::playingChanged, this, [this, state] { onPlaying(state->playing()); });
        connect(state, &PlaybackState::currentEntryChanged, this, [this, state] { onEntry(state->currentEntry()); });
        connect(state, &PlaybackState::durationChanged, this, [this, state] { m_duration = state->duration(); });
        // A position report without a duration must not wipe out the one already known.
        connect(state, &PlaybackState::positionChanged, this, [this, state] {
            if (state->positionInfo().duration > 0ms)
                m_duration = state->positionInfo().duration;
        });
        // An entry announced before the reporter existed (a restored queue).
        if (state->currentEntry())
            onEntry(state->currentEntry());
    }
    // An interval of zero or less leaves the timer off, so no quarter is noticed and no play is
    // reported.
    if (m_context.tickInterval > 0ms) {
        m_timer.setInterval(m_context.tickInterval);
        connect(&m_timer, &QTimer::timeout, this, &PlaybackReporter::tick);
        m_timer.start();
    }
    if (m_context.bus) {
        m_subscriptions.push_back(m_context.bus->on<SongCachedEvent>([this](const SongCachedEvent& event) {
            startTask(this, cacheNextSong(event), {}, logFailureAs(u"下载歌曲失败："_s));
        }));
    }
    deleteStaleTempFiles();
}

PlaybackReporter::~PlaybackReporter()
{
    // Stops downloads still running. A completed download has cancelled its own token, so those
    // are passed over.
    for (const Prefetch& prefetch : std::as_const(m_prefetches)) {
        if (prefetch.token && !prefetch.token->isCancelled())
            prefetch.token->cancel();
    }
}

QDateTime PlaybackReporter::now() const
{
    return m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
}

std::optional<AudioInfo> PlaybackReporter::currentSong() const
{
    return m_context.players ? m_context.players->currentSong() : std::nullopt;
}

std::optional<AudioInfo> PlaybackReporter::nextSong() const
{
    return m_context.players ? m_context.players->queueController().currentQueueNextSong() : std::nullopt;
}

void PlaybackReporter::startTracking(const std::optional<QString>& id, const QString& source)
{
    // A null id is stored as well, and tick then does nothing until a song is tracked. The source
    // only labels the log line: "p" for the playing event, "a" for the entry event.
    m_trackedSongId = id;
    m_playStartTime = now();
    m_nextQuarter = 1;
    m_completed = false;
    logDebug(u"开始播放时间"_s + source + u"："_s + m_playStartTime->toString(Qt::ISODateWithMs));
}

void PlaybackReporter::onPlaying(bool playing)
{
    if (!playing)
        return;
    const std::optional<AudioInfo> current = currentSong();
    const std::optional<QString> id = current ? std::optional<QString>(current->id) : std::nullopt;
    // A resume after a pause goes on with the same quarters.
    if (id == m_trackedSongId && !m_completed)
        return;
    startTracking(id, u"p"_s);
}

void PlaybackReporter::onEntry(const std::optional<AudioInfo>& entry)
{
    const std::optional<QString> id = entry ? std::optional<QString>(entry->id) : std::nullopt;
    if (id == m_trackedSongId && !m_completed)
        return;
    // Runs before the playing check, because the pre-fetched files have to follow the queue even
    // while playback is paused.
    m_pruneThrottle([this] { pruneSongCaches(); });
    Player* player = m_context.players ? m_context.players->currentPlayer() : nullptr;
    // Not playing yet: the playing event starts the tracking.
    if (!player || !m_context.players->state().playing())
        return;
    startTracking(id, u"a"_s);
}

void PlaybackReporter::tick()
{
    if (!m_playStartTime || !m_trackedSongId)
        return;
    Player* player = m_context.players ? m_context.players->currentPlayer() : nullptr;
    const std::chrono::milliseconds position = player ? m_context.players->state().position().value_or(0ms) : 0ms;
    // The duration announced by the player wins; the entry's own fills in while none is known. The
    // limit below divides whole milliseconds, so 3999 ms still counts as 3 seconds and is skipped,
    // while 4000 ms is tracked.
    std::chrono::milliseconds duration = player ? m_duration : 0ms;
    if (player && duration <= 0ms) {
        if (const std::optional<AudioInfo> current = currentSong())
            duration = current->duration;
    }
    // Short songs are never reported, and their clock stands still.
    if (duration.count() / 1000 <= 3)
        return;
    // For a song of 200000 ms a quarter is 50000: k = 1 is due past 50000, k = 2 past 100000, k =
    // 3 past 150000. One tick handles one quarter, so a seek from 10 s to 160 s is caught up over
    // three ticks.
    const qint64 quarter = duration.count() / 4;
    const int k = m_nextQuarter;
    if (position.count() > quarter * k) {
        // Advanced first, so that a report still writing when the next tick
        // comes is not started twice.
        m_nextQuarter = k + 1;
        if (k == 1)
            startTask(this, reportPlay(), {}, logFailureAs(u"上报播放失败："_s));
        // Asking for k + 1 entries, the current one included, makes the last one the song k places
        // ahead: the next at the first quarter, the one after it at the second. A shorter queue
        // gives its last reachable entry, possibly the current song itself.
        QList<AudioInfo> upcoming;
        if (m_context.players) {
            if (const std::optional<PlayQueue>& queue = m_context.players->queueController().queue())
                upcoming = upcomingSongs(*queue, k + 1);
        }
        std::optional<AudioInfo> last = upcoming.isEmpty() ? std::nullopt : std::optional<AudioInfo>(upcoming.last());
        startTask(this, notifyWithoutWaiting(std::move(last)), {}, logFailureAs(u"通知歌曲失败："_s));
    }
    // Each tick that gets this far moves the stored time on by one second, whatever the timer's
    // interval. reportPlay sends the time as moved so far.
    if (m_playStartTime)
        *m_playStartTime = m_playStartTime->addSecs(1);
}

// Reads the song's row, starts the scrobble without waiting for the reply, then writes the new
// play time and count and announces the row. A song missing from the library gets neither scrobble
// nor count, and without a client or a repository nothing happens.
QCoro::Task<void> PlaybackReporter::reportPlay()
{
    // Taken now: the tick moves the clock on while this waits.
    const std::optional<QString> trackedId = m_trackedSongId;
    const std::optional<QDateTime> startedAt = m_playStartTime;
    MusicServerClient* client = m_context.server.client().get();
    LibraryRepository* library = m_context.library.repository();
    if (!client || !library || !trackedId || !startedAt)
        co_return;
    // Reporter and client may both be destroyed while the row is read. Without the client the
    // scrobble is skipped, but the play is still counted.
    QPointer<PlaybackReporter> self(this);
    QPointer<MusicServerClient> heldClient(client);
    std::optional<LibrarySong> row = co_await library->findSongById(*trackedId);
    if (!self || !row)
        co_return;
    if (heldClient)
        startTask(heldClient.data(), heldClient->scrobble(row->id, true, startedAt->toMSecsSinceEpoch()), {},
            logFailureAs(u"scrobble error: "_s));
    row->lastPlayTime = *startedAt;
    row->playCount += 1;
    co_await updateLibrarySongRow(*row);
    // Fired after the write, so that a listener reading the library again finds the new count. The
    // row is moved out here and must not be used afterwards.
    if (self && m_context.bus)
        m_context.bus->fire(SongUpdatedEvent { std::make_shared<LibrarySong>(std::move(*row)), {}, {}, {} });
}

QCoro::Task<void> PlaybackReporter::updateLibrarySongRow(LibrarySong song)
{
    // Fetched anew rather than handed in: the caller has waited since it last looked, and there
    // may be no repository by now.
    LibraryRepository* library = m_context.library.repository();
    if (!library)
        co_return;
    const SqlCondition where { u"_id = ?"_s, { song.rowId } };
    const QString table = u"song"_s;
    // Writes the whole row, not just the two changed fields, so the song passed in has to be a
    // complete one.
    const SqlArgs values = songToRow(song);
    co_await library->database().update(table, songColumns(), values, where);
}

// Lists the current song and those after it, up to count. With order A, B, C, the current song B
// at position 1, a next position of 2 and a count of 4, loop mode gives B, C, A, B; without it the
// walk stops at the end with B, C.
QList<AudioInfo> PlaybackReporter::upcomingSongs(const PlayQueue& queue, int count) const
{
    const std::optional<AudioInfo> current = queueCurrentSong(queue);
    if (!current)
        return {};
    QList<AudioInfo> list { *current };
    const QueueSearchContext search
        = m_context.players ? m_context.players->queueController().searchContext() : QueueSearchContext {};
    std::optional<int> next = nextQueueIndex(queue, search);
    if (!next)
        return list;
    const QList<AudioInfo> order = queueSongsInPlayOrder(queue);
    const int currentPosition = queue.currentIndex.value_or(-1);
    int p = *next;
    // Each step either adds an entry or moves towards one; the guard only
    // stops a queue that offers nothing to add.
    for (int steps = 0; list.size() < count && steps < 4 * (int(order.size()) + count) + 4; ++steps) {
        // The end of the order: loop mode goes on from position 0, otherwise the list stays short.
        // An empty order in loop mode would turn here endlessly without the step limit, which is
        // 32 for three entries and a count of 4.
        if (p >= order.size()) {
            if (!search.loopMode)
                break;
            if (order.size() == 1)
                list.append(order.first());
            p = 0;
            continue;
        }
        if (p == currentPosition) {
            if (!search.loopMode)
                break;
            list.append(*current);
            ++p;
            continue;
        }
        const AudioInfo& entry = order.at(p);
        // Offline, an entry counts only if its file is on disk; without a media builder that
        // cannot be checked and the entry is passed over.
        if (!search.offline)
            list.append(entry);
        else if (m_context.media) {
            const QString path = m_context.media->cachedAudioPath(entry);
            if (!path.isEmpty() && QFileInfo::exists(path))
                list.append(entry);
        }
        ++p;
    }
    while (list.size() > count)
        list.removeLast();
    return list;
}

// Drops the answer, as the tick has no use for it.
QCoro::Task<void> PlaybackReporter::notifyWithoutWaiting(std::optional<AudioInfo> entry)
{
    co_await notifyUpcomingSong(std::move(entry));
}

// Sends a HEAD request to the entry's stream address, unless the song goes out in origin quality
// or its cache file already holds data. True also covers the cases where nothing was asked or the
// request failed; false means an answer without a usable length.
QCoro::Task<bool> PlaybackReporter::notifyUpcomingSong(std::optional<AudioInfo> entry)
{
    if (!entry || !m_context.cache || !m_context.media || !m_context.http)
        co_return true;
    if (m_context.cache->streamQualityFor(*entry, entry->suffix) == AudioQuality::origin)
        co_return true;
    const QString path = m_context.media->cachedAudioPath(*entry);
    const QString url = m_context.media->streamUrlFor(*entry);
    if (!path.isEmpty() && fileHasData(path))
        co_return true;
    if (url.isEmpty()) {
        logError(u"通知歌曲失败：no stream address for "_s + entry->title);
        co_return true;
    }
    HttpRequest request("HEAD", QUrl(url));
    request.headers = m_context.media->playbackHeadersFor(*entry);
    request.transferTimeout = 0ms;
    try {
        const HttpResponse response = co_await m_context.http->send(std::move(request));
        bool ok = false;
        // A missing or unreadable length leaves ok false, and "0" fails the second test; "5120"
        // passes.
        const qint64 length = response.header("content-length").trimmed().toLongLong(&ok);
        co_return ok&& length >= 1;
    } catch (const std::exception& error) {
        logError(u"通知歌曲失败："_s + failureText(error));
    }
    co_return true;
}

// Pre-fetches the next song once the current one is cached. An event for any other song is
// ignored, which keeps the pre-fetch to one song ahead.
QCoro::Task<void> PlaybackReporter::cacheNextSong(SongCachedEvent event)
{
    const std::optional<AudioInfo> current = currentSong();
    if (!current || event.songId != current->id || !m_context.media)
        co_return;
    const std::optional<AudioInfo> next = nextSong();
    if (!next)
        co_return;
    const QString path = m_context.media->cachedAudioPath(*next);
    // No cache this run: nothing to pre-fetch into.
    if (path.isEmpty() || QFileInfo::exists(path))
        co_return;
    const QString temp = path + tempSuffix;
    // A temporary file here stands for a download under way; starting another would have two of
    // them writing to the same file.
    if (QFileInfo::exists(temp))
        co_return;
    logDebug(tag + u"开始缓存："_s + next->title);
    // The entry is about to be replaced, and its token with it, so this is the last chance to stop
    // the older download.
    if (const auto found = m_prefetches.constFind(next->id); found != m_prefetches.cend() && found->token)
        found->token->cancel();
    auto token = std::make_shared<HttpCancelToken>();
    // Names the temporary file until the rename below succeeds, so that pruning deletes the file
    // that really exists.
    m_prefetches.insert(next->id, Prefetch { temp, token });
    QPointer<PlaybackReporter> self(this);
    // Only a song sent as it is stored has the library's size.
    const bool asStored
        = m_context.cache && m_context.cache->streamQualityFor(*next, next->suffix) == AudioQuality::origin;
    const bool ok = co_await downloadSongFile(token, m_context.media->playbackHeadersFor(*next), temp,
        m_context.media->streamUrlFor(*next), asStored ? next->size : 0);
    if (!self || !ok)
        co_return;
    logDebug(tag + u"缓存完成："_s + next->title);
    // Asked again, since the cache path and the files in it may have changed during the download.
    const QString finalPath = m_context.media->cachedAudioPath(*next);
    if (finalPath.isEmpty() || QFileInfo::exists(finalPath)) {
        // The proxy finished the same song first; its file stands.
        QFile::remove(temp);
        co_return;
    }
    // The final name appears only once the content has been checked, because MediaBuilder plays an
    // unmarked file at that path as complete. QFile::rename does not overwrite an existing file.
    if (!QFile::rename(temp, finalPath)) {
        logError(u"下载歌曲失败：cannot move the file into the cache"_s);
        QFile::remove(temp);
        co_return;
    }
    // Looked up again: pruning may have dropped the entry during the download, and an iterator
    // from before the wait would not be valid.
    if (auto found = m_prefetches.find(next->id); found != m_prefetches.end())
        found->file = finalPath;
    try {
        const TagReadResult tags = co_await readAudioTags(finalPath);
        if (self && m_context.bus && tags.lyrics && !tags.lyrics->isEmpty())
            m_context.bus->fire(SongTagLyricEvent { next->id, *tags.lyrics });
    } catch (const std::exception& error) {
        // A clean-up may delete the file meanwhile; that is no reader failure.
        if (QFileInfo::exists(finalPath))
            logError(u"标签解析失败："_s + failureText(error));
    }
}

// Downloads to the path and returns true only when the result may be a song; otherwise whatever
// was written is deleted. All arguments are taken by value, and no member is used after the wait,
// so the reporter may go meanwhile.
QCoro::Task<bool> PlaybackReporter::downloadSongFile(
    std::shared_ptr<HttpCancelToken> token, HttpHeaders headers, QString path, QString url, qint64 knownSize)
{
    try {
        // Thrown inside the try, so a missing address is logged and cleaned up like a failed
        // transfer.
        if (url.isEmpty())
            throw std::runtime_error("no stream address");
        QDir().mkpath(QFileInfo(path).absolutePath());
        HttpRequest request("GET", QUrl(url));
        request.headers = std::move(headers);
        request.cancelToken = token;
        const qint64 bytes = co_await m_context.http->download(std::move(request), path);
        // Marks the download as over. pruneSongCaches deletes the file of a current song whose
        // token is not cancelled, so without this a finished pre-fetch would be lost just as its
        // turn came.
        token->cancel();
        const QString refused = notASong(path, bytes, knownSize);
        if (refused.isEmpty())
            co_return true;
        logWarning(u"缓存未完成："_s + path + u" "_s + refused);
    } catch (const std::exception& error) {
        logError(u"下载歌曲失败："_s + failureText(error));
    }
    if (QFileInfo::exists(path))
        QFile::remove(path);
    co_return false;
}

// Stops a pre-fetch of the song that is now current, forgets entries that are neither current nor
// next, and starts the next pre-fetch if the current song is already on disk.
void PlaybackReporter::pruneSongCaches()
{
    const std::optional<AudioInfo> current = currentSong();
    if (current) {
        const auto found = m_prefetches.constFind(current->id);
        // The song that has just become current streams through the proxy instead.
        if (found != m_prefetches.cend() && found->token && !found->token->isCancelled()) {
            logDebug(tag + u"取消缓存："_s + current->title);
            found->token->cancel();
            if (QFileInfo::exists(found->file))
                QFile::remove(found->file);
        }
    }
    const std::optional<AudioInfo> next = nextSong();
    // Without settings the files are kept. When streaming is not to save files, a pre-fetched song
    // that the queue has moved past loses its file too.
    const bool keepFiles = !m_context.settings || m_context.settings->transformSettings.saveWhenStreaming;
    QStringList gone;
    for (auto it = m_prefetches.cbegin(); it != m_prefetches.cend(); ++it) {
        if ((current && it.key() == current->id) || (next && it.key() == next->id))
            continue;
        if (!keepFiles && QFileInfo::exists(it->file))
            QFile::remove(it->file);
        // Collected first and removed after the loop, since removing from the map here would
        // invalidate the iterator.
        gone.append(it.key());
    }
    for (const QString& id : std::as_const(gone))
        m_prefetches.remove(id);
    logDebug(tag + u"删除 "_s + QString::number(gone.size()) + u" 个缓存"_s);
    // A current song already on disk starts the pre-fetch directly, with an event made here and
    // not sent over the bus.
    if (current && m_context.media) {
        const QString path = m_context.media->cachedAudioPath(*current);
        if (!path.isEmpty() && QFileInfo::exists(path))
            startTask(this, cacheNextSong(SongCachedEvent { current->id }), {}, logFailureAs(u"下载歌曲失败："_s));
    }
}

// Removes downloads an earlier run left unfinished. cacheNextSong would take such a file for a
// running download and never fetch that song.
void PlaybackReporter::deleteStaleTempFiles()
{
    if (!m_context.cache || !m_context.cache->paths().cacheEnabled)
        return;
    const QString folder = m_context.cache->songsCacheFolder();
    if (folder.isEmpty())
        return;
    for (const CacheFileEntry& file : listCacheFiles(folder, false)) {
        if (file.fileName.endsWith(tempSuffix))
            removeCacheFile(file.path, folder);
    }
}
