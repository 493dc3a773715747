/*
 * Saves the play queue with the place reached in it and brings both back at start-up. After the
 * debounce, saveQueueProgress writes the song order to the library, notes the position in the live
 * queue, stores the long-audio progress and last the settings form. At start-up
 * restoreQueueAndPlayers reads that form, has restoredQueue match it with the rows found, and sets
 * up the players before LongAudioProgress begins to follow the playback state. Coroutines that use
 * members after a suspension hold a weak reference to m_alive and stop once it has expired.
 */
#include "playback/QueuePersistence.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "playback/PlaybackLibrary.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "playback/TaskFailureLog.h"
#include "preferences/AppSettings.h"

#include <QHash>

#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

class NoQueueSettings final : public QueueSettings
{
public:
    std::optional<SavedPlayQueue> savedQueue() const override { return std::nullopt; }
    void storeSavedQueue(const SavedPlayQueue&) override { }
    void removeSavedQueue() override { }
    bool saveLongAudioProgress() const override { return false; }
    // LongAudioProgress and longAudioStep test saveLongAudioProgress first, so with it off they
    // never get to this value.
    int longAudioMinDuration() const override { return 7; }
};

} // namespace

// Built on the first call and shared by all callers until the program ends.
QueueSettings& QueueSettings::none()
{
    static NoQueueSettings nothing;
    return nothing;
}

std::optional<SavedPlayQueue> AppQueueSettings::savedQueue() const
{
    return m_settings.lastPlaylist;
}

void AppQueueSettings::storeSavedQueue(const SavedPlayQueue& saved)
{
    // The copy in memory changes along with the stored group, so savedQueue gives the new form
    // without reading the settings back.
    m_settings.lastPlaylist = saved;
    m_settings.saveSettingsGroup(SavedPlayQueue::key, saved.toJson());
}

void AppQueueSettings::removeSavedQueue()
{
    m_settings.lastPlaylist.reset();
    m_settings.removeSettingsGroup(SavedPlayQueue::key);
}

bool AppQueueSettings::saveLongAudioProgress() const
{
    return m_settings.playerSettings.saveLongAudioProgress;
}

int AppQueueSettings::longAudioMinDuration() const
{
    return m_settings.playerSettings.longAudioMinDuration;
}

// Song ids A, B, C with the play order 2, 0, 1 and current position 0 mean that C is current. If C
// has no row, the songs become A, B and the order 0, 1; A, at old position 1, is nearest and
// becomes current, starting from 0.
std::optional<PlayQueue> restoredQueue(const SavedPlayQueue& saved, const QList<LibrarySong>& rows)
{
    if (!saved.currentIndex || *saved.currentIndex < 0 || saved.effectiveIndices.isEmpty())
        return std::nullopt;
    // The hash points into rows instead of copying them. An id saved twice finds the same row
    // twice and keeps both its places.
    QHash<QString, const LibrarySong*> byId;
    for (const LibrarySong& row : rows)
        byId.insert(row.rowId, &row);

    // Old index into the saved songs -> new index, for the songs that exist.
    QList<AudioInfo> songs;
    QHash<int, int> kept;
    for (int i = 0; i < saved.songIds.size(); ++i) {
        const LibrarySong* row = byId.value(saved.songIds.at(i));
        if (!row)
            continue;
        kept.insert(i, int(songs.size()));
        songs.append(songFromDbRow(*row));
    }
    if (songs.isEmpty())
        return std::nullopt;

    QList<int> order;
    QList<int> oldPositionOf; // new play position -> old play position
    for (int p = 0; p < saved.effectiveIndices.size(); ++p) {
        // An index outside the saved songs is not in kept either, so it drops out just as a
        // missing song does.
        const auto found = kept.constFind(saved.effectiveIndices.at(p));
        if (found == kept.cend())
            continue;
        order.append(*found);
        oldPositionOf.append(p);
    }
    if (order.isEmpty())
        return std::nullopt;

    const int current = *saved.currentIndex;
    int best = 0;
    bool same = false;
    int bestDistance = std::numeric_limits<int>::max();
    // Doubled distances leave room for the tie-break. From current 3, old position 4 scores 2 and
    // old position 2 scores 3, so 4 wins; with only 2 and 5 left the scores are 3 and 4, and 2
    // wins.
    for (int p = 0; p < oldPositionOf.size(); ++p) {
        const int old = oldPositionOf.at(p);
        // Ties go to the entry after the missing one.
        const int distance = old >= current ? 2 * (old - current) : 2 * (current - old) + 1;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = p;
            same = old == current;
        }
    }
    // The saved position belongs to the song that was current; a neighbour taking its place starts
    // at 0.
    PlayQueue queue(songs, best, order, saved.id, saved.playMode, same ? saved.position : 0, saved.pageInfo);
    return queue;
}

