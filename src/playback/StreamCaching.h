#pragma once

#include "core/ThreadHome.h"
#include "core/http/HttpServer.h"
#include "playback/ProxyFacts.h"
#include "playback/StreamFailure.h"

#include <QMutex>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class EventBus;

// Reads the lyrics from the tags of an audio file. Runs on a worker thread, so
// an implementation keeps no state between calls. May throw.
class TagLyricsReader
{
public:
    virtual ~TagLyricsReader() = default;
    virtual std::optional<QString> lyricsOf(const QString& path) = 0;
};

// Finds nothing: for callers that want no lyrics read.
class NoTagLyricsReader : public TagLyricsReader
{
public:
    std::optional<QString> lyricsOf(const QString&) override { return std::nullopt; }
};

// The lyrics embedded in the file's tags; none when it cannot be opened or holds none.
class FileTagLyricsReader : public TagLyricsReader
{
public:
    std::optional<QString> lyricsOf(const QString& path) override;
};

// What the caching step asks of the queue and the settings. Called at home
// only (the home's thread, the caller's when there is none), wherever the step
// itself runs.
class StreamCacheQueue
{
public:
    virtual ~StreamCacheQueue() = default;

    // The cache file of the queue entry with that id; "" when no entry has it.
    virtual QString expectedCachePath(const QString& audioId) const = 0;
    // The size the library knows for the song of that entry; 0 when unknown.
    virtual qint64 expectedSongSize(const QString& audioId) const = 0;
    virtual QString songsCacheFolder() const = 0;
    // "saveWhenStreaming" of "transform_settings".
    virtual bool saveWhenStreaming() const = 0;
    // Told why the stream of the entry with that id is no audio: an error
    // answer, a page of text, a server out of reach.
    virtual void streamFailed(const QString& audioId, const StreamFailure& failure) = 0;

    // One that expects no file, so nothing is cached, and keeps what is.
    static StreamCacheQueue& none();
};

// What the caching step reads of the rest of the program. The queue and the
// bus are called on the home's thread (the caller's when there is none),
// wherever the step itself runs.
struct StreamCachingContext
{
    std::shared_ptr<ThreadHome> home;
    EventBus* bus = nullptr;
    // What the queue answered for an entry a moment ago, read instead of
    // asking at home; none or no copy: asked at home.
    std::shared_ptr<const ProxyFacts> facts;
    // Never null; outlives the step.
    StreamCacheQueue* queue = &StreamCacheQueue::none();
    // None: no lyrics are read.
    std::shared_ptr<TagLyricsReader> tagReader;
};

// What the queue says now of the entry with that id (the expected cache file,
// the cache folder, the song's size). Called at home.
ProxyFacts::QueueFacts queueFactsOf(const StreamCachingContext& context, const QString& audioId);

// The cache paths being written now; one writer per path. Read from any thread.
class CacheWriters
{
public:
    bool claim(const QString& path);
    void release(const QString& path);
    bool isWriting(const QString& path) const;
    int count() const;

private:
    mutable QMutex m_mutex;
    QSet<QString> m_paths;
};

inline const QByteArray savePathHeader = QByteArrayLiteral("X-Tolvane-SavePath");
inline const QByteArray audioIdHeader = QByteArrayLiteral("X-Tolvane-AudioId");
// The marker beside a cache file that is still incomplete.
inline QString cachingMarkerOf(const QString& path)
{
    return path + QStringLiteral(".caching");
}

// The pipeline step that copies a whole-song answer into the cache file while
// it streams to the engine. Also logs every failure of the inner handler.
HttpMiddleware streamCachingStep(StreamCachingContext context, std::shared_ptr<CacheWriters> writers);

// The declared length of a whole-song answer, -1 when none is declared; none
// when the answer is no whole song (an error status, a range that does not
// start at 0 or does not reach the end).
std::optional<qint64> wholeSongLength(int status, const HttpHeaderList& headers);

// What a reader of an error answer keeps of it, at most.
constexpr qint64 errorBodyPeek = 16 * 1024;
