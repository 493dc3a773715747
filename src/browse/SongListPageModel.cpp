/*
 * Drives a page that shows one song list: its header, search, filter and sort, its menus and the
 * actions on the whole list. Once the lists, the route and the component are ready, build()
 * creates a controller, and nearly everything else reads from it or from its loader. Changes to
 * keyword or filter are stored in the loader first and then take effect through a reload from the
 * first page. Dialogs and server calls run as coroutines that can outlive the page, so they hold a
 * guarded pointer and test it after waiting. The change signals for header and controls tell the
 * view to read again, and the controls signal also rebuilds the menus.
 */
#include "browse/SongListPageModel.h"

#include "browse/SongLists.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/LibraryRows.h"
#include "model/ServerConfig.h"
#include "playback/PlaybackState.h"
#include "preferences/AppSettings.h"
#include "servers/ServerKinds.h"
#include "shell/RouteTable.h"
#include "shell/Scheduler.h"
#include "shell/SongActions.h"

#include <QColor>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Empty when no server is chosen; callers pass that on as a case of its own.
std::optional<SongsPageServer> songsPageServerOf(const CurrentServer& current)
{
    const std::shared_ptr<ServerConfig> record = current.server();
    if (!record)
        return std::nullopt;
    return SongsPageServer { record->serverType, record->directMode };
}

} // namespace

SongListPageModel::SongListPageModel(QObject* parent)
    : QObject(parent)
    , m_selection(new SongSelection(this))
    , m_rows(new SongRowActions(SongRowTaps::asSongsPage, this))
    , m_filterMenu(new MenuEntriesModel(this))
    , m_moreMenu(new MenuEntriesModel(this))
    , m_sheetEntries(new MenuEntriesModel(this))
{
    // The menus follow the page's controls and the lists it works with.
    connect(this, &SongListPageModel::controlsChanged, this, &SongListPageModel::refreshMenus);
    // Setting the lists or the actions also changes what the menus may offer.
    connect(this, &SongListPageModel::listsChanged, this, &SongListPageModel::refreshMenus);
}

// Both menus are worked out afresh from the current state, and are empty while there is no
// controller.
void SongListPageModel::refreshMenus()
{
    m_filterMenu->setEntries(filterMenuChoices());
    m_moreMenu->setEntries(moreMenuChoices());
}

// Event handlers and pending timers both capture this page, so both have to go before its members
// do.
SongListPageModel::~SongListPageModel()
{
    m_subscriptions.clear();
    if (!m_scheduler)
        return;
    for (quint64 id : std::as_const(m_timers))
        m_scheduler->cancel(id);
}

// The first lists given decide the controller. Later ones replace the services used here, but
// build() does not run a second time.
void SongListPageModel::setLists(SongLists* lists)
{
    if (m_lists == lists)
        return;
    m_lists = lists;
    // Kept apart: the timers are cancelled with it even after the lists went.
    m_scheduler = lists ? lists->services().scheduler : nullptr;
    Q_EMIT listsChanged();
    build();
}

void SongListPageModel::setActions(SongActions* actions)
{
    if (m_actions == actions)
        return;
    m_actions = actions;
    m_rows->setActions(actions);
    Q_EMIT listsChanged();
}

// A route set after the controller exists does not change the list shown.
void SongListPageModel::setRoute(const SongsRoute& route)
{
    if (m_route == route)
        return;
    m_route = route;
    Q_EMIT listsChanged();
    build();
}

// The QML engine calls this after the initial properties are set. Until then the setters only
// store their values, so the controller is not made from a half-filled route.
void SongListPageModel::componentComplete()
{
    m_complete = true;
    build();
}

// Once: a page shows one list for its life.
void SongListPageModel::build()
{
    // The setters and componentComplete() may come in any order, and each calls this; the one that
    // completes the conditions does the work.
    if (!m_complete || !m_lists || m_controller)
        return;
    const PageInfo info = m_route.pageInfo;
    const SongLists::Services& services = m_lists->services();
    // Owned by this page, so it goes when the page goes.
    m_controller
        = new SongListController(m_lists->listContext(), info, m_lists->playModeFor(info.type), std::nullopt, this);
    m_selection->setList(m_controller);
    m_rows->setList(m_controller, m_lists);
    // The rows report count and status, the controller reports its own changes, and both end in
    // the same header signal. The count and the controller's changes also move the cover, since
    // either can bring a different first song.
    ListModelBase* rows = m_controller->songs();
    connect(m_controller, &SongListController::changed, this, &SongListPageModel::headerChanged);
    connect(m_controller, &SongListController::multiSelectChanged, this, &SongListPageModel::headerChanged);
    connect(m_controller, &SongListController::selectionChanged, this, &SongListPageModel::headerChanged);
    connect(rows, &ListModelBase::countChanged, this, &SongListPageModel::headerChanged);
    connect(rows, &ListModelBase::statusChanged, this, &SongListPageModel::headerChanged);
    connect(rows, &ListModelBase::countChanged, this, &SongListPageModel::followCoverSong);
    connect(m_controller, &SongListController::changed, this, &SongListPageModel::followCoverSong);
    connect(m_controller, &SongListController::multiSelectChanged, this, &SongListPageModel::controlsChanged);
    // A playlist renamed anywhere (here, the sidebar, a sync) keeps its page's title.
    if (EventBus* bus = services.bus; bus && info.type == u"song_list"_s) {
        // Ignores other playlists, events without a name and names already shown. The new title is
        // written to the loader's page info, from where later header reads take it. The
        // subscription is stored so that the destructor can end it.
        m_subscriptions.push_back(bus->on<PlaylistChangedEvent>([this](const PlaylistChangedEvent& event) {
            if (!m_controller || !event.playlist || event.playlist->id != m_controller->pageInfo().id
                || event.playlist->name.isEmpty() || event.playlist->name == m_controller->pageInfo().pageTitle)
                return;
            m_controller->loader().pageInfo().pageTitle = event.playlist->name;
            Q_EMIT headerChanged();
            Q_EMIT controlsChanged();
        }));
    }
    // Sent after all is wired, so that bindings evaluated while there was no controller are read
    // again.
    Q_EMIT controllerChanged();
    Q_EMIT headerChanged();
    Q_EMIT controlsChanged();
    // The album's own record is not part of the song list. The rating and the favourite entry need
    // it, so it is fetched beside the songs and announced when it arrives.
    if (info.type == u"album"_s)
        startTask(this, loadAlbumOfPage(), u"加载专辑失败："_s);
}

