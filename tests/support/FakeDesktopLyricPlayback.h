#pragma once

#include "lyrics/DesktopLyricBridge.h"

// Plays, shows the song and sits in the background as the test says; counts
// what it publishes to the media controls.
class FakeDesktopLyricPlayback final : public DesktopLyricPlayback
{
public:
    bool isPlaying = true;
    QString song;
    bool background = true;
    int published = 0;

    bool playing() const override { return isPlaying; }
    QString songLine() const override { return song; }
    bool appInBackground() const override { return background; }
    void publishPlaybackState() override { ++published; }
};
