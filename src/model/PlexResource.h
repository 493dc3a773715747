#pragma once

#include "core/OrderedJson.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

struct PlexConnection
{
    QString protocol;
    QString address;
    int port = 0;
    QString uri;
    bool local = false;
    bool relay = false;
    bool ipv6 = false;

    // "http://" + address + ":" + port, an IPv6 address in brackets; derived, not stored.
    QString plainAddress() const;

    OrderedJson toJson() const;
    static PlexConnection fromJson(const QJsonObject& object);
};

// One Plex Media Server offered by the Plex account.
struct PlexResource
{
    QString accessToken; // secret: kept in the credential store, not in the settings text
    bool relay = false;
    bool owned = false;
    QString clientIdentifier;
    QString name;
    QString sourceTitle;
    QString provides;
    QDateTime createdAt;
    QString device;
    QString product;
    QString productVersion;
    QString platform;
    QString platformVersion;
    bool httpsRequired = false;
    QDateTime lastSeenAt;
    QString ownerId;
    bool home = false;
    bool presence = false;
    bool dnsRebindingProtection = false;
    bool natLoopbackSupported = false;
    bool publicAddressMatches = false;
    QList<PlexConnection> connections;

    // withSecrets false leaves "accessToken" out (the stored settings form).
    OrderedJson toJson(bool withSecrets = true) const;
    // secretsMayBeAbsent: a stored settings text has no "accessToken"; it is
    // filled from the credential store afterwards.
    static PlexResource fromJson(const QJsonObject& object, bool secretsMayBeAbsent = false);
};
