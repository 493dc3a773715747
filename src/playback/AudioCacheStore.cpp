/*
 * Decides where the audio of a song lies on disk, keeps the stream cache within bounds, and
 * reports storage use and locally available songs. makeFolders() fills the paths that the other
 * methods read and records whether the cache root passed its checks; lookup of stream files,
 * eviction, trimming, clearing and listing leave the cache alone when it did not. Folder scans and
 * bulk deletions run on worker threads with copies of the paths, and the coroutines pick up their
 * outcome. Each finished count of the storage restarts the timer that triggers the next one.
 */
#include "playback/AudioCacheStore.h"

#include "core/AppFolders.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/LibrarySort.h"
#include "playback/AudioInfo.h"
#include "playback/CacheFiles.h"
#include "playback/PlaybackLibrary.h"
#include "playback/StreamCaching.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 bytesPerGiB = 1073741824;

// A folder of that name does not count, nor does an empty path, so callers can pass the result of
// a failed lookup.
bool fileExists(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isFile();
}

QCoro::Task<void> recomputeStatistics(AudioCacheStore& store)
{
    co_await store.cacheStatistics();
}

} // namespace

AudioCacheStore::AudioCacheStore(AudioCacheContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
{
    // Single shot, because cacheStatistics() starts it again at its end: the interval runs from
    // the end of a count, however long that took. Nothing starts it here, so the first count has
    // to come from a direct call.
    m_statisticsTimer.setSingleShot(true);
    m_statisticsTimer.setInterval(statisticsIntervalMs);
    connect(&m_statisticsTimer, &QTimer::timeout, this,
        [this] { startTask(this, recomputeStatistics(*this), u"统计存储空间失败: "_s); });
}

AudioCacheStore::~AudioCacheStore() = default;

TransformSettings AudioCacheStore::transform() const
{
    return m_context.settings ? m_context.settings->transformSettings : TransformSettings {};
}

QCoro::Task<void> AudioCacheStore::prepareFolders(std::optional<AppPaths> roots)
{
    // Has to come first: the checks after it work on the paths stored here.
    makeFolders(std::move(roots));
    co_await checkFolders();
}

void AudioCacheStore::makeFolders(std::optional<AppPaths> roots)
{
    AppPaths paths = roots ? std::move(*roots) : AppPaths::platform();
    logTrace(u"缓存文件保存路径: "_s + paths.temporaryFolder);

    // A failure here is only logged and does not switch the cache off, which depends on the cache
    // root alone.
    for (const QString& folder : { paths.musicFolder, paths.backgroundsFolder }) {
        if (!QDir().mkpath(folder))
            logError(u"无法创建文件夹: "_s + folder);
    }
    logTrace(u"音乐文件保存路径: "_s + paths.musicFolder);

    // The cache root is ours alone: a link or a folder of another user could
    // point the deletions below at files that are not the cache's.
    QString problem = prepareOwnedFolder(paths.temporaryFolder, true);
    // The subfolders are made only once the root itself has passed. From here on the first problem
    // found is kept and the later steps are skipped.
    if (problem.isEmpty() && !ensureTempCacheFolders(paths.temporaryFolder))
        problem = u"cannot create the cache folders in "_s + paths.temporaryFolder;
    // Each level is checked as well, since a subfolder may have been there before this run and
    // could be a link even under a good root.
    for (const QString& folder :
        { paths.temporaryFolder + u"/tl_caches"_s, paths.songsCacheFolder, paths.imageCacheFolder }) {
        if (problem.isEmpty())
            problem = checkOwnedFolderIfPresent(folder);
    }
    paths.cacheEnabled = problem.isEmpty();
    if (!paths.cacheEnabled)
        logError(u"缓存目录不可用，本次运行不缓存音频: "_s + problem);
    m_paths = std::move(paths);
}

QCoro::Task<void> AudioCacheStore::checkFolders()
{
    // Eviction goes first, so that the repair also clears stored paths whose files it has just
    // deleted.
    co_await enforceAudioCacheLimit();
    co_await repairLocalMusicPaths();
}

std::optional<QString> AudioCacheStore::resolveStoredCachePath(const QString& stored) const
{
    if (stored.isEmpty())
        return std::nullopt;
    // An absolute path is taken wherever it points, as downloads may lie outside the cache; only
    // relative ones are tied to the song cache folder.
    if (QDir::isAbsolutePath(stored))
        return QDir::cleanPath(stored);
    if (m_paths.songsCacheFolder.isEmpty())
        return std::nullopt;
    const QString path = QDir::cleanPath(m_paths.songsCacheFolder + u'/' + stored);
    // The path is cleaned before the test, so "x/../../bg" is judged as "tl_caches/bg" and
    // refused. A value such as "." would give the song cache folder itself, which the second
    // condition rejects.
    if (!isInsideFolder(path, m_paths.songsCacheFolder) || path == QDir::cleanPath(m_paths.songsCacheFolder))
        return std::nullopt;
    return path;
}

// Judges a path before it is deleted. It must be absolute, free of "..", a regular file and no
// link, and its real location must lie under the song cache, the music folder or the given
// download folder. The verdict carries the canonical path, so the caller can delete exactly the
// file that was judged.
DeletableFile AudioCacheStore::checkDeletableFile(
    const QString& path, const std::optional<QString>& downloadFolder) const
{
    using Verdict = DeletableFile::Verdict;
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return { Verdict::refused, {} };
    // Compares whole steps, so a name like "a..b.mp3" passes while "/songs/../a.mp3" does not.
    const QStringList steps = QDir::fromNativeSeparators(path).split(u'/');
    if (steps.contains(u".."_s))
        return { Verdict::refused, {} };
    const QFileInfo info(path);
    // Comes before the existence test, which follows links and would report a dangling link as not
    // found.
    if (info.isSymLink())
        return { Verdict::refused, {} };
    if (!info.exists())
        return { Verdict::notFound, {} };
    if (!info.isFile())
        return { Verdict::refused, {} };
    // Resolves links in the parent folders too, so a linked subfolder inside a root cannot lead to
    // a file outside it.
    const QString canonical = info.canonicalFilePath();
    QStringList roots { m_paths.songsCacheFolder, m_paths.musicFolder };
    if (downloadFolder)
        roots.append(*downloadFolder);
    for (const QString& root : roots) {
        if (root.isEmpty())
            continue;
        // A root that is itself reached through a link counts where it leads.
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        // The added slash keeps "/data/songs-old/a.mp3" from matching the root "/data/songs". A
        // root that does not exist has an empty canonical path, and without the first condition
        // its prefix would be "/", which fits every absolute path.
        if (!canonicalRoot.isEmpty() && canonical.startsWith(canonicalRoot + u'/'))
            return { Verdict::deletable, canonical };
    }
    return { Verdict::refused, {} };
}

// listLocalMusic() reads the id back out of this name, so a change to the escaping has to be
// matched there.
QString AudioCacheStore::cacheFileName(const QString& entryId, const QString& extension)
{
    return escapeCacheNamePart(entryId, 160) + u'.' + escapeCacheNamePart(extension, 32);
}

std::optional<QString> AudioCacheStore::legacyCacheFileName(const QString& entryId, const QString& extension)
{
    // Earlier names replaced separators with "_" and cut long ids, so two ids
    // could share one; only a name that no other id could have written counts.
    // With a "%" it might be another id's name of today.
    const auto plain = [](const QString& text, int maxBytes) {
        return !text.contains(u'%') && sanitizeFileNameComponent(text, maxBytes) == text;
    };
    // A dot in the extension makes the split unclear: id "a" with "b.c" and id "a.b" with "c" both
    // give "a.b.c".
    if (!plain(entryId, 160) || !plain(extension, 32) || extension.contains(u'.'))
        return std::nullopt;
    const QString name = entryId + u'.' + extension;
    // The same name in both schemes needs no second lookup.
    if (name == cacheFileName(entryId, extension))
        return std::nullopt;
    return name;
}

std::optional<QString> AudioCacheStore::existingCacheFile(const QString& entryId, const QString& extension) const
{
    const QString folder = m_paths.songsCacheFolder;
    const std::optional<QString> path = pathInsideFolder(folder, cacheFileName(entryId, extension));
    if (path && fileExists(*path))
        return path;
    const std::optional<QString> legacy = legacyCacheFileName(entryId, extension);
    const std::optional<QString> legacyPath = legacy ? pathInsideFolder(folder, *legacy) : std::nullopt;
    if (legacyPath && fileExists(*legacyPath))
        return legacyPath;
    return std::nullopt;
}

// Gives the path to play from or, when no file exists yet, the path a stream should be cached at,
// so a result does not prove that the file is there. The downloaded file wins, then a cache file
// with the song's own suffix, then one in the transcoding format. For a "flac" song with "mp3" as
// the format and nothing on disk, the answer is the "flac" name if the stream quality is origin,
// otherwise the "mp3" name.
QString AudioCacheStore::cachedAudioPath(const AudioInfo& entry) const
{
    if (entry.cachedFilePath) {
        const std::optional<QString> downloaded = resolveStoredCachePath(*entry.cachedFilePath);
        if (downloaded && fileExists(*downloaded))
            return *downloaded;
    }
    // A downloaded file is still found above when the cache is off; the empty path says that there
    // is no place to cache a stream.
    if (!m_paths.cacheEnabled)
        return {};
    const QString folder = m_paths.songsCacheFolder;
    if (const std::optional<QString> found = existingCacheFile(entry.id, entry.suffix))
        return *found;
    const QString first = pathInsideFolder(folder, cacheFileName(entry.id, entry.suffix)).value_or(QString());
    const QString format = enumName(transform().transcodeFormats);
    if (entry.suffix == format)
        return first;
    if (const std::optional<QString> found = existingCacheFile(entry.id, format))
        return *found;
    const QString second = pathInsideFolder(folder, cacheFileName(entry.id, format)).value_or(QString());
    return streamQualityFor(entry, entry.suffix) == AudioQuality::origin ? first : second;
}

AudioQuality AudioCacheStore::streamQualityFor(const AudioInfo&, const QString& suffix) const
{
    // Comes before the settings are read, so m4a is streamed as it is on every network.
    if (suffix.compare(u"m4a"_s, Qt::CaseInsensitive) == 0)
        return AudioQuality::origin;
    const TransformSettings settings = transform();
    const bool mobile = m_context.connectivity.onMobileNetwork();
    const AudioQuality quality = mobile ? settings.ngOnlineAudioQuality : settings.wifiOnlineAudioQuality;
    // Origin is not used for ogg: it becomes high, while a lower choice stays as set.
    if (suffix.compare(u"ogg"_s, Qt::CaseInsensitive) == 0 && quality == AudioQuality::origin)
        return AudioQuality::high;
    return quality;
}

QCoro::Task<void> AudioCacheStore::enforceAudioCacheLimit()
{
    const int limitGiB = transform().downloadLimit;
    // A limit of 2 becomes 2147483648 bytes, one more than a 32-bit int can hold, hence the 64-bit
    // product.
    const qint64 limit = qint64(limitGiB) * bytesPerGiB;
    // Counted before the cache flag is tested, so the stored figures and the timer are renewed
    // even when nothing may be deleted.
    const StorageUsage usage = co_await cacheStatistics();
    if (usage.songBytes < limit || !m_paths.cacheEnabled)
        co_return;
    logTrace(u"音频缓存大小超过限制 "_s + QString::number(limitGiB) + u" G，开始删除最早的文件"_s);
    const QString folder = m_paths.songsCacheFolder;
    QFuture<EvictionOutcome> evicting = QtConcurrent::run([folder, limit] { return evictOldestFiles(folder, limit); });
    const EvictionOutcome outcome = co_await std::move(evicting);
    // Logged before the error is raised, as the outcome can carry both freed bytes and an error.
    logTrace(u"删除了 "_s + formatStorageBytes(outcome.freed, 2) + u" 的音频缓存"_s);
    if (!outcome.error.isEmpty())
        throw std::runtime_error((u"audio cache eviction failed: "_s + outcome.error).toStdString());
}

QCoro::Task<StorageUsage> AudioCacheStore::cacheStatistics()
{
    // A direct call replaces the waiting timed count, and the interval begins anew when this one
    // ends.
    m_statisticsTimer.stop();
    // The worker gets its own copy, so it does not read the member from another thread.
    const AppPaths paths = m_paths;
    QFuture<StorageUsage> counting = QtConcurrent::run([paths] { return computeStorageUsage(paths); });
    const StorageUsage usage = co_await std::move(counting);
    m_usage = usage;
    const QStringList texts = formatStorageSizes(usage);
    logInfo(u"歌曲占用空间: "_s + texts.at(0) + u"，元数据占用空间: "_s + texts.at(1) + u"，系统占用空间: "_s
        + texts.at(2));
    m_statisticsTimer.start();
    co_return usage;
}

QStringList AudioCacheStore::formatStorageSizes(const StorageUsage& usage)
{
    return { formatStorageBytes(usage.songBytes, 2), formatStorageBytes(usage.metadataBytes, 2),
        formatStorageBytes(usage.systemBytes, 2) };
}

// Bounds the cache by keptRecentSongs, independently of the size limit in the settings. Unlike
// clearCacheFolder(), it raises an error instead of logging it.
QCoro::Task<void> AudioCacheStore::scanAudioCache()
{
    if (!m_paths.cacheEnabled)
        co_return;
    const QString folder = m_paths.songsCacheFolder;
    QFuture<TrimOutcome> trimming
        = QtConcurrent::run([folder] { return trimToNewestKeys(folder, AudioCacheStore::keptRecentSongs); });
    const TrimOutcome outcome = co_await std::move(trimming);
    if (!outcome.error.isEmpty())
        throw std::runtime_error((u"audio cache trim failed: "_s + outcome.error).toStdString());
}

QCoro::Task<void> AudioCacheStore::clearCacheFolder(QString name, QStringList keep)
{
    if (!m_paths.cacheEnabled)
        co_return;
    // The name is reduced to a single path component first, so the target stays directly under
    // "tl_caches".
    const std::optional<QString> folder
        = pathInsideFolder(m_paths.temporaryFolder + u"/tl_caches"_s, sanitizeFileNameComponent(name));
    if (!folder)
        co_return;
    const QString target = *folder;
    QFuture<ClearOutcome> clearing = QtConcurrent::run([target, keep] { return clearFolderFiles(target, keep); });
    const ClearOutcome outcome = co_await std::move(clearing);
    // Files that could not be deleted are only logged, so the callers still get to hide their
    // loading notice and show new figures.
    for (const QString& error : outcome.errors)
        logError(u"删除文件失败: "_s + error);
}

// The page is used again after each wait, so it has to outlive the task.
QCoro::Task<void> AudioCacheStore::clearImageCache(StoragePage& page)
{
    page.showLoading(QCoreApplication::translate("AudioCacheStore", "Cleaning"));
    QCoro::Task<void> clearing = clearCacheFolder(u"assets"_s);
    co_await std::move(clearing);
    // The notice goes away before the recount, which can take a while on a large cache; the
    // figures follow when they are ready.
    page.hideLoading();
    const StorageUsage usage = co_await cacheStatistics();
    page.refresh(usage);
}

QCoro::Task<void> AudioCacheStore::clearSongCache(StoragePage& page, std::optional<AudioInfo> current)
{
    page.showLoading(QCoreApplication::translate("AudioCacheStore", "Cleaning"));
    QStringList keep;
    if (current && m_context.library) {
        const std::optional<LocalSongInfo> local = co_await m_context.library->findLocalSongInfo(current->id);
        if (local && local->cachedFilePath) {
            // The stored value may be relative to the song cache, while the list of files to keep
            // holds full paths.
            if (const std::optional<QString> stored = resolveStoredCachePath(*local->cachedFilePath))
                keep.append(*stored);
        }
    }
    // The song that plays may play from its stream cache, or be writing it.
    if (current) {
        const QString path = cachedAudioPath(*current);
        if (!path.isEmpty())
            keep << path << cachingMarkerOf(path);
    }
    QCoro::Task<void> clearing = clearCacheFolder(u"songs"_s, keep);
    co_await std::move(clearing);
    page.hideLoading();
    const StorageUsage usage = co_await cacheStatistics();
    page.refresh(usage);
}

QCoro::Task<void> AudioCacheStore::repairLocalMusicPaths()
{
    if (!m_context.library)
        co_return;
    const QList<LocalSongInfo> stored = co_await m_context.library->localSongsWithCachedFile();
    QList<LocalSongInfo> repaired;
    for (LocalSongInfo info : stored) {
        const std::optional<QString> path = resolveStoredCachePath(info.cachedFilePath.value_or(QString()));
        // Only entries without a usable file go on to be changed and saved; a path that still
        // works is left as stored.
        if (path && fileExists(*path))
            continue;
        // Drops the path alone; the other fields of the record are written back unchanged.
        info.cachedFilePath.reset();
        repaired.append(std::move(info));
    }
    if (repaired.isEmpty())
        co_return;
    // Taken now, because the list is moved away by the save.
    const qsizetype count = repaired.size();
    co_await m_context.library->saveLocalSongInfos(std::move(repaired));
    logInfo(u"修正本地音乐路径: "_s + QString::number(count) + u" 条"_s);
}

// Merges two sources, downloaded songs first and then files of the stream cache, with one row per
// song. Filters and sorting are applied to the merged list, so both kinds are treated alike.
QCoro::Task<PagedList<LibrarySong>> AudioCacheStore::listLocalMusic(
    const MusicServerClient& client, std::optional<QList<LibraryFilter>> filters, int page, int pageSize, SortType sort)
{
    PagedList<LibrarySong> result;
    result.total = 0;
    result.page = page;
    result.pageSize = pageSize;
    if (!m_context.library)
        co_return result;
    PlaybackLibrary& library = *m_context.library;

    const QString sectionId = client.sectionId();
    const QString serverId = client.server().id;
    const QList<LibrarySong> downloaded = co_await library.findCachedSongs(sectionId, serverId);
    QList<LibrarySong> songs;
    QSet<QString> listed;
    for (LibrarySong song : downloaded) {
        const QString stored = song.localSongInfo ? song.localSongInfo->cachedFilePath.value_or(QString()) : QString();
        const std::optional<QString> path = resolveStoredCachePath(stored);
        if (!path || !fileExists(*path))
            continue;
        // The record is present here: without one the stored path would be empty and the song
        // skipped above.
        song.localSongInfo->fileSize = QFileInfo(*path).size();
        // "ab.mp3" has its last dot at 2, and the text from 3 on is "mp3".
        const qsizetype dot = stored.lastIndexOf(u'.');
        song.localFileExtension = dot < 0 ? stored : stored.mid(dot + 1);
        // Remembered so that a stream cache file of the same song adds no second row.
        listed.insert(song.rowId);
        songs.append(std::move(song));
    }

    if (m_paths.cacheEnabled) {
        const QString folder = m_paths.songsCacheFolder;
        QFuture<QList<CacheFileEntry>> listing = QtConcurrent::run([folder] { return listCacheFiles(folder, false); });
        QList<CacheFileEntry> files = co_await std::move(listing);
        // By name, so that a cache file comes before its ".temp" twin.
        std::sort(files.begin(), files.end(),
            [](const CacheFileEntry& a, const CacheFileEntry& b) { return a.fileName < b.fileName; });
        for (const CacheFileEntry& file : files) {
            // Empty files and the ".part" and ".mime" companions do not stand for a playable song.
            if (file.size < 1 || file.path.endsWith(u".part"_s) || file.path.endsWith(u".mime"_s))
                continue;
            // A long id's hashed name does not give the id back.
            const std::optional<QString> named = unescapeCacheNamePart(cacheKeyOf(file.fileName));
            if (!named)
                continue;
            const QString id = *named;
            // Tested before the library is asked, which saves a query for each further file of a
            // listed song.
            if (listed.contains(id))
                continue;
            std::optional<LibrarySong> found = co_await library.findSongById(id);
            // The cache folder is shared by all servers and sections, so songs of the others are
            // dropped here.
            if (!found || found->serverId != serverId || found->sectionId != sectionId)
                continue;
            LibrarySong song = std::move(*found);
            // A song that was only streamed may have no local record; this one carries the file
            // size for the list and is not saved.
            if (!song.localSongInfo) {
                song.localSongInfo = LocalSongInfo {};
                song.localSongInfo->id = song.rowId;
            }
            song.localSongInfo->fileSize = file.size;
            song.localFilePath = file.path;
            QString extensionPath = file.path;
            if (extensionPath.endsWith(u".part"_s))
                extensionPath.chop(5);
            song.localFileExtension = extensionPath.mid(extensionPath.lastIndexOf(u'.') + 1);
            // One cache file and its twins stand for one song.
            listed.insert(id);
            songs.append(std::move(song));
        }
    }

    songs = filterSongsInMemory(client, filters, songs);
    // The stable sort leaves songs that compare equal in the order they had after filtering.
    std::stable_sort(songs.begin(), songs.end(),
        [sort](const LibrarySong& a, const LibrarySong& b) { return compareSongsBySort(sort, a, b) < 0; });
    result.items = std::move(songs);
    co_return result;
}
