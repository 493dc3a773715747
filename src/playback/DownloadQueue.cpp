/*
 * Downloads songs one after another from a list of tasks kept in the library database.
 * enqueueDownloads stores the tasks, and refreshDownloadQueue starts a pass when there is work, a
 * usable network and no download under way. A pass takes one task, fetches its file, records the
 * path with lyric and cover, and then starts the next pass until no task is left. m_generation and
 * m_cancelToken let resetDownloadEngine abandon a chain of passes, while m_passRunning keeps the
 * next chain from starting before the old pass has ended.
 */
#include "playback/DownloadQueue.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/ViewModelTask.h"
#include "library/LibraryFilters.h"
#include "library/repository/LibraryRepository.h"
#include "playback/AudioCacheStore.h"
#include "playback/CacheFiles.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/http/HttpClient.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Stands in a file name where a number may go; uniqueDownloadPath replaces it with nothing or with
// " (2)", " (3)" and so on.
const QString uniqueMark = u"{tl-reg}"_s;
const QString failurePrefix = u"下载歌曲失败："_s;

QString downloadFailureText(const std::exception& error)
{
    // An HttpError is reported by its own message instead of what(). Both texts pass through
    // redact, since they end up in the log.
    if (const auto* http = dynamic_cast<const HttpError*>(&error))
        return redact(http->message());
    return redact(QString::fromUtf8(error.what()));
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const auto port = [](const QUrl& url) { return url.port(url.scheme() == u"https"_s ? 443 : 80); };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// The server's headers go only to the server's own origin.
HttpHeaders headersFor(const QString& url, const QUrl& serverOrigin, const HttpHeaders& headers)
{
    return sameOrigin(QUrl(url), serverOrigin) ? headers : HttpHeaders {};
}

// -1 when absent; several values are a failure.
qint64 contentLengthOf(const HttpResponse& response)
{
    int seen = 0;
    QByteArray value;
    for (const auto& [name, headerValue] : response.headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            ++seen;
            value = headerValue.trimmed();
        }
    }
    if (seen == 0)
        return -1;
    bool ok = false;
    const qint64 length = value.toLongLong(&ok);
    // Two headers throw even when their values agree, and so does a single value that is no plain
    // number, such as "10, 10". downloadWithRedirect catches this and reports the download as
    // failed.
    if (seen > 1 || !ok)
        throw std::runtime_error("the server sent an unreadable content-length");
    return length;
}

} // namespace

