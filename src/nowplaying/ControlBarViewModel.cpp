/*
 * Gathers the current song, the play queue, the playback time and the sleep timer into the state a
 * control bar shows, and turns its buttons into player, queue, panel and route actions. Signals
 * from the playback state, queue events and bus events lead to readSong, readQueue and readTime,
 * which compare fresh values with the stored copies and emit only on a difference. Actions that
 * must wait run as coroutines handed to startTask, with the helpers above the class holding their
 * steps. After a change of song, m_awaitingPosition hides the old position until the next report,
 * so readSong has to set it before it emits.
 */
#include "nowplaying/ControlBarViewModel.h"

#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/PageInfo.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "nowplaying/NowPlayingRules.h"
#include "playback/PlaybackState.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "playback/SleepTimer.h"
#include "preferences/AppSettings.h"
#include "shell/RouteTable.h"
#include "shell/SongActions.h"

#include <QCoreApplication>
#include <QTimer>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {

// Joins artist and album and leaves out the separator when one is missing: "A" and "B" give "A -
// B", "A" alone gives "A", and two empty fields give an empty text.
QString subtitleOf(const AudioInfo& entry)
{
    if (entry.artist.isEmpty())
        return entry.album;
    if (entry.album.isEmpty())
        return entry.artist;
    return entry.artist + u" - "_s + entry.album;
}

// The null test sits inside the coroutine, so a missing player ends the task without doing
// anything.
QCoro::Task<void> toggle(Player* player)
{
    if (player)
        co_await player->togglePlayPause();
}

QCoro::Task<void> seekTo(Player* player, milliseconds position)
{
    if (player)
        co_await player->seek(position);
}

// Another row: pause, move there, then play, each awaited in turn.
QCoro::Task<void> playOtherRow(PlayerGlobals* players, Player* player, int position)
{
    // Without a player the pause and the play are skipped, yet the queue still moves to the new
    // row.
    if (player)
        co_await player->pause();
    co_await players->queueController().jumpToQueueIndex(position);
    if (player)
        co_await player->play();
}

// The QPointer is taken by value, so the coroutine holds its own copy and sees null once the
// SongActions object is destroyed.
QCoro::Task<void> showQueuePanel(QPointer<SongActions> actions)
{
    if (!actions)
        co_return;
    QCoro::Task<std::optional<QVariant>> shown = actions->showPanel(u"PlayQueuePanel"_s, QVariantMap(), false);
    co_await std::move(shown);
}

// The view name and properties are taken by value because the task may outlive the caller's
// temporaries; both are then moved into the call.
QCoro::Task<void> showNamedPanel(QPointer<SongActions> actions, QString view, QVariantMap properties)
{
    if (!actions)
        co_return;
    QCoro::Task<std::optional<QVariant>> shown = actions->showPanel(std::move(view), std::move(properties), false);
    co_await std::move(shown);
}

// How a song button finds the record it shows its panel for.
enum class SongLookup {
    // The stored row of the queue entry's row id.
    stored,
    // The record by the server item id.
    server,
};

// Loads the song's library record, then shows the panel made for it; a
// missing record is said for a download.
QCoro::Task<void> showPanelForSong(QPointer<SongActions> actions, SongRecords& songs, SongLookup lookup, QString id,
    bool download, UserPrompts& prompts)
{
    // Filled by exactly one of the two lookups. The records and the prompts are references held
    // across the wait, so both must outlive this task.
    std::optional<LibrarySong> song;
    if (lookup == SongLookup::stored)
        song = co_await songs.storedSong(std::move(id));
    else
        song = co_await songs.serverSong(std::move(id));
    // Tested after the lookup, not before, because the object may have been destroyed while the
    // coroutine was suspended.
    if (!actions)
        co_return;
    // Without a record there is nothing to show a panel for. The menu request ends silently here,
    // and the download request leaves a toast.
    if (!song) {
        if (download)
            prompts.showFailureToast(QCoreApplication::translate("ControlBarViewModel", "Failed to get song info"));
        co_return;
    }
    // The menu is the starting choice and takes one record under "song"; the download branch below
    // replaces both the view and the properties, since its dialogs take a list under "songs".
    QString view = u"SongActionSheet"_s;
    QVariantMap properties { { u"song"_s, QVariant::fromValue(*song) } };
    if (download) {
        // A song counts as local only with local info, a cached path in it and a path that is not
        // empty. Such a song gets the delete dialog, any other the download one.
        const bool local = song->localSongInfo && song->localSongInfo->cachedFilePath
            && !song->localSongInfo->cachedFilePath->isEmpty();
        view = local ? u"DeleteLocalFilesDialog"_s : u"DownloadSettingsDialog"_s;
        properties = { { u"songs"_s, QVariantList { QVariant::fromValue(*song) } } };
    }
    QCoro::Task<std::optional<QVariant>> shown = actions->showPanel(std::move(view), std::move(properties), false);
    co_await std::move(shown);
}

} // namespace

