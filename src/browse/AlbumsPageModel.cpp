/*
 * Loads pages of albums through Browse and turns them into the tile rows, menus and filter sheets
 * a page shows. The first load waits until the component is complete and a Browse is set. Filter,
 * order and search changes store their choice and lead to a request for page 1, which reads those
 * choices when it is sent; its answer ends in pageArrived. The loaded albums and the tile rows run
 * in parallel, so one index serves both. The menus are rebuilt on stateChanged, so a change they
 * depend on must emit it.
 */
#include "browse/AlbumsPageModel.h"

#include <QCoreApplication>

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "servers/ServerKinds.h"

using namespace Qt::StringLiterals;

namespace {

MenuChoice menuEntry(const QString& key, const QString& label, bool enabled, bool checked = false)
{
    return { .key = key, .label = label, .enabled = enabled, .checked = checked };
}

// The table holds the untranslated text. sortMenuEntries translates it each time it builds the
// menu, in the same context "AlbumsPageModel" that the entries are marked with; a different
// context there would miss the catalogue.
struct SortEntry
{
    SortType sort;
    const char* text; // of the catalogue
    const char16_t* icon;
};

// In rows of two, each row an order and its reverse.
const SortEntry sortEntries[] {
    { SortType::addTimeAsc, QT_TRANSLATE_NOOP("AlbumsPageModel", "Sort by Add Time"), u"\u23F2\u2191" },
    { SortType::addTimeDesc, QT_TRANSLATE_NOOP("AlbumsPageModel", "Sort by Add Time Descending"), u"\u23F2\u2193" },
    { SortType::nameAsc, QT_TRANSLATE_NOOP("AlbumsPageModel", "Sort by Album Name"), u"A\u2193" },
    { SortType::nameDesc, QT_TRANSLATE_NOOP("AlbumsPageModel", "Sort by Album Name Descending"), u"Z\u2193" },
    { SortType::artistAsc, QT_TRANSLATE_NOOP("AlbumsPageModel", "Sort by Artist"), u"A\u2193" },
    { SortType::artistDesc, QT_TRANSLATE_NOOP("AlbumsPageModel", "Sort by Artist Descending"), u"Z\u2193" },
    { SortType::publishTimeAsc, QT_TRANSLATE_NOOP("AlbumsPageModel", "Sort by Release Date"), u"\u2637\u2191" },
    { SortType::publishTimeDesc, QT_TRANSLATE_NOOP("AlbumsPageModel", "Sort by Release Date Descending"),
        u"\u2637\u2193" },
};

} // namespace

// An album without cover art gets an empty coverArtId, so the role is a string in either case.
AlbumTile albumTileOf(const LibraryAlbum& album)
{
    return { album.id, album.title, albumSubtitle(album), album.coverArtId.value_or(QString()), album.year };
}

// ArtistAlbumsModel builds its rows here too, so a renamed or removed role changes both lists.
BrowseRows<AlbumTile>* makeAlbumTiles(QObject* parent)
{
    return new BrowseRows<AlbumTile>(
        {
            { "albumId", [](const AlbumTile& t) { return t.albumId; } },
            { "title", [](const AlbumTile& t) { return t.title; } },
            { "subtitle", [](const AlbumTile& t) { return t.subtitle; } },
            { "coverArtId", [](const AlbumTile& t) { return t.coverArtId; } },
            { "year", [](const AlbumTile& t) { return t.year; } },
        },
        parent);
}

AlbumsPageModel::AlbumsPageModel(QObject* parent)
    : QObject(parent)
    , m_albums(makeAlbumTiles(this))
    , m_filterMenu(new MenuEntriesModel(this))
    , m_sortMenu(new MenuEntriesModel(this))
    , m_sheetEntries(new MenuEntriesModel(this))
{
    m_albums->onRetry = [this] { loadAlbumsPage(m_loaded.isEmpty() ? 1 : m_page + 1); };
    // The menus show what the page's state allows; every change of it is told.
    connect(this, &AlbumsPageModel::stateChanged, this, &AlbumsPageModel::refreshMenus);
    // The connection only covers later changes; this call fills the menus for the time before a
    // Browse is set.
    refreshMenus();
}