// The route's title fills in until the controller exists.
QString SongListPageModel::title() const
{
    return m_controller ? m_controller->pageInfo().pageTitle : m_route.pageInfo.pageTitle;
}

QString SongListPageModel::subtitle() const
{
    return m_controller ? m_controller->pageInfo().pageSubTitle : QString();
}

int SongListPageModel::total() const
{
    if (!m_controller)
        return 0;
    // A folder's count is of its songs, not of its sub-folders.
    if (m_controller->pageInfo().type == u"folder"_s)
        return int(m_controller->loader().songs().size());
    return m_controller->loader().total();
}

bool SongListPageModel::shuffle() const
{
    return m_controller && m_controller->playMode() == PlayMode::shuffle;
}

bool SongListPageModel::removable() const
{
    return m_controller && m_controller->loader().rowOptions().removable;
}

bool SongListPageModel::powerSaveMode() const
{
    const AppSettings* current = settings();
    return current && current->themeSettings.powerSaveMode;
}

void SongListPageModel::playAll()
{
    if (!m_controller)
        return;
    // Takes up the stored play mode again, as it may have changed since the controller was made.
    // Without settings the controller's own mode stands.
    if (settings())
        m_controller->setPlayMode(m_lists->playModeFor(m_controller->pageInfo().type));
    Q_EMIT headerChanged();
    startTask(this, m_controller->playSongList(std::nullopt), u"播放歌曲列表失败："_s);
}

// The controller follows only when the mode could be stored, so the button does not show a mode
// that was not kept.
void SongListPageModel::switchPlayMode()
{
    if (!m_controller)
        return;
    const PlayMode mode = shuffle() ? PlayMode::all : PlayMode::shuffle;
    logInfo(u"播放模式切换至："_s + enumName(mode));
    if (!m_lists->storePlayMode(m_controller->pageInfo().type, mode))
        return;
    m_controller->setPlayMode(mode);
    Q_EMIT headerChanged();
}

// Unlike switchPlayMode(), this plays in the asked mode whether or not it could be stored.
void SongListPageModel::playInMode(bool shuffle)
{
    if (!m_controller)
        return;
    const PlayMode mode = shuffle ? PlayMode::shuffle : PlayMode::all;
    logInfo(u"播放模式切换至："_s + enumName(mode));
    m_lists->storePlayMode(m_controller->pageInfo().type, mode);
    m_controller->setPlayMode(mode);
    Q_EMIT headerChanged();
    startTask(this, m_controller->playSongList(std::nullopt), u"播放歌曲列表失败："_s);
}

// Empty for an index outside the loaded rows. An album shows the song's track number; other lists,
// and folder rows, show the position counted from 1, so index 0 reads as 1.
QString SongListPageModel::rowNumber(int index) const
{
    if (!m_controller || index < 0 || index >= m_controller->loader().rowCount())
        return {};
    const auto* song = std::get_if<ListedSong>(&m_controller->loader().at(index).item);
    if (song && m_controller->loader().rowOptions().albumMode)
        return formatCompactCount(song->track);
    return formatCompactCount(index + 1);
}

std::optional<SongsPageServer> SongListPageModel::server() const
{
    return m_lists ? songsPageServerOf(m_lists->services().server) : std::nullopt;
}

UserPrompts& SongListPageModel::prompts() const
{
    return m_lists ? m_lists->services().prompts : UserPrompts::none();
}

SongListEdits& SongListPageModel::edits() const
{
    return m_lists ? m_lists->services().edits : SongListEdits::none();
}

AppSettings* SongListPageModel::settings() const
{
    return m_lists ? m_lists->services().settings : nullptr;
}

SongsPageControls SongListPageModel::controls() const
{
    return songsPageControls(m_controller ? m_controller->pageInfo().type : QString(), server());
}

// Without a scheduler the action runs at once, before this returns, so callers must not count on
// the delay.
void SongListPageModel::later(int delayMs, std::function<void()> action)
{
    Scheduler* scheduler = m_scheduler;
    if (!scheduler) {
        action();
        return;
    }
    // The closure needs its own timer id, which exists only after schedule() returns, so both
    // share this slot. This relies on schedule() not running the action before it returns.
    auto id = std::make_shared<quint64>(0);
    *id = scheduler->schedule(delayMs, [this, id, action = std::move(action)] {
        // A timer that has fired leaves the list, so the destructor cancels just those still
        // pending.
        m_timers.removeOne(*id);
        action();
    });
    m_timers.append(*id);
}

