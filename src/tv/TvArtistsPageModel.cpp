/*
 * Loads library artists page by page and shows them as tiles. Loading begins once the component is
 * complete and a browse is set, in either order; further pages come through loadNextPage or a
 * retry, and song update events refresh single rows. The artists in m_loaded and the tiles in
 * m_artists must keep the same length and order, because one index addresses both.
 */
#include "tv/TvArtistsPageModel.h"

#include "browse/AlbumsPageModel.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/ViewModelTask.h"

using namespace Qt::StringLiterals;

TvArtistsPageModel::TvArtistsPageModel(QObject* parent)
    : QObject(parent)
    , m_artists(makeArtistTiles(this))
{
    // With nothing loaded the retry asks for page 1, otherwise for the page after the last that
    // arrived: if pages 1 and 2 came and 3 failed, m_page is still 2 and page 3 is requested.
    m_artists->onRetry = [this] { loadTvArtistsPage(m_loaded.isEmpty() ? 1 : m_page + 1); };
}

TvArtistsPageModel::~TvArtistsPageModel() = default;

void TvArtistsPageModel::setBrowse(Browse* browse)
{
    if (m_browse == browse)
        return;
    m_browse = browse;
    Q_EMIT browseChanged();
    start();
}

void TvArtistsPageModel::componentComplete()
{
    m_complete = true;
    start();
}

// Called from both setBrowse and componentComplete; whichever comes second gets through. It passes
// once, so a browse set later neither subscribes again nor reloads.
void TvArtistsPageModel::start()
{
    if (!m_complete || !m_browse || m_started)
        return;
    m_started = true;
    if (EventBus* bus = m_browse->context().bus) {
        m_songUpdates = bus->on<SongUpdatedEvent>([this](const SongUpdatedEvent& event) {
            if (event.artist)
                artistChanged(*event.artist);
        });
    }
    loadTvArtistsPage(1);
}

void TvArtistsPageModel::loadTvArtistsPage(int page)
{
    // One load runs at a time; a request made meanwhile is dropped, not queued.
    if (m_loading || !m_browse || !m_browse->hasClient())
        return;
    m_loading = true;
    m_artists->setStatus(ListModelBase::Status::loading);
    Q_EMIT stateChanged();
    startTask<QObject*, PagedList<LibraryArtist>>(
        this, m_browse->reads().fetchArtistsPage({}, page, pageSize),
        [this, page](PagedList<LibraryArtist> answer) { pageArrived(page, std::move(answer)); },
        [this](const TaskFailure& failure) {
            logUnhandledTaskFailure(failure);
            m_loading = false;
            m_artists->setStatus(ListModelBase::Status::failed, failure.text);
            Q_EMIT stateChanged();
        });
}

void TvArtistsPageModel::pageArrived(int page, PagedList<LibraryArtist> answer)
{
    m_loading = false;
    QList<ArtistTile> tiles;
    tiles.reserve(answer.items.size());
    for (const LibraryArtist& artist : std::as_const(answer.items))
        tiles.append(artistTileOf(artist));
    // Page 1 replaces what is there and later pages extend it, in both lists alike.
    if (page == 1) {
        m_loaded = answer.items;
        m_artists->clear();
    } else {
        m_loaded += answer.items;
    }
    m_artists->appendRows(std::move(tiles));
    m_hasMore = hasMorePages(answer);
    // Advanced only on arrival, so a failed page is the one asked for next.
    m_page = page;
    m_artists->setStatus(m_hasMore ? ListModelBase::Status::idle : ListModelBase::Status::end);
    Q_EMIT stateChanged();
}

void TvArtistsPageModel::loadNextPage()
{
    if (m_hasMore && !m_loading)
        loadTvArtistsPage(m_page + 1);
}

// Replaces the artist and its tile in place, keeping the row's position; an artist not loaded yet
// is ignored.
void TvArtistsPageModel::artistChanged(const LibraryArtist& artist)
{
    for (int i = 0; i < m_loaded.size(); ++i) {
        if (m_loaded.at(i).itemId == artist.itemId) {
            m_loaded[i] = artist;
            m_artists->setRow(i, artistTileOf(artist));
            return;
        }
    }
}

void TvArtistsPageModel::openArtistInfo(int index)
{
    if (m_browse && index >= 0 && index < m_loaded.size())
        openArtistPage(m_browse, m_loaded.at(index), QUrl(), true);
}

// " Abba" gives "A", and a blank name gives "#".
QString TvArtistsPageModel::placeholderOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"#"_s;
    // A character outside the basic plane is two code units.
    return trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? trimmed.left(2) : trimmed.left(1);
}