void AlbumsPageModel::refreshMenus()
{
    m_filterMenu->setEntries(filterMenuEntries());
    m_sortMenu->setEntries(sortMenuEntries());
}

AlbumsPageModel::~AlbumsPageModel()
{
    // The scheduled search callback captures this model, so a wait still running must not outlive
    // it. The QPointer is null when the Browse went first.
    if (m_browse)
        m_browse->cancel(&m_searchTimer);
}

void AlbumsPageModel::setBrowse(Browse* browse)
{
    if (m_browse == browse)
        return;
    m_browse = browse;
    Q_EMIT browseChanged();
    Q_EMIT stateChanged();
    start();
}

void AlbumsPageModel::setGenre(const GenreRoute& genre)
{
    if (m_genre == genre)
        return;
    m_genre = genre;
    // title, scoped and the search row notify through browseChanged. No load starts here; the
    // genre is read when the next request is built.
    Q_EMIT browseChanged();
}

void AlbumsPageModel::componentComplete()
{
    m_complete = true;
    start();
}

void AlbumsPageModel::start()
{
    // Called from setBrowse and from componentComplete, in whichever order they come. Waiting for
    // both means that QML has set the initial properties, the genre among them, before page 1 is
    // asked. m_started keeps a later call from subscribing and loading a second time.
    if (!m_complete || !m_browse || m_started)
        return;
    m_started = true;
    if (EventBus* bus = m_browse->context().bus) {
        m_songUpdates = bus->on<SongUpdatedEvent>([this](const SongUpdatedEvent& event) {
            if (event.album)
                albumChanged(*event.album);
        });
    }
    loadAlbumsPage(1);
}

QString AlbumsPageModel::title() const
{
    if (!scoped())
        return QCoreApplication::translate("AlbumsPageModel", "Album");
    const QString& name = m_genre.name;
    return name.isEmpty() ? u"Unknown Genre"_s : name;
}

bool AlbumsPageModel::showSearchRow() const
{
    // The genre page has no search row because its request uses neither the search text nor the
    // filter.
    if (!m_browse || !m_browse->hasServer() || scoped())
        return false;
    return !(m_browse->directMode() && !m_browse->abilities().directAlbumSearch);
}

bool AlbumsPageModel::showFilterButton() const
{
    // Builds on showSearchRow, so the filter button is also hidden without a server and on a genre
    // page; direct mode needs the filter ability on top of the search ability.
    return showSearchRow() && !(m_browse->directMode() && !m_browse->abilities().directAlbumFilter);
}

void AlbumsPageModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    // Stored at once, only the load waits: a page 1 asked for another reason during the wait, such
    // as a new filter, already searches with this text.
    m_searchText = text;
    Q_EMIT searchTextChanged();
    if (m_browse)
        m_browse->schedule(
            searchDelayMs, [this] { reloadFromStart(); }, &m_searchTimer);
}

void AlbumsPageModel::clearSearch()
{
    // Takes the same way as typing, so the full list comes back after the same wait, and clearing
    // an empty text does nothing.
    setSearchText(QString());
}

void AlbumsPageModel::reloadFromStart()
{
    // The wait that led here is over; zero is the value for no wait pending, so the destructor has
    // no spent id to cancel.
    m_searchTimer = 0;
    loadAlbumsPage(1);
}

