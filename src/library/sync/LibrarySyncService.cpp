/*
 * Copies a server's songs, albums, artists and playlists into the local library database.
 * syncLibrary compares song counts, checks a stored unfinished mark and, if reading is needed,
 * runs the four steps one after another. Songs, albums and artists share the loop in walkPages,
 * which takes its fetching, storing and clean-up from a Rows struct. Rows are stored with the
 * run's id, so a completed walk can remove those it did not write. Work counts and holds, both
 * kept per server id, let a removal wait for running work and keep new work out.
 */
#include "library/sync/LibrarySyncService.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "library/LibraryDeletions.h"
#include "library/LibraryRows.h"
#include "library/LibrarySearchIndex.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FolderRepository.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/RepositoryRule.h"
#include "library/sync/LibrarySyncPages.h"
#include "library/sync/SongSyncWriter.h"
#include "model/ServerConfig.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The repository's database, or none when it has no open one.
LibraryDatabase* repositoryDatabase(const LibraryRepository& repository)
{
    try {
        return &repository.database();
    } catch (const DatabaseError&) {
        // Only DatabaseError becomes null; any other exception goes on to the caller.
        return nullptr;
    }
}

// The progress line of a step with `n` items; a kind without a line of its own gives an empty
// string.
QString stepText(BackgroundTaskType kind, qint64 n)
{
    const QString count = QString::number(n);
    switch (kind) {
    case BackgroundTaskType::loadingSong:
        return QCoreApplication::translate("LibrarySyncService", "Syncing song data (%1)").arg(count);
    case BackgroundTaskType::loadingAlbum:
        return QCoreApplication::translate("LibrarySyncService", "Syncing album data (%1)").arg(count);
    case BackgroundTaskType::loadingArtist:
        return QCoreApplication::translate("LibrarySyncService", "Syncing artist data (%1)").arg(count);
    case BackgroundTaskType::loadingSongList:
        return QCoreApplication::translate("LibrarySyncService", "Syncing playlist data (%1)").arg(count);
    default:
        return {};
    }
}

QString idSuffix(const QString& id)
{
    return u"(id: "_s + id + u')';
}

// The id of the song's row in the library, built from server and section as well, so it can be
// compared with what findStoredSongRowIds returns.
QString songRowId(const Song& song)
{
    return libraryRowId(song.serverType, song.serverId, song.sectionId, song.id);
}

QStringList songRowIdsOf(const QList<Song>& songs)
{
    QStringList ids;
    ids.reserve(songs.size());
    for (const Song& song : songs)
        ids.append(songRowId(song));
    return ids;
}

// Watches the pages of one paging for a short page that more items follow:
// the server answered fewer than were asked, and paging by page number then
// skipped what lay between. Such a paging has not seen the whole list.
struct SkippedItemsWatch
{
    // One short page alone proves nothing, as the last page of a list is usually short.
    bool shortSeen = false;
    bool skipped = false;

    // Pages must be passed in list order. With 500 asked, sizes 500, 320, 0 are fine, while 500,
    // 320, 500 set `skipped`. An `asked` of 0 never makes a page short.
    template<class T> void see(const QList<T>& page, int asked)
    {
        // An empty page holds no further item, so it must not turn an earlier short page into a
        // gap.
        if (page.isEmpty())
            return;
        // Tested before this page is counted itself; the other way round, a short last page would
        // report a gap behind itself.
        skipped = skipped || shortSeen;
        shortSeen = shortSeen || page.size() < asked;
    }
};

} // namespace

namespace {

// Used where no server list is at hand: the checks end at once and every server counts as
// registered, so libraryClosed then depends on the holds alone.
class NoSyncServers final : public SyncServers
{
public:
    QCoro::Task<void> refreshServerStatus(MusicServerClient*) override { co_return; }
    QCoro::Task<void> checkServerConnection() override { co_return; }
    bool serverRegistered(const QString&) const override { return true; }
    bool canListAllSongs(const MusicServerClient&) const override { return true; }
};

} // namespace

// One object serves all callers; it has no state, so sharing it is harmless.
SyncServers& SyncServers::none()
{
    static NoSyncServers none;
    return none;
}

