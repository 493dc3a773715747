#include "browse/SongListController.h"

#include "browse/QueueWindow.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/ViewModelTask.h"
#include "playback/AudioInfo.h"
#include "playback/PlaybackState.h"
#include "shell/Scheduler.h"

#include <QHash>
#include <QSet>

#include <memory>

using namespace Qt::StringLiterals;

SongListController::SongListController(SongListContext context, PageInfo pageInfo, PlayMode playMode,
    std::optional<QList<SongListItem>> initialItems, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_loader(new SongListLoader(*m_context.source, std::move(pageInfo), this))
    , m_playMode(playMode)
{
    m_loader->onStateChanged = [this](LoadingState state) { onLoadingState(state); };
    m_loader->setRowMarks([this](const ListedSong& song) { return rowMarks(song); });
    if (PlaybackState* state = m_context.play.state) {
        connect(state, &PlaybackState::currentEntryChanged, this, &SongListController::refreshRowMarks);
        connect(state, &PlaybackState::playingChanged, this, &SongListController::refreshRowMarks);
    }
    if (EventBus* bus = m_context.bus) {
        m_subscriptions.push_back(bus->on<SongCachedEvent>([this](const SongCachedEvent& event) {
            m_onDisk.remove(event.songId);
            refreshRowMarks();
        }));
        m_subscriptions.push_back(
            bus->on<ServerCheckedEvent>([this](const ServerCheckedEvent&) { refreshRowMarks(); }));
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
        m_subscriptions.push_back(bus->on<LocalSongsChangedEvent>([this](const LocalSongsChangedEvent&) {
            m_onDisk.clear();
            startTask<QObject*, bool>(this, m_loader->reloadLoadedSongs(), [this](bool) { notifyLater(); });
        }));
        m_subscriptions.push_back(bus->on<SongsDeletedEvent>([this](const SongsDeletedEvent& event) {
            const QSet<QString> gone(event.songIds.begin(), event.songIds.end());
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
    m_subscriptions.clear();
    if (m_context.scheduler) {
        for (quint64 id : std::as_const(m_timers))
            m_context.scheduler->cancel(id);
    }
    if (m_multiSelect && m_context.setSelectionActionBar)
        m_context.setSelectionActionBar(nullptr);
}

void SongListController::onLoadingState(LoadingState state)
{
    m_loading = state == LoadingState::loading;
    notifyLater();
}

// Every change schedules its own notification; it is a delay, not a debounce.
void SongListController::notifyLater()
{
    if (!m_context.scheduler) {
        Q_EMIT changed();
        return;
    }
    auto id = std::make_shared<quint64>(0);
    *id = m_context.scheduler->schedule(notifyDelayMs, [this, id] {
        m_timers.removeOne(*id);
        Q_EMIT changed();
    });
    m_timers.append(*id);
}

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
    if (at < 0)
        return;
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
        markRows(m_selected, false);
        m_selected = {};
        Q_EMIT selectionChanged();
    }
    if (m_context.setSelectionActionBar)
        m_context.setSelectionActionBar(m_multiSelect ? actionBar : nullptr);
    Q_EMIT multiSelectChanged();
}

void SongListController::toggleSelectedIndex(int index)
{
    if (index < 0 || index >= m_loader->rowCount())
        return;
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
    if (!m_context.play.cachedOnDisk)
        return false;
    auto known = m_onDisk.constFind(song.rowId);
    if (known == m_onDisk.cend())
        known = m_onDisk.insert(song.rowId, m_context.play.cachedOnDisk(song));
    return *known;
}

SongRowMarks SongListController::rowMarks(const ListedSong& song) const
{
    SongRowMarks marks;
    const SongListPlayback& play = m_context.play;
    if (play.state && play.state->hasEntry() && play.currentQueueId && play.state->entryId() == song.rowId
        && play.currentQueueId() == songListQueueKey()) {
        marks.current = true;
        marks.playing = play.state->playing();
    }
    marks.available = !(play.offline && play.offline()) || cachedOnDisk(song);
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

QCoro::Task<std::optional<PlayQueue>> SongListController::buildPlayRequest(std::optional<int> index)
{
    QPointer<SongListController> self(this);
    const SongListPlayback play = m_context.play;
    SongListSource* source = m_context.source;
    if (play.enforceAudioCacheLimit) {
        QCoro::Task<void> trim = play.enforceAudioCacheLimit();
        co_await std::move(trim);
        if (!self)
            co_return std::nullopt;
    }
    const bool loadMore = m_loader->hasMore();
    const QList<ListedSong> loaded = m_loader->songs();
    if (loaded.isEmpty() && !loadMore)
        co_return std::nullopt;
    std::optional<ListedSong> start;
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
    if (loadMore && (shuffle || loaded.size() < queueSongLimit)) {
        if (play.showLoading)
            play.showLoading();
        std::optional<PagedList<SongListItem>> fetched;
        std::exception_ptr failure;
        try {
            fetched = co_await m_loader->fetchSourceSongs(1, queueSongLimit, shuffle);
        } catch (...) {
            failure = std::current_exception();
        }
        if (play.dismissLoading)
            play.dismissLoading();
        if (!self)
            co_return std::nullopt;
        // A failed fetch leaves the songs as they are loaded.
        if (fetched && !failure) {
            QList<ListedSong> batch;
            for (const SongListItem& item : std::as_const(fetched->items)) {
                if (const auto* song = std::get_if<LibrarySong>(&item)) {
                    batch.append(m_loader->listed(*song));
                    records.insert(song->rowId, *song);
                }
            }
            if (shuffle) {
                const bool holdsStart = start && std::any_of(batch.cbegin(), batch.cend(), [&](const ListedSong& s) {
                    return s.rowId == start->rowId;
                });
                if (start && !holdsStart)
                    batch.prepend(*start);
                songs = std::move(batch);
            } else {
                // The list shows the songs the queue gets, and pages on after them.
                m_loader->setSongListItems(std::move(fetched->items));
                songs = m_loader->songs();
            }
        }
    }
    const SongSourceSettings settings = source->settings();
    const bool excludeLong = play.excludeLongAudio && play.excludeLongAudio();
    const QueueWindow<ListedSong> window = queueWindow(std::move(songs), loaded, start, index.has_value(),
        !loadMore && shuffle, excludeLong, settings.longAudioMinMinutes, play.random);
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
    std::optional<int> chosenAt;
    infos.reserve(window.songs.size());
    entries.reserve(window.songs.size());
    for (int i = 0; i < window.songs.size(); ++i) {
        const ListedSong& listed = window.songs.at(i);
        const auto record = records.constFind(listed.rowId);
        // Gone from the library since it was listed.
        if (record == records.cend())
            continue;
        if (window.index == i)
            chosenAt = int(entries.size());
        LibrarySong song = *record;
        if (!song.localSongInfo)
            song.localSongInfo = LocalSongInfo { song.rowId, {}, {}, {}, {}, {}, {}, {} };
        infos.append(*song.localSongInfo);
        entries.append(songFromDbRow(song));
    }
    if (play.saveLocalSongInfos && !infos.isEmpty()) {
        QCoro::Task<void> save = play.saveLocalSongInfos(std::move(infos));
        co_await std::move(save);
        if (!self)
            co_return std::nullopt;
    }
    co_return PlayQueue(
        std::move(entries), index ? chosenAt : std::nullopt, {}, songListQueueKey(), m_playMode, 0, pageInfo());
}

QCoro::Task<void> SongListController::playSongList(std::optional<int> index)
{
    QPointer<SongListController> self(this);
    if (m_loader->rowCount() == 0)
        co_return;
    const SongListPlayback play = m_context.play;
    if (play.mayStream && pageInfo().type != u"local_music"_s) {
        QCoro::Task<bool> asked = play.mayStream();
        const bool allowed = co_await std::move(asked);
        if (!allowed || !self)
            co_return;
    }
    std::optional<PlayQueue> request = co_await buildPlayRequest(index);
    if (!self || !request || request->songs.isEmpty() || !play.playQueue)
        co_return;
    play.playQueue(std::move(*request));
}
