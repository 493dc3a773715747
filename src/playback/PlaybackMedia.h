#pragma once

#include "playback/AudioInfo.h"
#include "playback/StreamUrls.h"
#include "servers/http/HttpRequest.h"

#include <QString>

class AppSettings;
class AudioCacheStore;
class LocalProxy;
class PlaybackServers;

// What the engine opens for a queue entry: a URI, the entry it stands for and
// the headers the engine sends with every request for it.
struct EngineMedia
{
    QString uri;
    AudioInfo audioInfo;
    HttpHeaders headers;
};

// The save path as the private header carries it: UTF-8, percent-encoded
// except for letters, digits and !#$&'()*+,-./:;=?_~@.
QByteArray encodeSavePath(const QString& path);

// Builds the media of queue entries, asking each entry's own server with the
// transcoding of the settings' transform group (the defaults without settings).
class MediaBuilder final : public StreamUrls
{
public:
    MediaBuilder(PlaybackServers& servers, AudioCacheStore& cache, const AppSettings* settings);

    // "" when the entry's server has no client or gives no URL.
    QString streamUrlFor(const AudioInfo& entry) const override;
    HttpHeaders playbackHeadersFor(const AudioInfo& entry) const;
    QString cachedAudioPath(const AudioInfo& entry) const;

    // A complete cache file plays from disk; a partial one is deleted first;
    // otherwise the entry streams through the proxy when it runs, else directly.
    EngineMedia mediaForSong(const AudioInfo& entry, const LocalProxy* proxy) const;
    // The plain stream URL, no headers: for a companion engine beside a renderer.
    EngineMedia companionMediaForSong(const AudioInfo& entry) const;

private:
    PlaybackServers& m_servers;
    AudioCacheStore& m_cache;
    const AppSettings* m_settings;
};