LibrarySyncService::LibrarySyncService(LibrarySyncContext context, LibraryRepository& repository)
    : m_context(std::move(context))
    , m_repository(repository)
{
}

// Without settings, incremental synchronisation counts as on.
bool LibrarySyncService::incrementalSync() const
{
    return !m_context.settings || m_context.settings->dataFetchSettings.incrementalSync;
}

// Raises the hold count of one server. Holds add up, so two holds on a server need two releases.
// The weak pointer lets a hold outlive the counts without touching them.
LibrarySyncHold::LibrarySyncHold(std::weak_ptr<QHash<QString, int>> holds, QString serverId)
    : m_holds(std::move(holds))
    , m_serverId(std::move(serverId))
{
    if (const std::shared_ptr<QHash<QString, int>> counts = m_holds.lock())
        ++(*counts)[m_serverId];
}

// Empties the other's pointer, so its destructor finds nothing to give back and the count still
// stands for one hold.
LibrarySyncHold::LibrarySyncHold(LibrarySyncHold&& other) noexcept
    : m_holds(std::exchange(other.m_holds, {}))
    , m_serverId(std::move(other.m_serverId))
{
}

LibrarySyncHold& LibrarySyncHold::operator=(LibrarySyncHold&& other) noexcept
{
    // Moving a hold onto itself must not release it.
    if (this != &other) {
        // Gives back the own server's count first; overwritten without this, that server would
        // stay held for good.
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
    // Taking the pointer out makes a second call do nothing, so the count never falls twice for
    // one hold.
    const std::shared_ptr<QHash<QString, int>> counts = std::exchange(m_holds, {}).lock();
    if (counts && --(*counts)[m_serverId] <= 0)
        counts->remove(m_serverId);
}

// Counts one piece of running work. Work nests: a song step inside syncLibrary brings its server's
// count to 2.
LibrarySyncService::Work::Work(LibrarySyncService& service, QString serverId)
    : m_service(service)
    , m_serverId(std::move(serverId))
{
    ++m_service.m_work[m_serverId];
}

// Wakes the waiters at every end of work, not only at the last one and whichever server it was
// for; each waiter checks its own server's count again.
LibrarySyncService::Work::~Work()
{
    if (--m_service.m_work[m_serverId] <= 0)
        m_service.m_work.remove(m_serverId);
    // Resumed from the event loop, not from inside the frame that is ending.
    const QList<std::coroutine_handle<>> waiters = std::exchange(m_service.m_waiters, {});
    // The list was emptied beforehand, so each handle is scheduled once. The context object drops
    // the pending call if it is destroyed first, so no handle is resumed after that.
    for (const std::coroutine_handle<> waiter : waiters)
        QTimer::singleShot(0, m_service.m_wakeContext.get(), [waiter] { waiter.resume(); });
}

// value() gives 0 for an unknown server and adds no entry.
bool LibrarySyncService::isHeld(const QString& serverId) const
{
    return m_holds->value(serverId) > 0;
}

// Closes a library and waits until nothing works on it. The library stays closed only as long as
// the caller keeps the returned hold.
QCoro::Task<LibrarySyncHold> LibrarySyncService::cancelLibraryAndWait(QString serverId)
{
    // Taken before the wait: running steps see it at their next check and new ones turn away, so
    // the count can reach 0.
    LibrarySyncHold hold(m_holds, serverId);
    // A wake only says that some work ended. If a step inside syncLibrary ends, the count goes
    // from 2 to 1 and the loop waits again.
    while (m_work.value(serverId) > 0) {
        NextWorkEnd next { *this };
        co_await next;
    }
    co_return hold;
}

// True for a held server and for one that is no longer registered; both mean that nothing more may
// be written for it.
bool LibrarySyncService::libraryClosed(const MusicServerClient& client) const
{
    const QString& serverId = client.server().id;
    if (isHeld(serverId))
        return true;
    return !m_context.servers.serverRegistered(serverId);
}

bool LibrarySyncService::stopRequested(const MusicServerClient& client) const
{
    return m_cancelled || libraryClosed(client);
}

bool LibrarySyncService::canListAllSongs(const MusicServerClient& client) const
{
    return m_context.servers.canListAllSongs(client);
}

// Does nothing without a bus, so callers need no check of their own.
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

// Reports the task as running for as long as the object lives. The end event comes from the
// destructor, so it also goes out on an early co_return or an exception.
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

// Null when no server is chosen. The caller must keep the returned pointer for as long as it uses
// the client.
std::shared_ptr<MusicServerClient> LibrarySyncService::currentClient() const
{
    const std::shared_ptr<ServerConfig> current = m_context.server.server();
    return current ? current->client() : nullptr;
}

QCoro::Task<void> LibrarySyncService::syncLibrary(std::shared_ptr<ServerConfig> server, bool force)
{
    if (!server)
        server = m_context.server.server();
    // Held for the whole run: removing the server must not pull the client away
    // from under a request in flight.
    std::shared_ptr<MusicServerClient> client = server ? server->client() : nullptr;
    if (!client)
        client = currentClient();
    if (!server || !client) {
        logWarning(u"未选择服务器或服务器未连接"_s);
        co_return;
    }
    // `m_syncId` marks a running synchronisation. No co_await lies between this test and the line
    // that sets it, so a second call on the same thread cannot slip in.
    if (m_syncId || !m_context.connectivity.networkUsable()) {
        logWarning(u"同步数据任务正在进行或当前处于离线模式"_s);
        co_return;
    }
    // Tested before the work is counted, so a refused run never delays the removal that holds the
    // library.
    if (isHeld(client->server().id)) {
        logWarning(u"资料库正在移除，不同步数据"_s);
        co_return;
    }
    // Lives until the coroutine ends, so a removal also waits for the search index refresh at the
    // end.
    const Work work(*this, client->server().id);
    // A cancel meant for an earlier run must not stop this one.
    m_cancelled = false;
    // The id must not be 6 characters long: syncPlaylists would then take the run's own call for a
    // separate one and leave. The default has 10.
    const QString id = m_context.newSyncId ? m_context.newSyncId() : randomAlphanumeric(10);
    m_syncId = id;
    publish(BackgroundTaskType::loadingData, true);

    QString endLine = u"服务器数据同步完成"_s;
    try {
        QCoro::Task<void> refreshing = m_context.servers.refreshServerStatus(client.get());
        co_await std::move(refreshing);
        // In direct mode only the server's status is refreshed; no library rows are read or
        // written.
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
            // The 0 for a missing server count is only for the log; the decision below tests the
            // optional itself.
            logInfo(u"服务器歌曲数量："_s + QString::number(serverCount.value_or(0)) + u"，本地歌曲数量："_s
                + QString::number(localCount));
            // With 1000 songs on both sides nothing is read. With 900 stored against 1000, the
            // steps run if incremental is on, and otherwise only when forced or unfinished. An
            // empty library is always read, even when the server reports 0.
            const bool incremental = incrementalSync();
            // The count tells nothing when the server sent none, nor after a
            // synchronisation that did not finish: its gaps need not show in it.
            if (!force && !unfinished && serverCount && localCount > 0 && localCount >= *serverCount) {
                logInfo(u"服务端歌曲数量少于本地歌曲数量，无需同步"_s);
            } else if (incremental || force || localCount < 1 || unfinished) {
                // Set before the first row is written, so a run that breaks off at any later point
                // is noticed by the next one.
                QCoro::Task<void> marking = m_repository.setSyncUnfinished(sectionId, serverId, true);
                co_await std::move(marking);
                // The steps raise this flag when they leave a gap; it has to start clear for each
                // run.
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
                // The stop test is needed as well: a stop between two steps skips the later ones,
                // and no step is left to raise the flag.
                if (!m_stepUnfinished && !stopRequested(*client)) {
                    QCoro::Task<void> clearing = m_repository.setSyncUnfinished(sectionId, serverId, false);
                    co_await std::move(clearing);
                }
            } else {
                logWarning(u"增量同步未开启，无需同步数据"_s);
            }
        }
    } catch (...) {
        // The failure ends here and is not passed on. If the steps had begun, the unfinished mark
        // is still stored and the next run reads the whole list. The emptied line keeps a failed
        // run from logging its completion.
        logServerFailure(u"同步数据失败："_s, std::current_exception());
        endLine.clear();
    }
    // Also done after a failure, since rows may have been written before it.
    if (LibraryDatabase* db = repositoryDatabase(m_repository))
        co_await refreshSongSearchIndex(*db);
    // Cleared only after the index refresh, so no new synchronisation starts during it.
    m_syncId.reset();
    publish(BackgroundTaskType::loadingData, false);
    if (!endLine.isEmpty())
        logInfo(endLine);
}

