/*
 * Turns a queue entry into the URI and headers an engine opens, trying the cached file first, then
 * the local proxy, then the server's own stream address. The cache store names the path and the
 * quality, the entry's server gives address and headers, and extra headers tell the proxy which
 * song it serves and where to save it. An entry without an address ends in an empty URI, not an
 * error.
 */
#include "playback/PlaybackMedia.h"

#include "core/Log.h"
#include "playback/AudioCacheStore.h"
#include "playback/CacheFiles.h"
#include "playback/LocalProxy.h"
#include "playback/PlaybackServers.h"
#include "playback/StreamCaching.h"
#include "preferences/AppSettings.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

// A space becomes %20 and a percent sign %25 while slashes stay: "/a b/50%.mp3" gives
// "/a%20b/50%25.mp3".
QByteArray encodeSavePath(const QString& path)
{
    return QUrl::toPercentEncoding(path, "!#$&'()*+,-./:;=?_~@");
}

namespace {

class NoStreamUrls final : public StreamUrls
{
public:
    QString streamUrlFor(const AudioInfo&) const override { return {}; }
};

} // namespace

const StreamUrls& StreamUrls::none()
{
    static const NoStreamUrls nothing;
    return nothing;
}

MediaBuilder::MediaBuilder(PlaybackServers& servers, AudioCacheStore& cache, const AppSettings* settings)
    : m_servers(servers)
    , m_cache(cache)
    , m_settings(settings)
{
}

QString MediaBuilder::streamUrlFor(const AudioInfo& entry) const
{
    const TransformSettings transform = m_settings ? m_settings->transformSettings : TransformSettings {};
    const std::optional<QString> url = m_servers.streamUrl(entry.serverId, entry.itemId, transform.transcodeFormats,
        entry.mediaSourceId, m_cache.streamQualityFor(entry, entry.suffix));
    return url.value_or(QString());
}

HttpHeaders MediaBuilder::playbackHeadersFor(const AudioInfo& entry) const
{
    return m_servers.playbackHeaders(entry.serverId);
}

QString MediaBuilder::cachedAudioPath(const AudioInfo& entry) const
{
    return m_cache.cachedAudioPath(entry);
}

EngineMedia MediaBuilder::mediaForSong(const AudioInfo& entry, const LocalProxy* proxy) const
{
    const QString path = m_cache.cachedAudioPath(entry);
    // A file without its marker beside it counts as complete and needs no headers, as no server is
    // asked.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        const QString marker = cachingMarkerOf(path);
        if (!QFileInfo::exists(marker))
            return { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), entry, {} };
        // Only the stream cache has markers; a downloaded file is never deleted here.
        const QString folder = m_cache.songsCacheFolder();
        // A marked file outside the cache folder is neither deleted nor played; its entry streams.
        if (!folder.isEmpty() && isInsideFolder(path, folder)) {
            removeCacheFile(marker, folder);
            removeCacheFile(path, folder);
            logDebug(u"删除未完成的缓存文件："_s + path);
        }
    }
    const QString stream = streamUrlFor(entry);
    HttpHeaders headers = playbackHeadersFor(entry);
    // No proxy, no address and a proxy that gives no URL all end in nullopt, and so in the direct
    // stream.
    const std::optional<QString> proxied
        = proxy && !stream.isEmpty() ? proxy->proxyUrlFor(entry.serverId, stream, entry.id) : std::nullopt;
    if (!proxied)
        return { stream, entry, headers };
    if (!path.isEmpty())
        headers.append({ savePathHeader, encodeSavePath(path) });
    headers.append({ audioIdHeader, entry.id.toUtf8() });
    return { *proxied, entry, headers };
}

EngineMedia MediaBuilder::companionMediaForSong(const AudioInfo& entry) const
{
    return { streamUrlFor(entry), entry, {} };
}
