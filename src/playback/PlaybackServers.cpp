/*
 * Looks up the server's client anew on each call and passes the question on, so no client pointer
 * is kept between calls. An id without a client is a normal answer here: false, an empty string,
 * no URL or no headers.
 */
#include "playback/PlaybackServers.h"

#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"

MusicServicePlaybackServers::MusicServicePlaybackServers(MusicService& service)
    : m_service(service)
{
}

bool MusicServicePlaybackServers::hasClient(const QString& serverId) const
{
    return m_service.clientForServerId(serverId) != nullptr;
}

QString MusicServicePlaybackServers::currentBaseUrl(const QString& serverId)
{
    MusicServerClient* client = m_service.clientForServerId(serverId);
    return client ? client->currentBaseUrl() : QString();
}

std::optional<QString> MusicServicePlaybackServers::streamUrl(const QString& serverId, const QString& itemId,
    AudioFormat format, const std::optional<QString>& mediaSourceId, AudioQuality quality)
{
    MusicServerClient* client = m_service.clientForServerId(serverId);
    if (!client)
        return std::nullopt;
    const QString url = client->streamUrl(itemId, format, mediaSourceId, quality);
    // An empty URL from the client becomes nullopt, so a caller has one test for no client and no
    // stream.
    return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

HttpHeaders MusicServicePlaybackServers::playbackHeaders(const QString& serverId) const
{
    MusicServerClient* client = m_service.clientForServerId(serverId);
    return client ? m_service.playbackHeaders(*client).value_or(HttpHeaders {}) : HttpHeaders {};
}
