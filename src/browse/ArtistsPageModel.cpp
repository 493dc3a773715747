/*
 * Keeps two lists in step, the loaded artists and the tiles drawn for them, and fills them with
 * one filtered read or page by page. Each load takes a new number from m_request, and answers and
 * row details compare it before touching anything, because a row number only means something
 * within the load that made the rows. Rows in view then get a delayed second pass for song counts
 * and duplicate marks. The stateChanged signal also rebuilds the filter menu and the letter index,
 * so members are set before it is emitted.
 */
#include "browse/ArtistsPageModel.h"

#include "browse/AlbumsPageModel.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "servers/ServerKinds.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

ArtistsPageModel::ArtistsPageModel(QObject* parent)
    : QObject(parent)
    , m_artists(makeArtistTiles(this))
    , m_filterMenu(new MenuEntriesModel(this))
    , m_letterIndex(new LetterIndexModel(this))
{
    // An empty m_loaded means page 1 itself failed. With pages 1 to 3 shown, m_page is 3 and the
    // retry asks for page 4.
    m_artists->onRetry = [this] {
        // A failed page is asked again, not the pages already shown.
        if (m_paged)
            loadArtistsPage(m_loaded.isEmpty() ? 1 : m_page + 1);
        else
            loadArtists();
    };
    // The menu and the letters follow the page's state; every change of it is told.
    connect(this, &ArtistsPageModel::stateChanged, this, &ArtistsPageModel::refreshLists);
    // The connection only hears later changes, so the first menu and letters are filled in by
    // hand.
    refreshLists();
}

void ArtistsPageModel::refreshLists()
{
    m_filterMenu->setEntries(filterMenuEntries());
    m_letterIndex->setLetters(letters());
}

ArtistsPageModel::~ArtistsPageModel()
{
    // The delayed callbacks hold a bare `this`, so waiting ones have to be cancelled before the
    // model goes. The page may already be gone, which leaves m_browse null.
    if (m_browse) {
        m_browse->cancel(&m_searchTimer);
        m_browse->cancel(&m_detailsTimer);
    }
}

void ArtistsPageModel::setBrowse(Browse* browse)
{
    if (m_browse == browse)
        return;
    m_browse = browse;
    Q_EMIT browseChanged();
    // The grid property is read from the page but notified by stateChanged, so both signals are
    // needed here.
    Q_EMIT stateChanged();
    start();
}

void ArtistsPageModel::componentComplete()
{
    // The properties set in QML are in place by now, so `paged` is known before the first load
    // picks its path.
    m_complete = true;
    start();
}

void ArtistsPageModel::start()
{
    // The page and the completion can come in either order, and whichever is last gets through.
    // m_started keeps the bus subscriptions from being made twice.
    if (!m_complete || !m_browse || m_started)
        return;
    m_started = true;
    if (EventBus* bus = m_browse->context().bus) {
        // An updated song may carry its artist; that one row is then replaced where it stands,
        // without a new load.
        m_subscriptions.push_back(bus->on<SongUpdatedEvent>([this](const SongUpdatedEvent& event) {
            if (event.artist)
                artistChanged(*event.artist);
        }));
        // The remote's pages stay as they are: reading page 1 again would
        // take the grid back to its start.
        m_subscriptions.push_back(bus->on<SongsDeletedEvent>([this](const SongsDeletedEvent&) {
            if (!m_paged)
                loadArtists();
        }));
    }
    loadArtists();
}

void ArtistsPageModel::setPaged(bool paged)
{
    if (m_paged == paged)
        return;
    m_paged = paged;
    Q_EMIT stateChanged();
}

bool ArtistsPageModel::grid() const
{
    return m_browse && m_browse->artistGrid();
}

bool ArtistsPageModel::showHeader() const
{
    // With a server present, only direct mode without directAlbumSearch hides the header.
    return m_browse && m_browse->hasServer() && !(m_browse->directMode() && !m_browse->abilities().directAlbumSearch);
}

QString ArtistsPageModel::headerControl() const
{
    // Until a page is set, the Subsonic abilities stand in. Ratings are tested first, so a server
    // with both ratings and favourites gets the full filter menu.
    const ServerAbilities& can = m_browse ? m_browse->abilities() : serverKind(MusicServerType::subsonic).abilities;
    if (can.ratesAlbumsAndArtists)
        return u"filter"_s;
    return can.favourites ? u"starred"_s : QString();
}