// Removes the songs of this server and section that the run `id` did not write. Call it only after
// a walk that read the whole list, or songs it never reached are taken for gone.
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

// What every walk of pages works on.
struct LibrarySyncService::PageWalk
{
    PageWalk(LibrarySyncService& service, MusicServerClient& client, QString id)
        : service(service)
        , client(client)
        , id(std::move(id))
    {
    }

    // Plain references: the service and the client must outlive the walk. In a whole run,
    // syncLibrary holds the client while it awaits each step.
    LibrarySyncService& service;
    MusicServerClient& client;
    // The synchronisation's id, written into every row it stores.
    QString id;
};

namespace {

// The log lines of one walk.
struct PageWalkTexts
{
    // Views own no text, so they must point at text that lives as long as the program, as the
    // literals below do.
    QStringView starting;
    QStringView done;
    QStringView repeatedPage;
    QStringView incomplete;
    // Empty: the page cap ends the walk without a line of its own.
    QStringView pageCap;
};

// What storing a round came to.
enum class RoundStored { stored, reachedStoredPage, stopped };

} // namespace

// The song part of a walk. walkPages and syncPages use such a struct as a template argument, so
// every constant and function they name must exist in each of them, even where it does nothing.
struct LibrarySyncService::SongPages
{
    using Item = Song;
    static constexpr BackgroundTaskType task = BackgroundTaskType::loadingSong;
    // Must match the number of pages `fetch` asks for: with 1 the second page of each pair would
    // be read twice, with 3 every third page would be left out.
    static constexpr int pagesPerRound = 2;
    static constexpr bool reportsRounds = true;
    static constexpr PageWalkTexts texts { u"同步歌曲数据中", u"歌曲数据同步完成", u"同步歌曲分页重复",
        u"同步歌曲分页不完整", u"同步歌曲页数超过上限" };

