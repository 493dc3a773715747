#pragma once

#include "playback/AudioInfo.h"
#include "playback/QueueServices.h"

#include <QCoro/QCoroTask>

#include <functional>

// Counts what the queue asks to keep; an entry is on disk when the test's
// check says so.
class FakeQueueStore final : public QueueStore
{
public:
    int saveRequests = 0;
    int progressStores = 0;
    int trims = 0;
    // Runs after each save request, e.g. the persistence's own.
    std::function<void()> onSave;
    // Awaited by each long-audio store; none: it ends at once.
    std::function<QCoro::Task<void>()> progressStep;
    std::function<bool(const AudioInfo&)> onDisk;

    void requestSave() override
    {
        ++saveRequests;
        if (onSave)
            onSave();
    }
    QCoro::Task<void> storeLongAudioProgress() override
    {
        ++progressStores;
        if (progressStep)
            co_await progressStep();
    }
    bool cachedOnDisk(const AudioInfo& entry) const override { return onDisk && onDisk(entry); }
    void trimAudioCache() override { ++trims; }
};