QList<MenuChoice> ArtistsPageModel::filterMenuEntries() const
{
    QList<MenuChoice> entries;
    entries.append({ .key = u"starred"_s,
        .label = QCoreApplication::translate("ArtistsPageModel", "Starred"),
        .enabled = !starredOn() });
    // A disabled entry, serving as the heading of the rating choices below it.
    entries.append({ .key = u"ratingTitle"_s,
        .label = QCoreApplication::translate("ArtistsPageModel", "Filter by Rating"),
        .enabled = false });
    // Runs from 5 down to 0, with the bare digit as the key that chooseFilter() turns back into a
    // number; 0 stands for unrated.
    for (int stars = 5; stars >= 0; --stars) {
        const QString label = stars > 0
            ? QString::number(stars) + QCoreApplication::translate("ArtistsPageModel", " Stars")
            : QCoreApplication::translate("ArtistsPageModel", "Unrated");
        entries.append({ .key = QString::number(stars), .label = label, .enabled = true });
    }
    entries.append({ .key = u"clear"_s,
        .label = QCoreApplication::translate("ArtistsPageModel", "Clear Filter"),
        .enabled = m_filter.has_value() });
    return entries;
}

void ArtistsPageModel::chooseFilter(const QString& key)
{
    if (key == u"starred"_s) {
        setFilter(LibraryFilter::favorite(true));
    } else if (key == u"clear"_s) {
        setFilter(std::nullopt);
    } else {
        // toInt() returns 0 for text that is no number, so without this flag the key "ratingTitle"
        // would choose the unrated artists.
        bool number = false;
        const int stars = key.toInt(&number);
        if (number && stars >= 0 && stars <= 5)
            setFilter(LibraryFilter::stars(stars));
    }
}

void ArtistsPageModel::toggleStarred()
{
    // Clears whatever filter is set, not just the starred one: with 3 stars chosen, the toggle
    // leads to no filter, and only the next one to starred.
    setFilter(m_filter ? std::nullopt : std::optional<LibraryFilter>(LibraryFilter::favorite(true)));
}

void ArtistsPageModel::setFilter(std::optional<LibraryFilter> filter)
{
    m_filter = std::move(filter);
    Q_EMIT stateChanged();
    loadArtists();
}

void ArtistsPageModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    if (m_browse) {
        // The callback reads the text through loadArtists() when it runs, so it searches for what
        // is in the field then, not for what was there when it was scheduled.
        m_browse->schedule(
            searchDelayMs,
            [this] {
                m_searchTimer = 0;
                loadArtists();
            },
            &m_searchTimer);
    }
}

void ArtistsPageModel::clearSearch()
{
    setSearchText(QString());
}

void ArtistsPageModel::loadArtists()
{
    if (m_paged) {
        loadArtistsPage(1);
        return;
    }
    if (!m_browse || !m_browse->hasClient())
        return;
    // Taking a new number makes the answers of all earlier loads stale, including row details
    // still under way.
    const quint64 request = ++m_request;
    // The sets hold row numbers, so they go together with the rows. A duplicate mark kept for row
    // 7 would otherwise land on whichever artist comes to stand there next.
    m_loaded.clear();
    m_duplicates.clear();
    m_detailsLoaded.clear();
    m_detailsLoading.clear();
    m_artists->clear();
    m_loading = true;
    m_artists->setStatus(ListModelBase::Status::loading);
    Q_EMIT stateChanged();
    QList<LibraryFilter> filters;
    if (m_filter)
        filters.append(*m_filter);
    if (!m_searchText.isEmpty())
        filters.append(LibraryFilter::keyword(m_searchText));
    startTask<QObject*, QList<LibraryArtist>>(
        this, m_browse->reads().fetchArtists(filters, false),
        [this, request](QList<LibraryArtist> artists) { artistsArrived(request, std::move(artists)); },
        [this, request](const TaskFailure& failure) { loadFailed(request, failure); });
}

void ArtistsPageModel::loadArtistsPage(int page)
{
    // Unlike loadArtists(), which overtakes a running load, this one gives way to it.
    if (m_loading || !m_browse || !m_browse->hasClient())
        return;
    const quint64 request = ++m_request;
    // The rows already shown stay during the load; only the status changes until the answer comes.
    m_loading = true;
    m_artists->setStatus(ListModelBase::Status::loading);
    Q_EMIT stateChanged();
    startTask<QObject*, PagedList<LibraryArtist>>(
        this, m_browse->reads().fetchArtistsPage({}, page, pageSize),
        [this, request, page](PagedList<LibraryArtist> answer) { pageArrived(request, page, std::move(answer)); },
        [this, request](const TaskFailure& failure) { loadFailed(request, failure); });
}

