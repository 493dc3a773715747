/*
 * Holds a private order of playlists that drags rearrange row by row and that is saved as a whole
 * when a drag ends. The rows are filled once, as soon as the component is complete and a playlist
 * source is set, whichever comes last. Callers name rows by row id, not by index. Saving needs the
 * actions object; without it the new order lives only in this model.
 */
#include "browse/PlaylistReorderModel.h"

#include "browse/PlaylistActions.h"
#include "core/ViewModelTask.h"
#include "shell/AppViewModels.h"

#include <QDebug>

using namespace Qt::StringLiterals;

PlaylistReorderModel::PlaylistReorderModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void PlaylistReorderModel::setPlaylists(PlaylistsViewModel* playlists)
{
    if (m_playlists == playlists)
        return;
    m_playlists = playlists;
    Q_EMIT sourcesChanged();
    take();
}

void PlaylistReorderModel::setActions(PlaylistActions* actions)
{
    if (m_actions == actions)
        return;
    m_actions = actions;
    Q_EMIT sourcesChanged();
}

void PlaylistReorderModel::componentComplete()
{
    m_complete = true;
    take();
}

void PlaylistReorderModel::take()
{
    // The page keeps the order it opened with; later changes are not merged in.
    if (!m_complete || m_taken || !m_playlists)
        return;
    // An empty source counts as taken too, so the copy is made at most once.
    m_taken = true;
    beginResetModel();
    m_items.clear();
    for (const auto& playlist : m_playlists->playlists()) {
        // With null entries left out here, the other methods dereference the rows unchecked.
        if (playlist)
            m_items.append(playlist);
    }
    endResetModel();
    Q_EMIT countChanged();
}

int PlaylistReorderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PlaylistReorderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const LibraryPlaylist& playlist = *m_items.at(index.row());
    switch (role) {
    case KeyRole:
        return playlist.rowId;
    case NameRole:
        return playlist.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistReorderModel::roleNames() const
{
    return { { KeyRole, "playlistKey" }, { NameRole, "name" } };
}

int PlaylistReorderModel::indexOfPlaylist(const QString& key) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->rowId == key)
            return i;
    }
    return -1;
}

void PlaylistReorderModel::movePast(const QString& draggedKey, const QString& otherKey)
{
    const int from = indexOfPlaylist(draggedKey);
    const int to = indexOfPlaylist(otherKey);
    if (from < 0 || to < 0 || from == to)
        return;
    qDebug().noquote() << u"Reordering "_s + draggedKey + u" -> "_s + otherKey;
    // The target is a gap counted before the move, while QList::move wants the final index. Moving
    // row 1 to 3 needs gap 4, moving row 3 to 1 needs gap 1.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_items.move(from, to);
    endMoveRows();
}

void PlaylistReorderModel::dragBy(const QString& draggedKey, int rows)
{
    int at = indexOfPlaylist(draggedKey);
    if (at < 0)
        return;
    const int step = rows > 0 ? 1 : -1;
    // Counts towards `rows` with its sign: -2 runs for 0 and -1, and 0 runs not at all. A drag
    // past either end stops at the last row there.
    for (int moved = 0; moved != rows; moved += step) {
        const int next = at + step;
        if (next < 0 || next >= m_items.size())
            break;
        movePast(draggedKey, m_items.at(next)->rowId);
        at = next;
    }
    finishDrag(draggedKey);
}

void PlaylistReorderModel::finishDrag(const QString& draggedKey)
{
    const int at = indexOfPlaylist(draggedKey);
    if (at < 0)
        return;
    qDebug().noquote() << u"Reordering finished for "_s + m_items.at(at)->name + u"}"_s;
    if (m_actions)
        startTask(m_actions.data(), m_actions->savePlaylistOrder(m_items), u"歌单排序保存失败："_s);
}
