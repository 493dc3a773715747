/*
 * Carries out playlist changes on the server first, then in the local library's rows, then on
 * screen. An operation typically checks for a usable network and a client, asks the user through
 * the prompts, shows the loading indicator around the server call and ends in a toast. A sync
 * afterwards brings the stored rows in line, and an event tells listeners that songs changed. The
 * work sits in coroutines that take their arguments by value, and thin wrappers at the end start
 * them without waiting. Item ids name things on the server, row ids name them in the local
 * library; rowIdIn turns the first into the second.
 */
#include "browse/PlaylistActions.h"

#include "browse/M3uFiles.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/CurrentLibrary.h"
#include "library/LibraryDeletions.h"
#include "library/repository/LibraryRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "preferences/AppSettings.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "servers/MusicServerClient.h"
#include "servers/http/MSError.h"
#include "shell/UserPrompts.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString offlineText()
{
    return QCoreApplication::translate("PlaylistActions", "Currently in offline mode, operation not allowed");
}

// Server type, server id and section id all go into the row id, so equal item ids from two servers
// stay apart. removeSongsByRange passes an empty item id to get just the part that the row ids of
// this library's songs start with.
QString rowIdIn(const MusicServerClient& client, const QString& itemId)
{
    return libraryRowId(enumName(client.musicServerType()), client.server().id, client.sectionId(), itemId);
}

// The server's list of playlists in one call, as item id to song count; empty
// when it cannot be had.
QCoro::Task<QHash<QString, int>> serverSongCounts(std::shared_ptr<MusicServerClient> client)
{
    // Filled only once the whole list has arrived. After a failed call it stays empty, which
    // loadPlaylists takes as "no news": the stored counts are kept instead of being set to zero.
    QHash<QString, int> counts;
    try {
        const PagedList<Playlist> listed = co_await client->listPlaylists(0);
        for (const Playlist& playlist : listed.items)
            counts.insert(playlist.itemId, playlist.songCount);
    } catch (const std::exception& error) {
        logWarning(u"歌单数量读取失败："_s + errorText(error));
    }
    co_return counts;
}

// Lets a task with a result be started where a Task<void> is wanted. The task is a value
// parameter, so it lives in this coroutine's frame until it is done, and an exception from it
// still passes through to whoever awaits or started this one.
template<typename T> QCoro::Task<void> ignoringResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace

QString randomSyncId()
{
    static const QString letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;
    QString id;
    // bounded() excludes its upper limit, so the index runs from 0 to 61 over the 62 characters
    // and at() is never out of range. Nothing here checks an id against earlier ones.
    for (int i = 0; i < 6; ++i)
        id.append(letters.at(QRandomGenerator::global()->bounded(letters.size())));
    return id;
}

// The instance is a function-local static, so the reference stays valid for contexts that store
// it, and it has no state that its users could share by accident. Its hidePanel finishes at once,
// so operations that await the panel just go on.
PlaylistScreens& PlaylistScreens::none()
{
    class NoScreens final : public PlaylistScreens
    {
    public:
        QCoro::Task<void> hidePanel() override { co_return; }
        void replacePlaylists(QList<std::shared_ptr<LibraryPlaylist>>) override { }
    };
    static NoScreens nothing;
    return nothing;
}

// The context is copied, but its members are references: the server, library, prompts, screens and
// the rest must outlive this object and the tasks it has started.
PlaylistActions::PlaylistActions(PlaylistActionsContext context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
}

// True means stop, and the user has been told why. A false result also promises a client at this
// moment, so a caller may take and dereference it straight away; after a co_await that promise no
// longer holds, and the client has to be held or fetched again.
bool PlaylistActions::refusedOffline()
{
    if (m_context.connectivity.networkUsable() && m_context.server.client())
        return false;
    m_context.prompts.showTextToast(offlineText());
    return true;
}