DownloadQueue::DownloadQueue(DownloadQueueContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_cancelToken(std::make_shared<HttpCancelToken>())
{
}

DownloadQueue::~DownloadQueue()
{
    // A pass still under way stops at its next step.
    ++m_generation;
    m_cancelToken->cancel();
}

LibraryRepository* DownloadQueue::library() const
{
    // May be null; the callers check for it before they touch the database.
    return m_context.library.repository();
}

TransformSettings DownloadQueue::transform() const
{
    return m_context.settings ? m_context.settings->transformSettings : TransformSettings {};
}

// Removes what must not stay in the addresses of stored tasks. It does nothing unless the database
// is already open, and a failure is only logged, so it does not stop the caller.
QCoro::Task<void> DownloadQueue::prepare()
{
    LibraryRepository* repository = library();
    if (!repository || !repository->databaseIfOpen())
        co_return;
    try {
        const int cleaned = co_await downloadtasks::scrubStoredUrls(repository->database());
        if (cleaned > 0)
            logInfo(u"下载任务地址已清理：%1"_s.arg(cleaned));
    } catch (const std::exception& error) {
        logError(failurePrefix + downloadFailureText(error));
    }
}

DownloadTask DownloadQueue::taskFromSong(
    const LibrarySong& song, AudioQuality quality, AudioFormat transcodeFormat, const QDateTime& now)
{
    DownloadTask task;
    task.id = song.rowId;
    // An unconverted stream keeps the song's own format, whatever the quality asked.
    const bool unconverted = quality == AudioQuality::origin || transcodeFormat == AudioFormat::origin;
    // Without a known suffix even an unconverted stream is named after the transcode format, so
    // the file does not end up without an extension.
    task.suffix = unconverted && song.suffix && !song.suffix->isEmpty() ? *song.suffix : enumName(transcodeFormat);
    const QString artists = song.artists.join(u'/');
    task.title = !artists.isEmpty() && !song.title.isEmpty() ? artists + u" - "_s + song.title : artists + song.title;
    const QString path = song.path.value_or(QString());
    // A path with a folder part gives the title instead: "Band/Album/Song.flac" becomes "Song",
    // cut at the first dot. A bare file name, or a separator only at the very start, keeps the
    // artist and title text. The backslash is tried only when there is no slash.
    if (!path.isEmpty()) {
        qsizetype separator = path.lastIndexOf(u'/');
        if (separator < 0)
            separator = path.lastIndexOf(u'\\');
        if (separator > 0) {
            const QString name = path.mid(separator + 1);
            task.title = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
        }
    }
    task.quality = quality;
    task.createTime = now;
    task.status = DownloadStatus::pending;
    return task;
}

QString DownloadQueue::uniqueDownloadPath(const QString& pattern)
{
    // The last mark is the one replaced, so the same text earlier in the path stays as it is. A
    // pattern without a mark comes back unchanged, even if that file exists.
    const qsizetype at = pattern.lastIndexOf(uniqueMark);
    if (at < 0)
        return pattern;
    // The first try has no number: "Song.mp3", then "Song (2).mp3", then "Song (3).mp3". Passes do
    // not overlap, so the file of an earlier finished task is already on disk when the next name
    // is chosen.
    for (int i = 1;; ++i) {
        QString candidate = pattern;
        candidate.replace(at, uniqueMark.size(), i == 1 ? QString() : u" (%1)"_s.arg(i));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QCoro::Task<int> DownloadQueue::enqueueDownloads(QList<LibrarySong> songs, AudioQuality quality)
{
    LibraryRepository* repository = library();
    if (!repository)
        co_return 0;
    // Fills in localSongInfo, which the loop below needs to recognise songs that are already on
    // disk.
    for (LibrarySong& song : songs)
        co_await repository->attachLocalSongInfo(song);
    const TransformSettings settings = transform();
    // Taken once, so all tasks of one call share the same creation time.
    const QDateTime now = m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
    QList<DownloadTask> tasks;
    for (const LibrarySong& song : std::as_const(songs)) {
        const std::optional<QString> stored = song.localSongInfo ? song.localSongInfo->cachedFilePath : std::nullopt;
        // A stored path alone is not enough: if the file has since been deleted, the song is
        // queued again.
        if (stored && !stored->isEmpty() && QFileInfo::exists(*stored))
            continue;
        tasks.append(taskFromSong(song, quality, settings.transcodeFormats, now));
    }
    const int statements = co_await downloadtasks::insert(repository->database(), tasks);
    // Comes after the insert, so that the count includes the new tasks and the runner finds them.
    co_await refreshDownloadQueue();
    co_return statements;
}

QCoro::Task<int> DownloadQueue::publishCount()
{
    LibraryRepository* repository = library();
    int count = 0;
    if (repository && repository->databaseIfOpen())
        count = co_await downloadtasks::count(repository->database());
    // The signal goes out only when the number changes, but the bus event below goes out on each
    // call, because m_downloading may have changed while the count did not.
    if (count != m_pendingCount) {
        m_pendingCount = count;
        Q_EMIT pendingDownloadCountChanged();
    }
    if (m_context.bus) {
        m_context.bus->fire(BackgroundTaskEvent {
            BackgroundTaskType::downloadAudio, count > 0, m_downloading, count, std::nullopt, u"/downloads"_s });
    }
    co_return count;
}

QCoro::Task<int> DownloadQueue::refreshDownloadQueue()
{
    const int count = co_await publishCount();
    // Without a usable network the count is still published, but the tasks wait for a later
    // refresh to start them.
    const bool usable = m_context.connectivity.networkUsable();
    if (count > 0 && !m_downloading && usable)
        startRunner();
    co_return count;
}

void DownloadQueue::startRunner()
{
    // One chain of passes at a time: a cancelled pass still finishing hands
    // over to the new chain when it ends.
    if (m_passRunning) {
        m_restartWanted = true;
        return;
    }
    startTask(this, runDownloadQueue(m_generation), failurePrefix);
}

void DownloadQueue::resetDownloadEngine()
{
    // The running download keeps its own pointer to the old token and sees the cancel there. The
    // new token belongs to later passes, and the raised generation tells the old pass that it no
    // longer owns the queue.
    m_cancelToken->cancel();
    m_cancelToken = std::make_shared<HttpCancelToken>();
    ++m_generation;
    // Cleared at once, so the next refresh may ask for a runner even while the old pass is still
    // winding down.
    m_downloading = false;
}

void DownloadQueue::publishTask(const std::shared_ptr<DownloadTask>& task)
{
    // The shared pointer itself is handed on, not a snapshot; the running pass goes on changing
    // the same task.
    if (m_context.bus && task)
        m_context.bus->fire(task);
}

// One pass handles at most one task and schedules the next pass at its end. The generation is the
// one that was current at its start; once it differs from m_generation, the pass belongs to an
// abandoned chain.
QCoro::Task<void> DownloadQueue::runDownloadQueue(quint64 generation)
{
    // The queue may be destroyed during a wait, so self is checked before members are used again.
    QPointer<DownloadQueue> self(this);
    m_passRunning = true;
    bool goOn = false;
    try {
        LibraryRepository* repository = library();
        if (generation != m_generation || !repository || !repository->databaseIfOpen()) {
            // A newer chain owns the queue, or there is no library.
        } else {
            const std::optional<DownloadTask> next = co_await downloadtasks::next(repository->database());
            if (!self)
                co_return;
            MusicServerClient* rawClient = m_context.server.client().get();
            if (!next) {
                logTrace(u"没有等待中的下载任务"_s);
                m_downloading = false;
            } else if (!rawClient) {
                logWarning(u"音乐服务未初始化，无法下载"_s);
                // Left true, no later refresh would ever start the runner again.
                m_downloading = false;
            } else if (generation == m_generation) {
                // Stays true between the passes of a chain, so refreshDownloadQueue does not start
                // a second one. It falls back to false when no task is left, on a missing client,
                // on an exception or on a reset.
                m_downloading = true;
                // Set before the work begins: a task that fails or is dropped does not end the
                // chain, and the next pass goes on with the rest.
                goOn = true;
                // The client can go away during the waits below, which is why it is tested again
                // before its uses.
                QPointer<MusicServerClient> client(rawClient);
                const TransformSettings settings = transform();
                // The folder chosen in the settings wins; the cache's music folder is the
                // fallback.
                QString folder = settings.lastDownloadPath.value_or(QString());
                if (folder.isEmpty() && m_context.cache)
                    folder = m_context.cache->paths().musicFolder;
                auto task = std::make_shared<DownloadTask>(*next);
                m_running = task;
                if (!folder.isEmpty())
                    QDir().mkpath(folder);
                // Title and suffix come from song data, so both are cleaned before they become
                // part of a path. The mark sits just before the dot, so that a number lands ahead
                // of the extension.
                const QString name = sanitizeFileNameComponent(task->title) + uniqueMark + u"."_s
                    + sanitizeFileNameComponent(task->suffix, 16);
                const QString path = uniqueDownloadPath(QDir(folder).filePath(name));
                logTrace(u"开始下载任务: "_s + path);
                task->status = DownloadStatus::downloading;
                publishTask(task);
                std::optional<LibrarySong> song = co_await repository->findSongById(task->id);
                if (!self)
                    co_return;
                // An empty folder would make QDir point at the working directory, and a path
                // outside the folder must not be written, so the task fails before a request is
                // made.
                if (folder.isEmpty() || !isInsideFolder(path, folder)) {
                    logError(failurePrefix + u"the file would leave the download folder"_s);
                    task->status = DownloadStatus::failed;
                    co_await downloadtasks::update(repository->database(), *task);
                } else if (!song) {
                    logError(u"下载任务对应的歌曲不存在: "_s + task->id);
                    // A task whose song is gone can never succeed, so it is removed instead of
                    // being marked as failed.
                    co_await downloadtasks::remove(repository->database(), task->id);
                } else if (client) {
                    const std::optional<QString> streamUrl
                        = client->streamUrl(song->id, settings.transcodeFormats, song->mediaSourceId, task->quality);
                    // The task is published and may be stored, so it holds the address without
                    // credentials. The full address travels only as the url argument of
                    // downloadWithRedirect.
                    task->downloadUrl = urlWithoutCredentials(streamUrl.value_or(QString()));
                    const HttpHeaders headers = m_context.sources.playbackHeaders(*client);
                    const bool resolve = client->kind().downloadResolvesRedirects;
                    const bool ok = co_await downloadWithRedirect(
                        m_cancelToken, headers, path, task, resolve, streamUrl.value_or(QString()));
                    if (!self)
                        co_return;
                    if (ok) {
                        // Read again after the download, which can take long, so that the save
                        // below starts from the song's present state.
                        std::optional<LibrarySong> stored = co_await repository->findSongById(task->id);
                        if (self && stored) {
                            // Has to come before the next line, which writes through
                            // localSongInfo.
                            co_await repository->attachLocalSongInfo(*stored);
                            stored->localSongInfo->cachedFilePath = path;
                            // A lyric is looked up only when neither the song nor its local info
                            // has one, so existing text is not overwritten.
                            if (!stored->lyric && !stored->localSongInfo->savedLyrics) {
                                auto lookUp = m_context.sources.lookUpLyrics(*stored);
                                const std::optional<QString> lyric = co_await std::move(lookUp);
                                if (lyric && !lyric->isEmpty())
                                    stored->localSongInfo->savedLyrics = lyric;
                            }
                            if (client) {
                                // A missing cover is no reason to lose the song: the failure is
                                // logged and the save goes on.
                                try {
                                    auto cover = m_context.sources.fetchCover(*client, *stored, headers);
                                    co_await std::move(cover);
                                } catch (const std::exception& error) {
                                    logError(u"下载封面失败: "_s + downloadFailureText(error));
                                }
                            }
                            co_await repository->saveSong(*stored);
                            if (m_context.bus)
                                m_context.bus->fire(LocalSongsChangedEvent {});
                            // The song being played is reloaded once the library knows its file.
                            if (m_context.playing.rowId() == task->id)
                                m_context.playing.reload();
                            // Removed only after the song is saved. If the save throws, the task
                            // is still in the database.
                            co_await downloadtasks::remove(repository->database(), task->id);
                            co_await publishCount();
                        }
                    } else {
                        task->status = DownloadStatus::failed;
                        co_await downloadtasks::update(repository->database(), *task);
                    }
                }
                // Compared by pointer, so that only this pass's own task is cleared.
                if (self && m_running == task)
                    m_running.reset();
            }
        }
    } catch (const std::exception& error) {
        logError(failurePrefix + downloadFailureText(error));
        if (self)
            m_downloading = false;
        goOn = false;
    }
    if (!self)
        co_return;
    // Cleared before a following pass is started below, since that pass sets it to true for
    // itself.
    m_passRunning = false;
    // For example, a reset raises the generation from 4 to 5 and a refresh asks for a runner while
    // pass 4 is still busy. startRunner then only sets m_restartWanted, and pass 4 starts the
    // chain of generation 5 here.
    if (generation != m_generation) {
        if (m_restartWanted) {
            m_restartWanted = false;
            startTask(this, runDownloadQueue(m_generation), failurePrefix);
        }
        co_return;
    }
    m_restartWanted = false;
    if (goOn)
        startTask(this, runDownloadQueue(m_generation), failurePrefix);
}

// Answers true only when the file has been fetched; a cancel or an exception gives false, and the
// caller sets the task's status. The token comes as an argument because a reset replaces the
// member.
QCoro::Task<bool> DownloadQueue::downloadWithRedirect(std::shared_ptr<HttpCancelToken> token, HttpHeaders headers,
    QString path, std::shared_ptr<DownloadTask> task, bool resolveRedirects, QString url)
{
    QPointer<DownloadQueue> self(this);
    try {
        if (url.isEmpty())
            throw std::runtime_error("the server gives no stream address");
        if (!m_context.http)
            throw std::runtime_error("no HTTP client");
        // Stays the origin of the first address even when current moves on, so a redirect to
        // another host gets none of the server's headers.
        const QUrl serverOrigin(url);
        QString current = url;
        if (resolveRedirects) {
            // Asks for the headers until a usable length appears. A redirect also uses up an
            // attempt, and after the last one the GET below is sent with whatever address is
            // current.
            for (int attempt = 0; attempt < lengthAttempts; ++attempt) {
                if (token->isCancelled())
                    co_return false;
                HttpRequest head("HEAD", QUrl(current));
                head.headers = headersFor(current, serverOrigin, headers);
                head.cancelToken = token;
                head.transferTimeout = 0ms;
                // Kept before the request is moved away; a response address that differs from it
                // shows that a redirect was followed.
                const QUrl asked = head.fullUrl();
                const HttpResponse response = co_await m_context.http->send(std::move(head));
                if (!self)
                    co_return false;
                const QString landed = response.url.toString(QUrl::FullyEncoded);
                if (response.statusCode == 200 && response.url != asked && landed.startsWith(u"http"_s)) {
                    logInfo(u"重定向资源："_s + redact(landed));
                    current = landed;
                    task->downloadUrl = urlWithoutCredentials(current);
                    continue;
                }
                const qint64 length = contentLengthOf(response);
                if (length > 0) {
                    task->totalBytes = length;
                    break;
                }
                // A raw stream without a length is not being converted, so further waiting would
                // bring nothing; the loop ends and the GET follows.
                if (length == -1 && current.contains(u"format=raw"_s)) {
                    logError(u"「"_s + task->title + u"」资源准备失败"_s);
                    break;
                }
                // Still converting: the length comes once the file is ready.
                co_await QCoro::sleepFor(m_context.lengthWaitInterval);
                if (!self)
                    co_return false;
                publishTask(task);
            }
        }
        if (token->isCancelled())
            co_return false;
        HttpRequest request("GET", QUrl(current));
        request.headers = headersFor(current, serverOrigin, headers);
        request.cancelToken = token;
        QElapsedTimer sincePublished;
        sincePublished.start();
        bool first = true;
        // Throttled, so that a fast download does not flood the bus and the screens.
        auto progress = [this, self, task, &sincePublished, &first](qint64 received, qint64 total) {
            if (!self)
                return;
            task->downloadedBytes = received;
            task->totalBytes = total;
            // The first and the last report always pass, so a short download still shows its start
            // and its end.
            if (first || received == total || sincePublished.elapsed() >= progressInterval.count()) {
                first = false;
                sincePublished.restart();
                publishTask(task);
            }
        };
        auto download = m_context.http->download(std::move(request), path, std::move(progress));
        co_await std::move(download);
        co_return true;
    } catch (const std::exception& error) {
        logError(failurePrefix + downloadFailureText(error));
    }
    co_return false;
}

QCoro::Task<QList<DownloadTask>> DownloadQueue::listDownloadTasks()
{
    LibraryRepository* repository = library();
    if (!repository)
        co_return {};
    co_return co_await downloadtasks::list(repository->database());
}

QCoro::Task<int> DownloadQueue::pauseDownloadTasks(std::optional<QString> id)
{
    LibraryRepository* repository = library();
    if (!repository)
        co_return 0;
    // Changes the stored tasks only; the cancel token is not touched here.
    co_return co_await downloadtasks::pause(repository->database(), std::move(id));
}

QCoro::Task<int> DownloadQueue::resumeDownloadTasks(std::optional<QString> id)
{
    LibraryRepository* repository = library();
    if (!repository)
        co_return 0;
    // Does not start the runner by itself; a refreshDownloadQueue afterwards does that.
    co_return co_await downloadtasks::resume(repository->database(), std::move(id));
}

QCoro::Task<bool> DownloadQueue::deleteDownloadTask(QString id)
{
    LibraryRepository* repository = library();
    if (!repository)
        co_return false;
    co_return co_await downloadtasks::remove(repository->database(), std::move(id));
}

// Queues songs for the kinds listed in the settings, one kind after the other. Songs already on
// disk are left out by enqueueDownloads, so repeated runs do not fetch them again.
QCoro::Task<void> DownloadQueue::autoDownloadSongs()
{
    MusicServerClient* rawClient = m_context.server.client().get();
    LibraryRepository* repository = library();
    if (!rawClient || !repository)
        co_return;
    if (m_context.connectivity.onMobileNetwork()) {
        logWarning(u"当前为移动网络，跳过自动下载"_s);
        co_return;
    }
    QPointer<MusicServerClient> client(rawClient);
    QPointer<DownloadQueue> self(this);
    const TransformSettings settings = transform();
    const SortTypeSettings sorts = m_context.settings ? m_context.settings->sortTypeSettings : SortTypeSettings {};
    for (const QString& type : settings.autoDownloadSongTypes.value_or(QStringList())) {
        // The client may be replaced or the queue destroyed while an earlier kind was being
        // handled.
        if (!client || !self)
            co_return;
        QList<LibrarySong> songs;
        if (type == u"starred_music"_s) {
            const std::optional<QList<LibraryFilter>> filters = QList<LibraryFilter> { LibraryFilter::favorite(true) };
            const QList<SortType> order { sorts.starredSongSortType };
            const PagedList<LibrarySong> page = co_await repository->fetchSongs(*client, 0, filters, 1, order);
            songs = page.items;
        } else if (type == u"frequently_song"_s) {
            const QList<SortType> order { SortType::playCountDesc };
            const PagedList<LibrarySong> page = co_await repository->fetchSongs(*client, 20, std::nullopt, 1, order);
            songs = page.items;
        } else {
            // Other entries have the form "label=id". Only the last "=" separates, so "My=Mix=42"
            // gives the id "42" and the label "My=Mix".
            const QString playlistId = type.section(u'=', -1);
            const QString label = type.section(u'=', 0, -2);
            const PagedList<LibrarySong> page
                = co_await repository->fetchPlaylistSongs(*client, playlistId, label, 0, sorts.songListSongSortType);
            songs = page.items;
        }
        if (!self)
            co_return;
        co_await enqueueDownloads(songs, settings.autoDownloadAudioQuality);
    }
}
