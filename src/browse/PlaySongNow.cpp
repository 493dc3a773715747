/*
 * Looks the song up, starts a one-song queue when there is none, and otherwise reworks the
 * existing queue so that the song follows the current entry before it is played.
 */
#include "browse/PlaySongNow.h"

#include "core/Helpers.h"
#include "library/repository/LibraryRepository.h"
#include "playback/PlaybackControl.h"

#include <QDebug>

using namespace Qt::StringLiterals;

QCoro::Task<void> playLibrarySongNow(LibraryRepository* repository, PlaybackControl& queue, QString key)
{
    if (!repository)
        co_return;
    std::optional<LibrarySong> song = co_await repository->findSongById(key);
    qDebug().noquote() << u"songId: "_s + key;
    if (!song)
        co_return;
    if (!queue.hasQueue()) {
        queue.playQueue(PlayQueue({ songFromDbRow(*song) }, 0, {}, randomAlphanumeric(10), PlayMode::all, 0));
        co_return;
    }
    const QList<AudioInfo> entries = queue.queueSongs();
    std::optional<int> current = queue.queuePosition();
    bool isCurrent = false;
    for (int p = 0; p < entries.size(); ++p) {
        if (entries.at(p).id != song->rowId)
            continue;
        // The song playing now stays where it is; it is only made to play.
        isCurrent = current == p;
        // The position is read again because removing an earlier entry can shift the current one:
        // with the current entry at 2 and the song at 0, the current entry moves to 1 and the song
        // belongs at 2.
        if (!isCurrent) {
            queue.removeFromQueue(p);
            current = queue.queuePosition();
        }
        break;
    }
    if (!isCurrent) {
        if (!song->localSongInfo) {
            LocalSongInfo info;
            info.id = song->rowId;
            song->localSongInfo = info;
            co_await repository->saveLocalSongInfo(info);
        }
        // Without a current position, -1 + 1 puts the song at the front.
        queue.insertIntoQueue(current.value_or(-1) + 1, songFromDbRow(*song));
    }
    co_await queue.playQueueSong(song->rowId);
    co_await queue.play();
}
