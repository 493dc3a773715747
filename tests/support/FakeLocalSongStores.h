#pragma once

#include "home/LocalSongStores.h"

// The cache and download queue a test made; none until it sets them.
class FakeLocalSongStores final : public LocalSongStores
{
public:
    const AudioCacheStore* cache = nullptr;
    DownloadQueue* queue = nullptr;

    const AudioCacheStore* cacheStore() const override { return cache; }
    DownloadQueue* downloadQueue() const override { return queue; }
};