    struct Walk : PageWalk
    {
        // The base is built before the members, so it has to copy the id; moving it there would
        // leave the writer an empty one.
        Walk(LibrarySyncService& service, MusicServerClient& client, QString id)
            : PageWalk(service, client, id)
            , writer(service.m_repository.database(), std::move(id))
        {
        }
        // The whole list, or only the newest pages up to the first one stored.
        bool full = true;
        SortOption order;
        // Builds and writes the rows away from the UI thread, while the next pages arrive.
        SongSyncWriter writer;
    };

    static QCoro::Task<SyncPages<Song>> fetch(Walk& walk, int firstPage)
    {
        return fetchSongPagePair(walk.client, firstPage, walk.order);
    }

    // Writes one round. An incremental walk first looks up which songs are stored and reports when
    // one page holds nothing new.
    static QCoro::Task<RoundStored> store(Walk& walk, SyncPages<Song> round)
    {
        bool reachedStoredPage = false;
        if (!walk.full) {
            QCoro::Task<QSet<QString>> looking
                = walk.service.m_repository.findStoredSongRowIds(songRowIdsOf(round.items));
            // Looked up before the round is written, otherwise its own songs would all count as
            // stored.
            const QSet<QString> stored = co_await std::move(looking);
            for (const QList<Song>& page : std::as_const(round.pages)) {
                // Judged page by page. With 3 new songs on the first page and none on the second,
                // the second ends the walk, but the whole round is still written. An empty page
                // proves nothing and does not count as known.
                bool allKnown = !page.isEmpty();
                for (qsizetype i = 0; i < page.size() && allKnown; ++i)
                    allKnown = stored.contains(songRowId(page.at(i)));
                reachedStoredPage = reachedStoredPage || allKnown;
            }
            // A stop may have come during the lookup; nothing may be written after it.
            if (walk.service.stopRequested(walk.client))
                co_return RoundStored::stopped;
        }
        // The same conditions under which walkPages leaves its loop after this round. Other ways
        // out, such as the page cap, are left to `finish`.
        const bool last = reachedStoredPage || !round.hasMore || round.repeated;
        QCoro::Task<void> adding = walk.writer.add(std::move(round.items), last);
        co_await std::move(adding);
        co_return reachedStoredPage ? RoundStored::reachedStoredPage : RoundStored::stored;
    }

