/*
 * Looks plug-ins up by name with a linear search over registrars, each made when its name is first
 * requested and empty until a plug-in is put in.
 */
#include "platform/PluginRegistry.h"

PluginRegistrar& PluginRegistry::registrarFor(const QString& name)
{
    for (const std::unique_ptr<PluginRegistrar>& registrar : m_registrars) {
        if (registrar->name() == name)
            return *registrar;
    }
    // Each registrar is allocated on its own, so references handed out earlier stay valid when the
    // vector grows.
    m_registrars.push_back(std::make_unique<PluginRegistrar>(name));
    return *m_registrars.back();
}

QStringList PluginRegistry::registeredNames() const
{
    QStringList names;
    for (const std::unique_ptr<PluginRegistrar>& registrar : m_registrars) {
        if (registrar->plugin())
            names.append(registrar->name());
    }
    return names;
}

PlatformPlugin* PluginRegistry::plugin(const QString& name) const
{
    for (const std::unique_ptr<PluginRegistrar>& registrar : m_registrars) {
        if (registrar->name() == name)
            return registrar->plugin();
    }
    return nullptr;
}
