#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"
#include "model/HostInfo.h"
#include "model/MSSection.h"
#include "model/MusicServerInfo.h"
#include "model/PlexResource.h"
#include "model/ServerCredential.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class MusicServerClient;
class MusicServerSettings;

// One configured server. It lives in the registry behind a shared pointer and is
// never copied or moved, because its credentials, its client and the registry
// refer to it by address.
class ServerConfig : public std::enable_shared_from_this<ServerConfig>
{
public:
    // A missing id becomes the current time in milliseconds; a missing user name
    // becomes the first credential's. Credentials with the same user name leave
    // one entry, at the first one's place, holding the later credential.
    ServerConfig(MusicServerType serverType, QList<HostInfo> hosts, const QList<ServerCredential>& credentials,
        std::optional<QString> id = std::nullopt, std::optional<QString> username = std::nullopt);
    ~ServerConfig();
    Q_DISABLE_COPY_MOVE(ServerConfig)

    QString id;
    std::optional<QString> nickname;
    MusicServerType serverType;
    bool directMode = false;
    QList<HostInfo> hosts;
    std::optional<MusicServerInfo> info;
    QString username;
    std::optional<QList<PlexResource>> plexResources;
    std::optional<QString> selectedPlexResourceName;
    std::optional<QList<MSSection>> sections;
    std::optional<QString> selectedSectionKey;

    // The server's client, made once and kept. The pointer handed out keeps
    // this record alive as well, so whoever holds a client may use it across a
    // wait even when the record is replaced or removed meanwhile.
    std::shared_ptr<MusicServerClient> client() const;
    bool hasClient() const { return m_client != nullptr; }
    void setClient(std::shared_ptr<MusicServerClient> client) { m_client = std::move(client); }

    // Accounts in list order, keyed by user name.
    const QList<std::shared_ptr<ServerCredential>>& credentials() const { return m_credentials; }
    std::shared_ptr<ServerCredential> credential(const QString& username) const;
    // The credential of the user name in use, or none.
    std::shared_ptr<ServerCredential> activeCredential() const;
    // Adds the credential, or replaces the data of the one with its user name in place.
    std::shared_ptr<ServerCredential> putCredential(const ServerCredential& credential);
    void setCredentials(const QList<ServerCredential>& credentials);

    std::optional<PlexResource> selectedPlexResource() const;
    std::optional<MSSection> selectedSection() const;

    MusicServerSettings* registry() const { return m_registry; }
    // Set once: a server never moves to another registry.
    void setRegistry(MusicServerSettings* registry);
    // Runs the registry's change callback, when there is a registry with one.
    void notifyChanged() const;

    // withSecrets false is the stored settings form, without any secret field.
    OrderedJson toJson(bool withSecrets = true) const;
    // Throws SettingsFormatError on a malformed object. A server without "id" gets
    // the current time; the registry reader keeps that id once it is saved.
    static std::shared_ptr<ServerConfig> fromJson(const QJsonObject& object, bool secretsMayBeAbsent = false);

private:
    QList<std::shared_ptr<ServerCredential>> m_credentials;
    MusicServerSettings* m_registry = nullptr;
    std::shared_ptr<MusicServerClient> m_client;
};

// The current time in milliseconds since the epoch, as a decimal text; the id of
// a new server. Two servers made in the same millisecond get distinct ids.
QString newServerId();