void AlbumsPageModel::loadAlbumsPage(int page)
{
    if (m_loading) {
        // What changed applies once the page on its way is in.
        if (page == 1)
            m_pendingReload = true;
        return;
    }
    // Has to come before m_loading is set: with no request under way nothing would clear it, and
    // later loads would stop at the check above.
    if (!m_browse || !m_browse->hasClient())
        return;
    m_loading = true;
    m_albums->setStatus(ListModelBase::Status::loading);
    Q_EMIT stateChanged();
    QList<LibraryFilter> filters;
    QList<SortType> sorts { m_browse->sorts().albumSortType };
    bool force = false;
    if (scoped()) {
        // The library file's albums carry no genre: only the server can narrow them.
        filters = { LibraryFilter::of(FilterType::genre, m_genre.genreId) };
        sorts = { SortType::nameAsc };
        force = true;
    } else {
        // The filter and the search text narrow the list together. With neither chosen the list of
        // filters stays empty and the whole library is asked.
        if (m_filter)
            filters.append(*m_filter);
        if (!m_searchText.isEmpty())
            filters.append(LibraryFilter::keyword(m_searchText));
    }
    startTask<QObject*, PagedList<LibraryAlbum>>(
        this, m_browse->reads().fetchAlbums(filters, page, sorts, pageSize, force),
        [this, page](PagedList<LibraryAlbum> answer) { pageArrived(page, std::move(answer)); },
        [this](const TaskFailure& failure) {
            // Rows, m_loaded and m_page stay as the last answer left them, so albums already shown
            // remain. m_loading must be cleared here as well as in pageArrived, or no further page
            // could be asked.
            logUnhandledTaskFailure(failure);
            m_loading = false;
            m_pendingReload = false;
            m_albums->setStatus(ListModelBase::Status::failed, failure.text);
            Q_EMIT stateChanged();
        });
}

void AlbumsPageModel::pageArrived(int page, PagedList<LibraryAlbum> answer)
{
    // Cleared before the reload below, which would otherwise find a load under way, mark itself
    // pending again and send nothing.
    m_loading = false;
    if (m_pendingReload) {
        // Asked with what was chosen before the change: not shown.
        m_pendingReload = false;
        loadAlbumsPage(1);
        return;
    }
    QList<AlbumTile> tiles;
    tiles.reserve(answer.items.size());
    for (const LibraryAlbum& album : std::as_const(answer.items))
        tiles.append(albumTileOf(album));
    // m_loaded and the rows are replaced or extended together. albumChanged and openAlbum use an
    // index of one in the other, so the two must keep the same length and order.
    if (page == 1) {
        m_loaded = answer.items;
        m_albums->clear();
    } else {
        m_loaded += answer.items;
    }
    m_albums->appendRows(std::move(tiles));
    // With 250 albums in pages of 100, pages 1 and 2 are full and reach 100 and 200, so more may
    // follow; page 3 reaches 300, which covers the total, and ends the list.
    m_hasMore = hasMorePages(answer);
    // Moves on only with an answer that is shown: when page 3 fails, this is still 2.
    m_page = page;
    m_albums->setStatus(m_hasMore ? ListModelBase::Status::idle : ListModelBase::Status::end);
    Q_EMIT stateChanged();
}

void AlbumsPageModel::loadNextPage()
{
    if (m_hasMore && !m_loading)
        loadAlbumsPage(m_page + 1);
}

// Swaps the album where it stands. The list is neither sorted nor filtered again, so a changed
// title keeps its place until the next load of page 1; an album not loaded yet is ignored.
void AlbumsPageModel::albumChanged(const LibraryAlbum& album)
{
    for (int i = 0; i < m_loaded.size(); ++i) {
        if (m_loaded.at(i).id == album.id) {
            m_loaded[i] = album;
            m_albums->setRow(i, albumTileOf(album));
            return;
        }
    }
}

void AlbumsPageModel::setFilter(std::optional<LibraryFilter> filter)
{
    m_filter = std::move(filter);
    // Told before the load, which may return early while another page is on its way; the menus
    // must show the new choice even then.
    Q_EMIT stateChanged();
    loadAlbumsPage(1);
}

