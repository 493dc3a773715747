/*
 * Keeps the list of configured servers and the id of the current one consistent, and loads and
 * saves both as JSON. Servers are found by a linear search on their id, which is unique within the
 * list because adding replaces an equal id. Each added server is given a pointer back to this
 * registry. Registering and removing end in notifyChanged(), whereas setServers(), which loading
 * uses, does not notify.
 */
#include "model/MusicServerSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

std::shared_ptr<ServerConfig> MusicServerSettings::server(const QString& id) const
{
    for (const auto& server : m_servers) {
        if (server->id == id)
            return server;
    }
    return nullptr;
}

std::shared_ptr<ServerConfig> MusicServerSettings::currentServer() const
{
    // Also null when currentServerId names a server that is not in the list, so callers must test
    // the result.
    return currentServerId ? server(*currentServerId) : nullptr;
}

void MusicServerSettings::setServers(const QList<std::shared_ptr<ServerConfig>>& servers)
{
    m_servers.clear();
    for (const auto& server : servers) {
        server->setRegistry(this);
        bool replaced = false;
        // With ids A, B, A the second A takes the first one's slot, giving two entries in the
        // order A, B. The pointers must not be null.
        for (auto& existing : m_servers) {
            if (existing->id == server->id) {
                existing = server;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_servers.append(server);
    }
    fixCurrentServer();
}

void MusicServerSettings::fixCurrentServer()
{
    // Must run after m_servers has its final content: the id is kept only if it still resolves in
    // that list.
    if (m_servers.isEmpty())
        currentServerId.reset();
    else if (!currentServerId || !server(*currentServerId))
        currentServerId = m_servers.first()->id;
}

void MusicServerSettings::registerServer(const std::shared_ptr<ServerConfig>& server, bool makeCurrent)
{
    server->setRegistry(this);
    bool replaced = false;
    for (auto& existing : m_servers) {
        if (existing->id == server->id) {
            existing = server;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_servers.append(server);
    // Checked after the insertion, so a currentServerId that already names the new server counts
    // as resolved, while a stale one is replaced.
    if (makeCurrent || !currentServer())
        currentServerId = server->id;
    notifyChanged();
}

bool MusicServerSettings::removeServer(const QString& id)
{
    const qsizetype before = m_servers.size();
    m_servers.removeIf([&](const auto& server) { return server->id == id; });
    // An unchanged size means the id was unknown; returning here avoids a notification when
    // nothing changed.
    if (m_servers.size() == before)
        return false;
    fixCurrentServer();
    notifyChanged();
    return true;
}

void MusicServerSettings::notifyChanged() const
{
    if (onChanged)
        onChanged();
}

OrderedJson MusicServerSettings::toJson(bool withSecrets) const
{
    return OrderedJson::object({
        { u"deviceId"_s, deviceId },
        { u"clientName"_s, clientName },
        { u"clientVersion"_s, clientVersion },
        { u"device"_s, device },
        { u"deviceName"_s, deviceName },
        { u"osVersion"_s, osVersion },
        { u"currentServerId"_s, currentServerId },
        { u"servers"_s,
            OrderedJson::arrayOf(
                m_servers, [withSecrets](const auto& server) { return server->toJson(withSecrets); }) },
    });
}

std::unique_ptr<MusicServerSettings> MusicServerSettings::fromJson(
    const QJsonObject& object, bool secretsMayBeAbsent, QList<UnreadServer>* unread)
{
    const JsonFields fields(object);
    // Created on the heap because setServers() gives this address to the servers, and it has to
    // stay the same when the registry is returned.
    auto registry = std::make_unique<MusicServerSettings>();
    registry->deviceId = fields.text(u"deviceId"_s);
    registry->clientName = fields.text(u"clientName"_s);
    registry->clientVersion = fields.text(u"clientVersion"_s);
    registry->device = fields.text(u"device"_s);
    registry->deviceName = fields.text(u"deviceName"_s);
    registry->osVersion = fields.text(u"osVersion"_s, QString());
    registry->currentServerId = fields.optionalText(u"currentServerId"_s);
    QList<std::shared_ptr<ServerConfig>> servers;
    // One bad server record costs that server, not the registry.
    for (const QJsonValue& item : fields.arrayValue(u"servers"_s)) {
        try {
            if (!item.isObject())
                fields.fail(u"servers"_s, u"holds an item that is not an object"_s);
            servers.append(ServerConfig::fromJson(item.toObject(), secretsMayBeAbsent));
        } catch (const std::exception& error) {
            if (unread)
                unread->append({ item, QString::fromUtf8(error.what()) });
        }
    }
    // Comes after currentServerId is read, so a stored choice survives if its server was readable;
    // otherwise the first readable server becomes current.
    registry->setServers(servers);
    return registry;
}