// Callers pair the two calls around their server work, with the dismissal after the catch block so
// that a thrown error reaches it too.
void PlaylistActions::loading(bool on) const
{
    if (on)
        m_context.prompts.showLoading();
    else
        m_context.prompts.dismissLoading();
}

void PlaylistActions::sortByLocalOrder(
    QList<std::shared_ptr<LibraryPlaylist>>& playlists, const QHash<QString, int>& order)
{
    // Example: saved playlists with orders 1 and 2 and a fresh one without a stored order sort as
    // fresh, 1, 2, because a missing order counts as 0. Two without an order go by creation time,
    // newest first; the stable sort leaves equal times in the order they came.
    std::stable_sort(playlists.begin(), playlists.end(),
        [&order](const std::shared_ptr<LibraryPlaylist>& a, const std::shared_ptr<LibraryPlaylist>& b) {
            const int left = order.value(a->rowId, 0);
            const int right = order.value(b->rowId, 0);
            if (left != right)
                return left < right;
            return a->createTime > b->createTime;
        });
}

QCoro::Task<QList<std::shared_ptr<LibraryPlaylist>>> PlaylistActions::loadPlaylists()
{
    QList<std::shared_ptr<LibraryPlaylist>> result;
    // Held as a shared pointer for the whole load, so the client survives the awaits below even if
    // the current server changes meanwhile.
    const std::shared_ptr<MusicServerClient> client = m_context.server.client();
    LibraryRepository* repository = m_context.library.repository();
    if (!client || !repository)
        co_return result;
    const QList<LibraryPlaylist> playlists = co_await repository->fetchPlaylists(*client);
    QHash<QString, int> order;
    for (const LibraryPlaylist& playlist : playlists) {
        auto shared = std::make_shared<LibraryPlaylist>(playlist);
        // The row id is the key for the stored order here and for savePlaylistOrder later, so it
        // is filled in before either looks at it.
        if (shared->rowId.isEmpty())
            shared->rowId = rowIdIn(*client, shared->id);
        const std::optional<LocalPlaylistOrder> stored = co_await repository->findLocalPlaylistOrder(shared->rowId);
        // Only stored orders go into the hash; the sort supplies 0 for the others.
        if (stored)
            order.insert(shared->rowId, stored->orderIndex);
        result.append(shared);
    }
    sortByLocalOrder(result, order);
    // One list call brings every count up to date, instead of one call per
    // playlist on every load.
    if (m_context.connectivity.networkUsable() && !result.isEmpty()) {
        const QHash<QString, int> counts = co_await serverSongCounts(client);
        for (const std::shared_ptr<LibraryPlaylist>& playlist : result) {
            const auto found = counts.constFind(playlist->id);
            // A playlist missing from the server's answer keeps its stored count, and an unchanged
            // count costs no database write.
            if (found == counts.constEnd() || *found == playlist->songCount)
                continue;
            playlist->songCount = *found;
            co_await repository->updatePlaylistRow(*playlist);
        }
    }
    co_return result;
}

