/*
 * Gives callers one shared object without cache or queue, so a LocalSongStores reference never
 * needs to be null.
 */
#include "home/LocalSongStores.h"

namespace {

class NoStores final : public LocalSongStores
{
public:
    const AudioCacheStore* cacheStore() const override { return nullptr; }
    DownloadQueue* downloadQueue() const override { return nullptr; }
};

} // namespace

LocalSongStores& LocalSongStores::none()
{
    static NoStores nothing;
    return nothing;
}
