#pragma once

#include "core/Enums.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "playback/AppPaths.h"
#include "playback/AudioInfo.h"
#include "preferences/TransformSettings.h"
#include "servers/Connectivity.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class AppSettings;
class MusicServerClient;
class PlaybackLibrary;

// What the cache store reads of the rest of the program.
struct AudioCacheContext
{
    // "transform_settings" as they stand now; the defaults without settings.
    const AppSettings* settings = nullptr;
    // The stream quality is the mobile one on a mobile network.
    Connectivity& connectivity = Connectivity::none();
    // The library; without one the repair and the listing do nothing.
    PlaybackLibrary* library = nullptr;
};

// Whether a local audio file may be deleted at a path read from the library.
struct DeletableFile
{
    enum class Verdict { deletable, notFound, refused };
    Verdict verdict = Verdict::refused;
    // The canonical path of a deletable file.
    QString path;
};

// What the storage page shows while it clears. The program's one shows the
// loading overlay; the page reads the fresh statistics itself.
class StoragePage
{
public:
    virtual ~StoragePage() = default;

    virtual void showLoading(const QString& text) = 0;
    virtual void hideLoading() = 0;
    // Redraws the page with the fresh statistics.
    virtual void refresh(const StorageUsage& usage) = 0;
};

// The folders of streamed, pre-fetched and downloaded songs: the cache file of
// a queue entry, the stream quality, the size limit and the trim, the storage
// statistics, clearing, the repair of stored download paths and the listing of
// a library's local songs. File walks run on a worker thread; everything else
// on the UI thread.
class AudioCacheStore : public QObject
{
    Q_OBJECT
public:
    explicit AudioCacheStore(AudioCacheContext context, QObject* parent = nullptr);
    ~AudioCacheStore() override;

    // The start-up step: makes the folders under the roots (the platform's by
    // default), refuses an unsafe cache root, then enforces the limit and
    // repairs the stored paths.
    QCoro::Task<void> prepareFolders(std::optional<AppPaths> roots = std::nullopt);
    // Its two halves: the folders at once, which playing needs, and the slow
    // walks (the limit with the statistics, the repair), which can wait.
    void makeFolders(std::optional<AppPaths> roots = std::nullopt);
    QCoro::Task<void> checkFolders();
    const AppPaths& paths() const { return m_paths; }
    // Adopts folders that were prepared elsewhere (tests, a second store).
    void setPaths(AppPaths paths) { m_paths = std::move(paths); }
    QString songsCacheFolder() const { return m_paths.songsCacheFolder; }

    // The one reading of a stored cached path: an absolute path stands for
    // itself, a relative one lies under the songs cache folder; none when it is
    // empty or leads out of that folder.
    std::optional<QString> resolveStoredCachePath(const QString& stored) const;
    // Checks a path read from the library before its file is deleted: it must
    // name a plain file (no link, no ".." step) that, once canonical, lies inside
    // the songs cache, the music folder or the download folder, if one is given.
    DeletableFile checkDeletableFile(const QString& path, const std::optional<QString>& downloadFolder) const;
    // The file that holds or will hold the entry's audio; "" when the cache is
    // off and no downloaded file exists.
    QString cachedAudioPath(const AudioInfo& entry) const;
    AudioQuality streamQualityFor(const AudioInfo& entry, const QString& suffix) const;
    // The cache file name of an entry with this extension: one name for one
    // id and extension, and a plain id's name is the id itself.
    static QString cacheFileName(const QString& entryId, const QString& extension);
    // The name an earlier version gave the file, when it differs and no other
    // id could have had it; such a file is still found.
    static std::optional<QString> legacyCacheFileName(const QString& entryId, const QString& extension);

    QCoro::Task<void> enforceAudioCacheLimit();
    QCoro::Task<StorageUsage> cacheStatistics();
    const StorageUsage& storageUsage() const { return m_usage; }
    static QStringList formatStorageSizes(const StorageUsage& usage);
    QCoro::Task<void> scanAudioCache();
    // Deletes every file under temporary/"tl_caches"/name except those in `keep`.
    QCoro::Task<void> clearCacheFolder(QString name, QStringList keep = {});
    QCoro::Task<void> clearImageCache(StoragePage& page);
    // Keeps the files of the song that plays: its download and its stream cache.
    QCoro::Task<void> clearSongCache(StoragePage& page, std::optional<AudioInfo> current);
    QCoro::Task<void> repairLocalMusicPaths();
    QCoro::Task<PagedList<LibrarySong>> listLocalMusic(const MusicServerClient& client,
        std::optional<QList<LibraryFilter>> filters, int page, int pageSize, SortType sort);

    static constexpr int statisticsIntervalMs = 300 * 1000;
    static constexpr int keptRecentSongs = 5;

private:
    TransformSettings transform() const;
    // The entry's cache file with this extension, under today's name or a
    // trusted earlier one, when it exists.
    std::optional<QString> existingCacheFile(const QString& entryId, const QString& extension) const;

    AudioCacheContext m_context;
    AppPaths m_paths;
    StorageUsage m_usage;
    QTimer m_statisticsTimer;
};
