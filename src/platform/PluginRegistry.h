#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A platform facility the launcher hands to the application: what it does
// lives in the adapter that the plug-in names.
class PlatformPlugin
{
public:
    virtual ~PlatformPlugin() = default;
    virtual QString name() const = 0;
};

// The registrar of one plug-in name.
class PluginRegistrar
{
public:
    explicit PluginRegistrar(QString name)
        : m_name(std::move(name))
    {
    }
    const QString& name() const { return m_name; }
    PlatformPlugin* plugin() const { return m_plugin.get(); }
    void registerPlugin(std::unique_ptr<PlatformPlugin> plugin) { m_plugin = std::move(plugin); }

private:
    QString m_name;
    std::unique_ptr<PlatformPlugin> m_plugin;
};

// The engine's registry of platform plug-ins, in the order they were registered.
class PluginRegistry
{
public:
    // The registrar of `name`, made on first request.
    PluginRegistrar& registrarFor(const QString& name);
    // The names whose registrar holds a plug-in, in the order of the first request.
    QStringList registeredNames() const;
    PlatformPlugin* plugin(const QString& name) const;

private:
    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
};