    // Rows read before the paging ended early (an empty round, the page cap, a
    // page shown again) are written; a stopped walk writes nothing more.
    static QCoro::Task<void> finish(Walk& walk, bool stopped)
    {
        QCoro::Task<void> finishing = walk.writer.finish(!stopped);
        co_await std::move(finishing);
    }

    // A failure ends a song walk instead of being stepped over, so there is no gap to report here.
    static bool storedAll(const Walk&) { return true; }

    // Only a walk over the whole list shows which songs went.
    static QCoro::Task<void> dropStale(Walk& walk)
    {
        // After an incremental walk the older songs still carry the id of an earlier run, and the
        // sweep would delete them.
        if (walk.full) {
            QCoro::Task<void> removing = walk.service.removeStaleSongs(walk.id, walk.client);
            co_await std::move(removing);
        }
    }
};

// The album part of a walk. For a server that cannot list all its songs it also reads the songs of
// each album, and so takes over the work of the song step.
struct LibrarySyncService::AlbumPages
{
    using Item = Album;
    static constexpr BackgroundTaskType task = BackgroundTaskType::loadingAlbum;
    static constexpr int pagesPerRound = 2;
    static constexpr bool reportsRounds = true;
    static constexpr PageWalkTexts texts { u"同步专辑数据中", u"专辑数据同步完成", u"同步专辑分页重复",
        u"同步专辑分页不完整", u"同步专辑页数超过上限" };

    struct Walk : PageWalk
    {
        Walk(LibrarySyncService& service, MusicServerClient& client, QString id)
            : PageWalk(service, client, id)
            , songs(service.m_repository.database(), std::move(id))
        {
        }
        // A server that cannot list all its songs gives them album by album.
        bool perAlbumSongs = false;
        // Writes those songs, each album's in a commit of its own.
        SongSyncWriter songs;
        // Every album's songs were read.
        bool songsComplete = true;
    };

    // A failed album page ends the paging; the steps after it still run.
    static QCoro::Task<SyncPages<Album>> fetch(Walk& walk, int firstPage)
    {
        SyncPages<Album> round;
        try {
            QCoro::Task<SyncPages<Album>> fetching = fetchAlbumPagePair(walk.client, firstPage);
            round = co_await std::move(fetching);
        } catch (...) {
            logServerFailure(u"获取专辑数据失败："_s, std::current_exception());
            round = SyncPages<Album>();
            // Without this flag the empty round would look like the normal end of the list, and
            // the stale sweep would delete the albums not reached.
            round.failed = true;
        }
        co_return round;
    }

    static QCoro::Task<RoundStored> store(Walk& walk, SyncPages<Album> round)
    {
        LibrarySyncService& service = walk.service;
        // The items are passed without a move, because the loop below still goes through them.
        QCoro::Task<void> saving = writeSyncedAlbums(service.m_repository.database(), round.items, walk.id);
        co_await std::move(saving);
        if (!walk.perAlbumSongs)
            co_return RoundStored::stored;
        for (const Album& album : std::as_const(round.items)) {
            // Checked before each request: a round can hold 1000 albums, and so as many requests.
            if (service.stopRequested(walk.client))
                co_return RoundStored::stopped;
            PagedList<Song> albumSongs;
            try {
                albumSongs = co_await walk.client.listAlbumSongs(album.id, 0, 1);
            } catch (...) {
                // The album's stored songs stay; without them the stale-song
                // sweep would take them away.
                logServerFailure(u"获取专辑歌曲失败："_s, std::current_exception());
                // Stays false for the rest of the walk. One failed album leaves out the song sweep
                // and marks the step unfinished, while the walk goes on and stale albums are still
                // removed.
                walk.songsComplete = false;
                continue;
            }
            // Songs that arrive after a stop are dropped unwritten.
            if (service.stopRequested(walk.client))
                co_return RoundStored::stopped;
            QCoro::Task<void> writing = walk.songs.add(std::move(albumSongs.items), true);
            co_await std::move(writing);
        }
        co_return RoundStored::stored;
    }

