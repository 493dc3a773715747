/*
 * Fills the list of playlist targets in stages: a load first shows the stored playlists without
 * rules, then the favourite count, then server counts for playlists that say 0. The model gets its
 * data through PlaylistTargetReads and passes a choice on to PlaylistTargetChoices; it holds
 * references to both, so they must outlive it. Each load takes a new generation number, and after
 * each await it stops if the model is gone or a newer load has begun.
 */
#include "shell/PlaylistTargetsModel.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/CurrentLibrary.h"
#include "library/LibraryFilters.h"
#include "library/repository/LibraryRepository.h"
#include "servers/CurrentServer.h"
#include "servers/MusicServerClient.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The client is taken by value, so the coroutine frame keeps it alive while suspended. The
// repository is a bare pointer and must stay alive until the query ends.
QCoro::Task<QList<LibraryPlaylist>> storedPlaylists(
    LibraryRepository* repository, std::shared_ptr<MusicServerClient> client)
{
    if (!client || !repository)
        co_return QList<LibraryPlaylist> {};
    co_return co_await repository->queryPlaylists(client->sectionId(), client->server().id);
}

QCoro::Task<int> favoriteSongCount(LibraryRepository* repository, std::shared_ptr<MusicServerClient> client)
{
    if (!client || !repository)
        co_return 0;
    QList<LibraryFilter> filters = addLibraryScope(*client, QList<LibraryFilter> { LibraryFilter::favorite() });
    QList<SortType> sorts { SortType::addTimeDesc };
    const MusicServerType kind = client->musicServerType();
    const PagedList<LibrarySong> page
        = co_await repository->querySongs(std::move(filters), 1, 1, std::move(sorts), kind);
    // Only the page's total matters here, its songs are ignored; a missing total counts as 0.
    co_return page.total.value_or(0);
}

QCoro::Task<std::optional<int>> countOnServer(
    LibraryRepository* repository, std::shared_ptr<MusicServerClient> client, LibraryPlaylist playlist)
{
    if (!client || !repository)
        co_return std::nullopt;
    const PagedList<LibrarySong> page
        = co_await repository->fetchPlaylistSongs(*client, playlist.id, playlist.name, 1, SortType::addTimeAsc, 1);
    // No total leaves the stored row untouched and answers nullopt, whereas a real total of 0 is
    // written and returned.
    if (!page.total)
        co_return std::nullopt;
    // `playlist` is this coroutine's own copy, so this changes the row about to be stored and not
    // the model's entry; the model applies the returned count itself.
    playlist.songCount = *page.total;
    co_await repository->updatePlaylistRow(playlist);
    co_return page.total;
}

} // namespace

constexpr int maxCountsAskedPerLoad = 8;

LibraryPlaylistTargetReads::LibraryPlaylistTargetReads(CurrentLibrary& library, CurrentServer& server)
    : m_library(library)
    , m_server(server)
{
}

QCoro::Task<QList<LibraryPlaylist>> LibraryPlaylistTargetReads::playlists()
{
    // Repository and client are looked up at the call, so a read already under way keeps the
    // client it started with.
    return storedPlaylists(m_library.repository(), m_server.client());
}

QCoro::Task<int> LibraryPlaylistTargetReads::favoriteCount()
{
    return favoriteSongCount(m_library.repository(), m_server.client());
}

QCoro::Task<std::optional<int>> LibraryPlaylistTargetReads::serverSongCount(LibraryPlaylist playlist)
{
    return countOnServer(m_library.repository(), m_server.client(), std::move(playlist));
}

PlaylistTargetChoices& PlaylistTargetChoices::none()
{
    class NoChoices final : public PlaylistTargetChoices
    {
    public:
        void starChosenSongs(QStringList) override { }
        void addChosenSongs(QStringList, QString) override { }
    };
    static NoChoices nothing;
    return nothing;
}

PlaylistTargetsModel::PlaylistTargetsModel(
    QStringList songIds, PlaylistTargetReads& reads, PlaylistTargetChoices& choices, EventBus& bus, QObject* parent)
    : QAbstractListModel(parent)
    , m_songIds(std::move(songIds))
    , m_reads(reads)
    , m_choices(choices)
{
    m_songLists = bus.on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) {
        if (event.kind == BackgroundTaskType::loadingSongList && !event.running)
            load();
    });
}

int PlaylistTargetsModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, hence 0 under a valid parent. At the top level Favorites adds one: 3
    // playlists make 4 rows.
    return parent.isValid() ? 0 : int(m_playlists.size()) + 1;
}

QVariant PlaylistTargetsModel::data(const QModelIndex& index, int role) const
{
    // A row equal to the playlist count is still valid because Favorites shifts the playlists down
    // by one: with 3 playlists, row 3 reads m_playlists.at(2).
    if (!index.isValid() || index.row() < 0 || index.row() > m_playlists.size())
        return {};
    const bool favorites = index.row() == 0;
    const int count = favorites ? m_favoriteCount : m_playlists.at(index.row() - 1).songCount;
    switch (role) {
    case NameRole:
        return favorites ? QCoreApplication::translate("PlaylistTargetsModel", "Favorites")
                         : m_playlists.at(index.row() - 1).name;
    case CountRole:
        return count;
    case CountTextRole:
        return countText(count);
    case FavoritesRole:
        return favorites;
    case ItemIdRole:
        return favorites ? QString() : m_playlists.at(index.row() - 1).id;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistTargetsModel::roleNames() const
{
    return { { NameRole, "name" }, { CountRole, "songCount" }, { CountTextRole, "countText" },
        { FavoritesRole, "isFavorites" }, { ItemIdRole, "itemId" } };
}

QString PlaylistTargetsModel::countText(int count)
{
    return QString::number(count) + QCoreApplication::translate("PlaylistTargetsModel", " songs");
}

void PlaylistTargetsModel::load()
{
    startTask(this, loadPlaylistCards());
}

QCoro::Task<void> PlaylistTargetsModel::loadPlaylistCards()
{
    // The guarded pointer turns null when the model is destroyed, so `current` can be asked after
    // an await without touching a dead object.
    QPointer<PlaylistTargetsModel> self(this);
    const quint64 generation = ++m_generation;
    PlaylistTargetReads& reads = m_reads;
    auto current = [&self, generation] { return self && self->m_generation == generation; };

    const QList<LibraryPlaylist> found = co_await reads.playlists();
    if (!current())
        co_return;
    QList<LibraryPlaylist> kept;
    for (const LibraryPlaylist& playlist : found) {
        if (!playlist.rules)
            kept.append(playlist);
    }
    // The names are shown before any count is known, so a slow server does not hold back the list.
    beginResetModel();
    m_playlists = kept;
    endResetModel();

    const int favorites = co_await reads.favoriteCount();
    if (!current())
        co_return;
    m_favoriteCount = favorites;
    Q_EMIT countsChanged();
    Q_EMIT dataChanged(index(0), index(0));

    // Each count is one server call: a load asks for a few, not one per card.
    int asked = 0;
    // The loop walks the local `kept`, because a newer load may replace m_playlists while this one
    // is suspended.
    for (const LibraryPlaylist& playlist : kept) {
        if (playlist.songCount != 0)
            continue;
        // Playlists with a count do not use up the allowance, but a failed answer does. With 10
        // playlists at 0, the first 8 are asked and the ninth ends the loop.
        if (++asked > maxCountsAskedPerLoad)
            break;
        const std::optional<int> count = co_await reads.serverSongCount(playlist);
        if (!current())
            co_return;
        if (!count)
            continue;
        // The entry is found again by both ids rather than by position, and its model row is one
        // past its list index.
        for (int i = 0; i < m_playlists.size(); ++i) {
            if (m_playlists.at(i).rowId == playlist.rowId && m_playlists.at(i).id == playlist.id) {
                m_playlists[i].songCount = *count;
                Q_EMIT dataChanged(index(i + 1), index(i + 1));
            }
        }
    }
}

void PlaylistTargetsModel::choose(int row)
{
    if (row == 0) {
        m_choices.starChosenSongs(m_songIds);
        return;
    }
    if (row < 1 || row > m_playlists.size())
        return;
    m_choices.addChosenSongs(m_songIds, m_playlists.at(row - 1).id);
}
