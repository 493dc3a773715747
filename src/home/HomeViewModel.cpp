/*
 * Fills the five rows of the home page from the current library and server. A load needs both; it
 * raises the counter, starts a task, stores the answer only if the generation it noted at the
 * start is still current, and then lowers the counter. The stored albums and song tiles are the
 * data, and refreshRows copies them into the row models that QML shows, so a change to them has to
 * be followed by that call. Songs are also kept in three song lists, because playing goes through
 * those by index. Bus events start loads, reset everything or only redraw the rows.
 */
#include "home/HomeViewModel.h"

#include <QCoreApplication>

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/repository/LibraryRepository.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "shell/RouteTable.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QList<RowListModel<HomeTile>::Role> tileRoles()
{
    return {
        { "key", [](const HomeTile& t) { return t.key; } },
        { "albumId", [](const HomeTile& t) { return t.albumId; } },
        { "coverArtId", [](const HomeTile& t) { return t.coverArtId; } },
        { "album", [](const HomeTile& t) { return t.album; } },
        { "coverArtist", [](const HomeTile& t) { return t.coverArtist; } },
        { "title", [](const HomeTile& t) { return t.title; } },
        { "subtitle", [](const HomeTile& t) { return t.subtitle; } },
    };
}

QVariant tileKey(const HomeTile& tile)
{
    return tile.key;
}

qint64 wholeMilliseconds(const QDateTime& at)
{
    return at.toMSecsSinceEpoch();
}

// "/songs" with the list's query, keys in the order the songs page writes them.
QString songsLocation(const PageInfo& info)
{
    const QMap<QString, QString> query = info.toQuery();
    QList<std::pair<QString, QString>> pairs;
    // A key that toQuery left out comes back from value() as an empty string, so the location is
    // built from the same five keys for each kind of list.
    for (const QString& key : { u"type"_s, u"pageTitle"_s, u"pageSubTitle"_s, u"id"_s, u"isSmartPlaylist"_s })
        pairs.append({ key, query.value(key) });
    return buildLocation(u"/songs"_s, pairs);
}

// Falls back to the second list only when the first is empty: {} and {"A", "B"} give "A/B", and
// two empty lists give "".
QString joinedOr(const QStringList& first, const QStringList& second)
{
    return first.isEmpty() ? second.join(u'/') : first.join(u'/');
}

} // namespace

// The key is the row id, or the item id for an album without one. Title and artist are filled in
// twice, once for the cover request and once as the text under the tile.
HomeTile albumTile(const LibraryAlbum& album)
{
    const QString artist = joinedOr(album.albumArtists, album.artists);
    return { album.rowId.isEmpty() ? album.id : album.rowId, album.id, album.coverArtId.value_or(QString()),
        album.title, artist, album.title, artist, album.year };
}

// The cover request prefers the album artists, while the subtitle shows the song's own artists. A
// song without a year gets 0.
HomeTile songTile(const LibrarySong& song)
{
    return { song.rowId.isEmpty() ? song.id : song.rowId, song.albumId, song.coverArtId.value_or(QString()), song.album,
        joinedOr(song.albumArtists, song.artists), song.title, song.artists.join(u'/'), song.year.value_or(0) };
}

QString albumYearText(int year, bool unknownBefore1971)
{
    // With the flag set, 1970 gives "Unknown" and 1971 gives "1971"; without it a year of 0 is
    // shown as "0".
    const QString value = unknownBefore1971 && year <= 1970 ? QCoreApplication::translate("HomeViewModel", "Unknown")
                                                            : QString::number(year);
    return QCoreApplication::translate("HomeViewModel", "year: ") + value;
}

