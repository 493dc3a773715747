#pragma once

class AudioCacheStore;
class DownloadQueue;

// Where this device keeps songs: the audio cache and the download queue. The
// start-up makes them after the home, so both are asked each time; null until
// then, and when their folder could not be made.
class LocalSongStores
{
public:
    virtual ~LocalSongStores() = default;

    virtual const AudioCacheStore* cacheStore() const = 0;
    virtual DownloadQueue* downloadQueue() const = 0;

    // One with neither.
    static LocalSongStores& none();
};
