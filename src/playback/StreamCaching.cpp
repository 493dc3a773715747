#include "playback/StreamCaching.h"

#include "tags/TagReading.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/SignalOnce.h"
#include "core/ViewModelTask.h"
#include "playback/CacheFileWriter.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent>

#include <exception>

using namespace Qt::StringLiterals;

bool CacheWriters::claim(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    if (m_paths.contains(path))
        return false;
    m_paths.insert(path);
    return true;
}

void CacheWriters::release(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_paths.remove(path);
}

bool CacheWriters::isWriting(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    return m_paths.contains(path);
}

int CacheWriters::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_paths.size());
}

std::optional<qint64> wholeSongLength(int status, const HttpHeaderList& headers)
{
    const QByteArray lengthText = headerValue(headers, "content-length").trimmed();
    bool hasLength = false;
    const qint64 length = lengthText.toLongLong(&hasLength);
    if (status == 200)
        return hasLength && length >= 0 ? length : -1;
    if (status != 206)
        return std::nullopt;
    // The engine asks for "bytes=0-" at first; an answer that covers the
    // whole file that way is the whole song.
    static const QRegularExpression range(u"^\\s*bytes\\s+0-(\\d+)/(\\d+)\\s*$"_s);
    const QRegularExpressionMatch match = range.match(QString::fromLatin1(headerValue(headers, "content-range")));
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 last = match.captured(1).toLongLong();
    const qint64 total = match.captured(2).toLongLong();
    if (last + 1 != total || (hasLength && length != total))
        return std::nullopt;
    return total;
}

namespace {

struct FinishedFile
{
    QString path;
    QString audioId;
};

QCoro::Task<void> finishCachedFile(StreamCachingContext context, FinishedFile file)
{
    if (!QFileInfo::exists(file.path))
        co_return;
    if (!file.audioId.isEmpty() && context.tagReader) {
        struct Read
        {
            std::optional<QString> lyrics;
            QString error;
        };
        std::shared_ptr<TagLyricsReader> reader = context.tagReader;
        const QString path = file.path;
        auto readTags = [reader, path]() -> Read {
            try {
                return { reader->lyricsOf(path), {} };
            } catch (const std::exception& error) {
                return { std::nullopt, QString::fromUtf8(error.what()) };
            } catch (...) {
                return { std::nullopt, u"unknown error"_s };
            }
        };
        QFuture<Read> reading = QtConcurrent::run(readTags);
        const Read read = co_await reading;
        if (!read.error.isEmpty())
            logError(u"标签解析失败："_s + read.error);
        if (read.lyrics && !read.lyrics->isEmpty() && context.bus)
            context.bus->fire(SongTagLyricEvent { file.audioId, *read.lyrics });
    }
    const bool keep = context.queue->saveWhenStreaming();
    if (keep)
        logDebug(u"缓存文件保存成功："_s + file.path);
    else
        QFile::remove(file.path);
    if (!file.audioId.isEmpty() && context.bus)
        context.bus->fire(SongCachedEvent { file.audioId });
}

void reportStreamFailure(const StreamCachingContext& context, const QString& audioId, const StreamFailure& failure)
{
    if (audioId.isEmpty())
        return;
    logWarning(u"歌曲流失败："_s + streamFailureLogText(failure));
    std::function<void()> telling
        = [queue = context.queue, audioId, failure] { queue->streamFailed(audioId, failure); };
    if (!context.home || context.home->isHomeThread())
        telling();
    else
        context.home->post(std::move(telling));
}

// The bytes read ahead, then the rest of the body.
class PrefixedSource : public HttpBodySource
{
public:
    PrefixedSource(QByteArray prefix, std::shared_ptr<HttpBodySource> inner)
        : m_prefix(std::move(prefix))
        , m_inner(std::move(inner))
    {
        connect(m_inner.get(), &HttpBodySource::readyRead, this, &HttpBodySource::readyRead);
        if (!m_prefix.isEmpty())
            QTimer::singleShot(0, this, &HttpBodySource::readyRead);
    }
    QByteArray read(qint64 maxBytes) override
    {
        if (m_prefix.isEmpty())
            return m_inner->read(maxBytes);
        QByteArray out = m_prefix.left(maxBytes);
        m_prefix.remove(0, out.size());
        return out;
    }
    qint64 nextPieceSize() const override { return m_prefix.isEmpty() ? m_inner->nextPieceSize() : m_prefix.size(); }
    bool atEnd() const override { return m_prefix.isEmpty() && m_inner->atEnd(); }
    QString errorString() const override { return m_prefix.isEmpty() ? m_inner->errorString() : QString(); }
    void abandon() override { m_inner->abandon(); }
    bool endsWithClose() const override { return m_inner->endsWithClose(); }

private:
    QByteArray m_prefix;
    std::shared_ptr<HttpBodySource> m_inner;
};

// Reads the start of a body, for as long as the server sends it promptly.
QCoro::Task<QByteArray> peekBody(std::shared_ptr<HttpBodySource> body, qint64 cap, std::chrono::milliseconds wait)
{
    QByteArray head;
    QElapsedTimer clock;
    clock.start();
    while (head.size() < cap && !body->atEnd() && body->errorString().isEmpty()) {
        const QByteArray chunk = body->read(cap - head.size());
        if (!chunk.isEmpty()) {
            head += chunk;
            continue;
        }
        const std::chrono::milliseconds left = wait - std::chrono::milliseconds(clock.elapsed());
        if (left <= std::chrono::milliseconds(0))
            break;
        co_await signalOnce(body.get(), &HttpBodySource::readyRead, left);
    }
    co_return head;
}

// Passes the answer on and writes each byte the engine takes into the cache
// file. When the engine leaves, it goes on alone and takes the rest of the
// answer at the server's pace, so a song cut off in the player still ends up
// complete on disk. The file is written on a thread of its own; while that
// falls behind, neither the engine nor the upstream get further ahead of it.
class CachingTee : public HttpBodySource, public std::enable_shared_from_this<CachingTee>
{
public:
    CachingTee(std::shared_ptr<HttpBodySource> inner, std::unique_ptr<QFile> file, qint64 expectedLength,
        FinishedFile finished, StreamCachingContext context, std::shared_ptr<CacheWriters> writers)
        : m_inner(std::move(inner))
        , m_writer(std::make_unique<CacheFileWriter>(std::move(file)))
        , m_expectedLength(expectedLength)
        , m_finished(std::move(finished))
        , m_context(std::move(context))
        , m_writers(std::move(writers))
    {
        connect(m_inner.get(), &HttpBodySource::readyRead, this, &CachingTee::innerReady);
        connect(m_writer.get(), &CacheFileWriter::drained, this, &CachingTee::innerReady);
    }