QCoro::Task<bool> PlaylistActions::addSongsToPlaylist(QStringList songIds, QString playlistItemId)
{
    if (refusedOffline())
        co_return false;
    // No null check is needed: refusedOffline has just seen a client and nothing has suspended
    // since. The shared pointer then keeps it alive across the awaits.
    const std::shared_ptr<MusicServerClient> client = m_context.server.client();
    LibraryRepository* repository = m_context.library.repository();
    co_await m_context.screens.hidePanel();
    QStringList toAdd;
    const QString playlistRowId = rowIdIn(*client, playlistItemId);
    for (const QString& songId : songIds) {
        bool present = false;
        // Without a repository nothing can be looked up, so every song counts as absent and is
        // sent.
        if (repository)
            present = co_await repository->playlistContainsSong(playlistRowId, rowIdIn(*client, songId));
        if (!present)
            toAdd.append(songId);
    }
    if (toAdd.isEmpty()) {
        // Every song is in the playlist already: nothing to ask the server.
        m_context.prompts.showSuccessToast(QCoreApplication::translate("PlaylistActions", "Added successfully"));
        co_return true;
    }
    loading(true);
    bool ok = false;
    try {
        PlaylistUpdate update;
        update.addSongIds = toAdd;
        ok = co_await client->updatePlaylist(playlistItemId, update);
    } catch (const std::exception& error) {
        // Only logged here: ok is still false, so a thrown error and a refusal by the server share
        // the failure path below.
        logError(u"添加歌曲到歌单失败："_s + errorText(error));
    }
    loading(false);
    if (!ok) {
        m_context.prompts.showFailureToast(QCoreApplication::translate("PlaylistActions", "Add failed"));
        co_return false;
    }
    m_context.prompts.showSuccessToast(QCoreApplication::translate("PlaylistActions", "Added successfully"));
    // The sync is awaited before the event goes out, so listeners that reload find the added songs
    // in the stored rows.
    if (LibrarySyncService* sync = m_context.library.sync())
        co_await sync->syncPlaylist(playlistItemId, client.get());
    m_context.bus.fire(LocalSongsChangedEvent {});
    co_return true;
}

QCoro::Task<void> PlaylistActions::starSongs(QStringList songIds)
{
    // Only the network is tested, not the client, because this method works through the repository
    // alone.
    if (!m_context.connectivity.networkUsable()) {
        m_context.prompts.showTextToast(offlineText());
        co_return;
    }
    co_await m_context.screens.hidePanel();
    if (LibraryRepository* repository = m_context.library.repository())
        co_await repository->toggleFavourite(true, songIds, false);
    m_context.bus.fire(LocalSongsChangedEvent {});
    loading(false);
}

// For servers that remove by rewriting a run of positions: the whole run is replaced by the songs
// in it that stay. Example: removing positions 3 and 5 gives low 3, high 5 and count 3; the update
// names start 3 and length 3, expects the songs now at 3, 4 and 5, and puts back only the one at
// 4. Any doubt about the run returns false before the server is asked to change anything.
QCoro::Task<bool> PlaylistActions::removeSongsByRange(
    MusicServerClient& client, LibraryRepository& repository, QString playlistItemId, QStringList removeIds)
{
    const QString playlistRowId = rowIdIn(client, playlistItemId);
    const QString songPrefix = rowIdIn(client, QString());
    QList<int> positions;
    for (const QString& id : removeIds) {
        bool number = false;
        const int position = id.toInt(&number);
        // One unreadable or negative position gives up the whole removal, since leaving it out
        // would shrink the run and remove fewer songs than asked.
        if (!number || position < 0) {
            logError(u"歌单条目位置无效，未移除歌曲："_s + id);
            co_return false;
        }
        positions.append(position);
    }
    // min_element and max_element return end() for an empty list, which must not be dereferenced
    // below.
    if (positions.isEmpty())
        co_return false;
    const int low = *std::min_element(positions.begin(), positions.end());
    const int high = *std::max_element(positions.begin(), positions.end());
    const QList<PlaylistSongRelation> entries
        = co_await repository.findPlaylistEntriesInRange(playlistRowId, low, high);
    // The rewrite replaces exactly high - low + 1 positions: every one of them
    // must be known, or songs the list did not show would be dropped.
    const int count = high - low + 1;
    bool whole = entries.size() == count;
    // The right size alone is not enough: a duplicate could hide a gap. Each entry must carry
    // exactly the position low + i, which also relies on the entries coming in ascending order.
    for (int i = 0; whole && i < entries.size(); ++i)
        whole = entries.at(i).removeId.toInt() == low + i;
    if (!whole) {
        logError(u"歌单条目不连续，未移除歌曲："_s + playlistRowId);
        co_return false;
    }
    const QSet<int> removed(positions.begin(), positions.end());
    PlaylistUpdate update;
    // Here the two values are a start and a length, not a list of positions as in the other branch
    // of removeSongsFromPlaylist.
    update.removeIndexes = { QString::number(low), QString::number(count) };
    for (const PlaylistSongRelation& entry : entries) {
        // The song's item id follows its library's part of the row id.
        if (!entry.songId.startsWith(songPrefix)) {
            logError(u"歌单条目不属于当前资料库，未移除歌曲："_s + entry.songId);
            co_return false;
        }
        const QString itemId = entry.songId.mid(songPrefix.size());
        // Every song of the run goes into expectedSpan, the removed ones too, while addSongIds
        // takes only those that stay, in their old order. When the whole run is removed,
        // addSongIds is empty.
        update.expectedSpan.append(itemId);
        if (!removed.contains(entry.removeId.toInt()))
            update.addSongIds.append(itemId);
    }
    co_return co_await client.updatePlaylist(playlistItemId, update);
}