QList<MenuChoice> AlbumsPageModel::filterMenuEntries() const
{
    // Without a Browse the abilities of the subsonic kind stand in. Favourites and rating are left
    // out when the server lacks them, while the other entries stay in the menu and are only
    // disabled.
    const ServerAbilities& can = m_browse ? m_browse->abilities() : serverKind(MusicServerType::subsonic).abilities;
    const bool server = m_browse && m_browse->hasServer();
    const bool direct = m_browse && m_browse->directMode();
    const bool starred = m_filter && m_filter->type == FilterType::favorite;
    QList<MenuChoice> entries;
    if (can.favourites)
        entries.append({ .key = u"starred"_s,
            .label = QCoreApplication::translate("AlbumsPageModel", "Starred"),
            .enabled = !starred });
    if (can.albumRatingFilter)
        entries.append({ .key = u"rating"_s,
            .label = QCoreApplication::translate("AlbumsPageModel", "Filter by Rating"),
            .enabled = true });
    entries.append({ .key = u"decade"_s,
        .label = QCoreApplication::translate("AlbumsPageModel", "Filter by Decade"),
        .enabled = server && (!direct || can.directDecadeFilter) });
    entries.append({ .key = u"albumType"_s,
        .label = QCoreApplication::translate("AlbumsPageModel", "Filter by Album Type"),
        .enabled = !direct });
    entries.append({ .key = u"clear"_s,
        .label = QCoreApplication::translate("AlbumsPageModel", "Clear Filter"),
        .enabled = m_filter.has_value() });
    return entries;
}

bool AlbumsPageModel::chooseFilterMenu(const QString& key)
{
    if (key == u"starred"_s)
        setFilter(LibraryFilter::favorite(true));
    else if (key == u"clear"_s)
        setFilter(std::nullopt);
    // "starred" and "clear" get here too; they have no sheet, so their rows are empty and the
    // answer is false.
    const QList<MenuChoice> rows = sheetRows(key);
    if (rows.isEmpty())
        return false;
    m_sheetEntries->setEntries(rows);
    return true;
}

QList<MenuChoice> AlbumsPageModel::sheetRows(const QString& sheet) const
{
    return sheet == u"rating"_s   ? ratingSheet()
        : sheet == u"decade"_s    ? decadeSheet()
        : sheet == u"albumType"_s ? albumTypeSheet()
                                  : QList<MenuChoice> {};
}

QList<MenuChoice> AlbumsPageModel::ratingSheet() const
{
    const std::optional<int> chosen
        = m_filter && m_filter->type == FilterType::stars ? m_filter->intValue() : std::nullopt;
    QList<MenuChoice> rows;
    // Counts down from 5 stars to 0, the "Unrated" row. An empty chosen equals no number, so
    // without a rating filter "Unrated" is not checked either.
    for (int n = 0; n < 6; ++n) {
        const int stars = 5 - n;
        const QString label = stars > 0
            ? QString::number(stars) + QCoreApplication::translate("AlbumsPageModel", " Stars")
            : QCoreApplication::translate("AlbumsPageModel", "Unrated");
        rows.append(menuEntry(QString::number(stars), label, true, chosen == stars));
    }
    return rows;
}

QList<MenuChoice> AlbumsPageModel::decadeSheet() const
{
    const int year = m_browse ? m_browse->currentYear() : 2026;
    const std::optional<DecadeRange> chosen
        = m_filter && m_filter->type == FilterType::decade ? m_filter->decadeValue() : std::nullopt;
    QList<MenuChoice> rows;
    // Starts at the current decade and goes back to 1970: for 2026 the first row is 2026 - 6 =
    // 2020, and 2020 to 1970 makes six rows.
    for (int first = year - year % 10; first >= 1970; first -= 10) {
        rows.append(menuEntry(QString::number(first),
            QString::number(first) + QCoreApplication::translate("AlbumsPageModel", " Decade"), true,
            chosen && chosen->firstYear == first));
    }
    return rows;
}

