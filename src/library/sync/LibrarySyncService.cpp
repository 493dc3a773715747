#include "library/sync/LibrarySyncService.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "library/LibraryDeletions.h"
#include "library/LibraryRows.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/RepositoryRule.h"
#include "library/sync/LibrarySyncPages.h"
#include "model/ServerConfig.h"
#include "servers/MusicServerClient.h"

#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString stepText(BackgroundTaskType kind, qint64 n)
{
    const QString count = QString::number(n);
    switch (kind) {
    case BackgroundTaskType::loadingSong:
        return pickText(u"Syncing song data ("_s + count + u')', u"正在同步歌曲数据 ("_s + count + u')');
    case BackgroundTaskType::loadingAlbum:
        return pickText(u"Syncing album data ("_s + count + u')', u"正在同步专辑数据 ("_s + count + u')');
    case BackgroundTaskType::loadingArtist:
        return pickText(u"Syncing artist data ("_s + count + u')', u"正在同步歌手数据 ("_s + count + u')');
    case BackgroundTaskType::loadingSongList:
        return pickText(u"Syncing playlist data ("_s + count + u')', u"正在同步歌单数据 ("_s + count + u')');
    default:
        return {};
    }
}

QString idSuffix(const QString& id)
{
    return u"(id: "_s + id + u')';
}

QStringList rowIdsOf(const QList<LibrarySong>& songs)
{
    QStringList ids;
    ids.reserve(songs.size());
    for (const LibrarySong& song : songs)
        ids.append(song.rowId);
    return ids;
}

template<class From, class To>
QList<To> convertAll(
    const QList<From>& items, const QString& syncId, To (*convert)(const From&, std::optional<QString>))
{
    QList<To> result;
    result.reserve(items.size());
    for (const From& item : items)
        result.append(convert(item, syncId));
    return result;
}

// Watches the pages of one paging for a short page that more items follow:
// the server answered fewer than were asked, and paging by page number then
// skipped what lay between. Such a paging has not seen the whole list.
struct SkippedItemsWatch
{
    bool shortSeen = false;
    bool skipped = false;

    template<class T> void see(const QList<T>& page, int asked)
    {
        if (page.isEmpty())
            return;
        skipped = skipped || shortSeen;
        shortSeen = shortSeen || page.size() < asked;
    }
};

} // namespace

LibrarySyncService::LibrarySyncService(LibrarySyncContext context, LibraryRepository& repository)
    : m_context(std::move(context))
    , m_repository(repository)
{
}

LibrarySyncHold::LibrarySyncHold(std::weak_ptr<QHash<QString, int>> holds, QString serverId)
    : m_holds(std::move(holds))
    , m_serverId(std::move(serverId))
{
    if (const std::shared_ptr<QHash<QString, int>> counts = m_holds.lock())
        ++(*counts)[m_serverId];
}

LibrarySyncHold::LibrarySyncHold(LibrarySyncHold&& other) noexcept
    : m_holds(std::exchange(other.m_holds, {}))
    , m_serverId(std::move(other.m_serverId))
{
}

LibrarySyncHold& LibrarySyncHold::operator=(LibrarySyncHold&& other) noexcept
{
    if (this != &other) {
        release();
        m_holds = std::exchange(other.m_holds, {});
        m_serverId = std::move(other.m_serverId);
    }
    return *this;
}

LibrarySyncHold::~LibrarySyncHold()
{
    release();
}

void LibrarySyncHold::release()
{
    const std::shared_ptr<QHash<QString, int>> counts = std::exchange(m_holds, {}).lock();
    if (counts && --(*counts)[m_serverId] <= 0)
        counts->remove(m_serverId);
}

LibrarySyncService::Work::Work(LibrarySyncService& service, QString serverId)
    : m_service(service)
    , m_serverId(std::move(serverId))
{
    ++m_service.m_work[m_serverId];
}

