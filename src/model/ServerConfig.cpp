/*
 * Holds one server's record: its accounts, its kept client, its selections and its JSON form.
 * Accounts enter through putCredential, which keeps one shared object per user name and ties it to
 * this server; the constructor and setCredentials both go through it. fromJson checks and gathers
 * the stored values first, constructs the record inside a shared pointer, and then sets the fields
 * the constructor does not take. client() depends on that shared ownership to keep the record
 * alive together with the client it hands out.
 */
#include "model/ServerConfig.h"

#include "core/JsonFields.h"
#include "model/MusicServerSettings.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

std::shared_ptr<MusicServerClient> ServerConfig::client() const
{
    if (!m_client)
        return nullptr;
    // The lock yields nothing when no shared pointer owns this record, for instance one on the
    // stack. The plain client is returned then, without a hold on the record.
    std::shared_ptr<const ServerConfig> self = weak_from_this().lock();
    if (!self)
        return m_client;
    // Members are destroyed in reverse order, so the client reference is released before the
    // record's.
    struct Hold
    {
        std::shared_ptr<const ServerConfig> record;
        std::shared_ptr<MusicServerClient> client;
    };
    auto hold = std::make_shared<Hold>(Hold { std::move(self), m_client });
    // The aliasing constructor shares the count of hold but points at the client. The caller sees
    // an ordinary client pointer, and the last copy of it releases both the client and the record.
    return std::shared_ptr<MusicServerClient>(hold, hold->client.get());
}

QString newServerId()
{
    // Ids key library rows, so two servers made within one millisecond must differ.
    static qint64 last = 0;
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With last at 1000, a second call at 1000 gives 1001 and a third gives 1002. The same step
    // keeps ids rising within this run when the system clock is set back.
    if (now <= last)
        now = last + 1;
    last = now;
    return QString::number(now);
}

ServerConfig::ServerConfig(MusicServerType serverType, QList<HostInfo> hosts,
    const QList<ServerCredential>& credentials, std::optional<QString> id, std::optional<QString> username)
    : id(id ? *id : newServerId())
    , serverType(serverType)
    , hosts(std::move(hosts))
{
    // This goes before the user name fallback, which reads the first entry of the filled list. A
    // user name that is passed in is taken as it is, even if no credential carries it;
    // activeCredential then returns null.
    setCredentials(credentials);
    if (username)
        this->username = *username;
    else if (!m_credentials.isEmpty())
        this->username = m_credentials.first()->username;
}

ServerConfig::~ServerConfig() = default;

std::shared_ptr<ServerCredential> ServerConfig::credential(const QString& name) const
{
    for (const auto& credential : m_credentials) {
        if (credential->username == name)
            return credential;
    }
    return nullptr;
}

std::shared_ptr<ServerCredential> ServerConfig::activeCredential() const
{
    return credential(username);
}

std::shared_ptr<ServerCredential> ServerConfig::putCredential(const ServerCredential& credential)
{
    // Assigning into the existing object keeps its address, its place in the list and its server,
    // so holders of the shared pointer see the new data.
    if (auto existing = this->credential(credential.username)) {
        *existing = credential;
        return existing;
    }
    auto added = std::make_shared<ServerCredential>(credential);
    added->setServer(this);
    m_credentials.append(added);
    return added;
}

void ServerConfig::setCredentials(const QList<ServerCredential>& credentials)
{
    // Objects held elsewhere outlive this clear but are out of the list, so a later putCredential
    // with their user name makes a new object instead of updating them.
    m_credentials.clear();
    for (const ServerCredential& credential : credentials)
        putCredential(credential);
}

std::optional<PlexResource> ServerConfig::selectedPlexResource() const
{
    // A name that matches no resource gives the same empty result as no list or no selection. The
    // match is returned as a copy, so changing it does not change the list.
    if (!plexResources || !selectedPlexResourceName)
        return std::nullopt;
    for (const PlexResource& resource : *plexResources) {
        if (resource.name == *selectedPlexResourceName)
            return resource;
    }
    return std::nullopt;
}

std::optional<MSSection> ServerConfig::selectedSection() const
{
    if (!sections || !selectedSectionKey)
        return std::nullopt;
    for (const MSSection& section : *sections) {
        if (section.key == *selectedSectionKey)
            return section;
    }
    return std::nullopt;
}

void ServerConfig::setRegistry(MusicServerSettings* registry)
{
    // The first registry that is not null stays; a null passed before it leaves the slot open.
    if (!m_registry)
        m_registry = registry;
}

void ServerConfig::notifyChanged() const
{
    if (m_registry)
        m_registry->notifyChanged();
}

