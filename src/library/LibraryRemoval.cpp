#include "library/LibraryRemoval.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "library/LibraryDeletions.h"
#include "library/db/LibraryDatabase.h"
#include "library/sync/LibrarySyncService.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

void logCount(int count, const QString& what)
{
    logDebug(u"清理"_s + QString::number(count) + what);
}

} // namespace

QCoro::Task<void> deleteLibraryData(LibraryRemovalContext context, QString serverId, QString sectionId)
{
    if (context.hidePanel)
        context.hidePanel();
    const bool current = context.isCurrentServer && context.isCurrentServer(serverId);
    if (current) {
        if (context.pausePlayer)
            context.pausePlayer();
        if (context.clearQueue)
            context.clearQueue();
        if (context.resetSavedQueue)
            context.resetSavedQueue();
    }
    if (!context.database)
        throw DatabaseError(u"library database is not open"_s);
    LibraryDatabase& db = *context.database;

    // Whatever the synchronisation of this library is doing ends before the
    // first row goes, and nothing of it starts again until the server is gone.
    std::optional<LibrarySyncHold> hold;
    if (context.sync) {
        QCoro::Task<LibrarySyncHold> stopping = context.sync->cancelLibraryAndWait(serverId);
        LibrarySyncHold stopped = co_await std::move(stopping);
        hold.emplace(std::move(stopped));
    }

    const int artists = co_await deleteLibraryArtists(db, sectionId, serverId);
    logCount(artists, u"条艺术家记录"_s);
    const int albums = co_await deleteLibraryAlbums(db, sectionId, serverId);
    logCount(albums, u"条专辑记录"_s);
    const int entries = co_await deleteLibraryPlaylistEntries(db, sectionId, serverId);
    logCount(entries, u"条歌单关联记录"_s);
    const int playlists = co_await deleteLibraryPlaylists(db, sectionId, serverId);
    logCount(playlists, u"条歌单记录"_s);
    const int downloads = co_await deleteLibraryDownloadTasks(db, sectionId, serverId);
    logCount(downloads, u"个下载任务"_s);
    const int folders = co_await deleteLibraryFolders(db, sectionId, serverId);
    logCount(folders, u"个文件夹记录"_s);
    const int songs = co_await deleteLibrarySongs(db, sectionId, serverId);
    logCount(songs, u"条歌曲记录"_s);
    // A library that is gone has nothing left to finish.
    const SqlArgs unfinishedArgs { serverId, sectionId };
    QCoro::Task<void> unfinished
        = db.execute(u"DELETE FROM unfinished_sync WHERE server_id = ? AND section_id = ?"_s, unfinishedArgs);
    co_await std::move(unfinished);

    if (context.removeServer)
        context.removeServer(serverId);
    if (hold)
        hold->release();

    const bool remains = context.serverRemains && context.serverRemains();
    if (remains) {
        if (context.bus)
            context.bus->fire(LibraryReloadEvent { true });
        if (context.closePage)
            context.closePage();
        if (context.reloadHomeAndPlaylists)
            context.reloadHomeAndPlaylists();
        co_return;
    }
    if (context.sync)
        context.sync->cancel();
    if (context.bus)
        context.bus->fire(LibraryReloadEvent { false });
    if (context.showWelcome)
        context.showWelcome();
    if (context.closePage)
        context.closePage();
}
