/*
 * Supplies the storage that holds nothing: its counts and cleans finish at once with empty
 * statistics, and all callers of none() share one object.
 */
#include "playback/StorageSpace.h"

namespace {

class NoStorage final : public StorageSpace
{
public:
    StorageUsage usage() const override { return {}; }
    QCoro::Task<StorageUsage> count() override { co_return StorageUsage {}; }
    QCoro::Task<StorageUsage> cleanSongs() override { co_return StorageUsage {}; }
    QCoro::Task<StorageUsage> cleanImages() override { co_return StorageUsage {}; }
    QString backgroundsFolder() const override { return QString(); }
};

} // namespace

StorageSpace& StorageSpace::none()
{
    static NoStorage nothing;
    return nothing;
}