QCoro::Task<bool> PlaylistActions::removeSongsFromPlaylist(
    QString playlistItemId, QString playlistName, QStringList rowIds, QString firstTitle)
{
    if (refusedOffline() || rowIds.isEmpty())
        co_return false;
    const std::shared_ptr<MusicServerClient> client = m_context.server.client();
    LibraryRepository* repository = m_context.library.repository();
    if (!repository)
        co_return false;
    QString name = firstTitle;
    if (rowIds.size() >= 2) {
        name += QCoreApplication::translate("PlaylistActions", " and %n more songs", nullptr, int(rowIds.size()));
    }
    const QString question
        = QCoreApplication::translate("PlaylistActions", "Are you sure you want to remove %1 from the playlist?")
              .arg(name);
    // The client and repository were taken before the question, so the removal goes to the server
    // the user was looking at when it was asked.
    const bool confirmed = co_await m_context.prompts.confirm(question);
    if (!confirmed)
        co_return false;
    loading(true);
    bool ok = false;
    const QString playlistRowId = rowIdIn(*client, playlistItemId);
    try {
        // The stored positions may be stale: the server's entries are read
        // again, whole, before any position is sent.
        const SortType sort = SortType::idAsc;
        const PagedList<LibrarySong> fresh
            = co_await repository->fetchPlaylistSongs(*client, playlistItemId, playlistName, 0, sort, 1);
        // The fetch matters for the stored entries it brings up to date, which the next line
        // reads; its returned list is not needed.
        Q_UNUSED(fresh);
        const QStringList removeIds = co_await repository->findPlaylistEntriesOfSongs(playlistRowId, rowIds);
        // None of the songs is in the fresh entries: no update is sent and the user sees the
        // failure toast.
        if (removeIds.isEmpty()) {
            ok = false;
        } else if (client->kind().abilities.removesPlaylistSongsByRange) {
            ok = co_await removeSongsByRange(*client, *repository, playlistItemId, removeIds);
        } else {
            PlaylistUpdate update;
            update.removeIndexes = removeIds;
            ok = co_await client->updatePlaylist(playlistItemId, update);
        }
    } catch (const std::exception& error) {
        logError(u"Remove songs from playlist failed: "_s + errorText(error));
        ok = false;
    }
    loading(false);
    if (ok) {
        // The local entries go only after the server has agreed. Deleting them directly takes the
        // songs out of the stored playlist even when there is no sync service to do it.
        co_await repository->deletePlaylistEntriesOfSongs(playlistRowId, rowIds);
        if (LibrarySyncService* sync = m_context.library.sync())
            co_await sync->syncPlaylist(playlistItemId, client.get());
    } else {
        m_context.prompts.showFailureToast(QCoreApplication::translate("PlaylistActions", "Operation failed"));
    }
    // Sent after a failure too, because the fetch above may already have changed the stored
    // entries.
    m_context.bus.fire(LocalSongsChangedEvent {});
    co_return ok;
}