LongAudioProgress::LongAudioProgress(
    PlayerGlobals& globals, PlaybackLibrary& library, QueueSettings& settings, QueuePersistence& queue)
    : m_globals(globals)
    , m_library(library)
    , m_settings(settings)
    , m_queue(queue)
{
    const PlaybackState* state = &m_globals.state();
    const auto entryChanged = [this, state] {
        startTask(m_alive, onEntry(state->currentEntry()), {}, logFailureAs(u"读取长音频播放进度失败: "_s));
    };
    m_connections.push_back(QObject::connect(state, &PlaybackState::currentEntryChanged, entryChanged));
    // The restored entry may have been announced before this existed.
    if (state->currentEntry())
        entryChanged();
    // The seek back waits for a duration change instead of following onEntry directly; onEntry
    // only prepares m_pendingProgress.
    m_connections.push_back(QObject::connect(state, &PlaybackState::durationChanged,
        [this] { startTask(m_alive, onDuration(), {}, logFailureAs(u"恢复长音频播放进度失败: "_s)); }));
    m_connections.push_back(QObject::connect(state, &PlaybackState::positionChanged, [this, state] {
        // Whole seconds, so every change between 30.000 and 30.999 s asks for a save; the debounce
        // in requestSave merges requests that come close together. Second 0 is ruled out because 0
        // % 30 is 0 as well.
        const qint64 seconds = duration_cast<std::chrono::seconds>(state->positionInfo().position).count();
        if (seconds > 0 && seconds % 30 == 0)
            m_queue.requestSave();
    }));
}

LongAudioProgress::~LongAudioProgress()
{
    // The handlers capture this, and the class is no QObject that would drop its connections by
    // itself.
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
}

// Looks up the stored progress of a long song and leaves it in m_pendingProgress for onDuration.
// The entry is taken by value, so it stays valid across the suspension.
QCoro::Task<void> LongAudioProgress::onEntry(std::optional<AudioInfo> entry)
{
    const bool enabled = m_settings.saveLongAudioProgress();
    if (!enabled || !entry)
        co_return;
    // Another song makes the waiting progress worthless; the same song announced again keeps it,
    // and the test below then skips a second lookup.
    if (entry->id != m_songId) {
        m_songId = entry->id;
        m_pendingProgress.reset();
    }
    const int minMinutes = m_settings.longAudioMinDuration();
    if (m_pendingProgress || duration_cast<minutes>(entry->duration).count() < minMinutes)
        co_return;
    const std::weak_ptr<const int> alive = m_alive;
    const std::optional<LocalSongInfo> local = co_await m_library.findLocalSongInfo(entry->id);
    const qint64 a = local ? local->lastPlayProgress.value_or(0) : 0;
    // The entry may have changed while the progress was read.
    if (alive.expired() || m_songId != entry->id)
        co_return;
    // A progress at or past the end is ignored, as there would be nothing left to play.
    if (a > 0 && a < duration_cast<seconds>(entry->duration).count()) {
        m_pendingProgress = a;
        logDebug(u"设置长音频播放进度："_s + QString::number(a));
    }
}

QCoro::Task<void> LongAudioProgress::onDuration()
{
    Player* player = m_globals.currentPlayer();
    if (!m_globals.currentSong() || !m_pendingProgress || !player)
        co_return;
    const std::optional<milliseconds> position = m_globals.state().position();
    // A song already 10 s or more in is not pulled back to the old place.
    if (position && *position >= 10s)
        co_return;
    const qint64 a = *m_pendingProgress;
    if (a <= 10)
        co_return;
    logDebug(u"恢复长音频播放进度："_s + QString::number(a));
    // Cleared before the seek suspends, so another duration change meanwhile does not seek a
    // second time.
    m_pendingProgress.reset();
    co_await player->seek(seconds(a));
}

