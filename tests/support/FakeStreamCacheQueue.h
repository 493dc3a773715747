#pragma once

#include "playback/AudioCacheStore.h"
#include "playback/AudioInfo.h"
#include "playback/StreamCaching.h"
#include "preferences/AppSettings.h"

#include <QList>
#include <QMap>

#include <utility>

// The entries a test queued, with their cache files in `cache` when one is set
// (else `path` and `folder` for any id) and the sizes they were stored with;
// records the failures it is told.
class FakeStreamCacheQueue final : public StreamCacheQueue
{
public:
    const AudioCacheStore* cache = nullptr;
    // "saveWhenStreaming"; kept without settings.
    const AppSettings* settings = nullptr;
    QMap<QString, AudioInfo> entries;
    QString path;
    QString folder;
    QList<std::pair<QString, StreamFailure>> failures;

    QString expectedCachePath(const QString& audioId) const override
    {
        if (!cache)
            return path;
        return entries.contains(audioId) ? cache->cachedAudioPath(entries.value(audioId)) : QString();
    }
    qint64 expectedSongSize(const QString& audioId) const override { return entries.value(audioId).size; }
    QString songsCacheFolder() const override { return cache ? cache->songsCacheFolder() : folder; }
    bool saveWhenStreaming() const override { return !settings || settings->transformSettings.saveWhenStreaming; }
    void streamFailed(const QString& audioId, const StreamFailure& failure) override
    {
        failures.append({ audioId, failure });
    }
};
