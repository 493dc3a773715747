#pragma once

#include "model/HostInfo.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the QuickConnect directory says about a QuickConnect id. Each address is
// a base URL ending with "/".
struct QuickConnectServerInfo
{
    QString lanUrl; // the first interface address
    QString wanUrl; // the external address
    std::optional<QString> ipv6Url;
    std::optional<QString> relayUrl;
    QString controlHost; // where a relay tunnel is asked for
    std::optional<QString> nextSite; // another directory site to ask instead

    // A directory answer. A server that is not "CONNECTED" leaves the addresses
    // empty and, when the answer lists other sites, names the first as nextSite.
    // An address whose host is missing stays empty rather than becoming a line
    // without a host.
    static QuickConnectServerInfo fromAnswer(const QJsonObject& answer);
};

// The candidate base URLs, in the order they are worth trying: LAN, WAN, IPv6,
// relay. Empty addresses are left out.
QStringList quickConnectHostUrls(const QuickConnectServerInfo& info);
// A line the system discovered: the user may not edit it.
HostInfo hostInfoFromUrl(const QString& url);
