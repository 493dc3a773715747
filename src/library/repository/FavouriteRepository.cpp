/*
 * Marks songs as favourites on the server and mirrors the result in the `starred` column of the
 * `song` table. A toggle asks the server for one song at a time, then writes the accepted ids in
 * one batch, and only after that reloads the current song and publishes events, so listeners that
 * read the database find the new state. The two single-song setters change the stored rows alone,
 * with no server call and no event.
 */
#include "library/repository/LibraryRepository.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "library/LibraryDeletions.h"
#include "library/LibraryHooks.h"
#include "library/LibraryRows.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/RepositoryRule.h"
#include "model/ServerConfig.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// An absent `starred` clears the mark. Rows are matched by server and item id, since item ids may
// repeat between servers.
QCoro::Task<void> writeStarred(
    LibraryDatabase& database, QStringList itemIds, QString serverId, std::optional<QDateTime> starred)
{
    if (itemIds.isEmpty())
        co_return;
    const QVariant value = storedDate(starred);
    DatabaseBatch batch;
    for (const QString& itemId : itemIds)
        batch.execute(
            u"UPDATE song SET starred = ? WHERE server_id = ? AND item_id = ?"_s, SqlArgs { value, serverId, itemId });
    co_await database.commit(std::move(batch));
}

// Turns refusal, an exception and a vanished client alike into false, so the caller's loop has one
// stop condition.
QCoro::Task<bool> askServer(QPointer<MusicServerClient> client, bool favourite, QString itemId)
{
    // The server may be removed while earlier calls were in flight.
    if (!client)
        co_return false;
    ItemTarget target;
    target.id = itemId;
    try {
        QCoro::Task<bool> call = favourite ? client->addFavorite(target) : client->removeFavorite(target);
        const bool accepted = co_await std::move(call);
        co_return accepted;
    } catch (...) {
        logServerFailure(u"toggleFavourite error: "_s, std::current_exception());
    }
    co_return false;
}

// Announces the general change first, then the songs themselves as shared copies, so the event
// does not depend on the caller's list.
void publishChanged(EventBus& bus, const QList<LibrarySong>& songs)
{
    bus.fire(LocalSongsChangedEvent {});
    QList<std::shared_ptr<LibrarySong>> shared;
    shared.reserve(songs.size());
    for (const LibrarySong& song : songs)
        shared.append(std::make_shared<LibrarySong>(song));
    SongUpdatedEvent event;
    event.songs = std::move(shared);
    bus.fire(std::move(event));
}

} // namespace

QCoro::Task<void> LibraryRepository::setSongStarred(QString itemId, QString serverId)
{
    QStringList ids { itemId };
    co_await writeStarred(database(), std::move(ids), std::move(serverId), QDateTime::currentDateTime());
}

QCoro::Task<void> LibraryRepository::clearSongStarred(QString itemId, QString serverId)
{
    QStringList ids { itemId };
    co_await writeStarred(database(), std::move(ids), std::move(serverId), std::nullopt);
}

QCoro::Task<bool> LibraryRepository::toggleFavourite(bool favourite, QStringList itemIds, bool notify)
{
    // Without a client the server id stays empty, which does no harm: the overload called below
    // returns before using it.
    MusicServerClient* client = currentClient();
    // The client serves its server's record.
    const QString serverId = client ? client->server().id : QString();
    co_return co_await toggleFavourite(client, serverId, favourite, std::move(itemIds), notify);
}

QCoro::Task<bool> LibraryRepository::toggleFavourite(
    MusicServerClient* client, QString serverId, bool favourite, QStringList itemIds, bool notify)
{
    if (!client || !isNetworkUsable()) {
        hooks().showTextToast(
            QCoreApplication::translate("FavouriteRepository", "Currently in offline mode, operation not allowed"));
        co_return false;
    }

    // A guarded pointer turns null when the client is destroyed, which can happen during any of
    // the awaits below.
    const QPointer<MusicServerClient> guarded(client);
    const qsizetype count = itemIds.size();
    QStringList accepted;
    // Songs go one after another, and the first refusal ends the loop. With three ids and the
    // second refused, the first is still stored, the third is never sent and the result is false.
    for (qsizetype i = 0; i < count; ++i) {
        // Progress shows only for two or more songs and counts the finished ones: of four, the
        // last step reads 3/4 at 0.75.
        if (count >= 2)
            hooks().showLoading(u"%1/%2"_s.arg(i).arg(count), double(i) / double(count));
        const bool ok = co_await askServer(guarded, favourite, itemIds[i]);
        if (!ok)
            break;
        accepted.append(itemIds[i]);
    }
    hooks().dismissLoading();

    // The server changed every song it accepted, also when a later one was
    // refused, so the mirror follows for those.
    if (!accepted.isEmpty()) {
        // One timestamp is taken for all accepted songs, so they share the same starred date.
        const std::optional<QDateTime> starred
            = favourite ? std::optional<QDateTime>(QDateTime::currentDateTime()) : std::nullopt;
        co_await writeStarred(database(), accepted, serverId, starred);
        const std::optional<QString> current = hooks().currentSongItemId();
        if (current && accepted.contains(*current))
            hooks().loadCurrentSongDetails();
        if (notify) {
            // Read again after the write, so the published songs carry the new mark.
            const QList<LibrarySong> songs = co_await findSongsByItemIds(accepted, serverId);
            publishChanged(eventBus(), songs);
        }
    }

    // An empty id list also counts as complete, because 0 equals 0.
    const bool everyOne = accepted.size() == count;
    if (!everyOne && notify)
        hooks().showTextToast(QCoreApplication::translate("FavouriteRepository", "Operation failed"));
    co_return everyOne;
}