QueuePersistence::QueuePersistence(
    PlayerGlobals& globals, PlaybackLibrary& library, QueueSettings& settings, EventBus& bus)
    : m_globals(globals)
    , m_library(library)
    , m_settings(settings)
    , m_bus(bus)
    , m_saveDebounce(
          [this] { startTask(m_alive, saveQueueProgress(), {}, logFailureAs(u"保存播放队列失败: "_s)); }, 1000)
{
}

// Members go in reverse order of declaration: m_alive expires first, then m_longAudio disconnects
// its handlers while the debounce they call through still exists.
QueuePersistence::~QueuePersistence() = default;

QCoro::Task<void> QueuePersistence::saveQueueProgress()
{
    std::optional<PlayQueue>& current = m_globals.queueController().queue();
    if (!current)
        co_return;
    QStringList ids;
    // Above maxSavedOrder songs the list stays empty, and so do the ids in the form stored below;
    // restoreQueue then relies on the order kept in the library.
    if (current->songs.size() <= maxSavedOrder) {
        for (const AudioInfo& song : current->songs)
            ids.append(song.id);
    }
    const std::weak_ptr<const int> alive = m_alive;
    QCoro::Task<void> ordering = m_library.saveQueueOrder(ids);
    co_await std::move(ordering);
    if (alive.expired())
        co_return;

    // The queue may have changed or gone while the order was written.
    std::optional<PlayQueue>& queue = m_globals.queueController().queue();
    if (!queue)
        co_return;
    // Read after the order is written, so the save holds the latest position. Without a player or
    // a position the queue keeps the one it had.
    const std::optional<milliseconds> position
        = m_globals.currentPlayer() ? m_globals.state().position() : std::nullopt;
    if (position) {
        queue->position = position->count();
        logDebug(u"保存播放进度"_s + QString::number(position->count()));
        const std::optional<AudioInfo> entry = queueCurrentSong(*queue);
        if (entry) {
            QCoro::Task<void> step = longAudioStep(*entry, *position);
            co_await std::move(step);
            if (alive.expired())
                co_return;
        }
    }
    // longAudioStep may have suspended too, so the queue is fetched once more instead of using the
    // earlier reference.
    const std::optional<PlayQueue>& saved = m_globals.queueController().queue();
    if (!saved)
        co_return;
    SavedPlayQueue form = savedQueueOf(*saved);
    if (saved->songs.size() <= maxSavedOrder) {
        for (const AudioInfo& song : saved->songs)
            form.songIds.append(song.id);
    }
    m_settings.storeSavedQueue(form);
}

// Stores the progress of the current song alone, without writing the queue.
QCoro::Task<void> QueuePersistence::storeLongAudioProgress()
{
    const std::optional<milliseconds> position
        = m_globals.currentPlayer() ? m_globals.state().position() : std::nullopt;
    const std::optional<AudioInfo> entry = m_globals.currentSong();
    if (!position || !entry)
        co_return;
    co_await longAudioStep(*entry, *position);
}

// Keeps or clears the progress of one song in its library row; short songs, the first 10 s and
// songs without a local row leave the row as it is.
QCoro::Task<void> QueuePersistence::longAudioStep(AudioInfo entry, milliseconds position)
{
    const bool enabled = m_settings.saveLongAudioProgress();
    if (!enabled)
        co_return;
    const qint64 d = duration_cast<seconds>(entry.duration).count();
    const int minMinutes = m_settings.longAudioMinDuration();
    // The song must be longer than the minimum: with 7 minutes, 420 s is refused and 421 s goes
    // on.
    if (qint64(minMinutes) * 60 >= d)
        co_return;
    const qint64 s = duration_cast<seconds>(position).count();
    if (s <= 10)
        co_return;
    const std::weak_ptr<const int> alive = m_alive;
    std::optional<LocalSongInfo> local = co_await m_library.findLocalSongInfo(entry.id);
    if (alive.expired() || !local)
        co_return;
    // The last minute counts as heard to the end. In a song of 3600 s, second 3540 leaves 60 s and
    // is stored; second 3541 leaves 59 s and clears the progress, so the song next starts from the
    // beginning.
    if (d - s > 59) {
        local->lastPlayProgress = s;
        logInfo(u"保存长音频播放进度："_s + QString::number(s));
    } else {
        local->lastPlayProgress.reset();
        logInfo(u"丢弃长音频播放进度"_s);
    }
    const QList<LocalSongInfo> infos { *local };
    QCoro::Task<void> saving = m_library.saveLocalSongInfos(infos);
    co_await std::move(saving);
    if (alive.expired())
        co_return;
    m_bus.fire(LocalSongsChangedEvent {});
}