// Builds the row model with one getter per role, then connects the sources. Each pointer among the
// sources may be null, and its connections are then left out. The row model is a child of this
// object and is deleted with it.
ControlBarViewModel::ControlBarViewModel(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_queue(new RowListModel<QueueRow>({ { "title", [](const QueueRow& r) { return r.title; } },
                                             { "artist", [](const QueueRow& r) { return r.artist; } },
                                             { "subtitle", [](const QueueRow& r) { return r.subtitle; } },
                                             { "current", [](const QueueRow& r) { return r.current; } },
                                             { "playable", [](const QueueRow& r) { return r.playable; } },
                                             { "rowId", [](const QueueRow& r) { return r.id; } },
                                             { "itemId", [](const QueueRow& r) { return r.itemId; } },
                                             { "album", [](const QueueRow& r) { return r.album; } },
                                             { "albumId", [](const QueueRow& r) { return r.albumId; } },
                                             { "coverArtId", [](const QueueRow& r) { return r.coverArtId; } } },
          this))
{
    if (PlayerGlobals* players = m_sources.players) {
        PlaybackState* state = &players->state();
        // A new entry also changes which row is marked current and which neighbours exist, so the
        // queue is read along with the song.
        connect(state, &PlaybackState::currentEntryChanged, this, [this] {
            readSong();
            readQueue();
        });
        connect(state, &PlaybackState::positionChanged, this, [this] {
            // The engine reports many times a second; each report drawn would
            // redraw the window as often, for a bar that moves a pixel or so.
            // It is told once a second as the time text turns, at once when the
            // time starts to move, on a jump back, and for a new song's first.
            const bool awaited = std::exchange(m_awaitingPosition, false);
            // Has to follow the clearing of m_awaitingPosition above, because positionMs() returns
            // 0 for as long as the flag is set.
            const qint64 position = positionMs();
            const bool started = m_toldPosition <= 0 && position > 0;
            // Compares with the last report seen, not the last one told: after 5200 and 5800 a
            // report of 5500 counts as a jump back, although the second is the same. The exchange
            // stores the new report in the same step.
            const bool back = position < std::exchange(m_seenPosition, position);
            // Whole seconds are compared by integer division: after 250 was told, 600 and 990 stay
            // silent and 1010 is told.
            if (awaited || started || back || position / 1000 != m_toldPosition / 1000) {
                m_toldPosition = position;
                Q_EMIT progressChanged();
            }
            readTime();
        });
        // Both marks restart from the present position, so the next report is not measured against
        // positions from before the change.
        connect(state, &PlaybackState::durationChanged, this, [this] {
            m_toldPosition = m_seenPosition = positionMs();
            Q_EMIT progressChanged();
            readTime();
        });
        connect(state, &PlaybackState::playingChanged, this, &ControlBarViewModel::playingChanged);
        m_queueEvents = queueEvents(players->queueController(), [this](const PlayerEvent&) { readQueue(); });
    }
    // The remaining sleep time is part of the time text, so a timer event rebuilds that text even
    // while playback stands still.
    if (m_sources.bus)
        m_sleepTimer = m_sources.bus->on<SleepTimerChangedEvent>([this](const SleepTimerChangedEvent&) { readTime(); });
    if (m_sources.notifiers)
        connect(m_sources.notifiers, &AppNotifiers::controlBarOverrideChanged, this,
            &ControlBarViewModel::selectionBarChanged);
    if (m_sources.panelOpen)
        connect(m_sources.panelOpen, &FlagNotifier::valueChanged, this, &ControlBarViewModel::panelOpenChanged);
    // The connections report only later changes, so what is already there is read once here.
    // readTime needs its own call because readSong returns early when there is no song.
    readSong();
    readQueue();
    readTime();
}

ControlBarViewModel::~ControlBarViewModel() = default;

// Takes a copy of the current entry, compares it with m_song and replaces it only on a difference.
// The position is held at 0 when one song follows another.
void ControlBarViewModel::readSong()
{
    std::optional<AudioInfo> entry;
    if (m_sources.players)
        entry = m_sources.players->state().currentEntry();
    // The image itself stays with the queue; the bar shows the cover's file.
    if (entry)
        entry->coverImage.reset();
    // Two empty values are the same. Otherwise the favourite mark, cover file and main lyric are
    // compared besides the entries' own equality, so a change in one of them reaches the view too.
    const bool same = entry.has_value() == m_song.has_value()
        && (!entry
            || (*entry == *m_song && entry->starred == m_song->starred && entry->coverUri == m_song->coverUri
                && entry->mainLyric() == m_song->mainLyric()));
    if (same)
        return;
    // True only when both the old and the new entry exist and their ids differ. The first song,
    // the end of the queue and a changed favourite mark on the same song do not reset the
    // position.
    const bool otherSong = entry && m_song && entry->id != m_song->id;
    m_song = std::move(entry);
    if (otherSong)
        m_awaitingPosition = true;
    // m_song and the waiting flag are already set, so a listener that reads the position now gets
    // 0, and the new song's own length when it has one.
    Q_EMIT songChanged();
    if (otherSong)
        Q_EMIT progressChanged();
    readTime();
}

// Rebuilds the rows from the queue in play order, hands them to the row model and emits
// queueChanged and playModeChanged separately, each only when its values differ.
void ControlBarViewModel::readQueue()
{
    // Two levels of absence: the pointer is null without players, and the optional is empty
    // without a queue. Either way the defaults below stand: no rows, index -1, no neighbours.
    const std::optional<PlayQueue>* queue = nullptr;
    if (m_sources.players)
        queue = &std::as_const(m_sources.players->queueController()).queue();
    QList<QueueRow> rows;
    int current = -1;
    bool hasPrevious = false;
    bool hasNext = false;
    PlayMode mode = PlayMode::all;
    if (queue && *queue) {
        const PlayQueue& q = **queue;
        current = q.currentIndex.value_or(-1);
        mode = q.playMode;
        const QueueSearchContext context = m_sources.players->queueController().searchContext();
        // The neighbours come from the queue rules and the search context, not from adding or
        // subtracting one, so the first or last row alone does not decide them here.
        hasPrevious = previousQueueIndex(q, context).has_value();
        hasNext = nextQueueIndex(q, context).has_value();
        const bool offline = context.offline;
        QHash<QString, int> seen;
        const QList<AudioInfo> songs = queueSongsInPlayOrder(q);
        for (int i = 0; i < songs.size(); ++i) {
            const AudioInfo& entry = songs.at(i);
            QueueRow row;
            row.id = entry.id;
            // A song may be queued more than once, so its key carries a running count: id "x"
            // gives "x#0", then "x#1". The row id alone would not tell the two rows apart.
            row.key = entry.id + u'#' + QString::number(seen[entry.id]++);
            row.title = entry.title;
            row.artist = entry.artist;
            row.subtitle = subtitleOf(entry);
            row.current = i == current;
            // Online each row is playable. Offline it needs a copy on disk, and the store is asked
            // only in that case.
            row.playable = !offline || context.store->cachedOnDisk(entry);
            row.itemId = entry.itemId;
            row.album = entry.album;
            row.albumId = entry.albumId;
            row.coverArtId = entry.coverArtId;
            row.year = entry.year;
            rows.append(std::move(row));
        }
    }
    // Taken before the rows and members are replaced, since the comparison further down needs the
    // old values.
    const bool hadQueue = m_hasQueue;
    const int oldCount = queueCount();
    m_queue->assign(rows, [](const QueueRow& r) { return r.key; });
    // assign keeps rows by key; the marks of kept rows are set in place.
    for (int i = 0; i < rows.size(); ++i) {
        const QueueRow& now = m_queue->at(i);
        // Only rows that differ in a mark, title or subtitle are written again, so unchanged rows
        // cause no update in the view.
        if (now.current != rows.at(i).current || now.playable != rows.at(i).playable || now.title != rows.at(i).title
            || now.subtitle != rows.at(i).subtitle)
            m_queue->setRow(i, rows.at(i));
    }
    const bool hasQueue = queue && queue->has_value() && !rows.isEmpty();
    // Covers the flags, the index and the count only. A changed title with the same count reaches
    // the view through the row model, not through queueChanged.
    const bool changed = hasQueue != hadQueue || current != m_currentIndex || hasPrevious != m_hasPrevious
        || hasNext != m_hasNext || oldCount != rows.size();
    // All four members are stored before the signal, so a listener reads a consistent set.
    m_hasQueue = hasQueue;
    m_currentIndex = current;
    m_hasPrevious = hasPrevious;
    m_hasNext = hasNext;
    if (changed)
        Q_EMIT queueChanged();
    if (int(mode) != m_playMode) {
        m_playMode = int(mode);
        Q_EMIT playModeChanged();
    }
}

// Builds the text from position, duration and sleep timer and stops when it reads the same as
// before, which lets each position report call it without a signal each time.
void ControlBarViewModel::readTime()
{
    const std::optional<QString> suffix = sleepTimerSuffix();
    const QString text = controlBarTimeText(milliseconds(positionMs()), milliseconds(durationMs()), suffix);
    if (text == m_timeText)
        return;
    m_timeText = text;
    m_sleepTimerText = suffix.value_or(QString());
    Q_EMIT timeTextChanged();
}

// No value means no running timer, which is kept apart from a text that happens to be empty.
std::optional<QString> ControlBarViewModel::sleepTimerSuffix() const
{
    if (!m_sources.players || !m_sources.players->sleepTimer().isRunning())
        return std::nullopt;
    return m_sources.players->sleepTimer().sleepTimerRemainingText(currentLanguage() == AppLanguage::chinese);
}

int ControlBarViewModel::rewindSeconds() const
{
    return m_sources.settings ? m_sources.settings->personalizationSettings.rewindSeconds : 15;
}

QString ControlBarViewModel::artistAlbum() const
{
    if (!m_song)
        return {};
    return m_song->artist + u" - "_s + m_song->album;
}

// Without settings the threshold is 7 minutes, and without a song the answer is false.
bool ControlBarViewModel::longAudio() const
{
    const int minutes = m_sources.settings ? m_sources.settings->playerSettings.longAudioMinDuration : 7;
    return m_song && isLongAudio(m_song->duration, minutes);
}

// The leading :: reaches the free function; the bare name would find this member, which takes no
// argument.
bool ControlBarViewModel::rewindShowsTen() const
{
    return ::rewindShowsTen(rewindSeconds());
}

// Reads 0 while a new song's first report is awaited, so the previous song's position is not shown
// under the new title. bufferedMs keeps the same rule.
qint64 ControlBarViewModel::positionMs() const
{
    return m_sources.players && !m_awaitingPosition ? m_sources.players->state().positionMs() : 0;
}

qint64 ControlBarViewModel::bufferedMs() const
{
    return m_sources.players && !m_awaitingPosition ? m_sources.players->state().bufferedMs() : 0;
}

// Picks the first usable length: the song's own while its first report is awaited, then the one in
// the position info if above 0, then the state's general duration.
qint64 ControlBarViewModel::durationMs() const
{
    if (!m_sources.players)
        return 0;
    const PlaybackState& state = m_sources.players->state();
    if (m_awaitingPosition && m_song && m_song->duration.count() > 0)
        return m_song->duration.count();
    return state.positionInfo().duration.count() > 0 ? state.positionInfo().duration.count() : state.durationMs();
}

bool ControlBarViewModel::canSeek() const
{
    return m_sources.players && m_sources.players->currentPlayer() != nullptr;
}

bool ControlBarViewModel::playing() const
{
    return m_sources.players && m_sources.players->state().playing();
}

QString ControlBarViewModel::playModeText() const
{
    return ::playModeText(PlayMode(m_playMode));
}

bool ControlBarViewModel::panelOpen() const
{
    return m_sources.panelOpen && m_sources.panelOpen->value();
}

QObject* ControlBarViewModel::selectionBar() const
{
    return m_sources.notifiers ? m_sources.notifiers->controlBarOverride() : nullptr;
}

QString ControlBarViewModel::idleTitle() const
{
    return u"Tolvane"_s;
}

QString ControlBarViewModel::idleSubtitle() const
{
    return QCoreApplication::translate("ControlBarViewModel", "Connect your music");
}

void ControlBarViewModel::togglePlay()
{
    if (!m_sources.players)
        return;
    Player* player = m_sources.players->currentPlayer();
    // The local player plays only with something queued.
    if (!player || !m_hasQueue)
        return;
    startTask(this, toggle(player), u"切换播放状态失败: "_s);
}

void ControlBarViewModel::previous()
{
    if (m_sources.players && m_sources.players->currentPlayer())
        startTask(this, m_sources.players->queueController().playPreviousAndResume(), u"播放上一首失败: "_s);
}

void ControlBarViewModel::next()
{
    if (m_sources.players && m_sources.players->currentPlayer())
        startTask(this, m_sources.players->queueController().playNextAndResume(), u"播放下一首失败: "_s);
}

// A player that reports no position counts as standing at 0. The step is the rewind setting, or 15
// seconds without settings.
void ControlBarViewModel::rewind()
{
    Player* player = m_sources.players ? m_sources.players->currentPlayer() : nullptr;
    if (!player)
        return;
    const int seconds = rewindSeconds();
    startTask(this, seekTo(player, rewoundPosition(player->currentPosition().value_or(milliseconds(0)), seconds)),
        u"跳转失败: "_s);
}

void ControlBarViewModel::forward()
{
    Player* player = m_sources.players ? m_sources.players->currentPlayer() : nullptr;
    if (!player)
        return;
    const milliseconds duration(durationMs());
    startTask(this, seekTo(player, forwardedPosition(player->currentPosition().value_or(milliseconds(0)), duration)),
        u"跳转失败: "_s);
}

// Negative targets are raised to 0, so -500 seeks to the start; there is no upper limit here.
void ControlBarViewModel::seek(qint64 positionMs)
{
    Player* player = m_sources.players ? m_sources.players->currentPlayer() : nullptr;
    if (player)
        startTask(this, seekTo(player, milliseconds(std::max<qint64>(0, positionMs))), u"跳转失败: "_s);
}

// The mode is read back at once, because it also takes part in what readQueue emits for the
// neighbours and the mode text.
void ControlBarViewModel::cyclePlayMode()
{
    if (!m_sources.players)
        return;
    m_sources.players->queueController().setPlayMode();
    readQueue();
}

// Asks for the opposite of the mark in m_song. The copy is not changed here; it follows when
// readSong next finds a different entry.
void ControlBarViewModel::toggleFavourite()
{
    if (m_song && m_sources.actions)
        m_sources.actions->toggleFavourite(!m_song->starred, { m_song->itemId });
}

void ControlBarViewModel::togglePanel()
{
    setPanelOpen(!panelOpen());
}

void ControlBarViewModel::setPanelOpen(bool open)
{
    if (m_sources.panelOpen)
        m_sources.panelOpen->setValue(open);
}

// With the panel closed a tap only opens it. With the panel open the tap closes it and then goes
// to the song's page.
void ControlBarViewModel::titleTapped()
{
    if (!panelOpen()) {
        setPanelOpen(true);
        return;
    }
    setPanelOpen(false);
    // Copied before the wait, so a song change within the 200 ms does not alter which page opens.
    const QString itemId = m_song ? m_song->itemId : QString();
    QPointer<SongActions> actions = m_sources.actions;
    // Once the panel has slid away.
    QTimer::singleShot(200, this, [actions, itemId] {
        if (actions && !itemId.isEmpty())
            actions->pushRoute(buildLocation(u"/song_info"_s, { { u"id"_s, itemId } }));
    });
}

void ControlBarViewModel::openArtist()
{
    if (m_song && m_sources.actions)
        m_sources.actions->openArtistOfSong(m_song->itemId);
}

namespace {

// Builds the route for an album's song list from a PageInfo, for the current song, for a queue row
// and for values passed in.
QString albumPageLocation(const QString& album, int year, const QString& albumId)
{
    PageInfo info;
    info.type = u"album"_s;
    info.pageTitle = album;
    info.pageSubTitle = albumYearSubtitle(year);
    info.id = albumId;
    const QMap<QString, QString> query = info.toQuery();
    QList<std::pair<QString, QString>> pairs;
    // The map would give its keys in alphabetical order, so this list fixes the order in the
    // address. A key the map lacks is written with an empty value.
    for (const QString& key : { u"type"_s, u"pageTitle"_s, u"pageSubTitle"_s, u"id"_s, u"isSmartPlaylist"_s })
        pairs.append({ key, query.value(key) });
    return buildLocation(u"/songs"_s, pairs);
}

} // namespace

QString ControlBarViewModel::albumLocation() const
{
    if (!m_song)
        return {};
    return albumPageLocation(m_song->album, m_song->year, m_song->albumId);
}

// An index outside the rows gives an empty location, as it does in queueAlbumLocation.
QString ControlBarViewModel::queueSongInfoLocation(int position) const
{
    if (position < 0 || position >= queueCount())
        return {};
    return buildLocation(u"/song_info"_s, { { u"id"_s, m_queue->at(position).itemId } });
}

QString ControlBarViewModel::queueAlbumLocation(int position) const
{
    if (position < 0 || position >= queueCount())
        return {};
    const QueueRow& row = m_queue->at(position);
    return albumPageLocation(row.album, row.year, row.albumId);
}

void ControlBarViewModel::openQueueArtist(int position)
{
    if (position < 0 || position >= queueCount() || !m_sources.actions)
        return;
    m_sources.actions->openArtistOfSong(m_queue->at(position).itemId);
}

QString ControlBarViewModel::songInfoLocationOf(const QString& itemId) const
{
    return buildLocation(u"/song_info"_s, { { u"id"_s, itemId } });
}

QString ControlBarViewModel::albumLocationOf(const QString& album, int year, const QString& albumId) const
{
    return albumPageLocation(album, year, albumId);
}

void ControlBarViewModel::openArtistOf(const QString& itemId)
{
    if (m_sources.actions)
        m_sources.actions->openArtistOfSong(itemId);
}

void ControlBarViewModel::openAlbum()
{
    if (!m_song || !m_sources.actions)
        return;
    m_sources.actions->pushRoute(albumLocation());
    setPanelOpen(false);
}

void ControlBarViewModel::openSongInfo()
{
    if (!m_song || !m_sources.actions)
        return;
    m_sources.actions->pushRoute(buildLocation(u"/song_info"_s, { { u"id"_s, m_song->itemId } }));
    setPanelOpen(false);
}

// An empty queue opens the panel only when the caller asks for it with evenWhenEmpty.
void ControlBarViewModel::openQueuePanel(bool evenWhenEmpty)
{
    if ((!m_hasQueue && !evenWhenEmpty) || !m_sources.actions)
        return;
    startTask(this, showQueuePanel(m_sources.actions), u"显示播放列表失败: "_s);
}

// A row that cannot be played is ignored. The current row toggles play and pause, and any other
// row goes through pause, jump and play.
void ControlBarViewModel::playQueueRow(int position)
{
    if (!m_sources.players || position < 0 || position >= queueCount())
        return;
    if (!m_queue->at(position).playable)
        return;
    Player* player = m_sources.players->currentPlayer();
    if (position == m_currentIndex) {
        if (player)
            startTask(this, toggle(player), u"切换播放状态失败: "_s);
        return;
    }
    startTask(this, playOtherRow(m_sources.players, player, position), u"切换歌曲失败: "_s);
}

// Recognises the current song by its entry id, where playQueueRow compares the index.
void ControlBarViewModel::playTvQueueRow(int position)
{
    if (!m_sources.players || position < 0 || position >= queueCount())
        return;
    Player* player = m_sources.players->currentPlayer();
    if (m_song && m_queue->at(position).id == m_song->id) {
        if (player)
            startTask(this, toggle(player), u"切换播放状态失败: "_s);
        return;
    }
    startTask(this, playOtherRow(m_sources.players, player, position), u"切换歌曲失败: "_s);
}

// Reads the queue straight after the removal, so the rows and neighbours match before the call
// returns.
void ControlBarViewModel::removeQueueRow(int position)
{
    if (!m_sources.players || position < 0 || position >= queueCount())
        return;
    m_sources.players->queueController().removeFromQueue(position);
    readQueue();
}

// The event carries no volume, so the new value is stored and saved before it is fired; a listener
// that reads the settings then finds it.
void ControlBarViewModel::changeVolumeByPage(int page)
{
    AppSettings* settings = m_sources.settings;
    if (!settings)
        return;
    settings->playerSettings.volume = steppedVolume(settings->playerSettings.volume, page);
    settings->savePlayerSettings();
    if (m_sources.bus)
        m_sources.bus->fire(VolumeChangedEvent {});
}

void ControlBarViewModel::openAddToPlaylist()
{
    if (m_song && m_sources.actions)
        startTask(this,
            showNamedPanel(
                m_sources.actions, u"AddToPlaylistSheet"_s, { { u"songIds"_s, QStringList { m_song->itemId } } }),
            u"显示面板失败: "_s);
}

// Looks the song up by its server item id; the download flag selects the delete or download dialog
// and the toast for a missing record.
void ControlBarViewModel::openDownloadOrDelete()
{
    if (m_song && m_sources.actions)
        startTask(this,
            showPanelForSong(
                m_sources.actions, m_sources.songs, SongLookup::server, m_song->itemId, true, m_sources.prompts),
            u"显示面板失败: "_s);
}

// The same server lookup, but without the download flag: it shows the action sheet, and a missing
// record ends it silently.
void ControlBarViewModel::openPanelSongMenu()
{
    if (m_song && m_sources.actions)
        startTask(this,
            showPanelForSong(
                m_sources.actions, m_sources.songs, SongLookup::server, m_song->itemId, false, m_sources.prompts),
            u"显示面板失败: "_s);
}

// Uses the entry's row id with the stored lookup, where openPanelSongMenu uses the item id with
// the server lookup; the two ids must not be swapped.
void ControlBarViewModel::openSongMenu()
{
    if (m_song && m_sources.actions)
        startTask(this,
            showPanelForSong(
                m_sources.actions, m_sources.songs, SongLookup::stored, m_song->id, false, m_sources.prompts),
            u"显示面板失败: "_s);
}

// The current index is -1 without a current row and is passed on as it is, so queueScrollOffset
// has to accept that value.
double ControlBarViewModel::queueOffset(double rowHeight, double viewportHeight, double bottomInset) const
{
    return queueScrollOffset(rowHeight, viewportHeight, m_currentIndex, queueCount(), bottomInset);
}
