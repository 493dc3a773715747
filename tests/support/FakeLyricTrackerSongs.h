#pragma once

#include "playback/CurrentLyricLine.h"

// The current and the next song a test sets.
class FakeLyricTrackerSongs final : public LyricTrackerSongs
{
public:
    std::optional<LyricLineSong> song;
    std::optional<NextSongTexts> next;

    std::optional<LyricLineSong> currentSong() const override { return song; }
    std::optional<NextSongTexts> nextSong() const override { return next; }
};
