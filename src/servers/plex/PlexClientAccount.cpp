// The account side of the Plex client: signing in at the account service,
// listing the media servers the account reaches and connecting to one.

#include "servers/plex/PlexClient.h"

#include "core/Log.h"
#include "core/OrderedJson.h"
#include "core/Redact.h"
#include "model/ServerCredential.h"

#include <QDebug>

using namespace Qt::StringLiterals;

// The path is appended to the base address as plain text, so it must have no leading slash: the
// base already ends with one. The credential's headers are set here, so both account calls
// identify the user in the same way.
HttpRequest PlexClient::accountRequest(
    QByteArray method, const QString& path, const ServerCredential& credential, HttpQuery query) const
{
    HttpRequest request(std::move(method), QUrl(accountServiceUrl + path), std::move(query));
    request.transferTimeout = transferTimeout;
    // The account service alone is sent the account token.
    for (const auto& [name, value] : credentialHeaders(credential, kind()))
        request.setHeader(name, value);
    return request;
}

// Changes nothing until the answer has been read in full: a refused request or an unreadable
// answer throws first, and the former token and account stay in place.
QCoro::Task<void> PlexClient::signIn(HttpClient& http, RequestExtras extras)
{
    // Holding the shared pointer keeps this credential alive across the wait, so the token goes to
    // the account that signed in even if another one becomes active meanwhile.
    const std::shared_ptr<ServerCredential> credential = server().activeCredential();
    if (!credential)
        throw HttpError(MSErrorInfo(MSExceptionType::missingParameter), HttpRequest("POST", QUrl(accountServiceUrl)),
            u"No account for this server"_s);
    HttpRequest request = accountRequest("POST", u"api/v2/users/signin"_s, *credential);
    OrderedJson body = OrderedJson::object();
    // Booleans must stay JSON booleans; every other value is sent as a JSON string.
    for (const auto& [key, value] : loginBody(*credential, kind())) {
        if (value.typeId() == QMetaType::Bool)
            body.insert(key, value.toBool());
        else
            body.insert(key, value.toString());
    }
    request.body = body.toText();
    request.setHeader("content-type", "application/json");
    request.extras = std::move(extras);

    const HttpResponse response = co_await http.send(std::move(request));
    const XmlAnswer answer = readAnswer(response);
    PlexUser user = readOrFail(response, [&] { return plexUserFromXml(answer.root); });
    credential->token = user.authToken;
    m_plexUser = std::move(user);
    server().notifyChanged();
}

// Returns only the resources that can serve media. When given, `sent` receives a copy of the
// request before it is moved into the send, so the caller can still name that request in an error
// of its own.
QCoro::Task<QList<PlexResource>> PlexClient::fetchResources(HttpClient& http, RequestExtras extras, HttpRequest* sent)
{
    const std::shared_ptr<ServerCredential> credential = server().activeCredential();
    if (!credential)
        throw HttpError(MSErrorInfo(MSExceptionType::missingParameter), HttpRequest("GET", QUrl(accountServiceUrl)),
            u"No account for this server"_s);
    const HttpQuery query { { u"includeHttps"_s, u"1"_s }, { u"includeRelay"_s, u"1"_s } };
    HttpRequest request = accountRequest("GET", u"api/v2/resources"_s, *credential, query);
    request.extras = std::move(extras);
    if (sent)
        *sent = request;
    const HttpResponse response = co_await http.send(std::move(request));
    const XmlAnswer answer = readAnswer(response);
    const QList<PlexResource> all = readOrFail(response, [&] { return plexResourcesIn(answer.root); });
    QList<PlexResource> servers;
    for (const PlexResource& resource : all) {
        // For example, "client,player" is dropped and "server,player" is kept.
        if (resource.provides.contains(u"server"_s))
            servers.append(resource);
    }
    co_return servers;
}

