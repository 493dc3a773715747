/*
 * Converts Plex servers and their connections to and from JSON, and builds a connection's plain
 * HTTP address. A resource writes and reads its connections through PlexConnection, so a change to
 * that type's keys also changes the resource's stored form. The access token is the one field
 * whose presence depends on the caller: it can be left out when writing and be absent when
 * reading, and both sides have to agree on that.
 */
#include "model/PlexResource.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

QString PlexConnection::plainAddress() const
{
    // An IPv6 literal needs brackets, or its colons would be read as the port's.
    const bool bare6 = address.contains(u':') && !address.startsWith(u'[');
    // "::1" becomes "[::1]", while an address that already starts with a bracket or has no colon
    // stays as it is.
    const QString host = bare6 ? u'[' + address + u']' : address;
    // The scheme is fixed: the protocol and uri fields have no influence on this address.
    return u"http://"_s + host + u':' + QString::number(port);
}

OrderedJson PlexConnection::toJson() const
{
    return OrderedJson::object({
        { u"protocol"_s, protocol },
        { u"address"_s, address },
        { u"port"_s, port },
        { u"uri"_s, uri },
        { u"local"_s, local },
        { u"relay"_s, relay },
        { u"ipv6"_s, ipv6 },
    });
}

PlexConnection PlexConnection::fromJson(const QJsonObject& object)
{
    const JsonFields fields(object);
    PlexConnection connection;
    connection.protocol = fields.text(u"protocol"_s);
    connection.address = fields.text(u"address"_s);
    // Port 0 is the struct's default, so a missing key is reported here and not left to look like
    // a real value.
    if (!fields.has(u"port"_s))
        fields.fail(u"port"_s, u"missing"_s);
    connection.port = fields.int32(u"port"_s, 0);
    connection.uri = fields.text(u"uri"_s);
    connection.local = fields.boolean(u"local"_s);
    connection.relay = fields.boolean(u"relay"_s);
    connection.ipv6 = fields.boolean(u"ipv6"_s);
    return connection;
}

OrderedJson PlexResource::toJson(bool withSecrets) const
{
    // Grown key by key because the token is conditional; the remaining keys are written in both
    // forms.
    OrderedJson json = OrderedJson::object();
    // Without secrets the key itself is missing, not present with an empty text. Reading that form
    // back needs secretsMayBeAbsent.
    if (withSecrets)
        json.insert(u"accessToken"_s, accessToken);
    json.insert(u"relay"_s, relay);
    json.insert(u"owned"_s, owned);
    json.insert(u"clientIdentifier"_s, clientIdentifier);
    json.insert(u"name"_s, name);
    json.insert(u"sourceTitle"_s, sourceTitle);
    json.insert(u"provides"_s, provides);
    // Both dates are written as epoch milliseconds and read back with fields.date().
    json.insert(u"createdAt"_s, epochMilliseconds(createdAt));
    json.insert(u"device"_s, device);
    json.insert(u"product"_s, product);
    json.insert(u"productVersion"_s, productVersion);
    json.insert(u"platform"_s, platform);
    json.insert(u"platformVersion"_s, platformVersion);
    json.insert(u"httpsRequired"_s, httpsRequired);
    json.insert(u"lastSeenAt"_s, epochMilliseconds(lastSeenAt));
    json.insert(u"ownerId"_s, ownerId);
    json.insert(u"home"_s, home);
    json.insert(u"presence"_s, presence);
    json.insert(u"dnsRebindingProtection"_s, dnsRebindingProtection);
    json.insert(u"natLoopbackSupported"_s, natLoopbackSupported);
    json.insert(u"publicAddressMatches"_s, publicAddressMatches);
    json.insert(
        u"connections"_s, OrderedJson::arrayOf(connections, [](const PlexConnection& c) { return c.toJson(); }));
    return json;
}

PlexResource PlexResource::fromJson(const QJsonObject& object, bool secretsMayBeAbsent)
{
    const JsonFields fields(object);
    PlexResource resource;
    // When secrets may be absent, an empty text stands for the missing token until the caller
    // fills it in. Otherwise no fallback is given.
    resource.accessToken
        = secretsMayBeAbsent ? fields.text(u"accessToken"_s, QString()) : fields.text(u"accessToken"_s);
    resource.relay = fields.boolean(u"relay"_s);
    resource.owned = fields.boolean(u"owned"_s);
    resource.clientIdentifier = fields.text(u"clientIdentifier"_s);
    resource.name = fields.text(u"name"_s);
    resource.sourceTitle = fields.text(u"sourceTitle"_s);
    resource.provides = fields.text(u"provides"_s);
    resource.createdAt = fields.date(u"createdAt"_s);
    resource.device = fields.text(u"device"_s);
    resource.product = fields.text(u"product"_s);
    resource.productVersion = fields.text(u"productVersion"_s);
    resource.platform = fields.text(u"platform"_s);
    resource.platformVersion = fields.text(u"platformVersion"_s);
    resource.httpsRequired = fields.boolean(u"httpsRequired"_s);
    resource.lastSeenAt = fields.date(u"lastSeenAt"_s);
    resource.ownerId = fields.text(u"ownerId"_s);
    resource.home = fields.boolean(u"home"_s);
    resource.presence = fields.boolean(u"presence"_s);
    resource.dnsRebindingProtection = fields.boolean(u"dnsRebindingProtection"_s);
    resource.natLoopbackSupported = fields.boolean(u"natLoopbackSupported"_s);
    resource.publicAddressMatches = fields.boolean(u"publicAddressMatches"_s);
    for (const QJsonValue& item : fields.arrayValue(u"connections"_s)) {
        // One malformed connection rejects the whole resource, unlike the server registry's
        // loader, which drops a bad record and carries on.
        if (!item.isObject())
            fields.fail(u"connections"_s, u"holds an item that is not an object"_s);
        resource.connections.append(PlexConnection::fromJson(item.toObject()));
    }
    return resource;
}