    ~CachingTee() override
    {
        // The answer may report its end after its last bytes were read, and
        // the server then lets the body go without reading again: a body that
        // is whole by then is still a cache file.
        if (!m_done)
            checkEnd();
        if (!m_done)
            broken(u"abandoned"_s);
    }

    QByteArray read(qint64 maxBytes) override
    {
        if (!m_done && m_writer->full())
            return {};
        QByteArray chunk = m_inner->read(maxBytes);
        store(chunk);
        checkEnd();
        return chunk;
    }
    qint64 nextPieceSize() const override { return m_inner->nextPieceSize(); }
    bool atEnd() const override { return m_inner->atEnd(); }
    QString errorString() const override { return m_inner->errorString(); }

    void abandon() override
    {
        if (m_abandoned)
            return;
        m_abandoned = true;
        if (!m_done)
            m_self = shared_from_this();
        drain();
    }

private:
    void innerReady()
    {
        if (m_abandoned) {
            drain();
            return;
        }
        Q_EMIT readyRead();
    }

    void drain()
    {
        while (!m_done && !m_writer->full()) {
            // Whole pieces, as the engine's reads take them: a part would be copied.
            const QByteArray chunk = m_inner->read(std::max<qint64>(64 * 1024, m_inner->nextPieceSize()));
            if (chunk.isEmpty())
                break;
            store(chunk);
        }
        checkEnd();
    }

    void store(const QByteArray& chunk)
    {
        if (m_done || chunk.isEmpty())
            return;
        if (m_writer->failed()) {
            broken(u"write failed"_s);
            return;
        }
        if (m_head.size() < headChecked) {
            m_head += chunk.left(headChecked - m_head.size());
            if (m_head.size() >= headChecked && !headIsAudio())
                return;
        }
        m_writer->write(chunk);
        m_written += chunk.size();
    }

    // A page of text sent as a song (an error in a success, a login page) is
    // no audio, whatever its type says.
    bool headIsAudio()
    {
        if (!looksLikeTextPage(m_head))
            return true;
        const StreamFailure failure { StreamFailure::Kind::notAudio, 200, u"text"_s };
        reportStreamFailure(m_context, m_finished.audioId, failureOfAnswer(200, {}, {}, m_head).value_or(failure));
        // The engine still gets the page; only the cache file goes.
        m_done = true;
        closeWriter(false,
            [path = m_finished.path, writers = m_writers](const QString&) { discard(path, *writers, u"not audio"_s); });
        if (m_abandoned)
            letGo();
        return false;
    }

