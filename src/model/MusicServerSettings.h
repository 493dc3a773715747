#pragma once

#include "core/OrderedJson.h"
#include "model/ServerConfig.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct LineChangedEvent;

// The server registry: the identity this device shows to servers and the
// configured servers in insertion order. Servers keep a pointer to it, so it
// is never copied or moved.
class MusicServerSettings
{
public:
    MusicServerSettings() = default;
    Q_DISABLE_COPY_MOVE(MusicServerSettings)

    QString deviceId;
    QString clientName;
    QString clientVersion;
    QString device;
    QString deviceName;
    QString osVersion;
    std::optional<QString> currentServerId;

    // Called after the registry or a credential changed; set at start to save the registry.
    std::function<void()> onChanged;
    // Called by a client that switched host lines.
    std::function<void(const LineChangedEvent&)> onLineChanged;

    const QList<std::shared_ptr<ServerConfig>>& servers() const { return m_servers; }
    std::shared_ptr<ServerConfig> server(const QString& id) const;
    std::shared_ptr<ServerConfig> currentServer() const;

    // Builds the server map: a later server with an id already present replaces
    // the earlier one at its place. currentServerId falls back to the first server
    // when it names none, and is none without servers.
    void setServers(const QList<std::shared_ptr<ServerConfig>>& servers);
    // Puts the record under its id (replacing one with the same id), makes it
    // current when asked or when there is no current server, then notifies.
    void registerServer(const std::shared_ptr<ServerConfig>& server, bool makeCurrent = false);
    // Removes the server; the current server moves to the first remaining one.
    bool removeServer(const QString& id);

    void notifyChanged() const;

    OrderedJson toJson(bool withSecrets = true) const;
    // A stored server record that could not be read, and why.
    struct UnreadServer
    {
        QJsonValue item;
        QString problem;
    };
    // Throws SettingsFormatError on a malformed object. A server record that
    // cannot be read is left out and reported in `unread`.
    static std::unique_ptr<MusicServerSettings> fromJson(
        const QJsonObject& object, bool secretsMayBeAbsent = false, QList<UnreadServer>* unread = nullptr);

private:
    void fixCurrentServer();

    QList<std::shared_ptr<ServerConfig>> m_servers;
};
