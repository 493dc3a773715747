#pragma once

#include "playback/AudioInfo.h"

#include <QString>

// The server's own stream URL of a queue entry, never the local proxy's: what
// a renderer on the network and its companion engine open.
class StreamUrls
{
public:
    virtual ~StreamUrls() = default;

    // "" when the entry's server has no client or gives no URL.
    virtual QString streamUrlFor(const AudioInfo& entry) const = 0;

    // One that gives no URL.
    static const StreamUrls& none();
};