    void checkEnd()
    {
        if (m_done)
            return;
        if (m_inner->atEnd()) {
            complete();
        } else if (!m_inner->errorString().isEmpty()) {
            broken(m_inner->errorString());
        }
    }

    void complete()
    {
        if (m_head.size() < headChecked && !headIsAudio())
            return;
        if (m_expectedLength >= 0 && m_written != m_expectedLength) {
            broken(u"length "_s + QString::number(m_written) + u" of "_s + QString::number(m_expectedLength));
            return;
        }
        m_done = true;
        // The marker goes only once the whole file is written and closed.
        closeWriter(true, [finished = m_finished, context = m_context, writers = m_writers](const QString& error) {
            if (!error.isEmpty()) {
                discard(finished.path, *writers, error);
                return;
            }
            QFile::remove(cachingMarkerOf(finished.path));
            writers->release(finished.path);
            // The tee is gone by then and the task holds copies of all it uses.
            // It runs at home, where the bus and the settings live; a home
            // that has closed takes nothing more, and the file stands.
            std::function<void()> finishing
                = [context, finished] { startTask(nullptr, finishCachedFile(context, finished), u"缓存失败："_s); };
            if (!context.home || context.home->isHomeThread())
                finishing();
            else
                context.home->post(std::move(finishing));
        });
        letGo();
    }

    void broken(const QString& why)
    {
        if (m_done)
            return;
        m_done = true;
        closeWriter(false, [path = m_finished.path, writers = m_writers, why](const QString& error) {
            discard(path, *writers, error.isEmpty() ? why : error);
        });
        letGo();
    }

    // A partial file never stays: the file goes first, then its marker, so
    // no moment shows a file without its marker.
    static void discard(const QString& path, CacheWriters& writers, const QString& why)
    {
        QFile::remove(path);
        QFile::remove(cachingMarkerOf(path));
        writers.release(path);
        logWarning(u"缓存未完成："_s + path + u" "_s + redact(why));
    }

    // The writer outlives the tee until its file is closed; the path stays
    // claimed until then, so no second writer opens it meanwhile.
    void closeWriter(bool keep, std::function<void(const QString&)> closed)
    {
        CacheFileWriter* writer = m_writer.release();
        writer->disconnect(this);
        connect(writer, &CacheFileWriter::closed, writer, [writer, closed](const QString& error) {
            closed(error);
            writer->deleteLater();
        });
        if (keep)
            writer->finish();
        else
            writer->cancel();
    }

    void letGo()
    {
        m_inner->disconnect(this);
        if (m_abandoned)
            m_inner->abandon();
        m_self.reset();
    }