// One dialog serves both uses, told apart by whether playlistItemId is set. A cancelled or empty
// name ends quietly, without a toast. When renaming, songIds plays no part.
QCoro::Task<std::optional<QString>> PlaylistActions::createOrRenamePlaylist(
    QStringList songIds, std::optional<QString> playlistItemId, QString currentName)
{
    if (refusedOffline())
        co_return std::nullopt;
    const QString title = playlistItemId ? QCoreApplication::translate("PlaylistActions", "Rename Playlist")
                                         : QCoreApplication::translate("PlaylistActions", "Create Playlist");
    const QString hint = QCoreApplication::translate("PlaylistActions", "Please enter playlist name");
    const std::optional<QString> name = co_await m_context.prompts.askText(title, currentName, hint);
    if (!name || name->isEmpty())
        co_return std::nullopt;
    // The client is fetched after the dialog, and checked again, because the server may have gone
    // while the user was typing.
    const std::shared_ptr<MusicServerClient> client = m_context.server.client();
    if (!client) {
        m_context.prompts.showTextToast(offlineText());
        co_return std::nullopt;
    }
    loading(true);
    std::optional<QString> changed;
    try {
        if (playlistItemId) {
            PlaylistUpdate update;
            update.name = *name;
            const bool ok = co_await client->updatePlaylist(*playlistItemId, update);
            if (ok)
                changed = playlistItemId;
        } else {
            const std::optional<QString> created = co_await client->createPlaylist(*name);
            bool ok = created.has_value();
            // Creating takes two calls: first the empty playlist, then its songs. If the second is
            // refused, ok turns false and the caller gets no id, although the playlist exists.
            if (ok && !songIds.isEmpty()) {
                PlaylistUpdate update;
                update.addSongIds = songIds;
                ok = co_await client->updatePlaylist(*created, update);
            }
            // A playlist made without its songs is still there: it is listed.
            if (created) {
                LibrarySyncService* sync = m_context.library.sync();
                // Started, not awaited, and with nullptr for the client: a raw pointer from the
                // local shared pointer could dangle once this coroutine has ended.
                if (sync)
                    startTask(this, sync->syncPlaylist(*created, nullptr), u"歌单同步失败："_s);
            }
            if (ok)
                changed = created;
        }
    } catch (const std::exception& error) {
        logError(u"创建或重命名歌单失败："_s + errorText(error));
    }
    loading(false);
    if (!changed) {
        m_context.prompts.showFailureToast(QCoreApplication::translate("PlaylistActions", "Operation failed"));
        co_return std::nullopt;
    }
    m_context.prompts.showSuccessToast(QCoreApplication::translate("PlaylistActions", "Operation successful"));
    // Only a rename syncs here; a created playlist had its sync started above.
    if (playlistItemId) {
        if (LibrarySyncService* sync = m_context.library.sync())
            startTask(this, sync->syncPlaylist(*changed, nullptr), u"歌单同步失败："_s);
    }
    co_return changed;
}

// Asks first, then hands over to deleteConfirmedPlaylist, which checks the connection again
// because it may have been lost while the question was open.
QCoro::Task<bool> PlaylistActions::deletePlaylist(QString playlistItemId, QString name)
{
    if (refusedOffline())
        co_return false;
    const QString question
        = QCoreApplication::translate("PlaylistActions", "Are you sure you want to delete the playlist %1?").arg(name);
    const bool confirmed = co_await m_context.prompts.confirm(question);
    if (!confirmed)
        co_return false;
    co_return co_await deleteConfirmedPlaylist(std::move(playlistItemId));
}