QString SongListPageModel::barTitle() const
{
    const QString type = m_controller ? m_controller->pageInfo().type : m_route.pageInfo.type;
    return songsPageBarTitle(type, m_headerCollapsed, title());
}

// Called on each scroll step, but the signal goes out only when the offset crosses the header
// height, so the bar title is not worked out again while scrolling on either side.
void SongListPageModel::setScrollOffset(qreal offset)
{
    const bool collapsed = offset >= headerHeight;
    if (collapsed == m_headerCollapsed)
        return;
    m_headerCollapsed = collapsed;
    Q_EMIT headerChanged();
}

// The text shown changes at once, the list after a pause in typing. Each change cancels the
// pending timer, so typing "a" and then "ab" within the delay causes one load, for "ab".
void SongListPageModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    Scheduler* scheduler = m_scheduler;
    if (m_searchTimer && scheduler) {
        scheduler->cancel(*m_searchTimer);
        m_timers.removeOne(*m_searchTimer);
    }
    m_searchTimer.reset();
    // With nothing to wait on, the search runs straight away.
    if (!scheduler) {
        if (m_controller) {
            m_controller->loader().setKeyword(m_searchText);
            reloadFromFirstPage();
        }
        return;
    }
    auto id = std::make_shared<quint64>(0);
    *id = scheduler->schedule(searchDebounceMs, [this, id] {
        m_timers.removeOne(*id);
        // Forgotten before the reload, so that a later change does not try to cancel a timer that
        // has already fired.
        m_searchTimer.reset();
        if (!m_controller)
            return;
        // Must be set before the reload, because the request takes the keyword when it is built.
        m_controller->loader().setKeyword(m_searchText);
        reloadFromFirstPage();
    });
    m_searchTimer = *id;
    m_timers.append(*id);
}

// Shared by search, filter and sort. Paging is opened first so that the view may ask for the pages
// after this one. The result is ignored, since the loader reports success and failure through its
// status.
void SongListPageModel::reloadFromFirstPage()
{
    if (!m_controller)
        return;
    m_controller->loader().startPaging();
    startTask<QObject*, bool>(this, m_controller->loader().reloadFromStart(), [](bool) {});
}

namespace {

QString filterName(const LibraryFilter& filter)
{
    switch (filter.type) {
    case FilterType::favorite:
        return QCoreApplication::translate("SongListPageModel", "Starred");
    case FilterType::multipleVersions:
        return QCoreApplication::translate("SongListPageModel", "Multiple Versions");
    case FilterType::stars: {
        // A filter without a number counts as 0 and reads as unrated; 4 reads as "4 Stars".
        const int stars = filter.intValue().value_or(0);
        return stars == 0 ? QCoreApplication::translate("SongListPageModel", "Unrated")
                          : QString::number(stars) + QCoreApplication::translate("SongListPageModel", " Stars");
    }
    case FilterType::decade: {
        // Named by its first year: a range starting in 1990 reads as "1990 Decade", and a missing
        // range as year 0.
        const auto range = filter.decadeValue();
        return QString::number(range ? range->firstYear : 0)
            + QCoreApplication::translate("SongListPageModel", " Decade");
    }
    case FilterType::fileType:
        return filter.valueText();
    default:
        return filter.valueText();
    }
}

QList<MenuChoice> menuChoices(const QList<SongsPageEntry>& entries)
{
    QList<MenuChoice> choices;
    for (const SongsPageEntry& entry : entries) {
        choices.append({ .key = entry.key,
            .label = entry.label,
            .enabled = entry.enabled,
            .checked = entry.checked,
            .destructive = entry.destructive });
    }
    return choices;
}

// A row's key is its position, taken from the count before it is added: "0", "1" and so on. The
// sheet's answer is later read as an index into the same options, so the order must not change in
// between.
QList<MenuChoice> sheetRows(const QList<SongsFilterOption>& options)
{
    QList<MenuChoice> rows;
    for (const SongsFilterOption& option : options)
        rows.append({ .key = QString::number(rows.size()), .label = option.label, .checked = option.checked });
    return rows;
}

} // namespace

// The page has one model for its sheets and refills it, so the rows of an earlier sheet are gone
// once another is prepared. It is passed as a plain object pointer and stays owned by the page.
QVariant SongListPageModel::sheetEntries(QList<MenuChoice> rows)
{
    m_sheetEntries->setEntries(std::move(rows));
    return QVariant::fromValue<QObject*>(m_sheetEntries);
}

// Empty when no filter is set.
QString SongListPageModel::filterLabel() const
{
    if (!m_controller || !m_controller->loader().extraFilter())
        return {};
    return filterName(*m_controller->loader().extraFilter());
}

QList<MenuChoice> SongListPageModel::filterMenuChoices() const
{
    if (!m_controller)
        return {};
    return menuChoices(songsFilterMenu(m_controller->pageInfo().type, server(), m_controller->loader().extraFilter()));
}