    static QCoro::Task<void> finish(Walk& walk, bool stopped)
    {
        QCoro::Task<void> finishing = walk.songs.finish(!stopped);
        co_await std::move(finishing);
    }

    static bool storedAll(const Walk& walk) { return walk.songsComplete; }

    static QCoro::Task<void> dropStale(Walk& walk)
    {
        const QString serverId = walk.client.server().id;
        const QString sectionId = walk.client.sectionId();
        QCoro::Task<int> deleting
            = deleteStaleAlbums(walk.service.m_repository.database(), walk.id, sectionId, serverId);
        co_await std::move(deleting);
        // Where the server lists all its songs, they belong to syncSongs and its own sweep, so an
        // album walk leaves them alone.
        if (walk.perAlbumSongs && walk.songsComplete) {
            QCoro::Task<void> removing = walk.service.removeStaleSongs(walk.id, walk.client);
            co_await std::move(removing);
        }
    }
};

// The artist part of a walk, one page a round. With no second page in the round, a repeated page
// shows only when walkPages compares it with the round before.
struct LibrarySyncService::ArtistPages
{
    using Item = Artist;
    static constexpr BackgroundTaskType task = BackgroundTaskType::loadingArtist;
    static constexpr int pagesPerRound = 1;
    // Its progress stays at the start.
    static constexpr bool reportsRounds = false;
    static constexpr PageWalkTexts texts { u"同步歌手数据中", u"歌手数据同步完成", u"同步歌手分页重复",
        u"同步歌手分页不完整", {} };

    struct Walk : PageWalk
    {
        using PageWalk::PageWalk;
    };

    static QCoro::Task<SyncPages<Artist>> fetch(Walk& walk, int page) { return fetchArtistPage(walk.client, page); }

    static QCoro::Task<RoundStored> store(Walk& walk, SyncPages<Artist> round)
    {
        QCoro::Task<void> saving
            = writeSyncedArtists(walk.service.m_repository.database(), std::move(round.items), walk.id);
        co_await std::move(saving);
        co_return RoundStored::stored;
    }

    // `store` has already written each round, so nothing is left over, whether stopped or not.
    static QCoro::Task<void> finish(Walk&, bool) { co_return; }

    static bool storedAll(const Walk&) { return true; }

    static QCoro::Task<void> dropStale(Walk& walk)
    {
        const QString serverId = walk.client.server().id;
        const QString sectionId = walk.client.sectionId();
        QCoro::Task<int> deleting
            = deleteStaleArtists(walk.service.m_repository.database(), walk.id, sectionId, serverId);
        co_await std::move(deleting);
    }
};