QCoro::Task<bool> PlaylistActions::deleteConfirmedPlaylist(QString playlistItemId)
{
    if (refusedOffline())
        co_return false;
    const std::shared_ptr<MusicServerClient> client = m_context.server.client();
    if (!client)
        co_return false;
    loading(true);
    bool ok = false;
    try {
        ok = co_await client->deletePlaylist(playlistItemId);
    } catch (const std::exception& error) {
        logError(u"删除歌单失败："_s + errorText(error));
    }
    loading(false);
    if (!ok) {
        m_context.prompts.showFailureToast(QCoreApplication::translate("PlaylistActions", "Delete failed"));
        co_return false;
    }
    m_context.prompts.showSuccessToast(QCoreApplication::translate("PlaylistActions", "Delete Success"));
    // Nothing local is touched until the server has deleted the playlist. Entries are found by the
    // playlist's row id, the playlist row itself by item, section and server id.
    if (LibraryRepository* repository = m_context.library.repository()) {
        co_await repository->deletePlaylistEntries(rowIdIn(*client, playlistItemId));
        co_await deletePlaylistRow(repository->database(), playlistItemId, client->sectionId(), client->server().id);
    }
    // The list is loaded again after the rows are gone, so the screens get it without the deleted
    // playlist, in the user's order and with fresh counts.
    QList<std::shared_ptr<LibraryPlaylist>> playlists = co_await loadPlaylists();
    m_context.screens.replacePlaylists(std::move(playlists));
    co_return true;
}

QCoro::Task<void> PlaylistActions::savePlaylistOrder(QList<std::shared_ptr<LibraryPlaylist>> playlists)
{
    QList<LocalPlaylistOrder> orders;
    // Numbering starts at 1 because sortByLocalOrder reads a missing order as 0: a playlist that
    // appears later therefore sorts above the arranged ones.
    for (int i = 0; i < playlists.size(); ++i)
        orders.append({ playlists.at(i)->rowId, i + 1 });
    if (LibraryRepository* repository = m_context.library.repository())
        co_await repository->saveLocalPlaylistOrders(orders);
    // The screens take the new order even when there is no repository to store it in.
    m_context.screens.replacePlaylists(playlists);
}

