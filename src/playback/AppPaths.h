#pragma once

#include <QString>

// The folders of cached and downloaded songs, set once at start.
struct AppPaths
{
    // The per-user cache folder; root of the caches.
    QString temporaryFolder;
    QString applicationSupportFolder;
    // applicationSupport/"songs": downloaded songs.
    QString musicFolder;
    // applicationSupport/"tl_caches"/"bg": custom backgrounds.
    QString backgroundsFolder;
    // temporary/"tl_caches"/"songs": streamed and pre-fetched songs.
    QString songsCacheFolder;
    // temporary/"tl_caches"/"assets": the image cache.
    QString imageCacheFolder;
    // False when the cache root was refused: nothing is cached, written or
    // deleted there this run, and playback streams.
    bool cacheEnabled = false;

    // The layout under two roots; cacheEnabled stays false until checked.
    static AppPaths underRoots(const QString& cacheRoot, const QString& applicationSupport);
    // The platform's per-user cache and application data folders.
    static AppPaths platform();
};

// The last computed storage statistics, in bytes.
struct StorageUsage
{
    qint64 songBytes = 0;
    qint64 metadataBytes = 0;
    qint64 systemBytes = 0;

    bool operator==(const StorageUsage&) const = default;
};
