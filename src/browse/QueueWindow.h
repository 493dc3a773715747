#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "playback/PlayQueue.h"

#include <QList>

#include <optional>

// A queue built from a list holds at most 500 songs, 250 on each side of the
// chosen one when the list is longer.
constexpr int queueSongLimit = 500;
constexpr int queueSideSongs = 250;

struct QueueWindow
{
    QList<LibrarySong> songs;
    // The chosen song's place in `songs`, when one was chosen and is there.
    std::optional<int> index;
};

// What a play request queues of the list's songs: shuffled when the list is
// complete and plays in shuffle; without the long songs when they are left
// out and the chosen song is not one itself (a song of exactly the limit
// stays); all loaded songs when nothing remained; then the window around the
// chosen song.
QueueWindow queueWindow(QList<LibrarySong> songs, const QList<LibrarySong>& loaded, std::optional<LibrarySong> start,
    bool chosen, bool shuffleHere, bool excludeLongAudio, int longAudioMinMinutes, const QueueRandom& random);