QList<MenuChoice> SongListPageModel::moreMenuChoices() const
{
    if (!m_controller)
        return {};
    // The favourite entry depends on the album record, which arrives later than the page; the
    // controls signal sent on its arrival brings this up to date.
    QList<SongsPageEntry> entries = songListMenuItems(
        m_controller->pageInfo().type, server(), m_album.has_value(), m_album && m_album->starred.has_value());
    // Without the playlist actions (a page shown on its own) the playlist file
    // and editing entries can do nothing.
    for (SongsPageEntry& entry : entries) {
        if (!m_lists->playlists() && playlistActionEntries().contains(entry.key))
            entry.enabled = false;
    }
    return menuChoices(entries);
}

// Used both to disable the entries and to route the chosen one, so the menu and chooseMoreEntry()
// agree on which keys need the playlist actions.
const QStringList& SongListPageModel::playlistActionEntries()
{
    static const QStringList keys { u"rename"_s, u"importPlaylist"_s, u"exportPlaylist"_s };
    return keys;
}

bool SongListPageModel::menuHeaderRefreshes() const
{
    return m_controller && songListMenuHeaderRefreshes(m_controller->pageInfo().type);
}

// On some servers locating works in any list. Elsewhere the button shows only when the queue was
// started from this very list, compared by queue key.
bool SongListPageModel::showLocate() const
{
    if (!m_controller)
        return false;
    const std::optional<SongsPageServer> current = server();
    if (current && serverKind(current->kind).abilities.locatesInAnyList)
        return true;
    const QString queueId = m_lists->services().playback.currentQueueId();
    return !queueId.isEmpty() && queueId == songsPageQueueKey(m_controller->pageInfo());
}

// Needs the album record, so the stars stay hidden until loadAlbumOfPage() has brought one.
bool SongListPageModel::showAlbumRating() const
{
    const std::optional<SongsPageServer> current = server();
    return m_album && m_controller && m_controller->pageInfo().type == u"album"_s
        && showsAlbumRating(current ? std::optional<MusicServerType>(current->kind) : std::nullopt);
}

// A scale up to 10 has two points to a star, which leaves room for halves. albumStars() and
// rateAlbum() both convert by this answer and must keep to it.
bool SongListPageModel::albumHalfStars() const
{
    const std::optional<SongsPageServer> current = server();
    return current && serverKind(current->kind).maxRating == 10.0;
}

// On the ten-point scale a rating of 7 shows as 3.5 stars. On other scales the fraction is
// dropped, so 3.6 shows as 3.
double SongListPageModel::albumStars() const
{
    if (!m_album)
        return 0;
    return albumHalfStars() ? m_album->rating / 2.0 : std::floor(m_album->rating);
}

// The four values are told apart by position: album id, cover id, album name, artist. An absent
// value stays as an empty text so the others do not move. The song's artists stand in when the
// album names none.
QStringList SongListPageModel::coverSource() const
{
    if (!m_coverSong)
        return {};
    const LibrarySong& song = *m_coverSong;
    QString artist = song.albumArtists.join(u'/');
    if (artist.isEmpty())
        artist = song.artists.join(u'/');
    return { song.albumId, song.coverArtId.value_or(QString()), song.album, artist };
}

// The header shows the album of the first song that has a file.
void SongListPageModel::followCoverSong()
{
    if (!m_controller)
        return;
    // Asked on every page appended: the rows are read in place, not copied.
    QString rowId;
    for (const SongListRow& row : m_controller->loader().rows()) {
        const ListedSong* song = std::get_if<ListedSong>(&row.item);
        // Rows whose size is 0 are passed over, as are folders.
        if (song && song->size > 0) {
            rowId = song->rowId;
            break;
        }
    }
    // Most appended pages leave the first song as it was, and this spares them a lookup.
    if (rowId == m_coverRowId)
        return;
    // Stored before the lookup starts, so that its answer can be checked against it. The old cover
    // stays until then.
    m_coverRowId = rowId;
    // No row qualifies, for example after the list was emptied, so the cover is cleared without a
    // lookup.
    if (rowId.isEmpty()) {
        m_coverSong.reset();
        Q_EMIT coverChanged();
        return;
    }
    QPointer<SongListPageModel> self(this);
    startTask<QObject*, std::optional<LibrarySong>>(
        this, m_controller->findSong(rowId), [self, rowId](std::optional<LibrarySong> song) {
            // The first song may have changed while this lookup ran; the answer for the earlier
            // one is dropped.
            if (!self || self->m_coverRowId != rowId)
                return;
            self->m_coverSong = std::move(song);
            Q_EMIT self->coverChanged();
        });
}

// An empty filter removes the current one. It goes into the loader before the reload, whose
// request carries it.
void SongListPageModel::applyFilter(std::optional<LibraryFilter> filter)
{
    if (!m_controller)
        return;
    m_controller->loader().setExtraFilter(std::move(filter));
    Q_EMIT controlsChanged();
    reloadFromFirstPage();
}

