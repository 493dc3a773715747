/*
 * Finds the cover file for one request by asking the music server, the custom source, or one after
 * the other. fetchCover() picks the order from the settings; its server path settles on one
 * candidate URL with firstReachableUrl(), and both paths end in downloadCoverFile(), which goes
 * through the image cache. The custom path first follows redirects with resolveRedirect(), so its
 * download starts at the final address with the headers fit for it. Cache entries are named by
 * coverCacheKey() of the URL before any redirect, and a forced refresh must use that same key.
 */
#include "covers/CoverLookup.h"

#include "core/Helpers.h"
#include "covers/ImageCache.h"
#include "covers/SafeRedirects.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/http/HttpClient.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

std::optional<HttpHeaders> playbackHeadersOf(const CoverServices& services, const MusicServerClient& client)
{
    const MusicService* music = services.music();
    return music ? music->playbackHeaders(client) : std::nullopt;
}

bool endsWithAny(const QString& path, const QStringList& extensions)
{
    for (const QString& extension : extensions) {
        if (path.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

HttpRequest getRequest(const QString& url, const HttpHeaders& headers)
{
    HttpRequest request("GET", QUrl(url));
    request.headers = headers;
    return request;
}

} // namespace

const QByteArray customCoverUserAgent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, "
                                        "like Gecko) Chrome/119.0.0.0 Safari/537.36 Edg/119.0.0.0";

// Absent texts keep their place as empty parts: type index 1, id "7", no title, album "X" and
// artist "Y" give "1-7--X-Y". coverArtId is left out, so two requests that differ only there share
// one text, and CoverViewModel takes them for the same item.
QString CoverRequest::identityText() const
{
    return QStringList { QString::number(int(type)), id, title.value_or(QString()), album.value_or(QString()), artist }
        .join(u'-');
}

const QStringList& placeholderDigests()
{
    static const QStringList digests { u"7aa122cd523ed1f6a77aa512df21644d"_s, u"fcec14e686ad5159a8ed7c51936116d7"_s };
    return digests;
}

const QStringList& rejectedCoverExtensions()
{
    static const QStringList extensions { u".txt"_s, u".html"_s, u".json"_s, u".xml"_s };
    return extensions;
}

// The fallback leaves out scheme and host, so the same image reached through two addresses shares
// one entry: path "/art/5" with query "size=300" gives "/art/5?size=300". The "?" is added even
// when there is no query.
QString coverCacheKey(const MusicService* music, const QString& url)
{
    if (music)
        return music->streamCacheKey(url);
    const QUrl parsed(url);
    QString path = parsed.path(QUrl::FullyEncoded);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    return path + u'?' + parsed.query(QUrl::FullyEncoded);
}

QCoro::Task<std::optional<ResolvedAddress>> resolveRedirect(HttpClient* http, QString url, HttpHeaders headers)
{
    if (!http)
        co_return std::nullopt;
    HttpRequest request("HEAD", QUrl(url));
    request.headers = headers;
    try {
        const HttpResponse response = co_await sendFollowingSafely(*http, std::move(request));
        // The request inside the response is the last one sent. Its address and headers belong
        // together; the caller must not pair this address with the headers it started with.
        co_return ResolvedAddress { response.request.fullUrl().toString(QUrl::FullyEncoded), response.request.headers };
    } catch (const HttpError& error) {
        // A refusal is told from other failures only by the start of its message. If that wording
        // changes in the redirect code, a refused hop falls through to the answer below and the
        // download goes on.
        if (error.message().startsWith(u"Refused a redirect"_s))
            co_return std::nullopt;
        // A source that does not answer HEAD may still answer the image itself;
        // the hops it took so far are kept.
        co_return ResolvedAddress { error.request().fullUrl().toString(QUrl::FullyEncoded), error.request().headers };
    }
}

QCoro::Task<std::optional<QString>> downloadCoverFile(CoverServices services, QString url,
    QStringList rejectedExtensions, std::optional<HttpHeaders> headers, bool followRedirect, QStringList placeholders)
{
    if (url.isEmpty())
        co_return std::nullopt;
    try {
        QString address = url;
        HttpHeaders sent = headers.value_or(HttpHeaders {});
        if (followRedirect) {
            const std::optional<ResolvedAddress> resolved = co_await resolveRedirect(services.http, url, sent);
            if (!resolved)
                co_return std::nullopt;
            address = resolved->url;
            sent = resolved->headers;
        }
        // Made from the URL asked for, not from the resolved address, so that the removal in
        // fetchCover(), which knows only that URL, hits the same entry.
        const QString key = coverCacheKey(services.music(), url);
        ImageCache cache = services.images();
        HttpRequest first = getRequest(address, sent);
        QString file = co_await cache.getFile(key, std::move(first), followRedirect);
        if (placeholders.contains(fileMd5Hex(file)))
            co_return std::nullopt;
        if (endsWithAny(file, rejectedExtensions)) {
            // The text answer is cached under this key by now; without the removal the second
            // getFile() could hand back the same file. The request is built anew because the first
            // one was moved away.
            cache.remove(key);
            HttpRequest again = getRequest(address, sent);
            file = co_await cache.getFile(key, std::move(again), followRedirect);
            if (endsWithAny(file, rejectedExtensions))
                co_return std::nullopt;
        }
        co_return file;
    } catch (const std::exception&) {
        // A missing cover is an ordinary outcome; the views show their placeholder.
    }
    co_return std::nullopt;
}

QCoro::Task<QString> firstReachableUrl(CoverServices services, MusicServerClient& client, QStringList candidates)
{
    if (candidates.isEmpty())
        co_return QString();
    if (candidates.size() == 1)
        co_return candidates.first();
    HttpClient* http = client.httpClient() ? client.httpClient() : services.http;
    if (!http)
        co_return candidates.first();
    const HttpHeaders headers = playbackHeadersOf(services, client).value_or(HttpHeaders {});
    // Probes run one at a time in list order: a later candidate is asked only after each earlier
    // one threw.
    for (const QString& candidate : std::as_const(candidates)) {
        HttpRequest probe("HEAD", QUrl(candidate));
        probe.headers = headers;
        try {
            co_await http->send(std::move(probe));
            co_return candidate;
        } catch (const std::exception&) {
            // The next candidate may answer.
        }
    }
    // A source that failed the HEAD may still answer a GET, so the download gets an address to
    // try.
    co_return candidates.first();
}

QCoro::Task<CoverResult> fetchCover(CoverServices services, CoverRequest request, bool forceRefresh)
{
    QPointer<MusicServerClient> client = request.client;
    if (!client) {
        const MusicService* music = services.music();
        client = music ? music->currentClient() : nullptr;
    }
    if (!client)
        co_return CoverResult {};

    const CustomApiSettings settings = services.customApiSettings();
    // Songs match neither case, so their covers come from the server alone.
    const bool customAllowed = (request.type == CoverType::album && settings.requestAlbumCover)
        || (request.type == CoverType::artist && settings.requestArtistImage);
    std::optional<QString> customUrl;
    if (!isNullOrEmpty(settings.coverUrl)) {
        QString base = *settings.coverUrl;
        // A trailing slash is dropped before the query is added: a coverUrl ending in "/cover/"
        // becomes "/cover?artist=A&album=B" for an album and stops after the artist for other
        // types.
        if (base.endsWith(u'/'))
            base.chop(1);
        base += u"?artist="_s + encodeUrlPart(request.artist);
        if (request.type == CoverType::album)
            base += u"&album="_s + encodeUrlPart(request.album.value_or(QString()));
        customUrl = base;
    }
    // When this is false, customUrl is set; the custom-first branch below relies on that when it
    // reads the URL.
    const bool serverFirst = settings.preferServerApi || !customUrl;
    const HttpHeaders customHeaders {
        { "Authorization", settings.authentication.value_or(QString()).toUtf8() },
        { "User-Agent", customCoverUserAgent },
    };

    const QStringList candidates = client->coverUrls(request.id, request.album.value_or(QString()), request.artist,
        request.coverArtId.value_or(QString()), request.type);
    const std::optional<HttpHeaders> serverHeaders = playbackHeadersOf(services, *client);
    const QStringList rejected = rejectedCoverExtensions();
    const QStringList placeholders = placeholderDigests();

    // Capturing locals by reference holds because both lambdas and their tasks live in this
    // coroutine's frame and are awaited before it ends.
    auto serverDownload = [&]() -> QCoro::Task<CoverResult> {
        const QString url = co_await firstReachableUrl(services, *client, candidates);
        if (url.isEmpty())
            co_return CoverResult {};
        if (forceRefresh)
            services.images().remove(coverCacheKey(services.music(), url));
        std::optional<QString> file
            = co_await downloadCoverFile(services, url, rejected, serverHeaders, false, placeholders);
        co_return CoverResult { url, std::move(file) };
    };
    auto customDownload = [&]() -> QCoro::Task<std::optional<QString>> {
        if (forceRefresh)
            services.images().remove(coverCacheKey(services.music(), *customUrl));
        std::optional<QString> file
            = co_await downloadCoverFile(services, *customUrl, rejected, customHeaders, true, placeholders);
        co_return file;
    };

    if (serverFirst) {
        QCoro::Task<CoverResult> fromServerTask = serverDownload();
        CoverResult fromServer = co_await std::move(fromServerTask);
        // Once the custom source is asked here, its URL is returned even if it gave no file, and
        // the server's URL is dropped.
        if (!fromServer.file && customUrl && customAllowed) {
            QCoro::Task<std::optional<QString>> fromCustomTask = customDownload();
            std::optional<QString> fromCustom = co_await std::move(fromCustomTask);
            co_return CoverResult { customUrl, std::move(fromCustom) };
        }
        co_return fromServer;
    }
    if (customAllowed) {
        QCoro::Task<std::optional<QString>> fromCustomTask = customDownload();
        std::optional<QString> fromCustom = co_await std::move(fromCustomTask);
        if (fromCustom)
            co_return CoverResult { customUrl, std::move(fromCustom) };
    }
    QCoro::Task<CoverResult> fromServerTask = serverDownload();
    CoverResult fromServer = co_await std::move(fromServerTask);
    co_return fromServer;
}
