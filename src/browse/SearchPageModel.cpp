/*
 * Runs library searches for one keyword and spreads the answer over artist, album and song rows.
 * Setup waits until the component is complete and both the browse and the lists are set; it then
 * builds the song list once and queues the first search. Typing, a history entry and setup all
 * lead to runSearch, whose answer or failure ends in searchDone. The last keyword searched decides
 * there whether an answer is still wanted. Songs known only by id are read later, page by page,
 * through SearchSongSource.
 */
#include "browse/SearchPageModel.h"

#include "browse/SongRows.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

using namespace Qt::StringLiterals;

ArtistTile artistTileOf(const LibraryArtist& artist)
{
    const int songs = artist.songCount.value_or(0);
    return { artist.itemId, artist.name, artist.artistImageUrl.value_or(QString()),
        QString::number(songs) + QCoreApplication::translate("SearchPageModel", " songs"), false, artist.indexType };
}

BrowseRows<ArtistTile>* makeArtistTiles(QObject* parent)
{
    return new BrowseRows<ArtistTile>(
        {
            { "itemId", [](const ArtistTile& t) { return t.itemId; } },
            { "name", [](const ArtistTile& t) { return t.name; } },
            { "imageUrl", [](const ArtistTile& t) { return t.imageUrl; } },
            { "subtitle", [](const ArtistTile& t) { return t.subtitle; } },
            { "duplicates", [](const ArtistTile& t) { return t.duplicates; } },
            { "indexType", [](const ArtistTile& t) { return t.indexType; } },
        },
        parent);
}

SearchPageModel::SearchPageModel(QObject* parent)
    : QObject(parent)
    , m_selection(new SongSelection(this))
    , m_rows(new SongRowActions(SongRowTaps::atOnce, this))
    , m_artists(makeArtistTiles(this))
    , m_albums(makeAlbumTiles(this))
{
}

SearchPageModel::~SearchPageModel()
{
    // The waiting callback captures this page and the timer id lives in it, so the wait must not
    // outlast the page.
    if (m_browse)
        m_browse->cancel(&m_searchTimer);
}

SearchSongSource::SearchSongSource(const SongListContext& context)
    : m_source(context.source)
    , m_shared(context.sharedSource)
{
}

// Reads one page by walking the id list from the page's offset, asking the library for whole songs
// until the page is full or the ids run out.
QCoro::Task<std::optional<PagedList<SongListItem>>> SearchSongSource::fetch(SongSourceRequest request)
{
    // Only locals after the first wait: the list, and this with it, may be
    // gone when the library answers. A newer search may set other ids meanwhile.
    const std::shared_ptr<RowIds> held = m_rowIds;
    SongListSource* source = m_source;
    const std::shared_ptr<SongListSource> keep = m_shared;
    QStringList rowIds = held->ids;
    const quint64 generation = held->generation;
    // A page size of 0 or less asks for the whole list. Otherwise page 3 of 50 starts at 100, and
    // a page past the end starts at the end and comes back empty.
    const qsizetype wanted = request.pageSize > 0 ? request.pageSize : rowIds.size();
    qsizetype at = request.pageSize > 0 ? std::min(qsizetype(request.page - 1) * request.pageSize, rowIds.size()) : 0;
    PagedList<SongListItem> page;
    page.page = request.page;
    page.pageSize = request.pageSize;
    // A song deleted since the search is left out and the next one read in
    // its place, so that a page stays full and the ones after keep their places.
    while (page.items.size() < wanted && at < rowIds.size()) {
        const QStringList slice = rowIds.mid(at, wanted - page.items.size());
        QList<LibrarySong> found = co_await source->findSongs(slice);
        // Maps ids to places in the answer, so that the songs follow the order of the id list
        // whatever order the library returned.
        QHash<QString, qsizetype> index;
        index.reserve(found.size());
        for (qsizetype i = 0; i < found.size(); ++i)
            index.insert(found.at(i).rowId, i);
        QStringList kept;
        kept.reserve(slice.size());
        for (const QString& rowId : slice) {
            const auto entry = index.constFind(rowId);
            if (entry == index.constEnd())
                continue;
            kept.append(rowId);
            page.items.append(std::move(found[*entry]));
        }
        // Cuts the missing ids out of the local list. If 2 of the 50 from 100 on are gone, 48 are
        // kept, `at` becomes 148 and the next round asks for the 2 ids that moved up. A round with
        // nothing kept still shortens the list, so the loop ends.
        if (kept.size() < slice.size())
            rowIds = rowIds.mid(0, at) + kept + rowIds.mid(at + slice.size());
        at += kept.size();
    }
    // The shortened list is kept for later pages only if no new ids were set during the waits.
    if (generation == held->generation)
        held->ids = rowIds;
    page.total = int(rowIds.size());
    co_return page;
}

