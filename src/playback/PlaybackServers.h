#pragma once

#include "core/Enums.h"
#include "servers/http/HttpRequest.h"

#include <QString>

#include <optional>

class MusicService;

// The few things playback asks of an entry's server, always by the entry's
// own server id, so a queue restored from another server asks the right one.
class PlaybackServers
{
public:
    virtual ~PlaybackServers() = default;

    virtual bool hasClient(const QString& serverId) const = 0;
    // The URL of the host line that server's client uses now, ending with "/";
    // "" when there is no client or no line.
    virtual QString currentBaseUrl(const QString& serverId) = 0;
    virtual std::optional<QString> streamUrl(const QString& serverId, const QString& itemId, AudioFormat format,
        const std::optional<QString>& mediaSourceId, AudioQuality quality)
        = 0;
    // The headers that authorise media requests; empty when there are none.
    virtual HttpHeaders playbackHeaders(const QString& serverId) const = 0;
};

// The music service's clients behind that interface.
class MusicServicePlaybackServers : public PlaybackServers
{
public:
    explicit MusicServicePlaybackServers(MusicService& service);

    bool hasClient(const QString& serverId) const override;
    QString currentBaseUrl(const QString& serverId) override;
    std::optional<QString> streamUrl(const QString& serverId, const QString& itemId, AudioFormat format,
        const std::optional<QString>& mediaSourceId, AudioQuality quality) override;
    HttpHeaders playbackHeaders(const QString& serverId) const override;

private:
    MusicService& m_service;
};
