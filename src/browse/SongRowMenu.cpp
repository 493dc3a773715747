/*
 * Turns a button press or tap on a list row into a task: the song's action sheet, a selection
 * change or playback. Both entry points first check the index against the loaded rows and ignore
 * one outside them. The menu path then reads the full song by row id, since a row holds just part
 * of it.
 */
#include "browse/SongRowMenu.h"

#include "browse/SongListController.h"
#include "core/ViewModelTask.h"
#include "shell/SongActions.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Takes everything by value, so the pointers and the id outlive the caller while the song is being
// read.
QCoro::Task<void> showMenu(QPointer<SongActions> actions, QPointer<SongListController> list, QString rowId)
{
    if (!actions || !list)
        co_return;
    const std::optional<LibrarySong> song = co_await list->findSong(rowId);
    // The actions may have been destroyed during the wait, so they are checked again; the list is
    // not used after it.
    if (!song || !actions)
        co_return;
    const QVariantMap properties { { u"song"_s, QVariant::fromValue(*song) }, { u"showRemove"_s, false } };
    co_await actions->showPanel(u"SongActionSheet"_s, properties, false);
}

} // namespace

void openSongRowMenu(QObject* owner, SongActions* actions, SongListController* list, int index)
{
    if (!actions || !list || index < 0 || index >= list->loader().rowCount())
        return;
    // Gives null for a row that is not a song, such as a sub-folder, which has no song menu.
    const auto* song = std::get_if<ListedSong>(&list->loader().at(index).item);
    if (!song)
        return;
    startTask(owner, showMenu(actions, list, song->rowId), u"歌曲菜单失败："_s);
}

void tapSongRow(SongListController* list, int index)
{
    if (!list || index < 0 || index >= list->loader().rowCount())
        return;
    if (list->multiSelect()) {
        list->toggleSelectedIndex(index);
        return;
    }
    startTask(list, list->playSongList(index), u"播放歌曲列表失败："_s);
}