HomeViewModel::HomeViewModel(HomeContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_recentlyAddedRows(new RowListModel<HomeTile>(tileRoles(), this))
    , m_dailyRows(new RowListModel<HomeTile>(tileRoles(), this))
    , m_recentlyPlayedRows(new RowListModel<HomeTile>(tileRoles(), this))
    , m_frequentlyPlayedRows(new RowListModel<HomeTile>(tileRoles(), this))
    , m_randomRows(new RowListModel<HomeTile>(tileRoles(), this))
{
    const PlayMode dailyMode
        = m_context.settings ? m_context.settings->playModeSettings.suggestSong : PlayMode::shuffle;
    // The row models must exist before the first makeList, since it connects the list to
    // refreshRows, which writes to all five of them. The initialisers above see to that.
    m_dailySongs = makeList(dailyRecommendedSource(), dailyMode);
    // The subtitle is the day of the last load; the list starts without one.
    m_dailySongs->loader().pageInfo().pageSubTitle.clear();
    m_recentSongs = makeList({ u"recentlyPlayed"_s, {}, {}, {}, false }, PlayMode::all);
    m_frequentSongs = makeList({ u"oftenPlayed"_s, {}, {}, {}, false }, PlayMode::all);
    if (EventBus* bus = m_context.bus) {
        // Only the end of a data load counts, not its start. If home loads are still out at that
        // moment, loadHomeSections starts nothing.
        m_subscriptions.push_back(bus->on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) {
            if (event.kind == BackgroundTaskType::loadingData && !event.running)
                loadHomeSections();
        }));
        m_subscriptions.push_back(bus->on<LibraryReloadEvent>([this](const LibraryReloadEvent& event) {
            if (!event.reloadOnly)
                reset();
        }));
        m_subscriptions.push_back(bus->on<RecommendationsRefreshedEvent>(
            [this](const RecommendationsRefreshedEvent&) { loadDailyRecommendations(); }));
        // A personalisation change switches the played rows between songs and albums.
        m_subscriptions.push_back(bus->on<SettingsChangedEvent>([this](const SettingsChangedEvent& event) {
            if (event.group == u"personalization"_s)
                refreshRows();
        }));
    }
    loadHomeSections();
}

HomeViewModel::~HomeViewModel() = default;

// The list becomes a child of this object, so the plain pointers held in the members and captured
// by the loads stay valid as long as the view model lives.
SongListController* HomeViewModel::makeList(PageInfo source, PlayMode mode)
{
    auto* list = new SongListController(m_context.songLists, std::move(source), mode, QList<SongListItem> {}, this);
    // Rows the list changes on its own (a song changed elsewhere, deleted songs) show at once.
    ListModelBase* rows = list->songs();
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(rows, signal, this, &HomeViewModel::refreshRows);
    connect(rows, &QAbstractItemModel::dataChanged, this, &HomeViewModel::refreshRows);
    connect(rows, &QAbstractItemModel::modelReset, this, &HomeViewModel::refreshRows);
    return list;
}

QDateTime HomeViewModel::now() const
{
    return m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
}

// Without settings the played rows show songs.
bool HomeViewModel::albumMode() const
{
    return m_context.settings
        && m_context.settings->personalizationSettings.homeSuggestionType == HomeSuggestionType::album;
}

void HomeViewModel::raiseCount()
{
    ++m_loadingCount;
    Q_EMIT loadingCountChanged();
}

void HomeViewModel::lowerCount(quint64 generation)
{
    // A load begun in generation 3 that ends after a reset to 4 stops here. Otherwise it would
    // take one off the count of a load begun since, and the page would look finished too early.
    if (generation != m_generation)
        return;
    m_loadingCount = std::max(0, m_loadingCount - 1);
    // Also reached when the last load failed, so the log line gives the rows as they stand and
    // does not mean that each load succeeded.
    if (m_loadingCount == 0) {
        logDebug(u"首页加载完成：最新专辑 %1，每日推荐 %2，最近播放 %3，最常播放 %4，随机专辑 %5"_s
                     .arg(m_recentlyAddedRows->count())
                     .arg(m_dailyRows->count())
                     .arg(m_recentlyPlayedRows->count())
                     .arg(m_frequentlyPlayedRows->count())
                     .arg(m_randomRows->count()));
    }
    Q_EMIT loadingCountChanged();
}

void HomeViewModel::loadHomeSections()
{
    MusicServerClient* client = m_context.server.client().get();
    // The repository is not tested here: each loader does so itself and returns before it raises
    // the counter, so there is nothing to undo. A single load still out, whichever it is, holds
    // back the whole round.
    if (!client || m_loadingCount >= 1)
        return;
    loadDailyRecommendations();
    loadRecentlyAddedAlbums();
    loadRecentlyPlayed();
    loadFrequentlyPlayed();
    loadRandomAlbums();
}

