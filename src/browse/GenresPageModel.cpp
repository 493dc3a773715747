/*
 * Feeds two genre screens: the coloured tiles of all listed genres, and one genre's page with its
 * songs, albums and artists. QML may set the properties in any order, so the setters and
 * `componentComplete` call `start`, which goes ahead once, when everything it needs is there. The
 * loaded items are kept beside the tile models in the same order, and a tapped index is looked up
 * in them to find what to open.
 */
#include "browse/GenresPageModel.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/ViewModelTask.h"
#include "servers/ServerKinds.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// The genre tiles; a tap on the failed footer asks again.
class GenreRows : public BrowseRows<GenreTile>
{
public:
    GenreRows(GenresPageModel* page)
        : BrowseRows<GenreTile>(
            {
                { "itemId", [](const GenreTile& t) { return t.itemId; } },
                { "title", [](const GenreTile& t) { return t.title.isEmpty() ? u"Unknown Genre"_s : t.title; } },
                { "first", [](const GenreTile& t) { return t.first; } },
                { "second", [](const GenreTile& t) { return t.second; } },
            },
            page)
    {
        // The page is also the parent of these rows, so the captured pointer stays good as long as
        // a retry can come from them.
        onRetry = [page] { page->loadGenres(); };
    }
};

} // namespace

// `draw(100)` is expected to answer 0 to 99, which gives channels of 0 to 99 on dark and 120 to
// 219 on light.
std::pair<QColor, QColor> genreGradient(bool dark, const std::function<int(int bound)>& draw)
{
    const int lift = dark ? 0 : 120;
    // Separate statements fix the drawing order as red, green, blue. Inside one argument list the
    // order would be open, and a `draw` with a set sequence could give other colours.
    const int r = draw(100) + lift;
    const int g = draw(100) + lift;
    const int b = draw(100) + lift;
    const QColor first = QColor::fromRgb(r, g, b, 255);
    const float lightness = first.lightnessF();
    // The second colour moves toward the middle: draws of 40, 60, 80 on dark have lightness 0.24
    // and go to 0.44, while on light they become 160, 180, 200 and go from 0.71 to 0.51. A grey
    // has hue -1, which `fromHslF` accepts.
    const float shifted = lightness > 0.5f ? lightness - 0.2f : lightness + 0.2f;
    QColor second = QColor::fromHslF(first.hslHueF(), first.hslSaturationF(), std::clamp(shifted, 0.0f, 1.0f), 1.0f);
    return { first, second.toRgb() };
}

GenreRoute genreRouteOf(const Genre& genre)
{
    return { true, genre.id, genre.name };
}

GenresPageModel::GenresPageModel(QObject* parent)
    : QObject(parent)
    , m_genres(new GenreRows(this))
{
}

void GenresPageModel::setBrowse(Browse* browse)
{
    if (m_browse == browse)
        return;
    m_browse = browse;
    Q_EMIT browseChanged();
    start();
}

void GenresPageModel::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    // Counts from the next load on; tiles already made keep their colours. `browseChanged`
    // announces this property too.
    m_dark = dark;
    Q_EMIT browseChanged();
}

void GenresPageModel::componentComplete()
{
    m_complete = true;
    start();
}

void GenresPageModel::start()
{
    // `m_started` keeps a later change of `Browse` from loading a second time.
    if (!m_complete || !m_browse || m_started)
        return;
    m_started = true;
    loadGenres();
}

void GenresPageModel::loadGenres()
{
    // `m_loading` lets only one request run, so repeated taps on the footer do not ask twice.
    if (!m_browse || !m_browse->hasClient() || m_loading)
        return;
    m_loading = true;
    m_genres->setStatus(ListModelBase::Status::loading);
    Q_EMIT stateChanged();
    // Copied now so that all tiles of one load get the same scheme, even if `setDark` is called
    // before the answer comes.
    const bool dark = m_dark;
    startTask<QObject*, QList<Genre>>(
        this, m_browse->reads().listGenres(),
        [this, dark](QList<Genre> genres) {
            QList<GenreTile> tiles;
            auto draw = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
            for (const Genre& genre : std::as_const(genres)) {
                const auto [first, second] = genreGradient(dark, draw);
                tiles.append({ genre.id, genre.name, first, second });
            }
            // Replaced together with the rows, so an index means the same genre in both. The tiles
            // have to be built before this move empties `genres`.
            m_loaded = std::move(genres);
            m_genres->clear();
            m_genres->appendRows(std::move(tiles));
            m_loading = false;
            m_genres->setStatus(ListModelBase::Status::end);
            Q_EMIT stateChanged();
        },
        [this](const TaskFailure& failure) {
            // Not left loading for ever: the footer shows the error.
            logUnhandledTaskFailure(failure);
            m_loading = false;
            m_genres->setStatus(ListModelBase::Status::failed, failure.text);
            Q_EMIT stateChanged();
        });
}