// Has three outcomes after a successful sign-in: true when hosts and resources are already stored,
// false when the account reaches no media server, and otherwise a pleaseSelectPlexServer error,
// which asks for a choice and does not mean that the sign-in failed.
QCoro::Task<bool> PlexClient::login()
{
    if (!activeCredential())
        throw HttpError(MSErrorInfo(MSExceptionType::missingParameter), HttpRequest("POST", QUrl(accountServiceUrl)),
            u"No account for this server"_s);
    // Only the kind, so the Plex error stage reads the failure and a refused
    // sign-in is never answered by another sign-in.
    RequestExtras extras;
    extras.type = enumName(musicServerType());
    co_await signIn(*httpClient(), extras);
    if (!server().hosts.isEmpty() && server().plexResources)
        co_return true;

    HttpRequest sent;
    const QList<PlexResource> resources = co_await fetchResources(*httpClient(), extras, &sent);
    if (resources.isEmpty())
        co_return false;
    // Stored before the throw below, because ensureConnected catches that error and then looks for
    // the selected resource. A selection that already exists is kept.
    server().plexResources = resources;
    if (!server().selectedPlexResourceName)
        server().selectedPlexResourceName = resources.first().name;
    throw HttpError(MSErrorInfo(MSExceptionType::pleaseSelectPlexServer), sent,
        MSErrorInfo::defaultMessage(MSExceptionType::pleaseSelectPlexServer));
}

// Copies access tokens only: stored resources are neither added nor removed. A failed request is
// logged and swallowed, since the sign-in before it has already succeeded.
QCoro::Task<void> PlexClient::refreshAccessTokens(HttpClient& http)
{
    if (!server().plexResources || server().plexResources->isEmpty())
        co_return;
    std::optional<QList<PlexResource>> fresh;
    try {
        const RequestExtras noExtras;
        fresh = co_await fetchResources(http, noExtras);
    } catch (const std::exception& error) {
        logDebug(u"Plex resources not refreshed: "_s + redact(errorText(error)));
        co_return;
    }
    // Checked again because the stored list may have been cleared during the wait above.
    if (!server().plexResources)
        co_return;
    bool changed = false;
    for (PlexResource& stored : *server().plexResources) {
        for (const PlexResource& read : *fresh) {
            // The identifier decides when the stored resource has one, so a renamed server still
            // gets its new token; the name is used only for entries stored without an identifier.
            const bool same = stored.clientIdentifier.isEmpty() ? read.name == stored.name
                                                                : read.clientIdentifier == stored.clientIdentifier;
            if (same && read.accessToken != stored.accessToken) {
                stored.accessToken = read.accessToken;
                changed = true;
            }
        }
    }
    if (changed)
        server().notifyChanged();
}

// Renews the tokens without touching hosts or the selection. A failed sign-in throws, while a
// failed token refresh still ends in true.
QCoro::Task<bool> PlexClient::authenticate()
{
    if (!activeCredential())
        co_return false;
    // This client lives in the coroutine's frame, so it outlasts both awaited calls.
    HttpClient plain;
    const RequestExtras noExtras;
    co_await signIn(plain, noExtras);
    // A media server shared with this account takes its own token, which a new
    // sign-in may have replaced as well.
    co_await refreshAccessTokens(plain);
    co_return true;
}

// With a host, this only probes that address and leaves the stored hosts and `connected` alone.
// Without one, it makes sure a resource is selected, merges that resource's addresses into the
// hosts and picks one that answers.
QCoro::Task<bool> PlexClient::ensureConnected(std::optional<QString> host)
{
    if (!activeCredential())
        co_return false;
    if (host) {
        try {
            co_await httpClient()->send(newRequestAt(*host, "GET", QString()));
            co_return true;
        } catch (...) {
            co_return false;
        }
    }

    if (!server().selectedPlexResource()) {
        try {
            co_await login();
        } catch (const std::exception& error) {
            // An error here need not end the attempt: a first sign-in throws to ask for a server,
            // yet has already preselected one. The check below decides.
            qDebug().noquote() << u"loginError: "_s + errorText(error);
        }
    }
    const std::optional<PlexResource> resource = server().selectedPlexResource();
    if (!resource)
        co_return false;

    QList<HostInfo> derived;
    for (const QString& url : buildPlexHostUrls(*resource))
        derived.append(HostInfo { url, false });
    // The copy allows a comparison after the merge, so a reconnect that changes no host sends no
    // change notice.
    const QList<HostInfo> before = server().hosts;
    mergeHosts(server(), derived);
    if (server().hosts != before)
        server().notifyChanged();

    const std::optional<QString> reached = co_await chooseReachableHost(QString());
    if (!reached)
        co_return false;
    connected = true;
    co_return true;
}