void SongListPageModel::chooseFilter(const QString& key)
{
    if (!m_controller)
        return;
    // The menu may have been drawn before the server or filter changed, so the entry is checked
    // against the menu as it is now. A key not found there stays disabled.
    bool enabled = false;
    for (const SongsPageEntry& entry :
        songsFilterMenu(m_controller->pageInfo().type, server(), m_controller->loader().extraFilter())) {
        if (entry.key == key)
            enabled = entry.enabled;
    }
    if (!enabled)
        return;
    // These three need no further choice and apply at once. The rest open a sheet, which waits for
    // the menu to close.
    if (key == u"starred"_s)
        applyFilter(LibraryFilter::favorite(true));
    else if (key == u"multipleVersions"_s)
        applyFilter(LibraryFilter::multipleVersions());
    else if (key == u"clear"_s)
        applyFilter(std::nullopt);
    else
        later(menuCloseDelayMs, [this, key] { startTask(this, showFilterSheet(key), u"筛选失败："_s); });
}

// The options are built once and kept in this coroutine over the wait, so the answered index
// refers to exactly what was offered. An unknown key ends it before a panel is shown.
QCoro::Task<void> SongListPageModel::showFilterSheet(QString key)
{
    QPointer<SongListPageModel> self(this);
    if (!m_controller)
        co_return;
    const std::optional<LibraryFilter> current = m_controller->loader().extraFilter();
    QList<SongsFilterOption> options;
    QString title;
    if (key == u"rating"_s) {
        options = ratingFilterOptions(current);
        title = QCoreApplication::translate("SongListPageModel", "Filter by Rating");
    } else if (key == u"decade"_s) {
        // A year given by the services takes precedence over the clock.
        const int year
            = m_lists ? m_lists->services().year.value_or(QDate::currentDate().year()) : QDate::currentDate().year();
        options = decadeFilterOptions(year, current);
        title = QCoreApplication::translate("SongListPageModel", "Filter by Decade");
    } else if (key == u"fileType"_s) {
        options = fileTypeFilterOptions(current);
        title = QCoreApplication::translate("SongListPageModel", "Filter by File Type");
    } else {
        co_return;
    }
    const QVariantMap properties { { u"title"_s, title }, { u"entries"_s, sheetEntries(sheetRows(options)) },
        { u"answersChoice"_s, true } };
    const std::optional<QVariant> choice = co_await prompts().showPanel(u"ActionSheet"_s, properties, false);
    // The page may have closed while the sheet was open, and a sheet closed without a choice gives
    // no usable answer.
    if (!self || !choice || !choice->isValid())
        co_return;
    const int index = choice->toInt();
    if (index < 0 || index >= options.size())
        co_return;
    applyFilter(options.at(index).filter);
}

// The menu does nothing during multi-select. Actions that open a panel or leave the menu run after
// a delay that lets it close; the favourite entry needs none.
void SongListPageModel::chooseMoreEntry(const QString& key)
{
    if (!m_controller || multiSelect())
        return;
    // Refresh sits in the menu's header rather than among its entries, so it is tested by itself
    // before the lookup below.
    if (key == u"refresh"_s) {
        if (menuHeaderRefreshes())
            later(menuCloseDelayMs, [this] { startTask(this, refreshSongsPage(), u"刷新失败："_s); });
        return;
    }
    bool enabled = false;
    for (const SongsPageEntry& entry : songListMenuItems(
             m_controller->pageInfo().type, server(), m_album.has_value(), m_album && m_album->starred.has_value())) {
        if (entry.key == key)
            enabled = entry.enabled;
    }
    if (!enabled)
        return;
    if (playlistActionEntries().contains(key)) {
        PlaylistActions* playlists = m_lists->playlists();
        // The lookup above does not know about the playlist actions, so a missing one is caught
        // here.
        if (!playlists)
            return;
        // Copied along with a guarded pointer, as the delayed step must not depend on what the
        // controller or the actions look like by then.
        const PageInfo info = m_controller->pageInfo();
        QPointer<PlaylistActions> target(playlists);
        later(menuCloseDelayMs, [this, target, key, info] {
            if (!target)
                return;
            if (key == u"rename"_s)
                target->renamePlaylist(info.id, info.pageTitle);
            else if (key == u"importPlaylist"_s)
                target->importPlaylist(info.id);
            else
                startTask(this, exportList(target), u"导出歌单失败："_s);
        });
        return;
    }
    if (key == u"favorite"_s) {
        // Turns the present state around: a starred album is unstarred. The rating passed as 0 is
        // not sent when a star value is given.
        const bool star = !(m_album && m_album->starred);
        startTask(this,
            rateOrStarAlbum(0, star,
                star ? QCoreApplication::translate("SongListPageModel", "Added to favorites successfully")
                     : QCoreApplication::translate("SongListPageModel", "Successfully removed"),
                QCoreApplication::translate("SongListPageModel", "Operation failed")),
            u"评分失败："_s);
        return;
    }
    later(menuCloseDelayMs, [this, key] {
        if (key == u"sort"_s)
            startTask(this, showSortDialog(), u"排序失败："_s);
        else if (key == u"suggestionSize"_s)
            startTask(this, showDailyCountDialog(), u"调整推荐数量失败："_s);
        else if (key == u"downloadAll"_s)
            startTask(this, showWholeListDialog(u"DownloadSettingsDialog"_s), u"下载全部失败："_s);
        else if (key == u"deleteAll"_s)
            startTask(this, showWholeListDialog(u"DeleteLocalFilesDialog"_s), u"删除文件失败："_s);
        else if (key == u"delete"_s)
            startTask(this, confirmDeletePlaylist(), u"删除歌单失败："_s);
        else
            logWarning(u"菜单项尚未提供："_s + key);
    });
}

