#pragma once

#include "app/LauncherSide.h"
#include "launcher/DesktopTray.h"
#include "launcher/StatusBarLyricsController.h"
#include "launcher/SystemStatusBar.h"
#include "platform/MethodChannel.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class OverlayWindowService;
class PluginRegistry;

// The launcher `Tolvane`: it hosts the application's engine and adds what is
// its own: the process stays when the main window closes, a second start
// brings the window back, the tray item leads back to a hidden window, the
// status item's controller serves the status-bar channel, the application's
// request to go to the background hides the window, and the platform plug-ins
// are registered with the engine.
class LauncherHost : public LauncherSide
{
public:
    // The plug-ins in the order of their registration.
    static const QStringList platformPluginNames;

    // `makeStatusBar` makes where the status items live, once the engine exists.
    // `makeOverlay`, when given, makes the platform's overlay window for the desktop lyrics.
    // `makeTray`, when given, makes the tray item; it is made before the status bar.
    explicit LauncherHost(std::function<std::unique_ptr<SystemStatusBar>(EngineHost&)> makeStatusBar,
        std::function<std::unique_ptr<OverlayWindowService>()> makeOverlay = {},
        std::function<std::unique_ptr<DesktopTray>()> makeTray = {});

    // The channel of the application's request to go to the background.
    static inline const QString backgroundChannelName = QStringLiteral("move_to_background");
    ~LauncherHost() override;

    void awake(EngineHost& host) override;
    bool shouldTerminateAfterLastWindowClosed() const override { return false; }
    bool handleReopen(bool hasVisibleWindows, const QString& activationToken = {}) override;
    // The status item goes with the engine its window was made on.
    void willTerminate() override;

    static void registerPlatformPlugins(PluginRegistry& registry);

    StatusBarLyricsController* lyricsController() const { return m_lyricsController.get(); }
    DesktopTray* tray() const { return m_tray.get(); }
    // The application button of the status item: hides the application while
    // its window is in front, else brings the window back.
    void toggleApplication();

private:
    void showFirstWindow(const QString& activationToken = {});
    void setUpTray(EngineHost& host);
    void moveToBackground(const MethodCall& call, MethodReply reply);

    std::function<std::unique_ptr<SystemStatusBar>(EngineHost&)> m_makeStatusBar;
    std::function<std::unique_ptr<OverlayWindowService>()> m_makeOverlay;
    std::function<std::unique_ptr<DesktopTray>()> m_makeTray;
    std::unique_ptr<DesktopTray> m_tray;
    std::optional<MethodChannel> m_backgroundChannel;
    std::optional<MethodChannel> m_desktopLyricsChannel;
    EngineHost* m_host = nullptr;
    std::unique_ptr<SystemStatusBar> m_statusBar;
    std::unique_ptr<StatusBarLyricsController> m_lyricsController;
};
