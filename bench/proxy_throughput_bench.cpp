// The local proxy against a direct download from the same loopback origin:
// throughput and the time to the first body byte, in one run with the cases
// taking turns in every round, so that the machine's load falls on all alike.
//
//   direct         the client fetches the origin's URL itself
//   proxy          the proxy URL for the stream URL, forwarded without caching
//   proxy+cache    the media the player would get: through the proxy, which
//                  writes the song to its cache file on the way
//
// The origin serves from its own thread; the client's transfers run on Qt's
// network thread and hand their bytes to the main thread, the proxy runs on a
// thread of its own and asks the main thread only what a request needs.
//
// Usage: proxy_throughput_bench [rounds (default 9)] [file size in MB (default 48)] [case]
// With a case ("direct", "proxy" or "cache") only that one runs: for counting
// the instructions one case costs (valgrind --tool=callgrind), where the
// ratios mean nothing.

#include "BenchOrigin.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/http/HttpServer.h"
#include "playback/AudioCacheStore.h"
#include "playback/LocalProxy.h"
#include "playback/PlaybackMedia.h"
#include "playback/PlaybackServers.h"
#include "playback/StreamCaching.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using benchorigin::Origin;
using benchorigin::OriginServers;

// The origin runs on a thread of its own, as a remote server would: the
// proxy's thread then carries the proxy alone, not the origin as well.
class OriginThread
{
public:
    explicit OriginThread(const QByteArray& file)
    {
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_anchor, [&] { m_origin = std::make_unique<Origin>(file, true); }, Qt::BlockingQueuedConnection);
    }
    ~OriginThread()
    {
        QMetaObject::invokeMethod(
            &m_anchor, [this] { m_origin.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString base() const { return m_origin->base(); }

private:
    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<Origin> m_origin;
};

struct Timing
{
    double firstByteMs = -1;
    double totalMs = -1;
    qint64 bytes = 0;
    // The share of the time the main thread (the client's reads, the proxy's
    // questions) spent on the CPU.
    double mainThreadBusy = 0;
    // The CPU time of every thread of the process: client, proxy, upstream,
    // cache writer (the origin's too, alike in every case).
    double processCpuMs = 0;
    bool ok = false;
};

// The CPU time of the calling thread (CLOCK_THREAD_CPUTIME_ID) or of the
// whole process (CLOCK_PROCESS_CPUTIME_ID).
double cpuMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Streams the body, keeping none of it: each arrival is read and dropped.
Timing download(QNetworkAccessManager& client, const QString& url, const HttpHeaders& headers, qint64 expected)
{
    QNetworkRequest request { QUrl(url) };
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    Timing t;
    const double cpuBefore = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply = client.get(request);
    const auto drain = [&] {
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty() && t.firstByteMs < 0)
            t.firstByteMs = msSince(clock);
        t.bytes += chunk.size();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120s, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    drain();
    t.totalMs = msSince(clock);
    t.mainThreadBusy = (cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuBefore) / t.totalMs;
    t.processCpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    t.ok = reply->isFinished() && reply->error() == QNetworkReply::NoError && status == 200 && t.bytes == expected;
    if (!t.ok)
        std::fprintf(stderr, "%s: status %d, %s, %lld of %lld bytes\n", qPrintable(url), status,
            qPrintable(reply->errorString()), static_cast<long long>(t.bytes), static_cast<long long>(expected));
    reply->abort();
    reply->deleteLater();
    return t;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct Rig
{
    QTemporaryDir dir;
    QByteArray file;
    EventBus bus;
    std::unique_ptr<OriginThread> origin;
    std::unique_ptr<OriginServers> servers;
    std::unique_ptr<AudioCacheStore> cache;
    std::unique_ptr<LocalProxy> proxy;
    std::unique_ptr<MediaBuilder> builder;
    QMap<QString, AudioInfo> queued;
    // The queued entries' cache files; no size is known and every song is kept.
    class Queue final : public StreamCacheQueue
    {
    public:
        explicit Queue(const Rig& rig)
            : m_rig(rig)
        {
        }
        QString expectedCachePath(const QString& id) const override
        {
            return m_rig.queued.contains(id) ? m_rig.cache->cachedAudioPath(m_rig.queued.value(id)) : QString();
        }
        qint64 expectedSongSize(const QString&) const override { return 0; }
        QString songsCacheFolder() const override { return m_rig.cache->songsCacheFolder(); }
        bool saveWhenStreaming() const override { return true; }
        void streamFailed(const QString&, const StreamFailure&) override { }

    private:
        const Rig& m_rig;
    } queue { *this };
    QStringList cachedIds;
    Subscription cachedEvents;
    QNetworkAccessManager client;
    int serial = 0;

    explicit Rig(qint64 size)
    {
        initLogging(false);
        file.resize(size);
        QRandomGenerator random(11);
        random.fillRange(reinterpret_cast<quint32*>(file.data()), size / 4);
        origin = std::make_unique<OriginThread>(file);
        servers = std::make_unique<OriginServers>(origin->base(), u"?u=bench&t=abc"_s);
        cache = std::make_unique<AudioCacheStore>(AudioCacheContext {});
        runTask(cache->prepareFolders(AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s))));
        StreamCachingContext caching;
        caching.bus = &bus;
        caching.queue = &queue;
        proxy = std::make_unique<LocalProxy>(*servers, caching);
        proxy->start();
        builder = std::make_unique<MediaBuilder>(*servers, *cache, nullptr);
        cachedEvents = bus.on<SongCachedEvent>([this](const SongCachedEvent& e) { cachedIds.append(e.songId); });
    }

    AudioInfo entry()
    {
        AudioInfo e;
        e.serverType = u"subsonic"_s;
        e.serverId = u"srv"_s;
        e.id = u"song-"_s + QString::number(++serial);
        e.itemId = e.id + u".mp3"_s;
        e.title = e.id;
        e.suffix = u"mp3"_s;
        e.duration = 180s;
        queued.insert(e.id, e);
        return e;
    }

    Timing direct()
    {
        const AudioInfo e = entry();
        return download(client, builder->streamUrlFor(e), builder->playbackHeadersFor(e), file.size());
    }

    Timing forwarded()
    {
        const AudioInfo e = entry();
        const std::optional<QString> url = proxy->proxyUrlFor(e.serverId, builder->streamUrlFor(e));
        if (!url)
            return {};
        return download(client, *url, builder->playbackHeadersFor(e), file.size());
    }

    // The cache file is left whole, then deleted so the next round streams again.
    Timing cached()
    {
        const AudioInfo e = entry();
        const EngineMedia media = builder->mediaForSong(e, proxy.get());
        if (!media.uri.startsWith(u"http://127.0.0.1:"_s + QString::number(proxy->port())))
            return {};
        Timing t = download(client, media.uri, media.headers, file.size());
        const bool written = waitUntil([&] { return cachedIds.contains(e.id); }, 30s);
        const QString path = cache->cachedAudioPath(e);
        if (t.ok && (!written || QFileInfo(path).size() != file.size()))
            std::fprintf(stderr, "%s: cache file %s, %lld bytes\n", qPrintable(e.id),
                written ? "reported" : "not reported", static_cast<long long>(QFileInfo(path).size()));
        t.ok = t.ok && written && QFileInfo(path).size() == file.size();
        QFile::remove(path);
        return t;
    }
};

struct Series
{
    const char* name;
    std::vector<double> firstByteMs;
    std::vector<double> mbPerSecond;
    std::vector<double> busy;
    // The process's CPU time per MiB: what the bytes cost on every thread,
    // which a busy machine stretches far less than the wall clock.
    std::vector<double> cpuMsPerMiB;
    int failures = 0;

    void add(const Timing& t)
    {
        if (!t.ok) {
            ++failures;
            return;
        }
        firstByteMs.push_back(t.firstByteMs);
        busy.push_back(t.mainThreadBusy * 100);
        cpuMsPerMiB.push_back(t.processCpuMs / (double(t.bytes) / (1024.0 * 1024.0)));
        mbPerSecond.push_back(double(t.bytes) / (1024.0 * 1024.0) / (t.totalMs / 1000.0));
    }
};

QString loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    if (!file.open(QIODevice::ReadOnly))
        return u"?"_s;
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const qint64 megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 48;
    int only = -1;
    if (argc > 3) {
        const QByteArray name = argv[3];
        only = name == "direct" ? 0 : name == "proxy" ? 1 : name == "cache" ? 2 : -2;
        if (only == -2) {
            std::fprintf(stderr, "unknown case %s (direct, proxy or cache)\n", argv[3]);
            return 2;
        }
    }
    Rig rig(megabytes * 1024 * 1024);
    if (!rig.proxy->isRunning()) {
        std::fprintf(stderr, "the proxy did not start\n");
        return 1;
    }

    Series series[]
        = { { "direct", {}, {}, {}, {}, 0 }, { "proxy", {}, {}, {}, {}, 0 }, { "proxy+cache", {}, {}, {}, {}, 0 } };
    const auto runCase = [&rig](int which) {
        switch (which) {
        case 0:
            return rig.direct();
        case 1:
            return rig.forwarded();
        default:
            return rig.cached();
        }
    };
    // One round of each, unrecorded: connections opened, pages touched.
    for (int which = 0; which < 3; ++which) {
        if (only < 0 || only == which)
            runCase(which);
    }
    std::vector<double> addedFirstByte[2];
    std::vector<double> throughputRatio[2];
    const QString loadBefore = loadAverage();
    for (int round = 0; round < rounds; ++round) {
        Timing got[3];
        // The order turns each round, so no case always goes first.
        for (int step = 0; step < 3; ++step) {
            const int which = (round + step) % 3;
            if (only >= 0 && only != which)
                continue;
            got[which] = runCase(which);
            series[which].add(got[which]);
        }
        for (int p = 0; p < 2; ++p) {
            if (got[0].ok && got[p + 1].ok) {
                addedFirstByte[p].push_back(got[p + 1].firstByteMs - got[0].firstByteMs);
                throughputRatio[p].push_back(got[0].totalMs / got[p + 1].totalMs);
            }
        }
    }
    const QString loadAfter = loadAverage();

    std::printf("%lld MiB body, %d rounds, load average %s before, %s after\n", static_cast<long long>(megabytes),
        rounds, qPrintable(loadBefore), qPrintable(loadAfter));
    std::printf("%-12s %16s %16s %16s %12s %14s %9s\n", "case", "first byte ms", "MiB/s median", "MiB/s min..max",
        "main busy %", "cpu ms/MiB", "failed");
    for (const Series& s : series) {
        const auto [low, high] = s.mbPerSecond.empty()
            ? std::pair { 0.0, 0.0 }
            : std::pair { *std::min_element(s.mbPerSecond.begin(), s.mbPerSecond.end()),
                  *std::max_element(s.mbPerSecond.begin(), s.mbPerSecond.end()) };
        std::printf("%-12s %16.3f %16.1f %7.1f..%-8.1f %12.0f %14.3f %9d\n", s.name, median(s.firstByteMs),
            median(s.mbPerSecond), low, high, median(s.busy), median(s.cpuMsPerMiB), s.failures);
    }
    for (int p = 0; p < 2; ++p) {
        const double ratio = median(throughputRatio[p]);
        const double added = median(addedFirstByte[p]);
        // Forwarding alone and forwarding while the song goes to its cache
        // file both keep up with a direct download within a tenth.
        std::printf("%-12s throughput %.2f x direct (target >= 0.90: %s), added first byte %.3f ms (target <= 5: %s)\n",
            series[p + 1].name, ratio, ratio >= 0.9 ? "met" : "missed", added, added <= 5.0 ? "met" : "missed");
    }
    return 0;
}