SongListController* makeSearchSongList(
    SongListContext context, std::shared_ptr<SearchSongSource>& songs, QObject* parent)
{
    // The context's source is replaced only afterwards, because the new source must forward to the
    // original one.
    songs = std::make_shared<SearchSongSource>(context);
    context.source = songs.get();
    context.sharedSource = songs;
    PageInfo info { u"search"_s, {}, {}, {}, false };
    return new SongListController(std::move(context), info, PlayMode::all, QList<SongListItem> {}, parent);
}

void showSearchResult(const SearchResult& found, const QString& keyword, BrowseRows<ArtistTile>* artistRows,
    BrowseRows<AlbumTile>* albumRows, SongListController* controller, SearchSongSource* songSource)
{
    QList<ArtistTile> artists;
    for (const LibraryArtist& artist : found.artists)
        artists.append(artistTileOf(artist));
    QList<AlbumTile> albums;
    for (const LibraryAlbum& album : found.albums)
        albums.append(albumTileOf(album));
    artistRows->clear();
    artistRows->appendRows(std::move(artists));
    albumRows->clear();
    albumRows->appendRows(std::move(albums));
    if (controller) {
        controller->loader().pageInfo().id = keyword;
        QList<SongListItem> songs;
        songs.reserve(found.songs.size());
        QStringList rowIds;
        rowIds.reserve(found.songs.size() + found.moreSongIds.size());
        for (const LibrarySong& song : found.songs) {
            songs.append(song);
            rowIds.append(song.rowId);
        }
        // Loaded songs come first, then the bare ids, so page offsets match the rows on show: 100
        // songs and 250 further ids make a list of 350.
        rowIds.append(found.moreSongIds);
        if (songSource)
            songSource->setRowIds(std::move(rowIds));
        controller->loader().setSongListItems(std::move(songs), songSource && !found.moreSongIds.isEmpty());
    }
}

void SearchPageModel::setBrowse(Browse* browse)
{
    if (m_browse == browse)
        return;
    if (m_browse) {
        // The wait was scheduled with the old browse, so it is cancelled there before the pointer
        // changes.
        m_browse->cancel(&m_searchTimer);
        disconnect(m_browse, nullptr, this, nullptr);
    }
    m_browse = browse;
    if (m_browse)
        connect(m_browse, &Browse::searchHistoryChanged, this, &SearchPageModel::stateChanged);
    Q_EMIT browseChanged();
    start();
}

void SearchPageModel::setLists(SongLists* lists)
{
    if (m_lists == lists)
        return;
    m_lists = lists;
    Q_EMIT browseChanged();
    start();
}

void SearchPageModel::setKeyword(const QString& keyword)
{
    if (m_keyword == keyword)
        return;
    m_keyword = keyword;
    // Until the component is complete the keyword counts as the route's; later changes leave
    // routeKeyword as it was.
    if (!m_complete)
        m_routeKeyword = keyword;
    Q_EMIT keywordChanged();
    Q_EMIT stateChanged();
}

void SearchPageModel::setText(const QString& text)
{
    if (m_keyword == text)
        return;
    setKeyword(text);
    if (m_browse)
        m_browse->schedule(
            searchDelayMs,
            [this] {
                m_searchTimer = 0;
                runSearch();
            },
            &m_searchTimer);
}

void SearchPageModel::setKeepsLastFound(bool keep)
{
    if (m_keepsLastFound == keep)
        return;
    m_keepsLastFound = keep;
    Q_EMIT stateChanged();
}

ListModelBase* SearchPageModel::history() const
{
    return m_browse ? m_browse->searchHistoryRows() : nullptr;
}

void SearchPageModel::submit()
{
    if (m_browse && !m_keyword.isEmpty())
        m_browse->addSearchHistory(m_keyword);
}

QString SearchPageModel::rowNumber(int index)
{
    return formatCompactCount(index + 1);
}

void SearchPageModel::componentComplete()
{
    m_complete = true;
    start();
}

