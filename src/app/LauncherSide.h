#pragma once

#include <QString>

class MethodMessenger;
class PluginRegistry;
class QQmlEngine;
class QWindow;

// What the application offers the launcher that hosts it.
class EngineHost
{
public:
    virtual ~EngineHost() = default;
    // The messenger of the engine's method channels.
    virtual MethodMessenger& messenger() = 0;
    virtual PluginRegistry& pluginRegistry() = 0;
    virtual QQmlEngine& engine() = 0;
    // The application's main window; null until it is loaded.
    virtual QWindow* mainWindow() const = 0;
};

// The launcher's part of the running program. `awake` runs once the
// application object and the engine exist and before the application's
// start-up, so every handler the launcher installs is in place before the
// application's first call.
class LauncherSide
{
public:
    virtual ~LauncherSide() = default;
    virtual void awake(EngineHost& host) = 0;
    // Whether closing the last window ends the process.
    virtual bool shouldTerminateAfterLastWindowClosed() const = 0;
    // The user started the program again while it runs. `activationToken` is
    // the desktop's token for that start (Wayland's XDG activation token or
    // X11's startup id), empty when it gave none.
    virtual bool handleReopen(bool hasVisibleWindows, const QString& activationToken = {}) = 0;
    // The event loop has ended; the engine and the application object still exist.
    virtual void willTerminate() = 0;
};
