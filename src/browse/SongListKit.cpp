/*
 * Turns what QML does on a song-list page into calls on that page's SongListController, through
 * one object for multi-select and one for row gestures. Both hold the controller by QPointer, so a
 * destroyed list turns their calls into no-ops. Tap and Enter share one decision that ends in
 * playing, selecting, opening a folder or nothing; double tap has its own check. The song menu
 * runs as a coroutine that looks up the full record, shows the sheet and may remove the song from
 * its playlist.
 */
#include "browse/SongListKit.h"

#include "browse/SongLists.h"
#include "core/Log.h"
#include "core/ViewModelTask.h"
#include "preferences/AppSettings.h"
#include "shell/RouteTable.h"
#include "shell/SongActions.h"

using namespace Qt::StringLiterals;

namespace {

// Parameters are taken by value because the coroutine outlives the caller's row reference. Each
// co_await may let the page go away, so the guarded pointers are tested again before their next
// use.
QCoro::Task<void> showSongMenu(QPointer<SongActions> actions, QPointer<SongListController> list,
    QPointer<PlaylistActions> playlists, QString rowId, bool removable)
{
    if (!actions || !list)
        co_return;
    const std::optional<LibrarySong> song = co_await list->findSong(rowId);
    if (!song || !actions)
        co_return;
    const QVariantMap properties { { u"song"_s, QVariant::fromValue(*song) }, { u"showRemove"_s, removable } };
    const std::optional<QVariant> choice = co_await actions->showPanel(u"SongActionSheet"_s, properties, false);
    // A sheet closed without a choice ends here, as does any choice but removal; nothing else is
    // handled after the sheet.
    if (!choice || choice->value<PopupMenuType>() != PopupMenuType::removeFromSongList || !playlists || !list)
        co_return;
    logInfo(u"从歌单移除歌曲："_s + song->id);
    // Copied, since pageInfo() returns a reference into the loader, which may be gone before the
    // removal finishes.
    const PageInfo page = list->pageInfo();
    const QStringList rowIds { rowId };
    co_await playlists->removeSongsFromPlaylist(page.id, page.pageTitle, rowIds, song->title);
}

} // namespace

SongSelection::SongSelection(QObject* parent)
    : QObject(parent)
{
}

void SongSelection::setList(SongListController* list)
{
    if (m_list == list)
        return;
    // Without this the former list would go on raising this object's signals.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    if (list) {
        connect(list, &SongListController::multiSelectChanged, this, &SongSelection::changed);
        connect(list, &SongListController::selectionChanged, this, &SongSelection::changed);
        // All of them selected is no longer so once more rows came.
        connect(list->songs(), &ListModelBase::countChanged, this, &SongSelection::changed);
    }
    // Sent for a null list too, so bindings fall back to no actions, a count of 0 and an inactive
    // mode.
    Q_EMIT listChanged();
    Q_EMIT changed();
}

bool SongSelection::allSelected() const
{
    // The row test keeps an empty list, where 0 equals 0, from counting as all selected. With 50
    // of 50 rows selected this is true; when 50 more load, 50 of 100 makes it false.
    return m_list && m_list->loader().rowCount() > 0 && m_list->selectedCount() == m_list->loader().rowCount();
}

void SongSelection::setBar(QObject* bar)
{
    if (m_bar == bar)
        return;
    m_bar = bar;
    Q_EMIT barChanged();
}

void SongSelection::toggle()
{
    // The bar is handed over only on entering; leaving passes null.
    if (m_list)
        m_list->toggleMultiSelect(m_list->multiSelect() ? nullptr : m_bar.data());
}

void SongSelection::selectAll()
{
    if (m_list)
        m_list->toggleSelectAll();
}

void SongSelection::run(const QString& key)
{
    if (m_list)
        m_list->runSelectionAction(key);
}

void SongSelection::leave()
{
    // The controller only offers a toggle, so without the mode check leaving would switch
    // multi-select on.
    if (m_list && m_list->multiSelect())
        m_list->toggleMultiSelect(nullptr);
}

SongRowActions::SongRowActions(SongRowTaps taps, QObject* parent)
    : QObject(parent)
    , m_taps(taps)
{
}

void SongRowActions::setList(SongListController* list, SongLists* lists)
{
    m_list = list;
    m_lists = lists;
}

bool SongRowActions::doubleClickToPlay() const
{
    if (m_taps != SongRowTaps::asSongsPage || !m_lists)
        return false;
    const AppSettings* settings = m_lists->services().settings;
    return settings && settings->personalizationSettings.doubleClickToPlay;
}

void SongRowActions::tap(int index)
{
    choose(index, false);
}

void SongRowActions::doubleTap(int index)
{
    // Where a single tap already plays, a double tap is ignored, so the song isn't started again.
    if (!m_list || !doubleClickToPlay() || m_list->multiSelect() || index < 0 || index >= m_list->loader().rowCount())
        return;
    const SongListRow& row = m_list->loader().at(index);
    if (std::holds_alternative<ListedSong>(row.item) && row.marks.available)
        play(index);
}

// The keyboard has no double press: Enter plays (or selects) even where a
// single tap waits for the second one.
void SongRowActions::activate(int index)
{
    choose(index, true);
}

// With double-click play on and multi-select off, tap(3) on an available song does nothing here,
// while activate(3) plays it.
void SongRowActions::choose(int index, bool byKey)
{
    if (!m_list || index < 0 || index >= m_list->loader().rowCount())
        return;
    const SongListRow& row = m_list->loader().at(index);
    // Comes before the folder and availability checks, so those never hold back a row in this
    // mode.
    if (m_taps == SongRowTaps::atOnce) {
        if (m_list->multiSelect())
            m_list->toggleSelectedIndex(index);
        else
            play(index);
        return;
    }
    if (!std::holds_alternative<ListedSong>(row.item)) {
        // A folder opens; not while songs are being selected.
        if (!m_list->multiSelect())
            openFolder(index);
        return;
    }
    // Stops selecting as well as playing.
    if (!row.marks.available)
        return;
    if (m_list->multiSelect())
        m_list->toggleSelectedIndex(index);
    else if (byKey || !doubleClickToPlay())
        play(index);
}

void SongRowActions::play(int index)
{
    if (m_list)
        startTask(m_list.data(), m_list->playSongList(index), u"播放歌曲列表失败："_s);
}

void SongRowActions::openMenu(int index)
{
    if (!m_list || index < 0 || index >= m_list->loader().rowCount())
        return;
    const auto* song = std::get_if<ListedSong>(&m_list->loader().at(index).item);
    if (!song)
        return;
    // With no lists object the playlist pointer is null: the sheet still opens, but choosing
    // removal does nothing.
    startTask(this,
        showSongMenu(m_actions, m_list, m_lists ? m_lists->playlists() : nullptr, song->rowId,
            m_list->loader().rowOptions().removable),
        u"歌曲菜单失败："_s);
}

void SongRowActions::openFolder(int index)
{
    // Needs an index already checked and a folder row, as choose() ensures; std::get throws on
    // another kind.
    const auto& folder = std::get<LibraryFolder>(m_list->loader().at(index).item);
    if (!m_actions || !folder.id)
        return;
    PageInfo info;
    info.type = u"folder"_s;
    info.pageTitle = folder.folderName;
    info.id = *folder.id;
    QList<std::pair<QString, QString>> query;
    // Kept in a local so both iterators belong to the same container.
    const auto pairs = info.toQuery();
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        query.append({ it.key(), it.value() });
    m_actions->pushRoute(buildLocation(u"/songs"_s, query));
}