LibrarySyncService::Work::~Work()
{
    if (--m_service.m_work[m_serverId] <= 0)
        m_service.m_work.remove(m_serverId);
    // Resumed from the event loop, not from inside the frame that is ending.
    const QList<std::coroutine_handle<>> waiters = std::exchange(m_service.m_waiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        QTimer::singleShot(0, m_service.m_wakeContext.get(), [waiter] { waiter.resume(); });
}

bool LibrarySyncService::isHeld(const QString& serverId) const
{
    return m_holds->value(serverId) > 0;
}

QCoro::Task<LibrarySyncHold> LibrarySyncService::cancelLibraryAndWait(QString serverId)
{
    LibrarySyncHold hold(m_holds, serverId);
    while (m_work.value(serverId) > 0) {
        NextWorkEnd next { *this };
        co_await next;
    }
    co_return hold;
}

bool LibrarySyncService::libraryClosed(const MusicServerClient& client) const
{
    const QString& serverId = client.server().id;
    if (isHeld(serverId))
        return true;
    return m_context.serverRegistered && !m_context.serverRegistered(serverId);
}

bool LibrarySyncService::stopRequested(const MusicServerClient& client) const
{
    return m_cancelled || libraryClosed(client);
}

bool LibrarySyncService::canListAllSongs(const MusicServerClient& client) const
{
    return m_context.canListAllSongs ? m_context.canListAllSongs(client) : true;
}

void LibrarySyncService::publish(BackgroundTaskType kind, bool running, std::optional<QString> message)
{
    if (!m_context.bus)
        return;
    BackgroundTaskEvent event;
    event.kind = kind;
    event.running = running;
    event.active = true;
    event.message = std::move(message);
    m_context.bus->fire(std::move(event));
}

LibrarySyncService::ProgressScope::ProgressScope(
    LibrarySyncService& service, BackgroundTaskType kind, std::optional<QString> message)
    : m_service(service)
    , m_kind(kind)
{
    m_service.publish(m_kind, true, std::move(message));
}

LibrarySyncService::ProgressScope::~ProgressScope()
{
    m_service.publish(m_kind, false);
}

void LibrarySyncService::ProgressScope::update(std::optional<QString> message)
{
    m_service.publish(m_kind, true, std::move(message));
}

std::shared_ptr<MusicServerClient> LibrarySyncService::currentClient() const
{
    const std::shared_ptr<ServerConfig> current = m_context.currentServer ? m_context.currentServer() : nullptr;
    return current ? current->client() : nullptr;
}

QCoro::Task<void> LibrarySyncService::syncLibrary(std::shared_ptr<ServerConfig> server, bool force)
{
    if (!server && m_context.currentServer)
        server = m_context.currentServer();
    // Held for the whole run: removing the server must not pull the client away
    // from under a request in flight.
    std::shared_ptr<MusicServerClient> client = server ? server->client() : nullptr;
    if (!client)
        client = currentClient();
    if (!server || !client) {
        logWarning(u"未选择服务器或服务器未连接"_s);
        co_return;
    }
    if (m_syncId || !(m_context.networkUsable && m_context.networkUsable())) {
        logWarning(u"同步数据任务正在进行或当前处于离线模式"_s);
        co_return;
    }
    if (isHeld(client->server().id)) {
        logWarning(u"资料库正在移除，不同步数据"_s);
        co_return;
    }
    const Work work(*this, client->server().id);
    m_cancelled = false;
    const QString id = m_context.newSyncId ? m_context.newSyncId() : randomAlphanumeric(10);
    m_syncId = id;
    publish(BackgroundTaskType::loadingData, true);

    QString endLine = u"服务器数据同步完成"_s;
    try {
        if (m_context.refreshServerStatus) {
            QCoro::Task<void> refreshing = m_context.refreshServerStatus(client.get());
            co_await std::move(refreshing);
        }
        if (server->directMode) {
            endLine = u"服务器状态同步完成"_s;
        } else {
            const QString serverId = server->id;
            const QString sectionId = client->sectionId();
            const std::optional<int> serverCount
                = server->info && server->info->scanStatus ? server->info->scanStatus->count : std::nullopt;
            QCoro::Task<int> counting = m_repository.countLibrarySongs(sectionId, serverId);
            const int localCount = co_await std::move(counting);
            QCoro::Task<bool> checking = m_repository.isSyncUnfinished(sectionId, serverId);
            const bool unfinished = co_await std::move(checking);
            logInfo(u"服务器歌曲数量："_s + QString::number(serverCount.value_or(0)) + u"，本地歌曲数量："_s
                + QString::number(localCount));
            const bool incremental = m_context.incrementalSync ? m_context.incrementalSync() : true;
            // The count tells nothing when the server sent none, nor after a
            // synchronisation that did not finish: its gaps need not show in it.
            if (!force && !unfinished && serverCount && localCount > 0 && localCount >= *serverCount) {
                logInfo(u"服务端歌曲数量少于本地歌曲数量，无需同步"_s);
            } else if (incremental || force || localCount < 1 || unfinished) {
                QCoro::Task<void> marking = m_repository.setSyncUnfinished(sectionId, serverId, true);
                co_await std::move(marking);
                m_stepUnfinished = false;
                // An unfinished earlier run is completed by reading the whole
                // list again. Once stopped, the later steps would only write
                // into a library that is being cancelled or removed.
                const bool wholeList = force || unfinished;
                co_await syncSongs(id, localCount, *client, wholeList);
                if (!stopRequested(*client))
                    co_await syncAlbums(id, *client);
                if (!stopRequested(*client))
                    co_await syncArtists(id, *client);
                if (!stopRequested(*client))
                    co_await syncPlaylists(id, client.get());
                if (!m_stepUnfinished && !stopRequested(*client)) {
                    QCoro::Task<void> clearing = m_repository.setSyncUnfinished(sectionId, serverId, false);
                    co_await std::move(clearing);
                }
            } else {
                logWarning(u"增量同步未开启，无需同步数据"_s);
            }
        }
    } catch (...) {
        logServerFailure(u"同步数据失败："_s, std::current_exception());
        endLine.clear();
    }
    m_syncId.reset();
    publish(BackgroundTaskType::loadingData, false);
    if (!endLine.isEmpty())
        logInfo(endLine);
}

QCoro::Task<LibrarySyncService::WalkEnd> LibrarySyncService::walkSongs(QString id, MusicServerClient& client, bool full)
{
    // A whole walk goes oldest first: songs added meanwhile land behind the
    // pages already read.
    const bool incremental = m_context.incrementalSync ? m_context.incrementalSync() : true;
    SortOption order { Sort::recentAdd, !full };
    if (full && !incremental)
        order = SortOption { Sort::title, true };

    constexpr qsizetype songsPerCommit = 20 * syncPageSize;
    std::optional<QCoro::Task<QList<LibrarySong>>> pendingWrite;
    QList<LibrarySong> unwritten;
    QStringList lastPageIds;
    SkippedItemsWatch skipWatch;
    WalkEnd end = WalkEnd::completed;
    for (int first = 1;; first += 2) {
        if (first > serverPageCap) {
            logWarning(u"同步歌曲页数超过上限"_s);
            end = WalkEnd::incomplete;
            break;
        }
        if (stopRequested(client)) {
            end = WalkEnd::stopped;
            break;
        }
        QCoro::Task<SyncPagePair<Song>> fetching = fetchSongPagePair(client, first, order);
        SyncPagePair<Song> pair = co_await std::move(fetching);
        if (pair.items.isEmpty())
            break;
        // A server that ignores the page number shows the same page again:
        // the walk has not seen the whole list.
        if (!lastPageIds.isEmpty() && itemIdsOf(pair.pages.first()) == lastPageIds) {
            logWarning(u"同步歌曲分页重复"_s);
            end = WalkEnd::incomplete;
            break;
        }
        lastPageIds = itemIdsOf(pair.pages.last());
        if (pair.repeated) {
            logWarning(u"同步歌曲分页重复"_s);
            end = WalkEnd::incomplete;
        }
        for (const QList<Song>& page : std::as_const(pair.pages))
            skipWatch.see(page, syncPageSize);
        QList<LibrarySong> songs = librarySongsFromSongs(pair.items, id);
        bool reachedKnownPage = false;
        if (!full) {
            QCoro::Task<QSet<QString>> looking = m_repository.findStoredSongRowIds(rowIdsOf(songs));
            const QSet<QString> stored = co_await std::move(looking);
            qsizetype offset = 0;
            for (const QList<Song>& page : std::as_const(pair.pages)) {
                bool allKnown = !page.isEmpty();
                for (qsizetype i = 0; i < page.size() && allKnown; ++i)
                    allKnown = stored.contains(songs.at(offset + i).rowId);
                offset += page.size();
                reachedKnownPage = reachedKnownPage || allKnown;
            }
        }
        if (stopRequested(client)) {
            end = WalkEnd::stopped;
            break;
        }
        unwritten.append(std::move(songs));
        const bool last = reachedKnownPage || !pair.hasMore || pair.repeated;
        // Every commit rewrites the index pages it touched; several pairs
        // share one. One write runs at a time, while the next pages arrive.
        if (last || unwritten.size() >= songsPerCommit) {
            if (pendingWrite) {
                co_await std::move(*pendingWrite);
                pendingWrite.reset();
            }
            pendingWrite = m_repository.saveSongsWithFolders(std::exchange(unwritten, {}));
        }
        publish(BackgroundTaskType::loadingSong, true,
            stepText(BackgroundTaskType::loadingSong, qint64(first + 1) * syncPageSize));
        if (last)
            break;
    }
    if (pendingWrite)
        co_await std::move(*pendingWrite);
    // Read before the paging ended (an empty pair, the page cap, a repeated
    // page); a stopped walk writes nothing more.
    if (end != WalkEnd::stopped && !unwritten.isEmpty()) {
        QCoro::Task<QList<LibrarySong>> writing = m_repository.saveSongsWithFolders(std::move(unwritten));
        co_await std::move(writing);
    }
    if (end == WalkEnd::completed && skipWatch.skipped) {
        logWarning(u"同步歌曲分页不完整"_s);
        end = WalkEnd::incomplete;
    }
    co_return end;
}

QCoro::Task<void> LibrarySyncService::removeStaleSongs(QString id, MusicServerClient& client)
{
    const QString serverId = client.server().id;
    const QString sectionId = client.sectionId();
    QCoro::Task<int> deletingSongs = m_repository.deleteStaleSongs(id, sectionId, serverId);
    const int songs = co_await std::move(deletingSongs);
    // Folders only fall empty when songs go; a folder left behind by a changed
    // path stays, as folder rows are never rewritten.
    int folders = 0;
    if (songs > 0) {
        QCoro::Task<int> deletingFolders = m_repository.deleteUnusedFolders(sectionId, serverId);
        folders = co_await std::move(deletingFolders);
    }
    logInfo(u"清理"_s + QString::number(songs) + u"条歌曲记录，"_s + QString::number(folders) + u"个文件夹记录"_s);
}

QCoro::Task<void> LibrarySyncService::syncSongs(QString id, int localCount, MusicServerClient& client, bool force)
{
    if (!canListAllSongs(client)) {
        logWarning(u"服务器不支持直接获取歌曲数据"_s);
        co_return;
    }
    const Work work(*this, client.server().id);
    logInfo(u"同步歌曲数据中"_s + idSuffix(id));
    const ProgressScope progress(*this, BackgroundTaskType::loadingSong, stepText(BackgroundTaskType::loadingSong, 0));
    {
        // Only pages that come newest first let a walk end at the first page
        // it already holds; in any other order new songs may lie behind it.
        const bool full = force || localCount < 1 || !client.listsSongsNewestFirst();
        QCoro::Task<WalkEnd> walking = walkSongs(id, client, full);
        const WalkEnd end = co_await std::move(walking);
        if (end != WalkEnd::completed)
            m_stepUnfinished = true;
        if (end == WalkEnd::stopped || stopRequested(client)) {
            m_stepUnfinished = true;
            logWarning(u"取消同步任务"_s);
            co_return;
        }
        // Only a walk that saw every song can tell which rows the server dropped.
        if (full && end == WalkEnd::completed) {
            QCoro::Task<void> removing = removeStaleSongs(id, client);
            co_await std::move(removing);
        }
    }
    logInfo(u"歌曲数据同步完成"_s + idSuffix(id));
}

QCoro::Task<void> LibrarySyncService::syncAlbums(QString id, MusicServerClient& client)
{
    const bool perAlbumSongs = !canListAllSongs(client);
    const QString serverId = client.server().id;
    const QString sectionId = client.sectionId();
    const Work work(*this, serverId);
    logInfo(u"同步专辑数据中"_s + idSuffix(id));
    ProgressScope progress(*this, BackgroundTaskType::loadingAlbum, stepText(BackgroundTaskType::loadingAlbum, 0));
    try {
        bool complete = false;
        bool songsComplete = true;
        bool stopped = false;
        QStringList lastPageIds;
        SkippedItemsWatch skipWatch;
        for (int first = 1;; first += 2) {
            if (first > serverPageCap) {
                logWarning(u"同步专辑页数超过上限"_s);
                break;
            }
            if (stopRequested(client)) {
                stopped = true;
                break;
            }
            SyncPagePair<Album> pair;
            try {
                QCoro::Task<SyncPagePair<Album>> fetching = fetchAlbumPagePair(client, first);
                pair = co_await std::move(fetching);
            } catch (...) {
                logServerFailure(u"获取专辑数据失败："_s, std::current_exception());
                break;
            }
            if (pair.items.isEmpty()) {
                complete = true;
                break;
            }
            // A page shown again: the server ignores the page number, and what
            // it never showed must not be taken for gone.
            if (!lastPageIds.isEmpty() && itemIdsOf(pair.pages.first()) == lastPageIds) {
                logWarning(u"同步专辑分页重复"_s);
                break;
            }
            lastPageIds = itemIdsOf(pair.pages.last());
            for (const QList<Album>& page : std::as_const(pair.pages))
                skipWatch.see(page, syncPageSize);
            if (stopRequested(client)) {
                stopped = true;
                break;
            }
            QCoro::Task<void> saving = m_repository.saveAlbumRows(convertAll(pair.items, id, &libraryAlbumFromAlbum));
            co_await std::move(saving);
            if (perAlbumSongs) {
                for (const Album& album : std::as_const(pair.items)) {
                    if (stopRequested(client)) {
                        stopped = true;
                        break;
                    }
                    PagedList<Song> albumSongs;
                    try {
                        albumSongs = co_await client.listAlbumSongs(album.id, 0, 1);
                    } catch (...) {
                        // The album's stored songs stay; without them the
                        // stale-song sweep below would take them away.
                        logServerFailure(u"获取专辑歌曲失败："_s, std::current_exception());
                        songsComplete = false;
                        continue;
                    }
                    if (stopRequested(client)) {
                        stopped = true;
                        break;
                    }
                    QCoro::Task<QList<LibrarySong>> writing
                        = m_repository.saveSongsWithFolders(librarySongsFromSongs(albumSongs.items, id));
                    co_await std::move(writing);
                }
                if (stopped)
                    break;
            }
            progress.update(stepText(BackgroundTaskType::loadingAlbum, qint64(first + 1) * syncPageSize));
            if (pair.repeated) {
                logWarning(u"同步专辑分页重复"_s);
                break;
            }
            if (!pair.hasMore) {
                complete = true;
                break;
            }
        }
        if (complete && skipWatch.skipped) {
            logWarning(u"同步专辑分页不完整"_s);
            complete = false;
        }
        if (!complete || !songsComplete)
            m_stepUnfinished = true;
        if (stopped || stopRequested(client)) {
            logWarning(u"取消同步任务"_s);
            co_return;
        }
        if (complete) {
            QCoro::Task<int> deleting = deleteStaleAlbums(m_repository.database(), id, sectionId, serverId);
            co_await std::move(deleting);
            if (perAlbumSongs && songsComplete) {
                QCoro::Task<void> removing = removeStaleSongs(id, client);
                co_await std::move(removing);
            }
        }
    } catch (...) {
        m_stepUnfinished = true;
        throw;
    }
    logInfo(u"专辑数据同步完成"_s + idSuffix(id));
}

QCoro::Task<void> LibrarySyncService::syncArtists(QString id, MusicServerClient& client)
{
    const QString serverId = client.server().id;
    const QString sectionId = client.sectionId();
    const Work work(*this, serverId);
    logInfo(u"同步歌手数据中"_s + idSuffix(id));
    const ProgressScope progress(
        *this, BackgroundTaskType::loadingArtist, stepText(BackgroundTaskType::loadingArtist, 0));
    try {
        bool complete = false;
        bool stopped = false;
        QStringList previousIds;
        SkippedItemsWatch skipWatch;
        for (int page = 1; page <= serverPageCap; ++page) {
            if (stopRequested(client)) {
                stopped = true;
                break;
            }
            ArtistListQuery query;
            query.page = page;
            query.pageSize = syncPageSize;
            const PagedList<Artist> answer = co_await client.listArtists(std::move(query));
            if (answer.items.isEmpty()) {
                complete = true;
                break;
            }
            QStringList ids;
            for (const Artist& artist : answer.items)
                ids.append(artist.itemId);
            // A server that ignores the page number shows its first page again;
            // what it never showed must not be taken for gone.
            if (ids == previousIds) {
                logWarning(u"同步歌手分页重复"_s);
                break;
            }
            previousIds = ids;
            skipWatch.see(answer.items, answer.pageSize > 0 ? syncPageSize : 0);
            if (stopRequested(client)) {
                stopped = true;
                break;
            }
            QCoro::Task<void> saving
                = m_repository.saveArtistRows(convertAll(answer.items, id, &libraryArtistFromArtist));
            co_await std::move(saving);
            if (!hasMorePages(answer, client.honoursPageSize())) {
                complete = true;
                break;
            }
        }
        if (complete && skipWatch.skipped) {
            logWarning(u"同步歌手分页不完整"_s);
            complete = false;
        }
        if (!complete)
            m_stepUnfinished = true;
        if (stopped || stopRequested(client)) {
            logWarning(u"取消同步任务"_s);
            co_return;
        }
        if (complete) {
            QCoro::Task<int> deleting = deleteStaleArtists(m_repository.database(), id, sectionId, serverId);
            co_await std::move(deleting);
        }
    } catch (...) {
        m_stepUnfinished = true;
        throw;
    }
    logInfo(u"歌手数据同步完成"_s + idSuffix(id));
}

QCoro::Task<void> LibrarySyncService::syncPlaylists(QString id, MusicServerClient* client)
{
    // Held for the whole step, like the client of a whole sync.
    std::shared_ptr<MusicServerClient> held;
    if (!client) {
        held = currentClient();
        client = held.get();
    }
    if (!client)
        co_return;
    if (m_syncId && id.size() == 6) {
        logWarning(u"同步歌单任务正在进行"_s);
        co_return;
    }
    const QString serverId = client->server().id;
    const QString sectionId = client->sectionId();
    if (isHeld(serverId))
        co_return;
    const Work work(*this, serverId);
    logInfo(u"同步歌单数据中"_s + idSuffix(id));
    ProgressScope progress(
        *this, BackgroundTaskType::loadingSongList, stepText(BackgroundTaskType::loadingSongList, 0));
    try {
        const PagedList<Playlist> playlists = co_await client->listPlaylists(0);
        QStringList listed;
        int i = 0;
        for (const Playlist& playlist : playlists.items) {
            if (stopRequested(*client)) {
                m_stepUnfinished = true;
                logWarning(u"取消同步任务"_s);
                co_return;
            }
            listed.append(playlist.itemId);
            co_await syncPlaylist(playlist.itemId, client);
            progress.update(stepText(BackgroundTaskType::loadingSongList, ++i));
        }
        if (stopRequested(*client)) {
            m_stepUnfinished = true;
            logWarning(u"取消同步任务"_s);
            co_return;
        }
        // Playlists the server no longer lists go only once every listed one
        // has been written again, so a failure midway keeps the old rows.
        QCoro::Task<int> deleting = m_repository.deletePlaylistsNotIn(listed, sectionId, serverId);
        co_await std::move(deleting);
    } catch (...) {
        m_stepUnfinished = true;
        throw;
    }
    logInfo(u"歌单数据同步完成"_s + idSuffix(id));
}

QCoro::Task<void> LibrarySyncService::syncPlaylist(QString playlistItemId, MusicServerClient* client)
{
    // Held for the whole step, like the client of a whole sync.
    std::shared_ptr<MusicServerClient> held;
    if (!client) {
        held = currentClient();
        client = held.get();
    }
    // The cancelled flag is for a running synchronisation, whose playlist step
    // checks it; a refresh of its own only stops for a library being removed.
    if (!client || libraryClosed(*client))
        co_return;
    // A library removal waits for this refresh to end, its writes included.
    const Work work(*this, client->server().id);
    QCoro::Task<std::optional<LibraryPlaylist>> fetching = m_repository.fetchPlaylistRow(*client, playlistItemId);
    std::optional<LibraryPlaylist> playlist = co_await std::move(fetching);
    if (!playlist || libraryClosed(*client))
        co_return;
    if (!client->server().directMode) {
        QCoro::Task<PagedList<LibrarySong>> firstEntry
            = m_repository.fetchPlaylistSongs(*client, playlist->id, playlist->name, 1, SortType::idAsc, 1);
        const PagedList<LibrarySong> entries = co_await std::move(firstEntry);
        if (libraryClosed(*client))
            co_return;
        if (playlist->songCount == 0) {
            playlist->songCount = int(entries.items.size());
            QCoro::Task<qint64> saving = m_repository.saveLibraryPlaylist(*playlist);
            co_await std::move(saving);
        }
    }
    if (m_context.bus) {
        PlaylistChangedEvent event;
        event.playlist = std::make_shared<LibraryPlaylist>(*playlist);
        event.operation = OperationType::add;
        m_context.bus->fire(std::move(event));
    }
}

QCoro::Task<void> LibrarySyncService::requestScanStatusCheck()
{
    if (m_context.checkServerConnection) {
        QCoro::Task<void> checking = m_context.checkServerConnection();
        co_await std::move(checking);
    }
    if (m_context.refreshServerStatus) {
        QCoro::Task<void> refreshing = m_context.refreshServerStatus(nullptr);
        co_await std::move(refreshing);
    }
}
