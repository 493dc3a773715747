#include "browse/PlaySongNow.h"

#include "core/Helpers.h"
#include "library/repository/LibraryRepository.h"

#include <QDebug>

using namespace Qt::StringLiterals;

QCoro::Task<void> playLibrarySongNow(LibraryRepository* repository, PlayNowQueue queue, QString key)
{
    if (!repository)
        co_return;
    std::optional<LibrarySong> song = co_await repository->findSongById(key);
    qDebug().noquote() << u"songId: "_s + key;
    if (!song)
        co_return;
    if (!queue.hasQueue || !queue.hasQueue()) {
        if (queue.playQueue)
            queue.playQueue(PlayQueue({ songFromDbRow(*song) }, 0, {}, randomAlphanumeric(10), PlayMode::all, 0));
        co_return;
    }
    const QList<AudioInfo> entries = queue.songs ? queue.songs() : QList<AudioInfo> {};
    std::optional<int> current = queue.position ? queue.position() : std::nullopt;
    bool isCurrent = false;
    for (int p = 0; p < entries.size(); ++p) {
        if (entries.at(p).id != song->rowId)
            continue;
        // The song playing now stays where it is; it is only made to play.
        isCurrent = current == p;
        if (!isCurrent && queue.remove) {
            queue.remove(p);
            current = queue.position ? queue.position() : std::nullopt;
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
        if (queue.insert)
            queue.insert(current.value_or(-1) + 1, songFromDbRow(*song));
    }
    if (queue.playQueueSong)
        co_await queue.playQueueSong(song->rowId);
    if (queue.play)
        co_await queue.play();
}
