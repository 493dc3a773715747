/*
 * Answers what a download needs besides the file itself: request headers, a lyric and a cover. One
 * implementation is empty and shared by callers that have no servers; the other passes each
 * request on to the music service, the lyric lookup or the cover lookup. A missing lyric is an
 * ordinary empty answer, while a missing cover is reported by an exception.
 */
#include "playback/DownloadSources.h"

#include "covers/CoverLookup.h"
#include "lyrics/LyricSources.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

class NoDownloadSources final : public DownloadSources
{
public:
    HttpHeaders playbackHeaders(const MusicServerClient&) const override { return {}; }
    QCoro::Task<std::optional<QString>> lookUpLyrics(LibrarySong) override { co_return std::nullopt; }
    QCoro::Task<void> fetchCover(MusicServerClient&, LibrarySong, HttpHeaders) override { co_return; }
};

} // namespace

DownloadSources& DownloadSources::none()
{
    // Built on the first call and kept until the program ends, so the reference stays valid; the
    // object holds no state that its users could disturb.
    static NoDownloadSources nothing;
    return nothing;
}

ServerDownloadSources::ServerDownloadSources(MusicService* music, CoverServices covers, LyricServices lyrics)
    : m_music(music)
    , m_covers(std::move(covers))
    , m_lyrics(std::move(lyrics))
{
}

HttpHeaders ServerDownloadSources::playbackHeaders(const MusicServerClient& client) const
{
    // Both a null service and a service that answers no headers end as an empty list.
    return m_music ? m_music->playbackHeaders(client).value_or(HttpHeaders {}) : HttpHeaders {};
}

QCoro::Task<std::optional<QString>> ServerDownloadSources::lookUpLyrics(LibrarySong song)
{
    const FoundLyrics found = co_await findLyrics(m_lyrics, std::move(song));
    // Only the first entry decides: when its text is empty the answer is none, even if further
    // entries follow.
    if (found.lyrics.isEmpty() || found.lyrics.first().lyric.isEmpty())
        co_return std::nullopt;
    co_return found.lyrics.first().lyric;
}

QCoro::Task<void> ServerDownloadSources::fetchCover(MusicServerClient& client, LibrarySong song, HttpHeaders headers)
{
    // Several artists go in as one string, so "A" and "B" are asked for as "A/B".
    const QStringList candidates = client.coverUrls(
        song.id, song.album, song.artists.join(u'/'), song.coverArtId.value_or(QString()), CoverType::song);
    const QString url = co_await firstReachableUrl(m_covers, client, candidates);
    if (url.isEmpty())
        throw std::runtime_error("the server offers no cover");
    const QStringList rejected { u".txt"_s };
    const std::optional<QString> file = co_await downloadCoverFile(m_covers, url, rejected, headers);
    if (!file)
        throw std::runtime_error("the cover could not be fetched");
}
