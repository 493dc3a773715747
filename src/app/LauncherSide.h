#pragma once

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
    // The user started the program again while it runs.
    virtual bool handleReopen(bool hasVisibleWindows) = 0;
    // The event loop has ended; the engine and the application object still exist.
    virtual void willTerminate() = 0;
};
