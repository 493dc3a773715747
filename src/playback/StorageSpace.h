#pragma once

#include "playback/AppPaths.h"

#include <QCoro/QCoroTask>
#include <QString>

// The storage page's side of the caches: the last statistics, a new count,
// the clean of the song cache or of the image cache (each resolving with the
// statistics counted after it), and the folder imported backgrounds are
// copied into.
class StorageSpace
{
public:
    virtual ~StorageSpace() = default;

    virtual StorageUsage usage() const = 0;
    virtual QCoro::Task<StorageUsage> count() = 0;
    // Keeps the files of the song that plays.
    virtual QCoro::Task<StorageUsage> cleanSongs() = 0;
    virtual QCoro::Task<StorageUsage> cleanImages() = 0;
    // Empty before the folders are prepared.
    virtual QString backgroundsFolder() const = 0;

    // One with nothing stored and no folders.
    static StorageSpace& none();
};
