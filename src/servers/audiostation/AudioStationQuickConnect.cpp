// The QuickConnect side of the Audio Station client: turning a QuickConnect id
// into host lines through the directory and, when needed, a relay tunnel.

#include "servers/audiostation/AudioStationClient.h"

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/OrderedJson.h"
#include "servers/audiostation/AudioStationInterceptor.h"

#include <QDebug>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A directory site is a host name or address, optionally with a port.
bool isPlainSite(const QString& site)
{
    // directoryRequest pastes the site between the scheme and the path, so a text with a slash,
    // "@" or "?" must fail here. "dir:8080" matches, "dir/path" does not, and neither does a
    // bracketed IPv6 address.
    static const QRegularExpression host(u"^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"_s);
    return host.match(site).hasMatch();
}

} // namespace

// Works in two stages: look the id up and merge its lines, then probe the server's hosts. Without
// a QuickConnect id the first stage is skipped and the stored hosts alone are probed. A failed
// lookup, or one without an address, returns false before any probe.
QCoro::Task<bool> AudioStationClient::resolveQuickConnect()
{
    const std::optional<QString> qcId = requireCredential().qcId;
    if (!isNullOrEmpty(qcId)) {
        const std::optional<QuickConnectServerInfo> info = co_await queryQuickConnect(*qcId, directorySite());
        if (!info)
            co_return false;
        QList<HostInfo> lines;
        for (const QString& url : quickConnectHostUrls(*info))
            lines.append(hostInfoFromUrl(url));
        if (lines.isEmpty()) {
            qDebug().noquote() << u"failed to get audio station info: no address for "_s + *qcId;
            co_return false;
        }
        mergeHosts(server(), lines);
    }
    // Choosing needs at least two lines; with fewer, no probe is made and the result is false.
    if (server().hosts.size() >= 2) {
        const std::optional<QString> switched = co_await chooseReachableHost(pingPath());
        if (switched) {
            // Set only after a line has been chosen; on the other paths the flag stays as it was.
            connected = true;
            co_return true;
        }
    }
    co_return false;
}

// QUrl::port() is -1 when the address names no port, so only an explicit one is appended: host
// "dir" with port 8080 gives "dir:8080". The scheme is left out because directoryRequest puts it
// back.
QString AudioStationClient::directorySite() const
{
    const QUrl directory(quickConnectDirectory);
    return directory.port() < 0 ? directory.host() : directory.host() + u':' + QString::number(directory.port());
}

HttpRequest AudioStationClient::directoryRequest(const QString& site, const QByteArray& body)
{
    const QString scheme = QUrl(quickConnectDirectory).scheme();
    HttpRequest request("POST", QUrl((scheme.isEmpty() ? u"https"_s : scheme) + u"://"_s + site + u"/Serv.php"_s));
    request.body = body;
    request.setHeader("content-type", "application/json");
    request.transferTimeout = transferTimeout;
    // The directory is not the NAS: a login there cannot answer its 401.
    request.extras = requestExtras(false);
    return request;
}

QCoro::Task<std::optional<QuickConnectServerInfo>> AudioStationClient::queryQuickConnect(QString id, QString site)
{
    // Built once and sent unchanged to each site of the chain.
    const QByteArray body
        = OrderedJson::object({ { u"version"_s, u"1"_s }, { u"id"_s, u"dsm"_s }, { u"serverID"_s, id },
                                  { u"get_ca_fingerprints"_s, true }, { u"command"_s, u"get_server_info"_s } })
              .toText();
    QStringList asked;
    QString current = site;
    // Each answer may send the question on to another site; a loop between sites
    // or an endless chain ends after a few hops.
    for (int hop = 0;; ++hop) {
        if (!isPlainSite(current)) {
            qDebug().noquote() << u"failed to get audio station info: not a site: "_s + current;
            co_return std::nullopt;
        }
        // Stored in lower case because host names ignore case: "Site-B" named after "site-b"
        // counts as asked before.
        asked.append(current.toLower());
        QuickConnectServerInfo info;
        // Covers transport failures as well as the refusals that checkAnswer throws; either one
        // ends the whole lookup, not just this hop.
        try {
            const HttpResponse response = co_await httpClient()->send(directoryRequest(current, body));
            info = QuickConnectServerInfo::fromAnswer(AudioStationInterceptor::checkAnswer(response).toObject());
        } catch (const std::exception& error) {
            qDebug().noquote() << u"failed to get audio station info: "_s + errorText(error);
            co_return std::nullopt;
        }
        if (info.nextSite) {
            if (asked.contains(info.nextSite->toLower())) {
                qDebug().noquote() << u"failed to get audio station info: site asked before: "_s + *info.nextSite;
                co_return std::nullopt;
            }
            // hop counts the moves already made. With a limit of 3, hops 0, 1 and 2 may move on,
            // so a fourth site is still asked, but a further site named by that one ends the
            // lookup.
            if (hop >= maxQuickConnectHops) {
                qDebug().noquote() << u"failed to get audio station info: too many sites"_s;
                co_return std::nullopt;
            }
            current = *info.nextSite;
            continue;
        }
        // A relay already present, or no control host to ask, makes this answer final. A server
        // that is not connected and names no other site also leaves here, with empty addresses
        // that resolveQuickConnect reports as "no address".
        if (info.relayUrl || info.controlHost.isEmpty())
            co_return info;
        // Without a relay the control host opens one; the direct addresses stay
        // worth trying when it cannot.
        std::optional<QuickConnectServerInfo> tunnel = co_await requestQuickConnectTunnel(id, info.controlHost);
        // The tunnel's answer replaces the first one whole, without merging, so it has to bring at
        // least one address of its own.
        if (tunnel && !quickConnectHostUrls(*tunnel).isEmpty())
            co_return tunnel;
        co_return info;
    }
}

// The answer goes through the same reader as a lookup. A next site in it is not followed: such an
// answer has no addresses, so queryQuickConnect falls back to what it already had.
QCoro::Task<std::optional<QuickConnectServerInfo>> AudioStationClient::requestQuickConnectTunnel(
    QString id, QString controlHost)
{
    qDebug().noquote() << u"request audio station proxy: "_s + id;
    if (!isPlainSite(controlHost)) {
        qDebug().noquote() << u"failed to request audio station proxy: not a site: "_s + controlHost;
        co_return std::nullopt;
    }
    const QByteArray body = OrderedJson::object(
        { { u"command"_s, u"request_tunnel"_s }, { u"id"_s, u"dsm"_s }, { u"version"_s, u"1"_s }, { u"serverID"_s, id },
            { u"platform"_s,
                u"MacOSX"_s } }).toText();
    try {
        const HttpResponse response = co_await httpClient()->send(directoryRequest(controlHost, body));
        const QuickConnectServerInfo info
            = QuickConnectServerInfo::fromAnswer(AudioStationInterceptor::checkAnswer(response).toObject());
        co_return info;
    } catch (const std::exception& error) {
        qDebug().noquote() << u"failed to request audio station proxy: "_s + errorText(error);
    }
    co_return std::nullopt;
}
