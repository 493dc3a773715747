#include "browse/ArtistAlbumsModel.h"

#include "browse/SongLists.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/LibraryFilters.h"
#include "library/repository/LibraryRepository.h"
#include "servers/MusicServerClient.h"
#include "servers/http/MSError.h"

#include <algorithm>

using namespace Qt::StringLiterals;

ArtistAlbumsModel::ArtistAlbumsModel(QObject* parent)
    : QObject(parent)
    , m_albums(makeAlbumTiles(this))
{
}

void ArtistAlbumsModel::setLists(SongLists* lists)
{
    if (m_lists == lists)
        return;
    m_lists = lists;
    if (lists && lists->services().artistInfo)
        m_sources = lists->services().artistInfo();
    Q_EMIT sourcesChanged();
    start();
}

void ArtistAlbumsModel::setBrowse(Browse* browse)
{
    if (m_browse == browse)
        return;
    m_browse = browse;
    Q_EMIT sourcesChanged();
}

void ArtistAlbumsModel::setArtistId(const QString& id)
{
    if (m_artistId == id)
        return;
    m_artistId = id;
    Q_EMIT sourcesChanged();
    start();
}

void ArtistAlbumsModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT sourcesChanged();
    start();
}

void ArtistAlbumsModel::componentComplete()
{
    m_complete = true;
    start();
}

void ArtistAlbumsModel::start()
{
    if (!m_complete || !m_active || m_started || !m_lists || m_artistId.isEmpty())
        return;
    m_started = true;
    startTask(this, loadArtistAlbums(), u"歌手专辑加载失败："_s);
}

QCoro::Task<void> ArtistAlbumsModel::loadArtistAlbums()
{
    QPointer<ArtistAlbumsModel> self(this);
    const std::shared_ptr<MusicServerClient> client = m_sources.currentClient ? m_sources.currentClient() : nullptr;
    LibraryRepository* repository = m_sources.repository ? m_sources.repository() : nullptr;
    if (!client || !repository) {
        m_albums->setStatus(ListModelBase::Status::end);
        co_return;
    }
    m_loading = true;
    Q_EMIT loadingChanged();
    m_albums->setStatus(ListModelBase::Status::loading);
    QList<LibraryFilter> filters { LibraryFilter::artist(m_artistId) };
    QList<SortType> sorts { SortType::publishTimeDesc };
    PagedList<LibraryAlbum> answer;
    try {
        answer = co_await repository->fetchAlbums(*client, filters, 1, sorts, 0, false);
    } catch (const std::exception& error) {
        logError(u"歌手专辑加载失败："_s + errorText(error));
    }
    if (!self)
        co_return;
    // Whatever order the query gives, the newest year comes first.
    std::stable_sort(answer.items.begin(), answer.items.end(),
        [](const LibraryAlbum& a, const LibraryAlbum& b) { return a.year > b.year; });
    m_loaded = answer.items;
    QList<AlbumTile> tiles;
    for (const LibraryAlbum& album : m_loaded) {
        AlbumTile tile = albumTileOf(album);
        tile.subtitle = album.year <= 1970 ? pickText(u"Unknown"_s, u"未知"_s) : QString::number(album.year);
        tiles.append(tile);
    }
    m_albums->clear();
    m_albums->appendRows(tiles);
    m_loading = false;
    Q_EMIT loadingChanged();
    m_albums->setStatus(ListModelBase::Status::end);
}

void ArtistAlbumsModel::openAlbum(int index)
{
    if (m_browse && index >= 0 && index < m_loaded.size())
        m_browse->push(albumSongsLocation(m_loaded.at(index)));
}