void HomeViewModel::checkDailySeed(bool force)
{
    if (!m_context.settings)
        return;
    DataFetchSettings& fetch = m_context.settings->dataFetchSettings;
    const QString today = now().date().toString(u"yyyy-MM-dd"_s);
    // The seed begins with the day it was made, which is how a later call knows whether it still
    // holds. An empty seed does not begin with today either, so the first run makes one.
    if (!force && fetch.suggestionListId.startsWith(today))
        return;
    const QString random = m_context.randomText ? m_context.randomText(9) : randomAlphanumeric(9);
    fetch.suggestionListId = today + u' ' + random;
    // Saved at once, so that a restart on the same day finds the same seed.
    m_context.settings->saveDataFetchSettings();
}

void HomeViewModel::loadDailyRecommendations()
{
    MusicServerClient* client = m_context.server.client().get();
    LibraryRepository* repository = m_context.library.repository();
    if (!client || !repository)
        return;
    const quint64 generation = m_generation;
    // Raised before the task starts, so that even a load that ends at once has its own count to
    // lower.
    raiseCount();
    // Has to come before the seed is read for the query below, or the first load of a new day
    // would ask with yesterday's seed.
    checkDailySeed(false);
    const QDateTime started = now();
    // Set when the load starts and not when it succeeds, so the day in dailyRecommendedSource
    // moves on even if the query fails.
    m_dailyDate = started.date().toString(u"yyyy-MM-dd"_s);
    const AppSettings* settings = m_context.settings;
    const SortType sort = settings ? settings->sortTypeSettings.suggestSongSortType : SortType::addTimeDesc;
    const int longest = longAudioLimitSeconds(settings ? settings->playerSettings.longAudioMinDuration : 7);
    const int size = settings ? settings->dataFetchSettings.suggestionSize : 50;
    const QString seed = settings ? settings->dataFetchSettings.suggestionListId : QString();
    startTask<HomeViewModel*, PagedList<LibrarySong>>(
        this, repository->fetchDailyRecommendations(*client, sort, longest, size, seed),
        [this, generation, started](PagedList<LibrarySong> page) {
            if (generation == m_generation) {
                setSongs(m_dailySongs, std::move(page.items));
                logDebug(u"每日推荐加载完成，耗时："_s
                    + QString::number(wholeMilliseconds(now()) - wholeMilliseconds(started)) + u"ms"_s);
                Q_EMIT changed();
            }
            lowerCount(generation);
        },
        [this, generation](const TaskFailure& failure) {
            // A failure has to lower the counter too: left at 1 it would keep isHomeLoading true
            // and make loadHomeSections refuse each later round.
            lowerCount(generation);
            logError(u"每日推荐加载失败："_s + failure.text);
        });
}

// Serves the recently added and random rows and, in album mode, both played rows. The target is
// the address of the member that takes the answer. The log text is put before the elapsed time,
// and an empty one means no log line.
void HomeViewModel::loadAlbums(SortType sort, std::optional<QList<LibraryAlbum>>* target, const QString& doneLog)
{
    MusicServerClient* client = m_context.server.client().get();
    LibraryRepository* repository = m_context.library.repository();
    if (!client || !repository)
        return;
    const quint64 generation = m_generation;
    raiseCount();
    const QDateTime started = now();
    startTask<HomeViewModel*, PagedList<LibraryAlbum>>(
        this, repository->fetchAlbums(*client, std::nullopt, 1, { sort }, sectionPageSize),
        [this, generation, target, started, doneLog](PagedList<LibraryAlbum> page) {
            if (generation == m_generation) {
                if (!doneLog.isEmpty())
                    logDebug(
                        doneLog + QString::number(wholeMilliseconds(now()) - wholeMilliseconds(started)) + u"ms"_s);
                setAlbums(target, std::move(page.items));
            }
            lowerCount(generation);
        },
        [this, generation](const TaskFailure& failure) {
            lowerCount(generation);
            logError(u"首页专辑加载失败："_s + failure.text);
        });
}