QCoro::Task<bool> PlaylistActions::importM3uPlaylist(std::optional<QString> playlistItemId)
{
    if (refusedOffline())
        co_return false;
    loading(true);
    // The loading indicator is already up while the file dialog is open, so the early ends below
    // each have to take it down before they show their toast.
    const std::optional<QString> file = co_await m_context.prompts.chooseFile(
        QCoreApplication::translate("PlaylistActions", "Import Playlist"), false, QString());
    if (!file) {
        loading(false);
        m_context.prompts.showTextToast(QCoreApplication::translate("PlaylistActions", "No file selected"));
        co_return false;
    }
    // Read and split off the UI thread: a long file takes a moment.
    QFuture<std::pair<std::optional<M3uPlaylist>, M3uReadError>> reading = QtConcurrent::run([path = *file] {
        M3uReadError error;
        std::optional<M3uPlaylist> read = parseM3uFile(path, &error);
        return std::pair { std::move(read), error };
    });
    QPointer<PlaylistActions> self(this);
    const auto [playlist, readError] = co_await reading;
    // The object may have been destroyed while the file was being read; nothing of it, m_context
    // included, may be used before this check.
    if (!self)
        co_return false;
    if (!playlist) {
        loading(false);
        logError(u"歌单文件无法读取："_s + readError.reason);
        // The limits in the message are worked out from the constants the reader enforces: 32 *
        // 1024 * 1024 bytes shows as 32 MB, beside 50000 songs.
        if (readError.tooLarge)
            m_context.prompts.showFailureToast(QCoreApplication::translate(
                "PlaylistActions", "The playlist file is too large (at most %1 MB and %2 songs)")
                                                   .arg(m3uMaxFileBytes / (1024 * 1024))
                                                   .arg(m3uMaxEntries));
        else
            m_context.prompts.showFailureToast(QCoreApplication::translate("PlaylistActions", "Import Failed"));
        co_return false;
    }
    if (playlist->entries.isEmpty()) {
        loading(false);
        m_context.prompts.showTextToast(QCoreApplication::translate("PlaylistActions", "No song found"));
        co_return false;
    }
    const std::shared_ptr<MusicServerClient> client = m_context.server.client();
    LibraryRepository* repository = m_context.library.repository();
    bool ok = false;
    try {
        // Thrown so that a missing client or repository takes the same way out as a failed server
        // call: logged, indicator down, failure toast.
        if (!client || !repository)
            throw std::runtime_error("no library");
        // A new playlist's id is put into playlistItemId, so the rest treats both targets alike.
        // The name is the one given inside the file, or "New Playlist" without one. If the server
        // returns no id, ok stays false.
        if (!playlistItemId) {
            const QString name
                = playlist->name.value_or(QCoreApplication::translate("PlaylistActions", "New Playlist"));
            playlistItemId = co_await client->createPlaylist(name);
        }
        if (playlistItemId) {
            const QString serverId = client->server().id;
            const QString sectionId = client->sectionId();
            QList<LibraryRepository::ImportEntry> wanted;
            wanted.reserve(playlist->entries.size());
            for (const M3uEntry& entry : playlist->entries)
                wanted.append({ entry.path, entry.artist, entry.title });
            const QList<std::optional<QString>> matched
                = co_await repository->matchSongsForImport(std::move(wanted), serverId, sectionId);
            QStringList ids;
            // The result is read by position: matched[i] must belong to entries[i], with none for
            // a song not found. Missing songs are logged and skipped, and the others keep the
            // order of the file.
            for (qsizetype i = 0; i < matched.size(); ++i) {
                if (matched[i])
                    ids.append(*matched[i]);
                else
                    logDebug(u"未找到歌曲："_s + playlist->entries[i].title);
            }
            logDebug(u"共匹配到"_s + QString::number(ids.size()) + u"首歌曲"_s);
            // With no match there is nothing to add, so the server gets no empty addition and the
            // import still counts as done; a playlist created above stays, empty.
            if (ids.isEmpty()) {
                ok = true;
            } else {
                PlaylistUpdate update;
                update.addSongIds = ids;
                ok = co_await client->updatePlaylist(*playlistItemId, update);
            }
            // Runs even when the addition was refused, so that a playlist created above can still
            // reach the stored rows. It is awaited, which keeps the client behind the raw pointer
            // alive.
            if (LibrarySyncService* sync = m_context.library.sync()) {
                const QString syncId = randomSyncId();
                co_await sync->syncPlaylists(syncId, client.get());
            }
        }
    } catch (const std::exception& error) {
        logError(u"导入歌单失败："_s + errorText(error));
        ok = false;
    }
    loading(false);
    if (!ok) {
        m_context.prompts.showFailureToast(QCoreApplication::translate("PlaylistActions", "Import Failed"));
        co_return false;
    }
    m_context.bus.fire(LocalSongsChangedEvent {});
    m_context.prompts.showSuccessToast(QCoreApplication::translate("PlaylistActions", "Import Success"));
    co_return true;
}

QCoro::Task<bool> PlaylistActions::exportM3uPlaylist(QString name, QString playlistItemId)
{
    // The stored entries are only what a sync or the scrolled pages left: the
    // whole playlist is read from the server, or nothing is written.
    if (refusedOffline())
        co_return false;
    const std::shared_ptr<MusicServerClient> client = m_context.server.client();
    LibraryRepository* repository = m_context.library.repository();
    loading(true);
    // None means the read failed; an empty list is a valid result and is still offered for export.
    std::optional<QList<LibrarySong>> songs;
    try {
        if (!client || !repository)
            throw std::runtime_error("no library");
        const SortType sort
            = m_context.settings ? m_context.settings->sortTypeSettings.songListSongSortType : SortType::idAsc;
        PagedList<LibrarySong> all
            = co_await repository->fetchPlaylistSongsFromServer(*client, playlistItemId, name, 0, sort, 1);
        songs = std::move(all.items);
    } catch (const std::exception& error) {
        logError(u"导出歌单失败："_s + errorText(error));
    }
    // Taken down before exportM3uSongs opens its file dialog, so the indicator covers only the
    // read from the server.
    loading(false);
    if (!songs) {
        m_context.prompts.showFailureToast(QCoreApplication::translate("PlaylistActions", "Export Failed"));
        co_return false;
    }
    co_return co_await exportM3uSongs(std::move(name), std::move(*songs));
}

