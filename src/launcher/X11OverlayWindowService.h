#pragma once

#include "platform/OverlayWindowService.h"

#include <QPointer>

#include <memory>

class DesktopLyricOverlayViewModel;
class QQmlEngine;
class QQuickWindow;

// The overlay window on an X11 desktop: frameless, above the other windows,
// click-through, over the whole screen, and run by a QML engine of its own.
// A click-through window only stays readable over the desktop where a
// compositor draws transparent windows, so without one it is not permitted.
class X11OverlayWindowService : public OverlayWindowService
{
public:
    X11OverlayWindowService();
    ~X11OverlayWindowService() override;

    QCoro::Task<bool> isPermitted() override;
    QCoro::Task<void> open(QString title) override;
    QCoro::Task<void> close() override;
    void share(const QJsonObject& message) override;

    // Whether a compositor owns the screen's compositing selection.
    static bool compositorRunning();
    QQuickWindow* window() const { return m_window; }
    DesktopLyricOverlayViewModel* model() const { return m_model.get(); }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<DesktopLyricOverlayViewModel> m_model;
    QPointer<QQuickWindow> m_window;
};