void HomeViewModel::loadRecentlyAddedAlbums()
{
    loadAlbums(SortType::addTimeDesc, &m_recentlyAddedAlbums, {});
}

void HomeViewModel::loadRandomAlbums()
{
    loadAlbums(SortType::random, &m_randomAlbums, u"随机专辑加载完成，耗时："_s);
}

void HomeViewModel::loadRecentlyPlayed()
{
    loadPlayed(SortType::playTimeDesc, m_recentSongs, &m_recentAlbums);
}

void HomeViewModel::loadFrequentlyPlayed()
{
    loadPlayed(SortType::playCountDesc, m_frequentSongs, &m_frequentAlbums);
}

// The mode is read when the load starts and decides whether albums or songs are fetched. If it
// changes while the query is out, the answer still goes to the store it was meant for, and
// refreshRows picks the store that fits the mode of that moment.
void HomeViewModel::loadPlayed(SortType sort, SongListController* songs, std::optional<QList<LibraryAlbum>>* albums)
{
    if (albumMode()) {
        loadAlbums(sort, albums, {});
        return;
    }
    MusicServerClient* client = m_context.server.client().get();
    LibraryRepository* repository = m_context.library.repository();
    if (!client || !repository)
        return;
    const quint64 generation = m_generation;
    raiseCount();
    startTask<HomeViewModel*, PagedList<LibrarySong>>(
        this, repository->fetchSongs(*client, sectionPageSize, std::nullopt, 1, { sort }, false, false),
        [this, generation, songs](PagedList<LibrarySong> page) {
            if (generation == m_generation) {
                setSongs(songs, std::move(page.items));
                Q_EMIT changed();
            }
            lowerCount(generation);
        },
        [this, generation](const TaskFailure& failure) {
            lowerCount(generation);
            logError(u"首页歌曲加载失败："_s + failure.text);
        });
}

void HomeViewModel::setAlbums(std::optional<QList<LibraryAlbum>>* target, QList<LibraryAlbum> albums)
{
    *target = std::move(albums);
    // The rows are brought up to date before the signal, so a handler of changed() finds them
    // matching the stored albums.
    refreshRows();
    Q_EMIT changed();
}

void HomeViewModel::setSongs(SongListController* list, QList<LibrarySong> songs)
{
    // The list keeps only what its rows show; a tile also needs the album's cover.
    QList<HomeTile>& tiles = m_songTiles[list];
    tiles.clear();
    // The tiles are made first for two reasons: the loop below moves the songs away, and filling
    // the list can send row signals that run refreshRows, which reads these tiles.
    for (const LibrarySong& song : songs)
        tiles.append(songTile(song));
    QList<SongListItem> items;
    items.reserve(songs.size());
    for (LibrarySong& song : songs)
        items.append(std::move(song));
    list->setSongListItems(std::move(items));
    refreshRows();
}

// Rebuilds all five rows from what is stored, without a query, so it can run on each row signal.
// An album list not loaded yet and a song list without tiles both give an empty row. The songs'
// tiles stay stored in album mode, so switching back can show them without a load.
void HomeViewModel::refreshRows()
{
    auto albumRows = [](const std::optional<QList<LibraryAlbum>>& albums) {
        QList<HomeTile> tiles;
        for (const LibraryAlbum& album : albums.value_or(QList<LibraryAlbum> {}))
            tiles.append(albumTile(album));
        return tiles;
    };
    auto songRows = [this](SongListController* list) { return m_songTiles.value(list); };
    m_recentlyAddedRows->assign(albumRows(m_recentlyAddedAlbums), tileKey);
    m_randomRows->assign(albumRows(m_randomAlbums), tileKey);
    m_dailyRows->assign(songRows(m_dailySongs), tileKey);
    const bool albums = albumMode();
    m_recentlyPlayedRows->assign(albums ? albumRows(m_recentAlbums) : songRows(m_recentSongs), tileKey);
    m_frequentlyPlayedRows->assign(albums ? albumRows(m_frequentAlbums) : songRows(m_frequentSongs), tileKey);
}

void HomeViewModel::refreshHome()
{
    // The new seed is stored first so that the daily load started by the next call already asks
    // with it.
    checkDailySeed(true);
    loadHomeSections();
}