void ArtistsPageModel::loadNextPage()
{
    // m_page is the last page that arrived, so a failed page is not skipped.
    if (m_paged && m_hasMore && !m_loading)
        loadArtistsPage(m_page + 1);
}

void ArtistsPageModel::loadFailed(quint64 request, const TaskFailure& failure)
{
    // The failure of an older load must not end the loading state of the newer one.
    if (request != m_request)
        return;
    logUnhandledTaskFailure(failure);
    m_loading = false;
    m_artists->setStatus(ListModelBase::Status::failed, failure.text);
    Q_EMIT stateChanged();
}

void ArtistsPageModel::artistsArrived(quint64 request, QList<LibraryArtist> artists)
{
    // A newer load is on its way: this answer is for an older keyword or filter.
    if (request != m_request)
        return;
    m_loading = false;
    QList<ArtistTile> tiles;
    // The tiles are built first, because the artists are moved into m_loaded right after.
    tiles.reserve(artists.size());
    for (const LibraryArtist& artist : std::as_const(artists))
        tiles.append(artistTileOf(artist));
    m_loaded = std::move(artists);
    m_artists->clear();
    m_artists->appendRows(std::move(tiles));
    // This answer holds everything that matches, so no page can follow it.
    m_hasMore = false;
    m_artists->setStatus(ListModelBase::Status::end);
    Q_EMIT stateChanged();
    // The rows of the first screen load their details.
    if (m_firstShown >= 0)
        rowsShown(m_firstShown, m_lastShown);
}

void ArtistsPageModel::pageArrived(quint64 request, int page, PagedList<LibraryArtist> answer)
{
    if (request != m_request)
        return;
    m_loading = false;
    QList<ArtistTile> tiles;
    tiles.reserve(answer.items.size());
    for (const LibraryArtist& artist : std::as_const(answer.items))
        tiles.append(artistTileOf(artist));
    // Page 1 starts the row numbers anew, so everything kept by row is dropped. Later pages only
    // append: rows 0 to 99 keep their numbers when page 2 arrives, and their details stay valid.
    if (page == 1) {
        m_loaded = answer.items;
        m_duplicates.clear();
        m_detailsLoaded.clear();
        m_detailsLoading.clear();
        m_artists->clear();
    } else {
        m_loaded += answer.items;
    }
    m_artists->appendRows(std::move(tiles));
    m_hasMore = hasMorePages(answer);
    m_page = page;
    m_artists->setStatus(m_hasMore ? ListModelBase::Status::idle : ListModelBase::Status::end);
    Q_EMIT stateChanged();
}

bool ArtistsPageModel::hasDuplicates(int index) const
{
    return m_duplicates.contains(index);
}

QStringList ArtistsPageModel::letters() const
{
    QStringList letters;
    for (const LibraryArtist& artist : m_loaded) {
        if (!letters.contains(artist.indexType))
            letters.append(artist.indexType);
    }
    // Ordered by character code, so "#" comes before "A".
    std::sort(letters.begin(), letters.end());
    return letters;
}

int ArtistsPageModel::indexOfLetter(const QString& letter) const
{
    for (int i = 0; i < m_loaded.size(); ++i) {
        if (m_loaded.at(i).indexType == letter)
            return i;
    }
    return 0;
}

void ArtistsPageModel::toggleGrid()
{
    if (!m_browse)
        return;
    // The choice lives in the page and grid() reads it back from there, so the change is announced
    // here by hand.
    m_browse->setArtistGrid(!grid());
    Q_EMIT stateChanged();
}

void ArtistsPageModel::rowsShown(int first, int last)
{
    // Stored before the checks, since artistsArrived() uses the range again for fresh rows, and a
    // negative first row tells it that none are in view.
    m_firstShown = first;
    m_lastShown = last;
    if (!m_browse || first < 0 || last < first)
        return;
    // The range is read when the callback runs: after a quick scroll from rows 0-9 to rows 40-49,
    // only the latter are loaded.
    m_browse->schedule(
        detailsDelayMs,
        [this] {
            m_detailsTimer = 0;
            loadShownDetails();
        },
        &m_detailsTimer);
}

