#pragma once

#include "browse/SongRows.h"
#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "playback/PlayQueue.h"

#include <QList>

#include <optional>
#include <type_traits>

// A queue built from a list holds at most 500 songs, 250 on each side of the
// chosen one when the list is longer.
constexpr int queueSongLimit = 500;
constexpr int queueSideSongs = 250;

// Of full songs or of a list's listed ones (the songs it is worked out on).
template<class Song = LibrarySong> struct QueueWindow
{
    QList<Song> songs;
    // The chosen song's place in `songs`, when one was chosen and is there.
    std::optional<int> index;
};

// What a play request queues of the list's songs: shuffled when the list is
// complete and plays in shuffle; without the long songs when they are left
// out and the chosen song is not one itself (a song of exactly the limit
// stays); all loaded songs when nothing remained; then the window around the
// chosen song.
template<class Song>
QueueWindow<Song> queueWindow(QList<Song> songs, const std::type_identity_t<QList<Song>>& loaded,
    std::type_identity_t<std::optional<Song>> start, bool chosen, bool shuffleHere, bool excludeLongAudio,
    int longAudioMinMinutes, const QueueRandom& random);

extern template QueueWindow<LibrarySong> queueWindow<LibrarySong>(QList<LibrarySong>, const QList<LibrarySong>&,
    std::optional<LibrarySong>, bool, bool, bool, int, const QueueRandom&);
extern template QueueWindow<ListedSong> queueWindow<ListedSong>(
    QList<ListedSong>, const QList<ListedSong>&, std::optional<ListedSong>, bool, bool, bool, int, const QueueRandom&);
