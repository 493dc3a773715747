/*
 * Fills an artist's album tab with one request and shows the release year under each title. Albums
 * are sorted by year before the tiles are made, so a tile's index also finds its album when it is
 * opened. A failed request is logged and leaves an empty, finished list.
 */
#include "browse/ArtistAlbumsModel.h"

#include <QCoreApplication>

#include "browse/SongLists.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "library/LibraryFilters.h"
#include "library/repository/LibraryRepository.h"
#include "servers/MusicServerClient.h"
#include "servers/http/MSError.h"

#include <algorithm>

using namespace Qt::StringLiterals;

ArtistAlbumsModel::ArtistAlbumsModel(QObject* parent)
    : ArtistTabModel(u"歌手专辑加载失败："_s, parent)
    , m_albums(makeAlbumTiles(this))
{
}

QCoro::Task<void> ArtistAlbumsModel::loadArtistAlbums()
{
    // The tab may be destroyed during the wait; self is checked before members are touched again.
    QPointer<ArtistAlbumsModel> self(this);
    const std::shared_ptr<MusicServerClient> client = m_sources.client();
    LibraryRepository* repository = m_sources.repository();
    if (!client || !repository) {
        m_albums->setStatus(ListModelBase::Status::end);
        co_return;
    }
    setLoading(true);
    m_albums->setStatus(ListModelBase::Status::loading);
    QList<LibraryFilter> filters { LibraryFilter::artist(m_artistId) };
    QList<SortType> sorts { SortType::publishTimeDesc };
    PagedList<LibraryAlbum> answer;
    try {
        answer = co_await repository->fetchAlbums(*client, filters, 1, sorts, 0, false);
    } catch (const std::exception& error) {
        // No return here: answer stays empty, and the steps below still clear the old rows and end
        // the loading state.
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
        // Years up to 1970, including 0, count as unknown: 1970 shows "Unknown", 1971 shows
        // "1971".
        tile.subtitle = album.year <= 1970 ? QCoreApplication::translate("ArtistAlbumsModel", "Unknown")
                                           : QString::number(album.year);
        tiles.append(tile);
    }
    m_albums->clear();
    m_albums->appendRows(tiles);
    setLoading(false);
    m_albums->setStatus(ListModelBase::Status::end);
}

void ArtistAlbumsModel::open(int index, const QUrl&, bool)
{
    // Guards against an index from rows that have since been replaced by fewer.
    if (m_browse && index >= 0 && index < m_loaded.size())
        m_browse->push(albumSongsLocation(m_loaded.at(index)));
}
