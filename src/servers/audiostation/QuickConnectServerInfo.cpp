/*
 * Turns a directory answer into candidate base URLs and those into host lines. fromAnswer takes
 * one of two routes: a connected server fills the addresses and the control host, while anything
 * else yields at most another site to ask. quickConnectHostUrls then orders the filled addresses
 * and hostInfoFromUrl wraps one at a time, so an address left empty in the first step never
 * becomes a line.
 */
#include "servers/audiostation/QuickConnectServerInfo.h"

#include <QJsonArray>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

// Ports and addresses come as numbers or texts depending on the field.
QString serviceTextOf(const QJsonValue& value)
{
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

QString baseUrl(const QString& host, const QString& port)
{
    if (host.isEmpty())
        return {};
    return u"http://"_s + host + u':' + port + u'/';
}

} // namespace

QuickConnectServerInfo QuickConnectServerInfo::fromAnswer(const QJsonObject& answer)
{
    QuickConnectServerInfo info;
    const QJsonValue serverValue = answer.value(u"server");
    const QJsonValue serviceValue = answer.value(u"service");
    const QJsonValue envValue = answer.value(u"env");
    const QJsonObject server = serverValue.toObject();
    // All three parts must be objects: an answer with "server" but no "env" is handled like one
    // that is not connected.
    if (serverValue.isObject() && serviceValue.isObject() && envValue.isObject()
        && server.value(u"ds_state").toString() == u"CONNECTED") {
        const QJsonObject service = serviceValue.toObject();
        // The LAN, WAN and IPv6 addresses share this port; the relay brings its own. 5000 applies
        // only when the field is absent.
        const QString port = service.contains(u"port") ? serviceTextOf(service.value(u"port")) : u"5000"_s;
        if (service.contains(u"relay_ip")) {
            const QString relayHost = serviceTextOf(service.value(u"relay_ip"));
            // Left unset rather than empty, because queryQuickConnect takes a set relayUrl to mean
            // that no tunnel is needed.
            if (!relayHost.isEmpty())
                info.relayUrl = baseUrl(relayHost, serviceTextOf(service.value(u"relay_port")));
        }
        info.wanUrl = baseUrl(serviceTextOf(server.value(u"external").toObject().value(u"ip")), port);
        // at(0) on an empty array gives an undefined value, so a server without interfaces ends up
        // with an empty lanUrl and no IPv6 entries to walk.
        const QJsonObject firstInterface = server.value(u"interface").toArray().at(0).toObject();
        info.lanUrl = baseUrl(serviceTextOf(firstInterface.value(u"ip")), port);
        for (const QJsonValue& entry : firstInterface.value(u"ipv6").toArray()) {
            const QJsonObject address = entry.toObject();
            // The first entry of type 0 decides, even when its address is empty. The isDouble test
            // is needed because toInteger() would turn a missing type into 0 as well.
            if (address.value(u"addr_type").isDouble() && address.value(u"addr_type").toInteger() == 0) {
                const QString host = serviceTextOf(address.value(u"address"));
                // Tested before the brackets are added: baseUrl would take "[]" for a host. The
                // brackets keep the colons of the address apart from the one before the port.
                if (!host.isEmpty())
                    info.ipv6Url = baseUrl(u'[' + host + u']', port);
                break;
            }
        }
        info.controlHost = serviceTextOf(envValue.toObject().value(u"control_host"));
        return info;
    }
    const QJsonArray sites = answer.value(u"sites").toArray();
    if (!sites.isEmpty() && !serviceTextOf(sites.at(0)).isEmpty())
        info.nextSite = serviceTextOf(sites.at(0));
    return info;
}

QStringList quickConnectHostUrls(const QuickConnectServerInfo& info)
{
    QStringList urls;
    // Absent optionals become empty strings here, so a single test drops both forms of a missing
    // address.
    for (const QString& url :
        { info.lanUrl, info.wanUrl, info.ipv6Url.value_or(QString()), info.relayUrl.value_or(QString()) }) {
        if (!url.isEmpty())
            urls.append(url);
    }
    return urls;
}

HostInfo hostInfoFromUrl(const QString& url)
{
    return HostInfo { url, false };
}
