/*
 * Answers server list queries either from a fixed empty list or from the current registry. A
 * missing registry gives an empty list and an empty id, so callers need no null checks.
 */
#include "preferences/ServerList.h"

#include "model/MusicServerSettings.h"

ServerList& ServerList::none()
{
    class Nothing final : public ServerList
    {
    public:
        QList<std::shared_ptr<ServerConfig>> servers() const override { return {}; }
        QString currentServerId() const override { return {}; }
    };
    // One stateless instance serves all callers and lives until the program ends.
    static Nothing nothing;
    return nothing;
}

QList<std::shared_ptr<ServerConfig>> RegistryServerList::servers() const
{
    return m_registry ? m_registry->servers() : QList<std::shared_ptr<ServerConfig>> {};
}

QString RegistryServerList::currentServerId() const
{
    const std::shared_ptr<ServerConfig> current = m_registry ? m_registry->currentServer() : nullptr;
    return current ? current->id : QString();
}
