#include "library/LibraryRemoval.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteDatabase.h"
#include "library/db/SqliteTransaction.h"
#include "library/sync/LibrarySyncService.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

void logCount(int count, const QString& what)
{
    logDebug(u"清理"_s + QString::number(count) + what);
}

// Every row of the server in every section, the local rows keyed by its row
// ids included, in one transaction: a failure leaves the library as it was.
QCoro::Task<void> deleteServerRows(LibraryDatabase& db, QString serverId, QString serverType)
{
    // Row ids begin with the kind and the server id; this also finds local rows
    // whose server row is already gone.
    const QString prefix = serverType + u'_' + serverId + u'_';
    auto work = [serverId, prefix](SqliteDatabase& sql) {
        struct Step
        {
            QString statement;
            SqlArgs args;
            QString what;
        };
        const SqlArgs server { serverId };
        const QString ownRow = u" OR substr(_id, 1, length(?)) = ?"_s;
        const SqlArgs prefixed { serverId, prefix, prefix };
        const QList<Step> steps {
            { u"DELETE FROM local_song WHERE _id IN (SELECT _id FROM song WHERE server_id = ?)"_s + ownRow, prefixed,
                u"条本地歌曲记录"_s },
            { u"DELETE FROM local_playlist WHERE _id IN (SELECT _id FROM song_list WHERE server_id = ?)"_s + ownRow,
                prefixed, u"条本地歌单记录"_s },
            { u"DELETE FROM artist WHERE server_id = ?"_s, server, u"条艺术家记录"_s },
            { u"DELETE FROM album WHERE server_id = ?"_s, server, u"条专辑记录"_s },
            { u"DELETE FROM song_list_relation WHERE song_list_id IN (SELECT _id FROM song_list WHERE server_id = ?)"_s
                    + u" OR substr(song_list_id, 1, length(?)) = ?"_s,
                prefixed, u"条歌单关联记录"_s },
            { u"DELETE FROM song_list WHERE server_id = ?"_s, server, u"条歌单记录"_s },
            { u"DELETE FROM download_task WHERE _id IN (SELECT _id FROM song WHERE server_id = ?)"_s + ownRow, prefixed,
                u"个下载任务"_s },
            { u"DELETE FROM folder WHERE server_id = ?"_s, server, u"个文件夹记录"_s },
            { u"DELETE FROM song WHERE server_id = ?"_s, server, u"条歌曲记录"_s },
            // A library that is gone has nothing left to finish.
            { u"DELETE FROM unfinished_sync WHERE server_id = ?"_s, server, {} },
        };
        QList<std::pair<int, QString>> counts;
        SqliteTransaction transaction(sql);
        for (const Step& step : steps) {
            sql.execute(step.statement, step.args);
            if (!step.what.isEmpty())
                counts.append({ sql.changes(), step.what });
        }
        transaction.commit();
        return counts;
    };
    const QList<std::pair<int, QString>> counts = co_await db.run(std::move(work));
    for (const auto& [count, what] : counts)
        logCount(count, what);
}

} // namespace

QCoro::Task<void> deleteLibraryData(LibraryRemovalContext context, QString serverId, QString serverType)
{
    LibraryRemovalSteps& steps = context.steps;
    steps.hidePanel();
    if (steps.isCurrentServer(serverId)) {
        steps.pausePlayer();
        steps.clearQueue();
        steps.resetSavedQueue();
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

    QCoro::Task<void> deleting = deleteServerRows(db, serverId, serverType);
    co_await std::move(deleting);

    steps.removeServer(serverId);
    if (hold)
        hold->release();

    if (steps.serverRemains()) {
        if (context.bus)
            context.bus->fire(LibraryReloadEvent { true });
        steps.closePage();
        steps.reloadHomeAndPlaylists();
        co_return;
    }
    if (context.sync)
        context.sync->cancel();
    if (context.bus)
        context.bus->fire(LibraryReloadEvent { false });
    steps.showWelcome();
    steps.closePage();
}