// Offers the orders that suit the list type and the server, with the one in force checked. Picking
// that one again changes nothing and causes no reload.
QCoro::Task<void> SongListPageModel::showSortDialog()
{
    QPointer<SongListPageModel> self(this);
    if (!m_controller)
        co_return;
    const QString type = m_controller->pageInfo().type;
    const std::optional<SongsPageServer> current = server();
    const QList<SongsSortOption> options
        = songSortOptions(type, current ? std::optional<MusicServerType>(current->kind) : std::nullopt);
    const std::optional<SortType> now = m_lists->services().source->settings().sorts.songSortTypeOf(type);
    QList<MenuChoice> rows;
    for (const SongsSortOption& option : options)
        rows.append({ .key = QString::number(rows.size()), .label = option.label, .checked = now == option.sort });
    const QVariantMap properties {
        { u"title"_s, QCoreApplication::translate("SongListPageModel", "Please Select Sorting Method") },
        { u"entries"_s, sheetEntries(rows) }, { u"answersChoice"_s, true }
    };
    const std::optional<QVariant> choice = co_await prompts().showPanel(u"ActionSheet"_s, properties, false);
    if (!self || !choice || !choice->isValid())
        co_return;
    const int index = choice->toInt();
    if (index < 0 || index >= options.size() || options.at(index).sort == now)
        co_return;
    applySort(options.at(index).sort);
}

void SongListPageModel::applySort(SortType sort)
{
    AppSettings* current = settings();
    // Points into the settings themselves, so the write below changes them in place. It is null
    // for a list type without a sort order of its own, and then nothing is saved.
    SortType* field = current
        ? current->sortTypeSettings.songSortTypeFor(m_controller ? m_controller->pageInfo().type : QString())
        : nullptr;
    if (!m_controller || !field)
        return;
    *field = sort;
    current->saveSettingsGroup(SortTypeSettings::key, current->sortTypeSettings.toJson());
    // The rows held are in the old order, and pages added to them would mix the two, so the list
    // starts over.
    reloadFromFirstPage();
}

// Choosing the size already in use ends here. Any other is saved first and then drawn through
// refreshSongsPage(), so the new list is made with the new size.
QCoro::Task<void> SongListPageModel::showDailyCountDialog()
{
    QPointer<SongListPageModel> self(this);
    if (!m_controller)
        co_return;
    const int now = m_lists->services().source->settings().suggestionSize;
    const QList<std::pair<int, QString>> options = dailyCountOptions();
    QList<MenuChoice> rows;
    for (const auto& [count, label] : options)
        rows.append({ .key = QString::number(rows.size()), .label = label, .checked = count == now });
    const QVariantMap properties { { u"title"_s,
                                       QCoreApplication::translate("SongListPageModel", "Daily Recommended Quantity") },
        { u"entries"_s, sheetEntries(rows) }, { u"answersChoice"_s, true } };
    const std::optional<QVariant> choice = co_await prompts().showPanel(u"ActionSheet"_s, properties, false);
    if (!self || !choice || !choice->isValid())
        co_return;
    const int index = choice->toInt();
    if (index < 0 || index >= options.size() || options.at(index).first == now)
        co_return;
    if (AppSettings* current = settings()) {
        current->dataFetchSettings.suggestionSize = options.at(index).first;
        current->saveDataFetchSettings();
    }
    co_await refreshSongsPage();
}

