/*
 * Builds a bounded play queue from a list in fixed stages: shuffle, drop long songs, fall back to
 * the loaded songs, cut to the limit, find the start song. The order matters, since the cut is
 * placed by where the start song stands after shuffling and filtering.
 */
#include "browse/QueueWindow.h"

namespace {
template<class Song> int positionOf(const QList<Song>& songs, const std::optional<Song>& song)
{
    if (!song)
        return -1;
    for (int i = 0; i < songs.size(); ++i) {
        if (songs.at(i).rowId == song->rowId)
            return i;
    }
    return -1;
}
} // namespace

template<class Song>
QueueWindow<Song> queueWindow(QList<Song> songs, const std::type_identity_t<QList<Song>>& loaded,
    std::type_identity_t<std::optional<Song>> start, bool chosen, bool shuffleHere, bool excludeLongAudio,
    int longAudioMinMinutes, const QueueRandom& random)
{
    if (shuffleHere) {
        QList<int> order;
        for (int i = 0; i < songs.size(); ++i)
            order.append(i);
        shuffleIndices(order, random ? random : defaultQueueRandom());
        QList<Song> shuffled;
        shuffled.reserve(songs.size());
        for (int i : order)
            shuffled.append(songs.at(i));
        songs = std::move(shuffled);
    }
    // Durations are compared in seconds: 10 minutes gives 600. A start song of length 0 or of 600
    // and more turns the filter off.
    const qint64 limit = qint64(longAudioMinMinutes) * 60;
    if (excludeLongAudio && start && start->duration > 0 && start->duration < limit) {
        QList<Song> kept;
        for (const Song& song : std::as_const(songs)) {
            if (song.duration <= limit)
                kept.append(song);
        }
        songs = std::move(kept);
    }
    if (songs.isEmpty())
        songs = loaded;
    if (songs.size() > queueSongLimit) {
        // With 1200 songs, place 700 keeps 450 to 949, place 100 the first 500 and place 1000 the
        // last 500. A missing start song counts as place 0.
        const int i = std::max(0, positionOf(songs, start));
        const int n = int(songs.size());
        if (i - queueSideSongs < 0)
            songs = songs.mid(0, queueSongLimit);
        else if (i + queueSideSongs < n)
            songs = songs.mid(i - queueSideSongs, queueSongLimit);
        else
            songs = songs.mid(n - queueSongLimit);
    }
    QueueWindow<Song> window;
    // Looked up again because the cut shifts places: 700 of 1200 becomes 250.
    const int at = positionOf(songs, start);
    if (chosen && at >= 0)
        window.index = at;
    window.songs = std::move(songs);
    return window;
}

// The template body is visible only here, so another song type needs its own line here.
template QueueWindow<LibrarySong> queueWindow<LibrarySong>(QList<LibrarySong>, const QList<LibrarySong>&,
    std::optional<LibrarySong>, bool, bool, bool, int, const QueueRandom&);
template QueueWindow<ListedSong> queueWindow<ListedSong>(
    QList<ListedSong>, const QList<ListedSong>&, std::optional<ListedSong>, bool, bool, bool, int, const QueueRandom&);
