#pragma once

#include "covers/CoverServices.h"
#include "library/LibraryRows.h"
#include "lyrics/LyricServices.h"
#include "servers/http/HttpRequest.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class MusicServerClient;
class MusicService;

// What a download asks of the servers besides the file: the headers of its
// request, the song's lyric and its cover.
class DownloadSources
{
public:
    virtual ~DownloadSources() = default;

    // The headers that authorise the client's media requests.
    virtual HttpHeaders playbackHeaders(const MusicServerClient& client) const = 0;
    // The first lyric found for the song; none without one.
    virtual QCoro::Task<std::optional<QString>> lookUpLyrics(LibrarySong song) = 0;
    // Fetches the song's cover into the image cache. May throw.
    virtual QCoro::Task<void> fetchCover(MusicServerClient& client, LibrarySong song, HttpHeaders headers) = 0;

    // No headers, no lyric and no cover.
    static DownloadSources& none();
};

// The program's one: the music service's headers, the lyric sources' first
// lyric and the server's cover of the song. Without a music service no
// headers are sent.
class ServerDownloadSources final : public DownloadSources
{
public:
    ServerDownloadSources(MusicService* music, CoverServices covers, LyricServices lyrics);

    HttpHeaders playbackHeaders(const MusicServerClient& client) const override;
    QCoro::Task<std::optional<QString>> lookUpLyrics(LibrarySong song) override;
    QCoro::Task<void> fetchCover(MusicServerClient& client, LibrarySong song, HttpHeaders headers) override;

private:
    MusicService* m_music;
    CoverServices m_covers;
    LyricServices m_lyrics;
};