// Needs neither server nor library, so it makes no offline check: the songs are already complete.
// A cancelled dialog returns false without a toast, unlike a failed write.
QCoro::Task<bool> PlaylistActions::exportM3uSongs(QString name, QList<LibrarySong> songs)
{
    const std::optional<QString> file = co_await m_context.prompts.chooseFile(
        QCoreApplication::translate("PlaylistActions", "Export Playlist"), true, name + u".m3u8"_s);
    if (!file)
        co_return false;
    const bool ok = writeM3u(name, *file, songs);
    if (ok)
        m_context.prompts.showSuccessToast(QCoreApplication::translate("PlaylistActions", "Export Success"));
    else
        m_context.prompts.showFailureToast(QCoreApplication::translate("PlaylistActions", "Export Failed"));
    co_return ok;
}

QUrl PlaylistActions::documentsFolder() const
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// The references given here may be gone before the task ends. createOrRenamePlaylist takes its
// parameters by value, so the task works on its own copies; the wrappers below rely on the same.
void PlaylistActions::createPlaylist(const QStringList& songIds)
{
    startTask(this, ignoringResult(createOrRenamePlaylist(songIds, std::nullopt, QString())), u"创建歌单失败："_s);
}

// The panel is awaited first, so the name dialog does not open while the sheet is still closing.
QCoro::Task<void> PlaylistActions::createAfterSheet(QStringList songIds)
{
    co_await m_context.screens.hidePanel();
    co_await createOrRenamePlaylist(songIds, std::nullopt, QString());
}

void PlaylistActions::createPlaylistFromSheet(const QStringList& songIds)
{
    startTask(this, createAfterSheet(songIds), u"创建歌单失败："_s);
}

void PlaylistActions::renamePlaylist(const QString& playlistItemId, const QString& currentName)
{
    startTask(this, ignoringResult(createOrRenamePlaylist({}, playlistItemId, currentName)), u"重命名歌单失败："_s);
}

void PlaylistActions::removePlaylist(const QString& playlistItemId, const QString& name)
{
    startTask(this, ignoringResult(deletePlaylist(playlistItemId, name)), u"删除歌单失败："_s);
}

void PlaylistActions::importPlaylist(const QString& playlistItemId)
{
    // QML leaves out the id for a new playlist and the parameter arrives empty; it becomes none
    // here because importM3uPlaylist tests only whether an id is set.
    const std::optional<QString> target
        = playlistItemId.isEmpty() ? std::nullopt : std::optional<QString>(playlistItemId);
    startTask(this, ignoringResult(importM3uPlaylist(target)), u"导入歌单失败："_s);
}

void PlaylistActions::exportPlaylist(const QString& name, const QString& playlistItemId)
{
    startTask(this, ignoringResult(exportM3uPlaylist(name, playlistItemId)), u"导出歌单失败："_s);
}

void PlaylistActions::starChosenSongs(QStringList songIds)
{
    startTask(this, starSongs(std::move(songIds)), u"收藏歌曲失败："_s);
}

void PlaylistActions::addChosenSongs(QStringList songIds, QString playlistItemId)
{
    // Started with a callback that drops the bool: addSongsToPlaylist has already shown its own
    // toast for success or failure.
    startTask<PlaylistActions*, bool>(
        this, addSongsToPlaylist(std::move(songIds), std::move(playlistItemId)), [](bool) {});
}