// Fetches and stores round after round until the list ends. `completed` allows stale rows to be
// dropped, so every end that may have missed items must give another result. With two pages a
// round, `first` runs 1, 3, 5.
template<class Rows>
QCoro::Task<LibrarySyncService::WalkEnd> LibrarySyncService::walkPages(
    typename Rows::Walk& walk, ProgressScope& progress)
{
    using Item = typename Rows::Item;
    QStringList lastPageIds;
    SkippedItemsWatch skipWatch;
    WalkEnd end = WalkEnd::completed;
    for (int first = 1;; first += Rows::pagesPerRound) {
        // Bounds the walk even if the server promises more pages without end.
        if (first > serverPageCap) {
            if (!Rows::texts.pageCap.isEmpty())
                logWarning(Rows::texts.pageCap.toString());
            end = WalkEnd::incomplete;
            break;
        }
        if (stopRequested(walk.client)) {
            end = WalkEnd::stopped;
            break;
        }
        QCoro::Task<SyncPages<Item>> fetching = Rows::fetch(walk, first);
        SyncPages<Item> round = co_await std::move(fetching);
        // Must come before the test for an empty round, which counts as a normal end.
        if (round.failed) {
            end = WalkEnd::incomplete;
            break;
        }
        // The normal end of the list, in the first round too: the walk then counts as completed
        // without having stored a row, and dropStale runs.
        if (round.items.isEmpty())
            break;
        // A server that ignores the page number shows the same page again:
        // what it never showed must not be taken for gone.
        if (!lastPageIds.isEmpty() && itemIdsOf(round.pages.first()) == lastPageIds) {
            logWarning(Rows::texts.repeatedPage.toString());
            end = WalkEnd::incomplete;
            break;
        }
        // The last page kept, not the second one, since a repeated second page is left out.
        // `pages` must not be empty when `items` holds anything.
        lastPageIds = itemIdsOf(round.pages.last());
        for (const QList<Item>& page : std::as_const(round.pages))
            skipWatch.see(page, round.asked);
        // A stop may have come while the request was in flight; its answer must not be written.
        if (stopRequested(walk.client)) {
            end = WalkEnd::stopped;
            break;
        }
        // Both flags are read here because the round is moved into `store` next.
        const bool more = round.hasMore;
        const bool repeated = round.repeated;
        QCoro::Task<RoundStored> storing = Rows::store(walk, std::move(round));
        const RoundStored stored = co_await std::move(storing);
        if (stored == RoundStored::stopped) {
            end = WalkEnd::stopped;
            break;
        }
        // Counts the pages asked for, not the items received: the round from page 3 shows (3 + 2 -
        // 1) x 500 = 2000 even if its last page is short. The cast comes before the
        // multiplication, so the product is computed in 64 bits.
        if constexpr (Rows::reportsRounds)
            progress.update(stepText(Rows::task, qint64(first + Rows::pagesPerRound - 1) * syncPageSize));
        // Only tested after storing, so the items before the repeat are kept.
        if (repeated) {
            logWarning(Rows::texts.repeatedPage.toString());
            end = WalkEnd::incomplete;
            break;
        }
        if (stored == RoundStored::reachedStoredPage || !more)
            break;
    }
    // Every way out of the loop except an exception leads here, so rows the writer still holds are
    // written or, after a stop, given up.
    QCoro::Task<void> finishing = Rows::finish(walk, end == WalkEnd::stopped);
    co_await std::move(finishing);
    // Only a completed walk is lowered; a stopped one must stay stopped, so that the caller leaves
    // without the sweep.
    if (end == WalkEnd::completed && skipWatch.skipped) {
        logWarning(Rows::texts.incomplete.toString());
        end = WalkEnd::incomplete;
    }
    co_return end;
}