QList<MenuChoice> AlbumsPageModel::albumTypeSheet() const
{
    const bool counted
        = (m_browse ? m_browse->abilities() : serverKind(MusicServerType::subsonic).abilities).tellsAlbumTypes;
    const AlbumType* chosen
        = m_filter && m_filter->type == FilterType::albumType ? std::get_if<AlbumType>(&m_filter->value) : nullptr;
    auto row = [&](AlbumType type, const QString& label, bool enabled) {
        return menuEntry(enumName(type), label, enabled, chosen && *chosen == type);
    };
    // chooseSheetRow maps a row to its type by position, so this order must match its types array.
    return { row(AlbumType::live, QCoreApplication::translate("AlbumsPageModel", "Live"), true),
        row(AlbumType::track, QCoreApplication::translate("AlbumsPageModel", "Single & EP"), counted),
        row(AlbumType::compilation, QCoreApplication::translate("AlbumsPageModel", "Compilation"), counted) };
}

void AlbumsPageModel::chooseSheetRow(const QString& sheet, int index)
{
    // Builds the rows afresh and checks the index against them. An unknown sheet has no rows and
    // ends here, so the last branch below only sees "albumType".
    const QList<MenuChoice> rows = sheetRows(sheet);
    if (index < 0 || index >= rows.size() || !rows.at(index).enabled)
        return;
    const QString key = rows.at(index).key;
    if (sheet == u"rating"_s) {
        setFilter(LibraryFilter::stars(key.toInt()));
    } else if (sheet == u"decade"_s) {
        const int first = key.toInt();
        // Both ends count: the row "1990" filters from 1990 to 1999.
        setFilter(LibraryFilter::decade({ first, first + 9 }));
    } else {
        const AlbumType types[] { AlbumType::live, AlbumType::track, AlbumType::compilation };
        setFilter(LibraryFilter::albumType(types[index]));
    }
}

QList<SortType> AlbumsPageModel::allowedAlbumSortTypes() const
{
    QList<SortType> all;
    for (SortType sort : enumValues<SortType>())
        all.append(sort);
    // Orders are only taken away in direct mode with a server; otherwise the full set is allowed.
    if (m_browse && m_browse->hasServer() && m_browse->directMode()) {
        for (SortType left : m_browse->abilities().directAlbumSortsMissing)
            all.removeAll(left);
    }
    return all;
}

QList<MenuChoice> AlbumsPageModel::sortMenuEntries() const
{
    const SortType current = m_browse ? m_browse->sorts().albumSortType : SortType::addTimeDesc;
    const QList<SortType> allowed = allowedAlbumSortTypes();
    QList<MenuChoice> entries;
    for (const SortEntry& entry : sortEntries) {
        // The current order and those not allowed are disabled, not left out, so each order stays
        // beside its reverse in the rows of two.
        entries.append({ .key = enumName(entry.sort),
            .label = QCoreApplication::translate("AlbumsPageModel", entry.text),
            .enabled = entry.sort != current && allowed.contains(entry.sort),
            .icon = QString::fromUtf16(entry.icon),
            .value = int(entry.sort) });
    }
    return entries;
}

void AlbumsPageModel::chooseAlbumSort(int sort)
{
    // The number comes from the menu entry's value and is checked before it is cast to SortType.
    if (!m_browse || sort < 0 || sort >= enumCount<SortType>())
        return;
    // Works on a copy of all stored orders, so saving changes the album order and leaves the
    // others as they were.
    SortTypeSettings sorts = m_browse->sorts();
    if (sorts.albumSortType == SortType(sort))
        return;
    sorts.albumSortType = SortType(sort);
    // Saved first, because the menu refresh and the load that follow both read the order back from
    // Browse.
    m_browse->saveSorts(sorts);
    Q_EMIT stateChanged();
    loadAlbumsPage(1);
}

void AlbumsPageModel::openAlbum(int index)
{
    if (m_browse && index >= 0 && index < m_loaded.size())
        m_browse->push(albumSongsLocation(m_loaded.at(index)));
}