void SearchPageModel::start()
{
    // Called from both setters and from componentComplete, so the order in which QML sets things
    // does not matter. After one run m_started keeps a later change of browse or lists from
    // building a second controller.
    if (!m_complete || !m_browse || !m_lists || m_started)
        return;
    m_started = true;
    m_controller = makeSearchSongList(m_lists->listContext(), m_songSource, this);
    // The list leaves multi-select itself when another page opens.
    m_selection->setList(m_controller);
    m_rows->setList(m_controller, m_lists);
    Q_EMIT controllerChanged();
    // After the first frame, as the page shows its history or spinner first.
    QTimer::singleShot(0, this, &SearchPageModel::runSearch);
}

bool SearchPageModel::showHistory() const
{
    return m_keyword.isEmpty() && !m_loading && !hasResult() && m_browse && !m_browse->searchHistory().isEmpty();
}

void SearchPageModel::runSearch()
{
    if (!m_browse)
        return;
    const QString keyword = m_keyword;
    if (keyword.isEmpty()) {
        m_loading = false;
        m_searched = false;
        // The remote's last result stays, and typing its keyword again searches nothing.
        if (!m_keepsLastFound)
            m_lastKeyword.clear();
        Q_EMIT stateChanged();
        return;
    }
    // Without a client the keyword is not recorded, so a later call with it can still search.
    if (keyword == m_lastKeyword || !m_browse->hasClient())
        return;
    m_lastKeyword = keyword;
    m_loading = true;
    m_searched = false;
    m_result.reset();
    if (!m_keepsLastFound) {
        m_artists->clear();
        m_albums->clear();
        // Setting empty ids also raises the generation, so a page still being read cannot write
        // its old ids back.
        if (m_songSource)
            m_songSource->setRowIds({});
        if (m_controller)
            m_controller->loader().setSongListItems({}, false);
    }
    Q_EMIT stateChanged();
    startTask<QObject*, SearchResult>(
        this, m_browse->reads().searchLibrary(keyword),
        [this, keyword](SearchResult found) { searchDone(keyword, std::move(found)); },
        [this, keyword](const TaskFailure& failure) {
            // A failure is handled as an empty answer, so the loading mark does not stay on.
            logUnhandledTaskFailure(failure);
            searchDone(keyword, {});
        });
}

void SearchPageModel::searchDone(QString keyword, SearchResult found)
{
    // The remote's newer search runs on: an older answer does not end it.
    if (m_keepsLastFound && keyword != m_lastKeyword)
        return;
    m_loading = false;
    m_searched = true;
    // Songs known only by id count as a find too. An empty answer leaves m_result unset, which is
    // what noData reports.
    const bool any
        = !found.songs.isEmpty() || !found.moreSongIds.isEmpty() || !found.albums.isEmpty() || !found.artists.isEmpty();
    // A newer search was started meanwhile: its answer is the one to show.
    if (any && keyword == m_lastKeyword) {
        // The rows are filled first, because the next line moves the answer away into m_result.
        showSearchResult(found, keyword, m_artists, m_albums, m_controller, m_songSource.get());
        m_result = std::move(found);
    }
    Q_EMIT stateChanged();
}

void SearchPageModel::searchHistoryEntry(const QString& entry)
{
    if (m_browse)
        m_browse->cancel(&m_searchTimer);
    setKeyword(entry);
    runSearch();
}

void SearchPageModel::removeHistoryEntry(const QString& entry)
{
    if (!m_browse)
        return;
    m_browse->removeSearchHistory(entry);
    m_browse->prompts().showSuccessToast(QCoreApplication::translate("SearchPageModel", "Delete Success"));
}

void SearchPageModel::clearHistory()
{
    if (m_browse)
        m_browse->clearSearchHistory();
}

// `index` counts in the held result, whose albums were appended to the rows in the same order.
// Multi-select ends even when nothing opens.
void SearchPageModel::openAlbum(int index)
{
    m_selection->leave();
    if (m_browse && m_result && index >= 0 && index < m_result->albums.size())
        m_browse->push(albumSongsLocation(m_result->albums.at(index)));
}

void SearchPageModel::openArtist(int index, const QUrl& imageFile, bool dark)
{
    m_selection->leave();
    if (m_browse && m_result && index >= 0 && index < m_result->artists.size())
        openArtistPage(m_browse, m_result->artists.at(index), imageFile, dark);
}

void SearchPageModel::setActions(SongActions* actions)
{
    if (m_actions == actions)
        return;
    m_actions = actions;
    // The row actions exist from the constructor on, so the song actions may be set before or
    // after the list is built.
    m_rows->setActions(actions);
    Q_EMIT browseChanged();
}