OrderedJson ServerConfig::toJson(bool withSecrets) const
{
    OrderedJson json = OrderedJson::object();
    json.insert(u"id"_s, id);
    json.insert(u"directMode"_s, directMode);
    json.insert(u"nickname"_s, nickname);
    json.insert(u"serverType"_s, enumIndex(serverType));
    json.insert(u"hosts"_s, OrderedJson::arrayOf(hosts, [](const HostInfo& host) { return host.toJson(); }));
    json.insert(u"credentials"_s, OrderedJson::arrayOf(m_credentials, [withSecrets](const auto& credential) {
        return credential->toJson(withSecrets);
    }));
    json.insert(u"selectedPlexResourceName"_s, selectedPlexResourceName);
    // A list that was never set is written as a default OrderedJson instead of an empty array, so
    // the two states stay apart.
    json.insert(u"plexResources"_s,
        plexResources ? OrderedJson::arrayOf(
            *plexResources, [withSecrets](const PlexResource& resource) { return resource.toJson(withSecrets); })
                      : OrderedJson());
    json.insert(u"sections"_s,
        sections ? OrderedJson::arrayOf(*sections, [](const MSSection& section) { return section.toJson(); })
                 : OrderedJson());
    json.insert(u"selectedSectionKey"_s, selectedSectionKey);
    json.insert(u"username"_s, username);
    json.insert(u"info"_s, info ? info->toJson() : OrderedJson());
    return json;
}

namespace {
QJsonObject itemObject(const JsonFields& fields, const QString& key, const QJsonValue& item)
{
    // Without this check toObject would turn a wrong item into an empty object, and the error
    // would surface later or not at all.
    if (!item.isObject())
        fields.fail(key, u"holds an item that is not an object"_s);
    return item.toObject();
}
} // namespace

std::shared_ptr<ServerConfig> ServerConfig::fromJson(const QJsonObject& object, bool secretsMayBeAbsent)
{
    const JsonFields fields(object);

    QList<HostInfo> hosts;
    for (const QJsonValue& item : fields.arrayValue(u"hosts"_s)) {
        // A host that yields no value is skipped, while a credential that is not an object fails
        // the whole record.
        if (const auto host = HostInfo::fromJson(item))
            hosts.append(*host);
    }

    QList<ServerCredential> credentials;
    for (const QJsonValue& item : fields.arrayValue(u"credentials"_s))
        credentials.append(ServerCredential::fromJson(itemObject(fields, u"credentials"_s, item), secretsMayBeAbsent));

    const MusicServerType type = fields.enumeration(u"serverType"_s, MusicServerType::subsonic);
    // A server stored without a user name and without credentials keeps an empty
    // user name rather than making the whole registry unreadable.
    std::optional<QString> username = fields.optionalText(u"username"_s);
    // With credentials present the name stays absent, so that the constructor can take the first
    // credential's.
    if (!username && credentials.isEmpty())
        username = QString();
    std::optional<QString> id = fields.optionalText(u"id"_s);
    if (id && id->isEmpty())
        id.reset(); // an empty id cannot key library rows
    // make_shared is what lets client() find an owner through weak_from_this.
    auto server = std::make_shared<ServerConfig>(type, hosts, credentials, id, username);

    server->directMode = fields.boolean(u"directMode"_s, false);
    server->nickname = fields.optionalText(u"nickname"_s);
    server->selectedPlexResourceName = fields.optionalText(u"selectedPlexResourceName"_s);
    if (fields.has(u"plexResources"_s)) {
        QList<PlexResource> resources;
        for (const QJsonValue& item : fields.arrayValue(u"plexResources"_s))
            resources.append(PlexResource::fromJson(itemObject(fields, u"plexResources"_s, item), secretsMayBeAbsent));
        server->plexResources = resources;
    }
    // Both key names are accepted and "plexSections" wins when both are there. toJson writes
    // "sections", so a record read under the other name changes over when it is next written.
    const QString sectionsKey = fields.has(u"plexSections"_s) ? u"plexSections"_s : u"sections"_s;
    if (fields.has(sectionsKey)) {
        QList<MSSection> sections;
        for (const QJsonValue& item : fields.arrayValue(sectionsKey))
            sections.append(MSSection::fromJson(itemObject(fields, sectionsKey, item)));
        server->sections = sections;
    }
    server->selectedSectionKey = fields.has(u"selectedPlexSectionKey"_s)
        ? fields.optionalText(u"selectedPlexSectionKey"_s)
        : fields.optionalText(u"selectedSectionKey"_s);
    if (const auto info = fields.optionalObject(u"info"_s))
        server->info = MusicServerInfo::fromJson(*info);
    return server;
}