// Touches the settings only; the queue in memory stays, and a later saveQueueProgress stores it
// again.
QCoro::Task<void> QueuePersistence::resetSavedQueue()
{
    m_settings.removeSavedQueue();
    co_return;
}

QCoro::Task<void> QueuePersistence::restoreQueue()
{
    const std::optional<SavedPlayQueue> saved = m_settings.savedQueue();
    // The same conditions as in restoredQueue, tested here before the library is queried.
    if (!saved || saved->effectiveIndices.isEmpty() || !saved->currentIndex || *saved->currentIndex < 0)
        co_return;
    SavedPlayQueue form = *saved;
    const std::weak_ptr<const int> alive = m_alive;
    QList<LibrarySong> rows;
    if (!form.songIds.isEmpty()) {
        rows = co_await m_library.findSongsByRowIds(form.songIds);
    } else {
        // A form saved before the ids were kept: the order column decides, and
        // only a complete set restores.
        rows = co_await m_library.loadSavedQueueSongs();
        // The play order refers to songs by their place in this list. With one row missing, the
        // rows after it would move up and the order would name the wrong songs.
        if (rows.size() != form.effectiveIndices.size()) {
            logInfo(u"上次播放队列歌曲数量："_s + QString::number(rows.size()));
            co_return;
        }
        for (const LibrarySong& row : rows)
            form.songIds.append(row.rowId);
    }
    if (alive.expired())
        co_return;
    std::optional<PlayQueue> queue = restoredQueue(form, rows);
    logInfo(u"上次播放队列歌曲数量："_s + QString::number(queue ? queue->songs.size() : 0));
    if (!queue)
        co_return;
    if (queue->songs.size() != form.songIds.size())
        logWarning(u"上次播放队列中有 "_s + QString::number(form.songIds.size() - queue->songs.size())
            + u" 首歌曲已不在资料库中"_s);
    QueueController& controller = m_globals.queueController();
    controller.setQueue(std::move(queue));
    // Started but not awaited, so the restore does not wait for the song details, and their
    // failure is logged separately.
    startTask(m_alive, controller.loadCurrentSongDetails(), {}, logFailureAs(u"加载当前歌曲信息失败: "_s));
    logInfo(u"播放列表恢复完成"_s);
}

QCoro::Task<void> QueuePersistence::restoreQueueAndPlayers(PlaybackStartup& startup)
{
    if (m_globals.playersReady())
        co_return;
    const std::weak_ptr<const int> alive = m_alive;
    m_globals.queueController();
    // A queue that cannot be restored must not keep the players from being created, so the error
    // ends here.
    try {
        co_await restoreQueue();
    } catch (...) {
        logError(u"恢复播放队列失败: "_s + describeError(std::current_exception()));
    }
    if (alive.expired())
        co_return;
    for (auto& [kind, player] : startup.createPlayers())
        m_globals.addPlayer(kind, std::move(player));
    // Set only after each player has been added, so whoever sees the flag finds them all.
    m_globals.setPlayersReady(true);
    startup.startPlayReporter();
    QCoro::Task<void> controls = startup.initMediaControls();
    co_await std::move(controls);
    if (alive.expired())
        co_return;
    // Comes last; the constructor handles an entry that is already current, so the restored song
    // is not missed.
    m_longAudio = std::make_unique<LongAudioProgress>(m_globals, m_library, m_settings, *this);
}
