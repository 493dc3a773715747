#include "shell/PlaylistTargetsModel.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/LibraryFilters.h"
#include "library/repository/LibraryRepository.h"
#include "servers/MusicServerClient.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<QList<LibraryPlaylist>> storedPlaylists(
    LibraryRepository* repository, std::shared_ptr<MusicServerClient> client)
{
    if (!client)
        co_return QList<LibraryPlaylist> {};
    co_return co_await repository->queryPlaylists(client->sectionId(), client->server().id);
}

QCoro::Task<int> favoriteSongCount(LibraryRepository* repository, std::shared_ptr<MusicServerClient> client)
{
    if (!client)
        co_return 0;
    QList<LibraryFilter> filters = addLibraryScope(*client, QList<LibraryFilter> { LibraryFilter::favorite() });
    QList<SortType> sorts { SortType::addTimeDesc };
    const MusicServerType kind = client->musicServerType();
    const PagedList<LibrarySong> page
        = co_await repository->querySongs(std::move(filters), 1, 1, std::move(sorts), kind);
    co_return page.total.value_or(0);
}

QCoro::Task<std::optional<int>> serverSongCount(
    LibraryRepository* repository, std::shared_ptr<MusicServerClient> client, LibraryPlaylist playlist)
{
    if (!client)
        co_return std::nullopt;
    const PagedList<LibrarySong> page
        = co_await repository->fetchPlaylistSongs(*client, playlist.id, playlist.name, 1, SortType::addTimeAsc, 1);
    if (!page.total)
        co_return std::nullopt;
    playlist.songCount = *page.total;
    co_await repository->updatePlaylistRow(playlist);
    co_return page.total;
}

} // namespace

constexpr int maxCountsAskedPerLoad = 8;

PlaylistTargetsModel::Sources PlaylistTargetsModel::librarySources(
    LibraryRepository& repository, std::function<std::shared_ptr<MusicServerClient>()> currentClient)
{
    LibraryRepository* library = &repository;
    auto client = [currentClient] { return currentClient ? currentClient() : nullptr; };
    Sources sources;
    sources.playlists = [library, client] { return storedPlaylists(library, client()); };
    sources.favoriteCount = [library, client] { return favoriteSongCount(library, client()); };
    sources.serverSongCount = [library, client](LibraryPlaylist playlist) {
        return serverSongCount(library, client(), std::move(playlist));
    };
    return sources;
}

PlaylistTargetsModel::PlaylistTargetsModel(QStringList songIds, Sources sources, EventBus* bus, QObject* parent)
    : QAbstractListModel(parent)
    , m_songIds(std::move(songIds))
    , m_sources(std::move(sources))
{
    if (bus) {
        m_songLists = bus->on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) {
            if (event.kind == BackgroundTaskType::loadingSongList && !event.running)
                load();
        });
    }
}

int PlaylistTargetsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_playlists.size()) + 1;
}

QVariant PlaylistTargetsModel::data(const QModelIndex& index, int role) const
{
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
    QPointer<PlaylistTargetsModel> self(this);
    const quint64 generation = ++m_generation;
    const Sources sources = m_sources;
    auto current = [&self, generation] { return self && self->m_generation == generation; };

    QList<LibraryPlaylist> found;
    if (sources.playlists)
        found = co_await sources.playlists();
    if (!current())
        co_return;
    QList<LibraryPlaylist> kept;
    for (const LibraryPlaylist& playlist : found) {
        if (!playlist.rules)
            kept.append(playlist);
    }
    beginResetModel();
    m_playlists = kept;
    endResetModel();

    if (sources.favoriteCount) {
        const int favorites = co_await sources.favoriteCount();
        if (!current())
            co_return;
        m_favoriteCount = favorites;
        Q_EMIT countsChanged();
        Q_EMIT dataChanged(index(0), index(0));
    }

    if (!sources.serverSongCount)
        co_return;
    // Each count is one server call: a load asks for a few, not one per card.
    int asked = 0;
    for (const LibraryPlaylist& playlist : kept) {
        if (playlist.songCount != 0)
            continue;
        if (++asked > maxCountsAskedPerLoad)
            break;
        const std::optional<int> count = co_await sources.serverSongCount(playlist);
        if (!current())
            co_return;
        if (!count)
            continue;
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
        if (m_sources.starSongs)
            m_sources.starSongs(m_songIds);
        return;
    }
    if (row < 1 || row > m_playlists.size() || !m_sources.addSongsToPlaylist)
        return;
    m_sources.addSongsToPlaylist(m_songIds, m_playlists.at(row - 1).id);
}
