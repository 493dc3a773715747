#pragma once

#include "launcher/SystemStatusBar.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <memory>
#include <optional>

class DesktopTray;
class QQmlEngine;
class QQuickWindow;
class StatusBarControlView;

// The status item in the program's tray item: the lyric line as its tooltip,
// the listed buttons as the state of its menu.
class TrayStatusItem : public QObject, public StatusItem
{
    Q_OBJECT
public:
    TrayStatusItem(DesktopTray& tray, double length, double thickness);
    ~TrayStatusItem() override;

    double length() const override { return m_frame.width(); }
    QRectF buttonFrame() const override { return m_frame; }
    void setButtonFrame(const QRectF& frame) override { m_frame = frame; }
    void addContentView(StatusBarControlView* view) override;

private:
    DesktopTray& m_tray;
    QRectF m_frame;
    QPointer<StatusBarControlView> m_view;
    QMetaObject::Connection m_textConnection;
    QMetaObject::Connection m_buttonsConnection;
};

// The status item as a small frameless bar window above the others that never
// takes the focus, drawn with the view's own layout. It starts at the bottom
// right of the work area, goes where the user drags it (kept for the next
// start), and never into the strip at the work area's top where a maximised
// window has its title bar.
class BarWindowStatusItem : public QObject, public StatusItem
{
    Q_OBJECT
public:
    static constexpr int topClearance = 48;
    static constexpr int margin = 16;
    static constexpr int bottomClearance = 96;
    static inline const QString positionKey = QStringLiteral("statusBarWindow/position");

    // Where the bar may be on a screen of `workArea`.
    static QRect allowedArea(const QRect& workArea);
    // Where it goes: the kept position, or the first one, moved into the allowed area.
    static QPoint placedAt(const QRect& workArea, QSize size, std::optional<QPoint> kept);

    BarWindowStatusItem(QQmlEngine& engine, double length, double thickness);
    ~BarWindowStatusItem() override;

    double length() const override { return m_frame.width(); }
    QRectF buttonFrame() const override { return m_frame; }
    void setButtonFrame(const QRectF& frame) override;
    void addContentView(StatusBarControlView* view) override;

    QQuickWindow* window() const { return m_window; }
    // The user let go of the dragged bar: where it is now is where the next one shows.
    Q_INVOKABLE void keepPosition();

private:
    void place();

    QQmlEngine& m_engine;
    QRectF m_frame;
    QPointer<QQuickWindow> m_window;
};

// The desktop's status bar: each item is a tray item and a bar window, as chosen.
class DesktopStatusBar : public SystemStatusBar
{
public:
    static constexpr double barThickness = 22.0;

    // `tray`, when given, shows each item's lyric line and state.
    DesktopStatusBar(QQmlEngine* engine, DesktopTray* tray, bool barWindows);

    double thickness() const override { return barThickness; }
    std::unique_ptr<StatusItem> createItem(double length) override;

private:
    QQmlEngine* m_engine;
    DesktopTray* m_tray;
    bool m_barWindows;
};