void HomeViewModel::reset()
{
    // Comes first, so that answers still out belong to an old generation whatever happens below.
    ++m_generation;
    // Emptying a list can run refreshRows while the old tiles and albums are still stored. The
    // call further down, after all of them are cleared, leaves the rows empty.
    for (SongListController* list : { m_dailySongs, m_recentSongs, m_frequentSongs })
        list->setSongListItems({});
    m_songTiles.clear();
    // Empty lists rather than nullopt, which is left to mean that no answer was ever stored.
    m_recentlyAddedAlbums = QList<LibraryAlbum> {};
    m_recentAlbums = QList<LibraryAlbum> {};
    m_frequentAlbums = QList<LibraryAlbum> {};
    m_randomAlbums = QList<LibraryAlbum> {};
    refreshRows();
    // Set directly, because the loads of the old generation no longer lower it. After this
    // loadHomeSections can start a round at once.
    m_loadingCount = 0;
    Q_EMIT loadingCountChanged();
    Q_EMIT changed();
}

PageInfo HomeViewModel::dailyRecommendedSource() const
{
    PageInfo source;
    source.type = u"suggest"_s;
    source.pageTitle = QCoreApplication::translate("HomeViewModel", "Daily Recommended");
    source.pageSubTitle = m_dailyDate.value_or(QString());
    // The seed serves as the list's id, so a location built after a forced refresh names a
    // different list than one built before it.
    source.id = m_context.settings ? m_context.settings->dataFetchSettings.suggestionListId : QString();
    return source;
}

int HomeViewModel::dailyColumns(double width)
{
    // A width of 899 gives 2 columns and 900 gives 3; 1500 would be 5 and is held at 3, and a
    // width of 0 still gives 1.
    return std::clamp(static_cast<int>(std::floor(width / 300.0)), 1, 3);
}

// Null means that the section shows songs: the daily one, and the played ones outside album mode.
// A pointer that is not null can still lead to an optional without a value, before the first
// answer, so a caller has to test both.
const std::optional<QList<LibraryAlbum>>* HomeViewModel::albumsOf(int section) const
{
    switch (section) {
    case RecentlyAddedSection:
        return &m_recentlyAddedAlbums;
    case RandomSection:
        return &m_randomAlbums;
    case RecentlyPlayedSection:
        return albumMode() ? &m_recentAlbums : nullptr;
    case FrequentlyPlayedSection:
        return albumMode() ? &m_frequentAlbums : nullptr;
    default:
        return nullptr;
    }
}

// The counterpart of albumsOf: for each of the five sections exactly one of the two gives a
// pointer, so a tile either leads to an album or plays a song.
SongListController* HomeViewModel::songsOf(int section) const
{
    switch (section) {
    case DailySection:
        return m_dailySongs;
    case RecentlyPlayedSection:
        return albumMode() ? nullptr : m_recentSongs;
    case FrequentlyPlayedSection:
        return albumMode() ? nullptr : m_frequentSongs;
    default:
        return nullptr;
    }
}

QString HomeViewModel::albumLocation(int section, int index) const
{
    const std::optional<QList<LibraryAlbum>>* albums = albumsOf(section);
    // Covers, in this order, a section of songs, albums not loaded yet and an index outside the
    // list.
    if (!albums || !*albums || index < 0 || index >= (*albums)->size())
        return {};
    const LibraryAlbum& album = (*albums)->at(index);
    // The played rows show the stored year as it is.
    const bool unknownOld = section == RecentlyAddedSection || section == RandomSection;
    return songsLocation({ u"album"_s, album.title, albumYearText(album.year, unknownOld), album.id, false });
}

QString HomeViewModel::dailyMoreLocation() const
{
    return songsLocation(dailyRecommendedSource());
}

void HomeViewModel::playSong(int section, int index)
{
    SongListController* list = songsOf(section);
    // A section of albums has no list to play. With 20 songs the last index accepted is 19.
    if (!list || index < 0 || index >= list->songs()->count())
        return;
    startTask(list, list->playSongList(index), u"播放歌曲列表失败："_s);
}