// Gives the full songs of the whole list, or no value when the page closed during the load; an
// empty list means there are no songs. It works on the page's own loader, so the rows shown become
// the whole list as well. Failures are thrown on to the caller.
QCoro::Task<std::optional<QList<LibrarySong>>> SongListPageModel::wholeListSongs()
{
    QPointer<SongListPageModel> self(this);
    if (!m_controller)
        co_return std::nullopt;
    // The loading toast is the shell's: it goes when the load ends, also when
    // this page has closed meanwhile.
    QPointer<SongLists> lists = m_lists;
    prompts().showLoading();
    QPointer<SongListController> list = m_controller;
    QList<LibrarySong> songs;
    std::exception_ptr failure;
    try {
        co_await list->loader().loadWholeList();
        // A page closed during the load drops what it brought.
        if (self && list && lists) {
            // The rows hold just the listed part of each song, so the full songs are looked up by
            // row id.
            QStringList rowIds;
            for (const ListedSong& song : list->loader().songs())
                rowIds.append(song.rowId);
            QCoro::Task<QList<LibrarySong>> reading = lists->services().source->findSongs(rowIds);
            songs = co_await std::move(reading);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The loading toast goes before any dialog, so no way out of it leaves it shown.
    if (lists)
        lists->services().prompts.dismissLoading();
    // Thrown again only after the toast is gone, for the task that started this to report.
    if (failure)
        std::rethrow_exception(failure);
    if (!self || !list)
        co_return std::nullopt;
    // In the list's order, as the rows show them.
    QHash<QString, LibrarySong> byRow;
    // The order in which the lookup answers is not relied on. For rows a, b, c and an answer of c,
    // a the result is a, c: songs not found are left out.
    for (const LibrarySong& song : std::as_const(songs))
        byRow.insert(song.rowId, song);
    QList<LibrarySong> ordered;
    for (const ListedSong& song : list->loader().songs()) {
        if (byRow.contains(song.rowId))
            ordered.append(byRow.value(song.rowId));
    }
    co_return ordered;
}

// An empty list opens no dialog. Downloading then says that 0 songs were added, while deleting
// ends silently.
QCoro::Task<void> SongListPageModel::showWholeListDialog(QString view)
{
    QPointer<SongListPageModel> self(this);
    if (!m_controller)
        co_return;
    const std::optional<QList<LibrarySong>> songs = co_await wholeListSongs();
    if (!self || !songs)
        co_return;
    if (songs->isEmpty()) {
        if (view == u"DownloadSettingsDialog"_s)
            prompts().showSuccessToast(
                QCoreApplication::translate("SongListPageModel", "Added 0 songs to the download queue"));
        co_return;
    }
    QVariantList ordered;
    for (const LibrarySong& song : *songs)
        ordered.append(QVariant::fromValue(song));
    // Tells the panel call which of the two views is shown as a dialog.
    const bool dialog = view == u"DeleteLocalFilesDialog"_s;
    const QVariantMap properties { { u"songs"_s, ordered } };
    co_await prompts().showPanel(view, properties, dialog);
}

// A playlist is written from its own entries; any other list from what it
// shows, read whole.
QCoro::Task<void> SongListPageModel::exportList(QPointer<PlaylistActions> playlists)
{
    QPointer<SongListPageModel> self(this);
    if (!m_controller || !playlists)
        co_return;
    const PageInfo info = m_controller->pageInfo();
    if (info.type == u"song_list"_s) {
        co_await playlists->exportM3uPlaylist(info.pageTitle, info.id);
        co_return;
    }
    const std::optional<QList<LibrarySong>> songs = co_await wholeListSongs();
    // The actions may have gone during the load, so their pointer is tested again along with the
    // page.
    if (!self || !songs || !playlists)
        co_return;
    co_await playlists->exportM3uSongs(info.pageTitle, *songs);
}

// Also run by a refresh. If the fetch throws, the record held before stays; an answer without an
// album clears it, and the rating is hidden.
QCoro::Task<void> SongListPageModel::loadAlbumOfPage()
{
    QPointer<SongListPageModel> self(this);
    if (!m_controller || m_controller->pageInfo().type != u"album"_s)
        co_return;
    std::optional<LibraryAlbum> album = co_await edits().fetchAlbum(m_controller->pageInfo().id, false);
    if (!self)
        co_return;
    m_album = std::move(album);
    Q_EMIT controlsChanged();
}

void SongListPageModel::rateAlbum(double stars)
{
    if (!showAlbumRating() || m_busy)
        return;
    // The reverse of albumStars(): 3.5 stars become 7 on the ten-point scale and 3 on others.
    const int rating = albumHalfStars() ? int(std::trunc(stars * 2)) : int(std::trunc(stars));
    startTask(this, rateOrStarAlbum(rating, std::nullopt, {}, {}), u"评分失败："_s);
}

// Changes either the rating or the star, never both: when star has a value, the rating is ignored.
// Only one change runs at a time, and m_busy turns a second away until the first has finished.
QCoro::Task<void> SongListPageModel::rateOrStarAlbum(
    int rating, std::optional<bool> star, QString successText, QString failureText)
{
    QPointer<SongListPageModel> self(this);
    const std::optional<SongsPageServer> current = server();
    if (!m_album || !current || m_busy)
        co_return;
    // Taken before waiting, as they cannot be reached through the page once it has closed.
    SongListEdits& edits = this->edits();
    UserPrompts& prompts = this->prompts();
    const QString albumId = m_album->id;
    const double oldRating = m_album->rating;
    m_busy = true;
    // The new rating shows at once, and the old one is kept to put back if the change fails. A
    // star is not shown ahead; it waits for the fresh record.
    if (!star)
        m_album->rating = rating;
    Q_EMIT controlsChanged();
    const std::optional<int> newRating = star ? std::nullopt : std::optional<int>(rating);
    std::optional<LibraryAlbum> fresh;
    bool changed = false;
    std::exception_ptr failure;
    try {
        changed = co_await edits.changeAlbum(albumId, newRating, star);
        // Read again only after a change that went through, and not for a page that has closed.
        if (changed && self)
            fresh = co_await edits.fetchAlbum(albumId, true);
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged here instead of thrown on, so that the steps below still run and m_busy is released.
    if (failure)
        logError(u"评分失败："_s + describeError(failure));
    if (!self)
        co_return;
    m_busy = false;
    // The stars do not keep a rating the server refused.
    if (!changed && !star && m_album)
        m_album->rating = oldRating;
    // The server's record replaces the local one, including the rating shown ahead. The event
    // carries a copy, so listeners do not share the page's record.
    if (fresh) {
        m_album = fresh;
        if (!successText.isEmpty())
            prompts.showSuccessToast(successText);
        if (EventBus* bus = m_lists->services().bus) {
            SongUpdatedEvent event;
            event.album = std::make_shared<LibraryAlbum>(*fresh);
            bus->fire(std::move(event));
        }
    } else if (!failureText.isEmpty()) {
        prompts.showFailureToast(failureText);
    }
    Q_EMIT controlsChanged();
}

// The row to scroll to, or -1 for an empty list. In the list being played that is the current
// song; in another list it is the first song with a play count of 0. When neither is found, the
// last row is given.
int SongListPageModel::locateCurrentSong() const
{
    if (!m_controller || m_controller->loader().rowCount() == 0)
        return -1;
    PlaybackControl& playback = m_lists->services().playback;
    const QString queueId = playback.currentQueueId();
    const SongListLoader& loader = m_controller->loader();
    const bool sameList = !queueId.isEmpty() && queueId == songsPageQueueKey(m_controller->pageInfo());
    const PlaybackState& state = playback.state();
    const QString currentRow = state.hasEntry() ? state.entryId() : QString();
    if (sameList)
        logInfo(u"相同列表，定位到当前歌曲"_s);
    else
        logInfo(u"不同列表，定位到未播放歌曲"_s);
    for (int i = 0; i < loader.rowCount(); ++i) {
        const auto* song = std::get_if<ListedSong>(&loader.at(i).item);
        if (!song)
            continue;
        // An empty current id must not match, or a row without an id would be taken for the
        // playing song.
        if (sameList ? (!currentRow.isEmpty() && song->rowId == currentRow) : song->playCount == 0)
            return i;
    }
    return loader.rowCount() - 1;
}

// Clears search and filter, then reloads in the way the list type needs. A type without a branch
// of its own reloads its songs only if it was narrowed.
QCoro::Task<void> SongListPageModel::refreshSongsPage()
{
    QPointer<SongListPageModel> self(this);
    if (!m_controller)
        co_return;
    QPointer<SongListController> list = m_controller;
    const QString type = m_controller->pageInfo().type;
    if (type == u"album"_s)
        startTask(this, loadAlbumOfPage(), u"加载专辑失败："_s);
    SongListLoader& loader = m_controller->loader();
    // Read before both are cleared below, since nothing afterwards tells whether the rows were
    // narrowed.
    const bool narrowed = loader.extraFilter().has_value() || !loader.keyword().isEmpty();
    loader.setExtraFilter(std::nullopt);
    loader.setKeyword({});
    // A pending search would otherwise fire during the refresh and start a second load that
    // outdates it.
    if (m_searchTimer) {
        if (m_scheduler)
            m_scheduler->cancel(*m_searchTimer);
        m_timers.removeOne(*m_searchTimer);
        m_searchTimer.reset();
    }
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        Q_EMIT searchTextChanged();
        // Tells the view separately that the page, not the user, emptied the text.
        Q_EMIT searchCleared();
    }
    Q_EMIT controlsChanged();
    // The shell's toast, dismissed when the refresh ends even if the page has closed by then.
    QPointer<SongLists> lists = m_lists;
    prompts().showLoading();
    std::exception_ptr failure;
    try {
        if (type == u"suggest"_s) {
            // The date followed by nine random characters, so two draws on one day get different
            // ids.
            const QString id
                = formatDateTime(QDateTime::currentDateTime(), u"yyyy-MM-dd"_s) + u" "_s + randomAlphanumeric(9);
            if (AppSettings* current = settings()) {
                current->dataFetchSettings.suggestionListId = id;
                current->saveDataFetchSettings();
            }
            // The page info takes the new id as well as the settings, so that later loads of this
            // page ask for the list just drawn.
            loader.pageInfo().id = id;
            co_await loader.regenerateRecommendations(id);
            // The home draws its daily row anew.
            if (EventBus* bus = self && m_lists ? m_lists->services().bus : nullptr)
                bus->fire(RecommendationsRefreshedEvent {});
        } else if (type == u"song_list"_s) {
            // Set right before the load, because the next fetch uses the flag up. Asking for the
            // loaded pages keeps the part of the playlist already scrolled through.
            loader.setForceServer(true);
            co_await loader.reloadLoadedPages();
        } else if (type == u"starred_music"_s) {
            co_await loader.refreshStarred();
        } else if (narrowed) {
            // The rows shown were of the search or filter just cleared.
            co_await loader.reloadFromStart();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (lists)
        lists->services().prompts.dismissLoading();
    // Leaves after the toast is dismissed; the header signal below is then not sent.
    if (failure)
        std::rethrow_exception(failure);
    if (self)
        Q_EMIT headerChanged();
}

// The services and the page info are taken before the question is shown. The answer must be a
// clear yes: closing the question counts as no.
QCoro::Task<void> SongListPageModel::confirmDeletePlaylist()
{
    QPointer<SongListPageModel> self(this);
    if (!m_controller || m_controller->pageInfo().type != u"song_list"_s)
        co_return;
    UserPrompts& prompts = this->prompts();
    SongListEdits& edits = this->edits();
    SongListFrame& frame = m_lists->services().frame;
    const PageInfo info = m_controller->pageInfo();
    const QVariantMap question { { u"dialogTitle"_s, QCoreApplication::translate("SongListPageModel", "Tips") },
        { u"text"_s,
            QCoreApplication::translate("SongListPageModel", "Are you sure you want to delete the playlist %1?")
                .arg(info.pageTitle) },
        { u"confirmColor"_s, QColor(0xE5, 0x39, 0x35) } };
    const std::optional<QVariant> answer = co_await prompts.showPanel(u"ConfirmQuestion"_s, question, true);
    if (!self || !answer || !answer->toBool())
        co_return;
    // If the deletion throws, the next line is not reached and the page stays open on the
    // playlist.
    co_await edits.deletePlaylist(info.id);
    frame.closePage();
}