    std::shared_ptr<HttpBodySource> m_inner;
    std::unique_ptr<CacheFileWriter> m_writer;
    static constexpr qsizetype headChecked = 512;
    qint64 m_expectedLength;
    qint64 m_written = 0;
    QByteArray m_head;
    FinishedFile m_finished;
    StreamCachingContext m_context;
    std::shared_ptr<CacheWriters> m_writers;
    bool m_abandoned = false;
    bool m_done = false;
    // Keeps the tee alive while it drains for nobody.
    std::shared_ptr<CachingTee> m_self;
};

bool sameFile(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

using QueueFacts = ProxyFacts::QueueFacts;

namespace {

class NoStreamCacheQueue final : public StreamCacheQueue
{
public:
    QString expectedCachePath(const QString&) const override { return {}; }
    qint64 expectedSongSize(const QString&) const override { return 0; }
    QString songsCacheFolder() const override { return {}; }
    bool saveWhenStreaming() const override { return true; }
    void streamFailed(const QString&, const StreamFailure&) override { }
};

} // namespace

StreamCacheQueue& StreamCacheQueue::none()
{
    static NoStreamCacheQueue nothing;
    return nothing;
}

QueueFacts queueFactsOf(const StreamCachingContext& context, const QString& audioId)
{
    QueueFacts facts;
    if (audioId.isEmpty())
        return facts;
    facts.expectedPath = context.queue->expectedCachePath(audioId);
    facts.folder = context.queue->songsCacheFolder();
    facts.knownSize = context.queue->expectedSongSize(audioId);
    return facts;
}

namespace {

// Only a path the queue itself would cache to, directly inside the songs
// cache folder, is written; anything else the request names is ignored.
bool trustedSavePath(const QueueFacts& facts, const QString& path)
{
    if (facts.expectedPath.isEmpty() || facts.folder.isEmpty() || !sameFile(path, facts.expectedPath))
        return false;
    return sameFile(QFileInfo(path).absolutePath(), facts.folder);
}

QCoro::Task<HttpServerResponse> cacheAnswer(StreamCachingContext context, std::shared_ptr<CacheWriters> writers,
    std::shared_ptr<HttpServerRequest> request, HttpServerResponse response)
{
    const QString audioId = QString::fromUtf8(request->header(audioIdHeader));
    const QByteArray contentType = headerValue(response.headers, "content-type");
    const bool success = response.status >= 200 && response.status < 300;
    // An error answer or a page of text is read ahead to learn why the song
    // does not come; the engine still gets every byte of it.
    if (!audioId.isEmpty() && response.stream && request->method == "GET"
        && (!success || isTextContentType(contentType))) {
        QCoro::Task<QByteArray> peeking = peekBody(response.stream, errorBodyPeek, std::chrono::seconds(3));
        const QByteArray head = co_await std::move(peeking);
        if (const std::optional<StreamFailure> failure
            = failureOfAnswer(response.status, httpReasonPhrase(response.status), contentType, head)) {
            reportStreamFailure(context, audioId, *failure);
        }
        response.stream = makeBodySource<PrefixedSource>(head, std::move(response.stream));
        co_return response;
    }
    const QByteArray encodedPath = request->header(savePathHeader);
    if (encodedPath.isEmpty())
        co_return response;
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(encodedPath));
    std::optional<QueueFacts> copied = context.facts ? context.facts->queueFacts(audioId) : std::nullopt;
    QueueFacts facts;
    if (copied) {
        facts = std::move(*copied);
    } else {
        std::function<QueueFacts()> asking = [context, audioId] { return queueFactsOf(context, audioId); };
        QCoro::Task<QueueFacts> answering = callAtHome(context.home, std::move(asking));
        try {
            facts = co_await std::move(answering);
        } catch (...) {
            // The player is closing: the answer goes unread.
            if (response.stream)
                response.stream->abandon();
            throw;
        }
    }
    if (!trustedSavePath(facts, path)) {
        logWarning(u"缓存路径与播放队列不符，不缓存"_s);
        co_return response;
    }
    std::optional<qint64> length = wholeSongLength(response.status, response.headers);
    if (!length || !response.stream || request->method != "GET")
        co_return response;
    // A body that ends with its connection looks whole wherever it was cut:
    // only a length known besides tells a whole song.
    if (*length < 0 && response.stream->endsWithClose() && facts.knownSize <= 0) {
        logDebug(u"应答长度未知，本次不缓存："_s + path);
        co_return response;
    }
    if (*length < 0 && facts.knownSize > 0)
        length = facts.knownSize;
    // A song sent as it is stored has the size the library knows.
    if (facts.knownSize > 0 && *length >= 0 && *length != facts.knownSize) {
        logWarning(u"应答长度与歌曲大小不符，本次不缓存："_s + QString::number(*length) + u" / "_s
            + QString::number(facts.knownSize) + u" "_s + path);
        co_return response;
    }
    if (!writers->claim(path)) {
        logDebug(u"缓存文件正在写入，本次不缓存："_s + path);
        co_return response;
    }

    QFile marker(cachingMarkerOf(path));
    auto file = std::make_unique<QFile>(path);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Append)
        || !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        writers->release(path);
        response.stream->abandon();
        throw std::runtime_error((u"cannot write the cache file: "_s + file->errorString()).toStdString());
    }
    marker.close();
    response.stream = makeBodySource<CachingTee>(
        std::move(response.stream), std::move(file), *length, FinishedFile { path, audioId }, context, writers);
    co_return response;
}

} // namespace

HttpMiddleware streamCachingStep(StreamCachingContext context, std::shared_ptr<CacheWriters> writers)
{
    return [context, writers](HttpHandler inner) -> HttpHandler {
        return
            [context, writers, inner](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
                std::optional<HttpServerResponse> answered;
                try {
                    QCoro::Task<HttpServerResponse> forwarding = inner(request);
                    HttpServerResponse response = co_await std::move(forwarding);
                    answered = std::move(response);
                } catch (const std::exception& error) {
                    const QString why = redact(QString::fromUtf8(error.what()));
                    logError(u"缓存失败："_s + why);
                    reportStreamFailure(context, QString::fromUtf8(request->header(audioIdHeader)),
                        StreamFailure { StreamFailure::Kind::unreachable, 0, why });
                    // No stack trace is kept for C++ exceptions; the text has to do.
                    throw;
                }
                HttpServerResponse cached = co_await cacheAnswer(context, writers, request, std::move(*answered));
                co_return cached;
            };
    };
}

std::optional<QString> FileTagLyricsReader::lyricsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    return readAudioTagsFrom(file).lyrics;
}
