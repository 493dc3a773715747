#pragma once

#include "playback/PlayerEvent.h"

// The lyric side of the position events: computes the current line of the
// current entry and publishes it. The lyric services provide the real one.
class LyricLineTracker
{
public:
    virtual ~LyricLineTracker() = default;
    virtual void trackLyricLine(const PositionInfo& position) = 0;
};

class NoLyricLineTracker : public LyricLineTracker
{
public:
    void trackLyricLine(const PositionInfo&) override { }
};
