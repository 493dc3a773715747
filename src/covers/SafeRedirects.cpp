/*
 * Sends a request and follows its redirects by hand, checking each target before anything goes
 * there. With automatic following off, a redirect comes back from the client as an HttpError;
 * redirectTarget reads the next address from it, and the same request object is changed and sent
 * again.
 */
#include "covers/SafeRedirects.h"

#include "core/Redact.h"
#include "servers/http/HttpClient.h"
#include "servers/http/MSError.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

int defaultPort(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // An explicit port wins; otherwise https gives 443 and http 80, so an address with ":443" and
    // one without it are the same https origin.
    return url.port(scheme == u"https"_s ? 443 : scheme == u"http"_s ? 80 : -1);
}

// The address a redirect answer points to, or none for any other failure.
std::optional<QUrl> redirectTarget(const HttpError& error)
{
    const std::optional<HttpResponse>& response = error.response();
    if (!response || response->statusCode < 300 || response->statusCode > 399)
        return std::nullopt;
    const QByteArray location = response->header("location");
    if (location.isEmpty())
        return std::nullopt;
    // Location may be relative: "b.jpg" in the answer for "/x/a.jpg" leads to "/x/b.jpg".
    const QUrl target = error.request().fullUrl().resolved(QUrl::fromEncoded(location));
    if (!target.isValid())
        return std::nullopt;
    return target;
}

} // namespace

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

QCoro::Task<HttpResponse> sendFollowingSafely(HttpClient& http, HttpRequest request)
{
    const QUrl origin = request.fullUrl();
    request.followRedirects = false;
    for (int hop = 0;; ++hop) {
        std::optional<QUrl> next;
        std::optional<HttpError> failure;
        try {
            HttpResponse response = co_await http.send(request);
            co_return response;
        } catch (const HttpError& error) {
            next = redirectTarget(error);
            failure = error;
        }
        // Not a redirect that can be followed, so the caller gets the client's own error.
        if (!next)
            throw *failure;
        // Hop 0 is the first request, so ten redirects are followed and the eleventh is an error.
        if (hop >= maxRedirectHops)
            throw HttpError(HttpErrorKind::badResponse, request, u"Too many redirects"_s);
        const QUrl current = request.fullUrl();
        if (current.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0
            && next->scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0)
            throw HttpError(HttpErrorKind::badResponse, request,
                u"Refused a redirect from https to %1"_s.arg(redactUrl(next->adjusted(QUrl::RemoveQuery))));
        // Compared with the first origin, not the previous hop. Removed headers stay removed, even
        // if a later hop returns to the first origin.
        if (!sameOrigin(origin, *next)) {
            request.removeHeader("Authorization");
            request.removeHeader("Cookie");
        }
        request.url = *next;
        // The target brings its own query; the earlier parameters must not be added to it.
        request.query.clear();
    }
}
