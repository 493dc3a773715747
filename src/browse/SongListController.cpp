#include "browse/SongListController.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/ViewModelTask.h"
#include "shell/Scheduler.h"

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
    if (EventBus* bus = m_context.bus) {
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
            startTask<QObject*, bool>(this, m_loader->reloadLoadedSongs(), [this](bool) { notifyLater(); });
        }));
        m_subscriptions.push_back(bus->on<SongsDeletedEvent>([this](const SongsDeletedEvent& event) {
            const QSet<QString> gone(event.songIds.begin(), event.songIds.end());
            for (int i = m_loader->rowCount() - 1; i >= 0; --i) {
                const auto* song = std::get_if<LibrarySong>(&m_loader->at(i).item);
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
        const auto* loaded = std::get_if<LibrarySong>(&row.item);
        return loaded && loaded->id == song.id;
    });
    if (at < 0)
        return;
    SongListRow row = m_loader->at(at);
    LibrarySong updated = song;
    // The event's copy may come without what only this device knows.
    if (!updated.localSongInfo)
        updated.localSongInfo = std::get<LibrarySong>(row.item).localSongInfo;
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
