#pragma once

#include <QList>
#include <QString>

#include <memory>

class MusicServerSettings;
class ServerConfig;

// The configured music servers as the lists of them read them: the records in
// their stored order and which one is current. `none()` has no servers.
class ServerList
{
public:
    virtual ~ServerList() = default;

    virtual QList<std::shared_ptr<ServerConfig>> servers() const = 0;
    // Empty without a current server.
    virtual QString currentServerId() const = 0;
    int count() const { return static_cast<int>(servers().size()); }

    static ServerList& none();
};

// The servers of the settings' registry, read at each call: the registry is
// made again when the settings load. None while there is no registry.
class RegistryServerList final : public ServerList
{
public:
    explicit RegistryServerList(const std::unique_ptr<MusicServerSettings>& registry)
        : m_registry(registry)
    {
    }

    QList<std::shared_ptr<ServerConfig>> servers() const override;
    QString currentServerId() const override;

private:
    const std::unique_ptr<MusicServerSettings>& m_registry;
};
