#pragma once

#include "app/LauncherSide.h"
#include "launcher/StatusBarLyricsController.h"
#include "launcher/SystemStatusBar.h"

#include <QStringList>

#include <functional>
#include <memory>

class OverlayWindowService;
class PluginRegistry;

// The launcher `Tolvane`: it hosts the application's engine and adds what is
// its own: the process stays when the main window closes, a second start
// brings the window back, the status item's controller serves the status-bar
// channel, and the platform plug-ins are registered with the engine.
class LauncherHost : public LauncherSide
{
public:
    // The plug-ins in the order of their registration.
    static const QStringList platformPluginNames;

    // `makeStatusBar` makes where the status items live, once the engine exists.
    // `makeOverlay`, when given, makes the platform's overlay window for the desktop lyrics.
    explicit LauncherHost(std::function<std::unique_ptr<SystemStatusBar>(EngineHost&)> makeStatusBar,
        std::function<std::unique_ptr<OverlayWindowService>()> makeOverlay = {});
    ~LauncherHost() override;

    void awake(EngineHost& host) override;
    bool shouldTerminateAfterLastWindowClosed() const override { return false; }
    bool handleReopen(bool hasVisibleWindows) override;
    // The status item goes with the engine its window was made on.
    void willTerminate() override;

    static void registerPlatformPlugins(PluginRegistry& registry);

    StatusBarLyricsController* lyricsController() const { return m_lyricsController.get(); }
    // The application button of the status item: hides the application while
    // its window is in front, else brings the window back.
    void toggleApplication();

private:
    void showFirstWindow();

    std::function<std::unique_ptr<SystemStatusBar>(EngineHost&)> m_makeStatusBar;
    std::function<std::unique_ptr<OverlayWindowService>()> m_makeOverlay;
    EngineHost* m_host = nullptr;
    std::unique_ptr<SystemStatusBar> m_statusBar;
    std::unique_ptr<StatusBarLyricsController> m_lyricsController;
};