void ArtistsPageModel::loadShownDetails()
{
    QList<int> rows;
    // The range may reach past the loaded artists: rows 0 to 12 with five artists give 0 to 4.
    // Marking a row as loading keeps a second pass from asking for it again while the first is
    // under way.
    for (int i = std::max(0, m_firstShown); i <= m_lastShown && i < m_loaded.size(); ++i) {
        if (!m_detailsLoaded.contains(i) && !m_detailsLoading.contains(i)) {
            rows.append(i);
            m_detailsLoading.insert(i);
        }
    }
    if (!rows.isEmpty())
        startTask(this, loadDetails(m_request, rows), u"歌手详情加载失败："_s);
}

QCoro::Task<void> ArtistsPageModel::loadDetails(quint64 request, QList<int> rows)
{
    // The model can be destroyed while the coroutine waits, so this pointer is checked after each
    // wait before any member is touched.
    QPointer<ArtistsPageModel> self(this);
    BrowseReads& reads = m_browse->reads();
    const bool direct = m_browse->directMode();
    QList<LibraryArtist> artists;
    QStringList ids;
    for (int row : std::as_const(rows)) {
        // Copied before the first wait, because m_loaded may hold other artists by the time an
        // answer comes.
        artists.append(m_loaded.at(row));
        ids.append(m_loaded.at(row).itemId);
    }
    QList<std::optional<int>> counts;
    for (const LibraryArtist& artist : std::as_const(artists))
        counts.append(artist.songCount);
    // Stays empty in direct mode, so no row gets a duplicate mark there.
    ArtistSongStats stats;
    if (!direct) {
        // From the library file: the counts and the duplicate check of the
        // whole screen of rows in one read.
        stats = co_await reads.artistSongStats(ids);
        if (!self || request != m_request)
            co_return;
        for (int i = 0; i < artists.size(); ++i) {
            // A count of 0 is treated like a missing one and looked up; an artist the statistics
            // do not list ends with 0.
            if (!counts.at(i) || *counts.at(i) == 0)
                counts[i] = stats.songCounts.value(artists.at(i).itemId, 0);
        }
    } else {
        // The server counts; its songs are not read for copies.
        for (int i = 0; i < artists.size(); ++i) {
            // Only artists without a positive count are asked for, one request after another.
            if (counts.at(i) && *counts.at(i) > 0)
                continue;
            const std::optional<int> total = co_await reads.artistSongCount(artists.at(i));
            // Checked after each answer, as a new load may start between two of them. The rows
            // then belong to that load and must not be written.
            if (!self || request != m_request)
                co_return;
            // Without a total, the count stays as it was.
            if (total)
                counts[i] = total;
        }
    }
    // Nothing waits from here on, so the row numbers checked above still match m_loaded through
    // the whole loop.
    for (int i = 0; i < rows.size(); ++i) {
        const int row = rows.at(i);
        LibraryArtist& artist = m_loaded[row];
        artist.songCount = counts.at(i);
        ArtistTile tile = artistTileOf(artist);
        tile.duplicates = stats.withDuplicates.contains(artist.itemId);
        if (tile.duplicates)
            m_duplicates.insert(row);
        m_detailsLoading.remove(row);
        m_detailsLoaded.insert(row);
        m_artists->setRow(row, tile);
    }
}

void ArtistsPageModel::artistChanged(const LibraryArtist& artist)
{
    for (int i = 0; i < m_loaded.size(); ++i) {
        if (m_loaded.at(i).itemId == artist.itemId) {
            m_loaded[i] = artist;
            ArtistTile tile = artistTileOf(artist);
            // The new tile is made from the artist alone, so the mark found earlier has to be
            // carried over from m_duplicates.
            tile.duplicates = m_duplicates.contains(i);
            m_artists->setRow(i, tile);
            return;
        }
    }
}

void ArtistsPageModel::openArtist(int index, const QUrl& imageFile, bool dark)
{
    // An index outside the loaded artists does nothing.
    if (m_browse && index >= 0 && index < m_loaded.size())
        openArtistPage(m_browse, m_loaded.at(index), imageFile, dark);
}

QString ArtistsPageModel::placeholderOf(const QString& name)
{
    // Outer blanks do not count: " Ann" gives "A", and a name of blanks only gives "#".
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"#"_s;
    // A character outside the basic plane is two code units.
    return trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? trimmed.left(2) : trimmed.left(1);
}

void ArtistsPageModel::copyName(int index)
{
    if (m_browse && index >= 0 && index < m_loaded.size())
        m_browse->copyText(m_loaded.at(index).name);
}