// Runs one step around walkPages: counts it as work, shows its progress, records whether it left a
// gap and drops stale rows after a complete walk.
template<class Rows> QCoro::Task<void> LibrarySyncService::syncPages(typename Rows::Walk& walk)
{
    const Work work(*this, walk.client.server().id);
    logInfo(Rows::texts.starting.toString() + idSuffix(walk.id));
    ProgressScope progress(*this, Rows::task, stepText(Rows::task, 0));
    try {
        QCoro::Task<WalkEnd> walking = walkPages<Rows>(walk, progress);
        const WalkEnd end = co_await std::move(walking);
        // A walk can reach the end of its list and still have gaps, as when the songs of one album
        // failed; both cases keep the library marked unfinished.
        if (end != WalkEnd::completed || !Rows::storedAll(walk))
            m_stepUnfinished = true;
        // Asked again, as a stop during the last writes does not show in `end`, and the sweep must
        // not run after it.
        if (end == WalkEnd::stopped || stopRequested(walk.client)) {
            m_stepUnfinished = true;
            logWarning(u"取消同步任务"_s);
            co_return;
        }
        // Only a walk that saw every row can tell which ones the server dropped.
        if (end == WalkEnd::completed) {
            QCoro::Task<void> dropping = Rows::dropStale(walk);
            co_await std::move(dropping);
        }
    } catch (...) {
        // Raised before the exception goes on, so the gap is recorded whoever catches it.
        m_stepUnfinished = true;
        throw;
    }
    logInfo(Rows::texts.done.toString() + idSuffix(walk.id));
}
// Reads the songs, whole or only the newest. With 900 songs stored, no force and a server that
// lists newest first, the walk ends at the first page it already knows; forced, it reads
// everything and may drop stale songs.
QCoro::Task<void> LibrarySyncService::syncSongs(QString id, int localCount, MusicServerClient& client, bool force)
{
    // Not counted as unfinished: syncAlbums makes the same test and then reads the songs album by
    // album.
    if (!canListAllSongs(client)) {
        logWarning(u"服务器不支持直接获取歌曲数据"_s);
        co_return;
    }
    SongPages::Walk walk(*this, client, std::move(id));
    // Only pages that come newest first let a walk end at the first page it
    // already holds; in any other order new songs may lie behind it.
    walk.full = force || localCount < 1 || !client.listsSongsNewestFirst();
    // A whole walk goes oldest first: songs added meanwhile land behind the
    // pages already read.
    const bool incremental = incrementalSync();
    walk.order = SortOption { Sort::recentAdd, !walk.full };
    if (walk.full && !incremental)
        walk.order = SortOption { Sort::title, true };
    // The exception is carried out of the handler because C++ allows no co_await inside a catch
    // block, and restoring the indexes needs one.
    std::exception_ptr failure;
    try {
        // Inside the try, so that a failure in `begin` itself also leads to the restore below.
        QCoro::Task<void> beginning = walk.writer.begin(walk.full);
        co_await std::move(beginning);
        QCoro::Task<void> syncing = syncPages<SongPages>(walk);
        co_await std::move(syncing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failed walk leaves no index missing behind it.
        QCoro::Task<void> restoring = walk.writer.restoreIndexes();
        co_await std::move(restoring);
        // Passed on only after the restore has ended; in a whole run syncLibrary then skips the
        // remaining steps.
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> LibrarySyncService::syncAlbums(QString id, MusicServerClient& client)
{
    AlbumPages::Walk walk(*this, client, std::move(id));
    // Set before the walk starts, as `store` and `dropStale` both depend on it.
    walk.perAlbumSongs = !canListAllSongs(client);
    QCoro::Task<void> syncing = syncPages<AlbumPages>(walk);
    co_await std::move(syncing);
}

QCoro::Task<void> LibrarySyncService::syncArtists(QString id, MusicServerClient& client)
{
    ArtistPages::Walk walk(*this, client, std::move(id));
    QCoro::Task<void> syncing = syncPages<ArtistPages>(walk);
    co_await std::move(syncing);
}

// Refreshes each playlist the server lists, then removes stored ones it no longer lists. Serves
// both as the last step of a whole run and as a call of its own, with the current client when none
// is given.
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
    // During a whole run `m_syncId` is set for the run's own call too, so the length of the id
    // tells the two apart: 6 characters mean a separate call, which gives way.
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
            // Noted whatever the refresh comes to: a playlist that syncPlaylist leaves without
            // writing is still listed and keeps its stored row.
            listed.append(playlist.itemId);
            co_await syncPlaylist(playlist.itemId, client);
            progress.update(stepText(BackgroundTaskType::loadingSongList, ++i));
        }
        // Catches a stop during the last playlist, which the test at the top of the loop no longer
        // sees, before anything is deleted.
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

// Refreshes one playlist row and announces it on the bus. It ends without an event when there is
// no client, no row came back or the library was closed meanwhile.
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
    // Asked again after each wait, since a removal may have begun in the meantime.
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
        // The event gets a copy of its own, so listeners may keep it after this coroutine has
        // ended.
        event.playlist = std::make_shared<LibraryPlaylist>(*playlist);
        event.operation = OperationType::add;
        m_context.bus->fire(std::move(event));
    }
}

// Waits for the connection check to end before it refreshes the status; the two never run side by
// side.
QCoro::Task<void> LibrarySyncService::requestScanStatusCheck()
{
    QCoro::Task<void> checking = m_context.servers.checkServerConnection();
    co_await std::move(checking);
    QCoro::Task<void> refreshing = m_context.servers.refreshServerStatus(nullptr);
    co_await std::move(refreshing);
}