void GenresPageModel::openGenre(int index)
{
    if (!m_browse || index < 0 || index >= m_loaded.size())
        return;
    const Genre& genre = m_loaded.at(index);
    // Where the server can list albums by genre the album page opens, elsewhere the genre's own
    // page. The genre travels as the extra value, not in the location.
    const bool scopedAlbums = m_browse->abilities().genreScopedAlbums;
    m_browse->push(scopedAlbums ? u"/albums"_s : u"/genres/detail"_s, QVariant::fromValue(genreRouteOf(genre)));
}

GenreDetailModel::GenreDetailModel(QObject* parent)
    : QObject(parent)
    , m_selection(new SongSelection(this))
    , m_rows(new SongRowActions(SongRowTaps::atOnce, this))
    , m_artists(makeArtistTiles(this))
    , m_albums(makeAlbumTiles(this))
{
}

QString GenreDetailModel::title() const
{
    return m_genre.name;
}

void GenreDetailModel::setBrowse(Browse* browse)
{
    if (m_browse == browse)
        return;
    m_browse = browse;
    Q_EMIT browseChanged();
    start();
}

void GenreDetailModel::setLists(SongLists* lists)
{
    if (m_lists == lists)
        return;
    m_lists = lists;
    Q_EMIT browseChanged();
    start();
}

void GenreDetailModel::setGenre(const GenreRoute& genre)
{
    if (m_genre == genre)
        return;
    // Does not start or reload anything: the song list and the filters take the genre id when
    // `start` goes ahead, so it has to be set before that.
    m_genre = genre;
    Q_EMIT browseChanged();
}

void GenreDetailModel::componentComplete()
{
    m_complete = true;
    start();
}

void GenreDetailModel::start()
{
    if (!m_complete || !m_browse || !m_lists || m_started)
        return;
    m_started = true;
    PageInfo info { u"genre"_s, {}, {}, m_genre.genreId, false };
    // There is no controller before this point, so the selection and the row actions get their
    // list here, before the signal tells QML about it.
    m_controller
        = new SongListController(m_lists->listContext(), info, m_lists->playModeFor(info.type), std::nullopt, this);
    // The list leaves multi-select itself when another page opens.
    m_selection->setList(m_controller);
    m_rows->setList(m_controller, m_lists);
    Q_EMIT controllerChanged();
    startTask(this, loadGenreDetail(), u"流派详情加载失败："_s);
}

QCoro::Task<void> GenreDetailModel::loadGenreDetail()
{
    // The page may be closed while the server answers, so members are touched after the awaits
    // only if this is still set.
    QPointer<GenreDetailModel> self(this);
    if (!m_browse || !m_browse->hasClient())
        co_return;
    BrowseReads& reads = m_browse->reads();
    const QList<LibraryFilter> filters { LibraryFilter::of(FilterType::genre, m_genre.genreId) };
    const QList<SortType> sorts { SortType::nameAsc };
    // Both asked at once, each awaited after.
    QCoro::Task<PagedList<LibraryAlbum>> albumsTask = reads.fetchAlbums(filters, 1, sorts, albumCount, true);
    QCoro::Task<QList<LibraryArtist>> artistsTask = reads.fetchArtists(filters, true);
    // Nothing is stored until both answers are in, so a failure of either leaves both lists as
    // they were.
    const PagedList<LibraryAlbum> albums = co_await std::move(albumsTask);
    const QList<LibraryArtist> artists = co_await std::move(artistsTask);
    if (!self)
        co_return;
    // Cuts an answer that is longer than the page size asked for; a shorter one is taken whole.
    // The artists are not cut.
    m_loadedAlbums = albums.items.mid(0, albumCount);
    m_loadedArtists = artists;
    QList<AlbumTile> albumTiles;
    for (const LibraryAlbum& album : std::as_const(m_loadedAlbums))
        albumTiles.append(albumTileOf(album));
    QList<ArtistTile> artistTiles;
    for (const LibraryArtist& artist : std::as_const(m_loadedArtists))
        artistTiles.append(artistTileOf(artist));
    m_albums->clear();
    m_albums->appendRows(std::move(albumTiles));
    m_artists->clear();
    m_artists->appendRows(std::move(artistTiles));
}

void GenreDetailModel::openAlbum(int index)
{
    // Multi-select ends on each tap, even when the index turns out to be out of range and no page
    // opens.
    m_selection->leave();
    if (m_browse && index >= 0 && index < m_loadedAlbums.size())
        m_browse->push(albumSongsLocation(m_loadedAlbums.at(index)));
}

void GenreDetailModel::openAlbums()
{
    // Hands on the whole genre as the extra value, the same type `openGenre` sends to this route.
    if (m_browse)
        m_browse->push(u"/albums"_s, QVariant::fromValue(m_genre));
}

void GenreDetailModel::openArtist(int index, const QUrl& imageFile, bool dark)
{
    m_selection->leave();
    if (m_browse && index >= 0 && index < m_loadedArtists.size())
        openArtistPage(m_browse, m_loadedArtists.at(index), imageFile, dark);
}

void GenreDetailModel::setActions(SongActions* actions)
{
    if (m_actions == actions)
        return;
    m_actions = actions;
    // The song rows hold their own pointer to the actions, so it has to be passed on with each
    // change.
    m_rows->setActions(actions);
    Q_EMIT browseChanged();
}
