/*
 * Runs one list of songs: paging, row marks, multi-select, the actions on selected songs, and
 * playing. The loader holds the rows; this class reads and changes them by index, and playback
 * signals and bus events lead to fresh marks, replaced rows or a reload. Playing goes from
 * playSongList through buildPlayRequest to the playback control, with full records read from the
 * source. The selection is a list of row indices shared by the toggles and the actions. Many steps
 * wait inside coroutines, so the controller is checked for being alive before its members are used
 * again.
 */
#include "browse/SongListController.h"

#include "browse/CurrentServerCalls.h"
#include "browse/QueueWindow.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/repository/LibraryRepository.h"
#include "playback/AudioInfo.h"
#include "playback/PlaybackState.h"
#include "preferences/AppSettings.h"
#include "shell/Scheduler.h"

#include <QColor>
#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <memory>

using namespace Qt::StringLiterals;

SongListController::SongListController(SongListContext context, PageInfo pageInfo, PlayMode playMode,
    std::optional<QList<SongListItem>> initialItems, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_loader(new SongListLoader(*m_context.source, std::move(pageInfo), this))
    , m_selectionActions(new RowListModel<QString>({ { "key", [](const QString& key) { return key; } } }, this))
    , m_playMode(playMode)
{
    m_selectionActions->appendRows(selectionActionKeys());
    // The loader gets its callbacks before any items or paging, so the first rows already carry
    // marks and the first loading state is heard.
    m_loader->onStateChanged = [this](LoadingState state) { onLoadingState(state); };
    m_loader->setRowMarks([this](const ListedSong& song) { return rowMarks(song); });
    PlaybackState* state = &m_context.playback.state();
    // The marks depend on which entry is current and whether it plays, so either change has to
    // refresh them.
    connect(state, &PlaybackState::currentEntryChanged, this, &SongListController::refreshRowMarks);
    connect(state, &PlaybackState::playingChanged, this, &SongListController::refreshRowMarks);
    if (EventBus* bus = m_context.bus) {
        // The remembered answer goes before the marks are refreshed; in the other order rowMarks
        // would still read the old one.
        m_subscriptions.push_back(bus->on<SongCachedEvent>([this](const SongCachedEvent& event) {
            m_onDisk.remove(event.songId);
            refreshRowMarks();
        }));
        m_subscriptions.push_back(
            bus->on<ServerCheckedEvent>([this](const ServerCheckedEvent&) { refreshRowMarks(); }));
        // The event may carry one song, a list of songs or both, and null pointers among them are
        // skipped.
        m_subscriptions.push_back(bus->on<SongUpdatedEvent>([this](const SongUpdatedEvent& event) {
            if (event.song)
                replaceUpdatedSong(*event.song);
            if (event.songs) {
                for (const std::shared_ptr<LibrarySong>& song : *event.songs) {
                    if (song)
                        replaceUpdatedSong(*song);
                }
            }
        }));
        m_subscriptions.push_back(bus->on<RouteChangedEvent>([this](const RouteChangedEvent&) {
            if (m_multiSelect)
                toggleMultiSelect(nullptr);
        }));
        // Files may have come or gone for any song, so all remembered disk answers are dropped
        // before the rows are read again.
        m_subscriptions.push_back(bus->on<LocalSongsChangedEvent>([this](const LocalSongsChangedEvent&) {
            m_onDisk.clear();
            startTask<QObject*, bool>(this, m_loader->reloadLoadedSongs(), [this](bool) { notifyLater(); });
        }));
        m_subscriptions.push_back(bus->on<SongsDeletedEvent>([this](const SongsDeletedEvent& event) {
            const QSet<QString> gone(event.songIds.begin(), event.songIds.end());
            // Goes from the last row to the first because removing a row shifts those behind it:
            // going forward, removing row 2 would move row 3 into its place and the loop would
            // pass over it.
            for (int i = m_loader->rowCount() - 1; i >= 0; --i) {
                const auto* song = std::get_if<ListedSong>(&m_loader->at(i).item);
                if (song && gone.contains(song->id))
                    m_loader->removeRow(i);
            }
            if (!m_selected.isEmpty()) {
                m_selected.clear();
                Q_EMIT selectionChanged();
            }
        }));
        m_subscriptions.push_back(bus->on<LibraryReloadEvent>([this](const LibraryReloadEvent&) {
            startTask<QObject*, bool>(this, m_loader->reloadFromStart(), [](bool) {});
        }));
    }
    // Items handed in are shown at once and not fetched again. Otherwise the first load waits for
    // firstLoadDelayMs on the scheduler; with neither items nor a scheduler, the constructor
    // starts no load.
    if (initialItems) {
        m_loader->setSongListItems(std::move(*initialItems));
        m_loader->startPaging();
    } else if (m_context.scheduler) {
        m_timers.append(m_context.scheduler->schedule(firstLoadDelayMs, [this] {
            m_loader->startPaging();
            startTask<QObject*, bool>(this, m_loader->reloadFromStart(), [](bool) {});
        }));
    }
}

SongListController::~SongListController()
{
    // The handlers and timers capture this, so they are dropped and cancelled before the members
    // they use are destroyed.
    m_subscriptions.clear();
    if (m_context.scheduler) {
        for (quint64 id : std::as_const(m_timers))
            m_context.scheduler->cancel(id);
    }
    // The selection bar is shown through the frame, not by this object, so it has to be taken down
    // here.
    if (m_multiSelect)
        m_context.frame.showSelectionBar(nullptr);
}

void SongListController::onLoadingState(LoadingState state)
{
    m_loading = state == LoadingState::loading;
    notifyLater();
}

// Every change schedules its own notification; it is a delay, not a debounce.
void SongListController::notifyLater()
{
    // Without a scheduler the signal is sent at once, inside the call that caused it.
    if (!m_context.scheduler) {
        Q_EMIT changed();
        return;
    }
    // The callback must take its own id off m_timers, but the id is known only after schedule
    // returns; the shared value carries it over. This relies on the scheduler running the callback
    // later, not inside schedule.
    auto id = std::make_shared<quint64>(0);
    *id = m_context.scheduler->schedule(notifyDelayMs, [this, id] {
        m_timers.removeOne(*id);
        Q_EMIT changed();
    });
    m_timers.append(*id);
}

// Type "album" with id "42" gives "album=42", and a page without an id gives just its type.
// buildPlayRequest stores this key in the queue and rowMarks compares against it, so both must use
// this method.
QString SongListController::songListQueueKey() const
{
    const PageInfo& info = pageInfo();
    return info.id.isEmpty() ? info.type : info.type + u"="_s + info.id;
}

void SongListController::replaceUpdatedSong(const LibrarySong& song)
{
    const int at = m_loader->indexWhere([&](const SongListRow& row) {
        const auto* loaded = std::get_if<ListedSong>(&row.item);
        return loaded && loaded->id == song.id;
    });
    // Updates go out to every open list; one that does not hold the song ignores it.
    if (at < 0)
        return;
    // Working on a copy of the row keeps what is not part of the song, such as whether it is
    // selected.
    SongListRow row = m_loader->at(at);
    ListedSong updated = m_loader->listed(song);
    // The event's copy may come without what only this device knows.
    if (!song.localSongInfo) {
        const ListedSong& old = std::get<ListedSong>(row.item);
        updated.localInfo = old.localInfo;
        updated.cachedFilePath = old.cachedFilePath;
        updated.fileSize = old.fileSize;
    }
    row.item = std::move(updated);
    m_loader->setRow(at, std::move(row));
    Q_EMIT changed();
}

void SongListController::markRows(const QList<int>& indices, bool selected)
{
    for (int index : indices) {
        // Indices may be out of range when rows have gone since they were selected. Rows already
        // in the wanted state are not written again.
        if (index < 0 || index >= m_loader->rowCount() || m_loader->at(index).selected == selected)
            continue;
        SongListRow row = m_loader->at(index);
        row.selected = selected;
        m_loader->setRow(index, std::move(row));
    }
}

void SongListController::toggleMultiSelect(QObject* actionBar)
{
    m_multiSelect = !m_multiSelect;
    if (!m_multiSelect) {
        // The rows are unmarked while m_selected still names them; cleared first, there would be
        // nothing left to unmark.
        markRows(m_selected, false);
        m_selected = {};
        Q_EMIT selectionChanged();
    }
    // The action bar matters only when multi-select is switched on, so callers that end it pass
    // null.
    m_context.frame.showSelectionBar(m_multiSelect ? actionBar : nullptr);
    Q_EMIT multiSelectChanged();
}

void SongListController::toggleSelectedIndex(int index)
{
    if (index < 0 || index >= m_loader->rowCount())
        return;
    // Read before the list changes, since the row's new mark is the opposite of this old state.
    // New indices go to the end, so m_selected keeps the order of selection.
    const bool selected = m_selected.contains(index);
    if (selected)
        m_selected.removeOne(index);
    else
        m_selected.append(index);
    markRows({ index }, !selected);
    Q_EMIT selectionChanged();
}

void SongListController::toggleSelectAll()
{
    const int count = m_loader->rowCount();
    // With 50 loaded rows, 50 selected clears the selection and 49 selects all 50. Rows not yet
    // loaded do not count here; selectWholeListWhenAllSelected brings them in for the actions that
    // need them.
    if (m_selected.size() == count) {
        markRows(m_selected, false);
        m_selected = {};
    } else {
        QList<int> all;
        all.reserve(count);
        for (int i = 0; i < count; ++i)
            all.append(i);
        m_selected = all;
        markRows(all, true);
    }
    Q_EMIT selectionChanged();
}

bool SongListController::cachedOnDisk(const ListedSong& song) const
{
    // Marks are worked out row by row on each refresh, so the answer from the files is remembered
    // per row id. It stays until an event drops it, so new code that adds or deletes files must
    // send one.
    auto known = m_onDisk.constFind(song.rowId);
    if (known == m_onDisk.cend())
        known = m_onDisk.insert(song.rowId, m_context.files.onDisk(song));
    return *known;
}

SongRowMarks SongListController::rowMarks(const ListedSong& song) const
{
    SongRowMarks marks;
    PlaybackControl& playback = m_context.playback;
    const PlaybackState& state = playback.state();
    // The queue key is compared too, so a song that is playing from another list is not marked as
    // current in this one.
    if (state.hasEntry() && state.entryId() == song.rowId && playback.currentQueueId() == songListQueueKey()) {
        marks.current = true;
        marks.playing = state.playing();
    }
    // Offline, only songs on disk can be played. Online the disk is not asked at all, because the
    // first condition already decides.
    marks.available = !m_context.connectivity.offline() || cachedOnDisk(song);
    return marks;
}

void SongListController::refreshRowMarks()
{
    m_loader->refreshRowMarks();
}

QCoro::Task<std::optional<LibrarySong>> SongListController::findSong(QString rowId)
{
    QCoro::Task<QList<LibrarySong>> read = m_context.source->findSongs({ rowId });
    const QList<LibrarySong> found = co_await std::move(read);
    if (found.isEmpty())
        co_return std::nullopt;
    co_return found.first();
}

// Works in stages: trim the cache, pick the start song, fetch more songs if needed, cut the
// queue's window, read the missing records, save the local infos and build the queue. Returns none
// when the list is gone after a wait or has nothing to play.
QCoro::Task<std::optional<PlayQueue>> SongListController::buildPlayRequest(std::optional<int> index)
{
    QPointer<SongListController> self(this);
    // The services outlive the list; the list may go at any wait.
    UserPrompts& prompts = m_context.prompts;
    CurrentLibrary& library = m_context.library;
    AppSettings* appSettings = m_context.settings;
    const QueueRandom random = m_context.random;
    SongListSource* source = m_context.source;
    {
        QCoro::Task<void> trim = m_context.files.enforceCacheLimit();
        co_await std::move(trim);
        if (!self)
            co_return std::nullopt;
    }
    // Rows are read only after the wait above, which may have changed them.
    const bool loadMore = m_loader->hasMore();
    const QList<ListedSong> loaded = m_loader->songs();
    if (loaded.isEmpty() && !loadMore)
        co_return std::nullopt;
    std::optional<ListedSong> start;
    // The index may be outdated, and a row need not hold a song. In both cases the first loaded
    // song is the start instead.
    if (index && *index >= 0 && *index < m_loader->rowCount()) {
        if (const auto* chosen = std::get_if<ListedSong>(&m_loader->at(*index).item))
            start = *chosen;
    }
    if (!start && !loaded.isEmpty())
        start = loaded.first();
    const bool shuffle = m_playMode == PlayMode::shuffle;
    QList<ListedSong> songs = loaded;
    // The full records a fetch brought; the other queued songs are read from
    // the library, since the rows keep only what they show.
    QHash<QString, LibrarySong> records;
    // A fully loaded list needs no fetch. Otherwise playing in order fetches only when fewer than
    // queueSongLimit songs are loaded, while shuffle always does, because the loaded rows are just
    // a part of the list.
    if (loadMore && (shuffle || loaded.size() < queueSongLimit)) {
        prompts.showLoading();
        std::optional<PagedList<SongListItem>> fetched;
        std::exception_ptr failure;
        try {
            fetched = co_await m_loader->fetchSourceSongs(1, queueSongLimit, shuffle);
        } catch (...) {
            // Unlike in the selection actions, the exception is not thrown on: playing goes ahead
            // with the songs at hand.
            failure = std::current_exception();
        }
        prompts.dismissLoading();
        if (!self)
            co_return std::nullopt;
        // A failed fetch leaves the songs as they are loaded.
        if (fetched && !failure) {
            QList<ListedSong> batch;
            for (const SongListItem& item : std::as_const(fetched->items)) {
                if (const auto* song = std::get_if<LibrarySong>(&item)) {
                    batch.append(m_loader->listed(*song));
                    // Copied before the fetched items are moved into the loader below; afterwards
                    // they could not be read.
                    records.insert(song->rowId, *song);
                }
            }
            if (shuffle) {
                // A shuffled batch need not contain the song that was chosen, so it is put in
                // front when missing. The shown rows stay as they are in shuffle mode.
                const bool holdsStart = start && std::any_of(batch.cbegin(), batch.cend(), [&](const ListedSong& s) {
                    return s.rowId == start->rowId;
                });
                if (start && !holdsStart)
                    batch.prepend(*start);
                songs = std::move(batch);
            } else {
                // The list shows the songs the queue gets, and pages on after them.
                m_loader->setSongListItems(std::move(fetched->items));
                // Taken from the loader again, since the fetched items have been moved into it.
                songs = m_loader->songs();
            }
        }
    }
    const SongSourceSettings settings = source->settings();
    const bool excludeLong = appSettings && appSettings->playerSettings.excludeLongAudio;
    // The shuffle flag is true only for a list that was fully loaded; with more to load, the fetch
    // itself was asked with shuffle on.
    const QueueWindow<ListedSong> window = queueWindow(std::move(songs), loaded, start, index.has_value(),
        !loadMore && shuffle, excludeLong, settings.longAudioMinMinutes, random);
    // Collects the songs no fetch brought, for example all of them when the list was already
    // complete, and reads them in one call.
    QStringList unread;
    for (const ListedSong& song : window.songs) {
        if (!records.contains(song.rowId))
            unread.append(song.rowId);
    }
    if (!unread.isEmpty()) {
        QCoro::Task<QList<LibrarySong>> read = source->findSongs(std::move(unread));
        const QList<LibrarySong> found = co_await std::move(read);
        if (!self)
            co_return std::nullopt;
        for (const LibrarySong& song : found)
            records.insert(song.rowId, song);
    }
    QList<LocalSongInfo> infos;
    QList<AudioInfo> entries;
    // Positions can shift, since songs without a record are skipped below. With window index 3 and
    // song 1 missing, two entries precede the chosen song and its place is 2.
    std::optional<int> chosenAt;
    infos.reserve(window.songs.size());
    entries.reserve(window.songs.size());
    for (int i = 0; i < window.songs.size(); ++i) {
        const ListedSong& listed = window.songs.at(i);
        const auto record = records.constFind(listed.rowId);
        // Gone from the library since it was listed.
        if (record == records.cend())
            continue;
        // Stands after the skip, so chosenAt stays empty when the chosen song itself is gone.
        if (window.index == i)
            chosenAt = int(entries.size());
        LibrarySong song = *record;
        // Gives each queued song an info to save, even if it holds no more than the row id.
        if (!song.localSongInfo)
            song.localSongInfo = LocalSongInfo { song.rowId, {}, {}, {}, {}, {}, {}, {} };
        infos.append(*song.localSongInfo);
        entries.append(songFromDbRow(song));
    }
    // The infos are saved before the queue is handed out. Without a repository this step is
    // skipped and the queue is still built.
    if (LibraryRepository* repository = library.repository(); repository && !infos.isEmpty()) {
        QCoro::Task<void> save = repository->saveLocalSongInfos(std::move(infos));
        co_await std::move(save);
        if (!self)
            co_return std::nullopt;
    }
    // Without an index from the caller the queue names no chosen song, even though a start song
    // was used to cut the window.
    co_return PlayQueue(
        std::move(entries), index ? chosenAt : std::nullopt, {}, songListQueueKey(), m_playMode, 0, pageInfo());
}

QCoro::Task<void> SongListController::playSongList(std::optional<int> index)
{
    QPointer<SongListController> self(this);
    if (m_loader->rowCount() == 0)
        co_return;
    PlaybackControl& playback = m_context.playback;
    // Local music is not streamed, so the question about streaming is left out for that page.
    if (pageInfo().type != u"local_music"_s) {
        QCoro::Task<bool> asked = mayStreamOn(m_context.settings, m_context.connectivity, m_context.prompts);
        const bool allowed = co_await std::move(asked);
        if (!allowed || !self)
            co_return;
    }
    std::optional<PlayQueue> request = co_await buildPlayRequest(index);
    // The request is none when there was nothing to play, and it may hold no songs when all
    // records were gone; the running playback is then left alone.
    if (!self || !request || request->songs.isEmpty())
        co_return;
    playback.playQueue(std::move(*request));
}

bool SongListController::refusedEmptySelection()
{
    // True means the caller must stop, after the user has been told to select something.
    if (!m_selected.isEmpty())
        return false;
    m_context.prompts.showTextToast(QCoreApplication::translate("SongListController", "Please select"));
    return true;
}

void SongListController::endMultiSelect()
{
    // toggleMultiSelect would switch the mode on if it were already off, for example after a route
    // change during a wait.
    if (m_multiSelect)
        toggleMultiSelect(nullptr);
}

QStringList SongListController::selectionActionKeys() const
{
    QStringList keys { u"download"_s, u"deleteFiles"_s, u"addToPlaylist"_s };
    // A smart playlist is the server's query: nothing can be taken off it.
    if (m_loader->rowOptions().removable)
        keys.append(u"removeFromPlaylist"_s);
    keys.append(u"unstar"_s);
    return keys;
}

void SongListController::runSelectionAction(const QString& key)
{
    // A key that is not offered does nothing, such as removeFromPlaylist on a list whose rows
    // cannot be removed. This check also lets the last branch below stand for unstar alone.
    if (!m_multiSelect || !selectionActionKeys().contains(key))
        return;
    if (key == u"download"_s)
        startTask(this, downloadSelected(), u"下载所选歌曲失败："_s);
    else if (key == u"deleteFiles"_s)
        startTask(this, deleteSelectedFiles(), u"删除所选文件失败："_s);
    else if (key == u"addToPlaylist"_s)
        startTask(this, addSelectedToPlaylist(), u"添加所选歌曲到歌单失败："_s);
    else if (key == u"removeFromPlaylist"_s)
        startTask(this, removeSelectedFromPlaylist(), u"从歌单移除所选歌曲失败："_s);
    else
        startTask(this, removeSelectedFromFavorites(), u"取消收藏所选歌曲失败："_s);
}

QCoro::Task<QList<LibrarySong>> SongListController::selectedSongs()
{
    // Row ids are gathered before the wait, because afterwards the selection and the indices may
    // have changed.
    QStringList rowIds;
    for (int index : std::as_const(m_selected)) {
        if (index < 0 || index >= m_loader->rowCount())
            continue;
        if (const auto* song = std::get_if<ListedSong>(&m_loader->at(index).item))
            rowIds.append(song->rowId);
    }
    // Held in the coroutine so that a shared source stays alive until the read ends, even if the
    // controller goes first.
    std::shared_ptr<SongListSource> keep = m_context.sharedSource;
    SongListSource* source = m_context.source;
    if (!source || rowIds.isEmpty())
        co_return {};
    QCoro::Task<QList<LibrarySong>> reading = source->findSongs(rowIds);
    const QList<LibrarySong> found = co_await std::move(reading);
    // The result follows the order of selection, whatever order the source answers in, and songs
    // the source no longer finds are left out.
    QHash<QString, LibrarySong> byRow;
    for (const LibrarySong& song : found)
        byRow.insert(song.rowId, song);
    QList<LibrarySong> ordered;
    for (const QString& rowId : std::as_const(rowIds)) {
        if (byRow.contains(rowId))
            ordered.append(byRow.value(rowId));
    }
    co_return ordered;
}

QCoro::Task<void> SongListController::selectWholeListWhenAllSelected()
{
    QPointer<SongListController> self(this);
    // With 100 of 250 songs loaded and all 100 selected, the rest is loaded and 250 are selected.
    // With 99 selected the user has made a choice, and nothing is loaded.
    if (m_selected.size() != m_loader->rowCount() || !m_loader->hasMore())
        co_return;
    UserPrompts& prompts = m_context.prompts;
    prompts.showLoading();
    std::exception_ptr failure;
    try {
        co_await m_loader->loadWholeList();
    } catch (...) {
        failure = std::current_exception();
    }
    // The sheet or dialog that follows is the user's next step: the toast goes first.
    prompts.dismissLoading();
    // Thrown on only after the prompt is gone, and before any member is used, so it needs no check
    // of self. The calling action then ends as well.
    if (failure)
        std::rethrow_exception(failure);
    // Multi-select may have ended while the list loaded; selecting rows then would leave marks
    // without a selection bar.
    if (!self || !m_multiSelect)
        co_return;
    QList<int> all;
    for (int i = 0; i < m_loader->rowCount(); ++i)
        all.append(i);
    m_selected = all;
    markRows(all, true);
    Q_EMIT selectionChanged();
}

QCoro::Task<void> SongListController::removeSelectedFromFavorites()
{
    QPointer<SongListController> self(this);
    if (refusedEmptySelection())
        co_return;
    UserPrompts& prompts = m_context.prompts;
    SongListEdits& edits = m_context.edits;
    // Takes just starred songs, each id once, and only from rows already loaded: this action does
    // not load the rest of the list.
    QStringList ids;
    for (int index : std::as_const(m_selected)) {
        if (index < 0 || index >= m_loader->rowCount())
            continue;
        const auto* song = std::get_if<ListedSong>(&m_loader->at(index).item);
        if (song && song->starred && !ids.contains(song->id))
            ids.append(song->id);
    }
    if (!m_context.connectivity.networkUsable()) {
        prompts.showTextToast(
            QCoreApplication::translate("SongListController", "Currently in offline mode, operation not allowed"));
        co_return;
    }
    // None of the selected songs is a favorite, so there is nothing to ask; the selection stays.
    if (ids.isEmpty())
        co_return;
    // The title comes from the first matching song in list order, which need not be the one
    // selected first.
    QString name;
    for (const ListedSong& song : m_loader->songs()) {
        if (ids.contains(song.id)) {
            name = song.title;
            break;
        }
    }
    if (ids.size() >= 2) {
        name += QCoreApplication::translate("SongListController", " and %n more songs", nullptr, int(ids.size()));
    }
    const QVariantMap question { { u"dialogTitle"_s, QCoreApplication::translate("SongListController", "Tips") },
        { u"text"_s,
            QCoreApplication::translate("SongListController", "Are you sure you want to remove %1 from favorites?")
                .arg(name) },
        { u"confirmText"_s, QCoreApplication::translate("SongListController", "Confirm") },
        { u"confirmColor"_s, QColor(0xE5, 0x39, 0x35) } };
    const std::optional<QVariant> answer = co_await prompts.showPanel(u"ConfirmQuestion"_s, question, true);
    if (!self)
        co_return;
    // Multi-select ends whether the user confirms or not. The ids were copied above, so clearing
    // the selection does not affect the removal.
    endMultiSelect();
    if (!answer || !answer->toBool())
        co_return;
    prompts.showLoading();
    // From here the work uses local values only, so the favorites are removed even if the list
    // closes meanwhile.
    std::exception_ptr failure;
    try {
        co_await edits.unstarSongs(ids);
    } catch (...) {
        failure = std::current_exception();
    }
    prompts.dismissLoading();
    if (failure)
        std::rethrow_exception(failure);
    // Every open list rereads its rows: a favourites list drops the songs.
    if (self && m_context.bus)
        m_context.bus->fire(LocalSongsChangedEvent {});
}

QCoro::Task<void> SongListController::addSelectedToPlaylist()
{
    QPointer<SongListController> self(this);
    if (refusedEmptySelection())
        co_return;
    UserPrompts& prompts = m_context.prompts;
    // May load the rest of the list and widen the selection, so the ids are gathered after it.
    co_await selectWholeListWhenAllSelected();
    if (!self)
        co_return;
    QStringList ids;
    for (int index : std::as_const(m_selected)) {
        if (index < 0 || index >= m_loader->rowCount())
            continue;
        if (const auto* song = std::get_if<ListedSong>(&m_loader->at(index).item))
            ids.append(song->id);
    }
    // Rows that hold no song give no ids, and then no sheet is opened. Otherwise the selection
    // stays until the sheet is closed.
    if (!ids.isEmpty()) {
        const QVariantMap properties { { u"songIds"_s, ids } };
        co_await prompts.showPanel(u"AddToPlaylistSheet"_s, properties, false);
    }
    if (self)
        endMultiSelect();
}

QCoro::Task<void> SongListController::removeSelectedFromPlaylist()
{
    QPointer<SongListController> self(this);
    if (refusedEmptySelection())
        co_return;
    co_await selectWholeListWhenAllSelected();
    if (!self)
        co_return;
    // Row ids are passed here, unlike the server ids that addSelectedToPlaylist hands to its
    // sheet.
    QStringList rowIds;
    QString firstTitle;
    for (int index : std::as_const(m_selected)) {
        if (index < 0 || index >= m_loader->rowCount())
            continue;
        if (const auto* song = std::get_if<ListedSong>(&m_loader->at(index).item)) {
            // Tested before the append, so the title kept is that of the first selected song.
            if (rowIds.isEmpty())
                firstTitle = song->title;
            rowIds.append(song->rowId);
        }
    }
    // A copy, so the page's id and title stay valid during the wait below.
    const PageInfo info = pageInfo();
    if (!rowIds.isEmpty())
        co_await m_context.edits.removeFromPlaylist(info.id, info.pageTitle, rowIds, firstTitle);
    if (self)
        endMultiSelect();
}

// The panel's name is taken by value because it is used after a wait, when a caller's string might
// be gone. The last argument is passed on to showPanel and tells a dialog from a sheet.
QCoro::Task<void> SongListController::showSelectedSongsPanel(QString view, bool asDialog)
{
    QPointer<SongListController> self(this);
    if (refusedEmptySelection())
        co_return;
    UserPrompts& prompts = m_context.prompts;
    // Full records are read here, since the rows keep less than that. Only loaded rows take part,
    // even when all of them are selected.
    const QList<LibrarySong> songs = co_await selectedSongs();
    if (!self)
        co_return;
    if (!songs.isEmpty()) {
        QVariantList list;
        for (const LibrarySong& song : songs)
            list.append(QVariant::fromValue(song));
        const QVariantMap properties { { u"songs"_s, list } };
        co_await prompts.showPanel(view, properties, asDialog);
    }
    // Runs also when no records were found, so the mode ends without a panel in that case.
    if (self)
        endMultiSelect();
}

QCoro::Task<void> SongListController::deleteSelectedFiles()
{
    co_await showSelectedSongsPanel(u"DeleteLocalFilesDialog"_s, true);
}

QCoro::Task<void> SongListController::downloadSelected()
{
    co_await showSelectedSongsPanel(u"DownloadSettingsDialog"_s, false);
}
