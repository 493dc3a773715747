#pragma once

#include "playback/StorageSpace.h"

#include <QCoro/QCoroTimer>
#include <QList>

#include <chrono>

// Caches of the sizes a test set. A count answers on a later turn of the event
// loop, as the real count does from its thread; a clean empties its part of
// what the count finds.
class FakeStorageSpace final : public StorageSpace
{
public:
    // What the last count found, shown before a new one is in.
    StorageUsage last;
    StorageUsage counted;
    // Each clean: true for the song cache, false for the image cache.
    QList<bool> cleaned;
    QString backgrounds;

    StorageUsage usage() const override { return last; }
    QCoro::Task<StorageUsage> count() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        last = counted;
        co_return counted;
    }
    QCoro::Task<StorageUsage> cleanSongs() override
    {
        cleaned.append(true);
        counted.songBytes = 0;
        last = counted;
        co_return counted;
    }
    QCoro::Task<StorageUsage> cleanImages() override
    {
        cleaned.append(false);
        counted.metadataBytes = 0;
        last = counted;
        co_return counted;
    }
    QString backgroundsFolder() const override { return backgrounds; }
};
