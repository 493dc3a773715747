#pragma once

#include "core/Enums.h"
#include "covers/CoverServices.h"
#include "servers/http/HttpRequest.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class HttpClient;
class MusicServerClient;
class MusicService;

// What to look a cover up for.
struct CoverRequest
{
    QString id; // the server id of the album, artist or song
    std::optional<QString> coverArtId;
    std::optional<QString> title; // song requests
    std::optional<QString> album;
    QString artist; // artists joined by "/"
    CoverType type = CoverType::album;
    // The client to ask; the current server's client when none.
    QPointer<MusicServerClient> client;

    // The type's index, id, title, album and artist joined by "-": the key of
    // the image a cover view shows.
    QString identityText() const;
};

struct CoverResult
{
    std::optional<QString> url;
    std::optional<QString> file;
};

// MD5 digests of the known placeholder images, which count as no cover.
const QStringList& placeholderDigests();
// Files whose name ends with one of these hold a text answer, not an image.
const QStringList& rejectedCoverExtensions();
extern const QByteArray customCoverUserAgent;

// The cover file from the server and, for albums and artists, from the cover
// source of "custom_api", in the order "preferServerApi" gives. Never fails.
QCoro::Task<CoverResult> fetchCover(CoverServices services, CoverRequest request, bool forceRefresh = false);

// The image of the URL through the image cache (keyed by the URL's stream cache
// key), none for a placeholder image, a text answer or any failure. A text
// answer is fetched once more before it is given up.
QCoro::Task<std::optional<QString>> downloadCoverFile(CoverServices services, QString url,
    QStringList rejectedExtensions, std::optional<HttpHeaders> headers, bool followRedirect = false,
    QStringList placeholders = placeholderDigests());

struct ResolvedAddress
{
    QString url;
    HttpHeaders headers; // without the credentials a foreign origin must not see
};
// Where a HEAD request ends after its redirects, taken one hop at a time; the
// URL itself when it does not redirect or the HEAD fails, none when a hop from
// https to http was refused or there is no client to ask with.
QCoro::Task<std::optional<ResolvedAddress>> resolveRedirect(HttpClient* http, QString url, HttpHeaders headers);

// The first candidate that answers a HEAD request with the client's playback
// headers; the first candidate when none does, "" for none. A single
// candidate is answered without a request. The client's own HTTP client asks,
// else the general one.
QCoro::Task<QString> firstReachableUrl(CoverServices services, MusicServerClient& client, QStringList candidates);

// The cache key of a cover URL: the music service's stream cache key, else its
// path and query.
QString coverCacheKey(const MusicService* music, const QString& url);
