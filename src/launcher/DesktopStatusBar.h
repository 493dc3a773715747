#pragma once

#include "launcher/SystemStatusBar.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <memory>

class QMenu;
class QQmlEngine;
class QQuickWindow;
class QSystemTrayIcon;
class StatusBarControlView;

// The status item as a tray item (a StatusNotifierItem where the desktop has a
// watcher): the lyric line as its tooltip, the listed buttons in its menu, and
// a click on it as the application button.
class TrayStatusItem : public QObject, public StatusItem
{
    Q_OBJECT
public:
    TrayStatusItem(double length, double thickness);
    ~TrayStatusItem() override;

    double length() const override { return m_frame.width(); }
    QRectF buttonFrame() const override { return m_frame; }
    void setButtonFrame(const QRectF& frame) override { m_frame = frame; }
    void addContentView(StatusBarControlView* view) override;

    QSystemTrayIcon* trayIcon() const { return m_tray.get(); }
    QMenu* menu() const { return m_menu.get(); }

private:
    void showLyric();
    void rebuildMenu();

    QRectF m_frame;
    QPointer<StatusBarControlView> m_view;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QMetaObject::Connection m_textConnection;
    QMetaObject::Connection m_buttonsConnection;
};

// The status item as a small frameless bar window that stays above the others
// at the top right of the screen, drawn with the view's own layout.
class BarWindowStatusItem : public StatusItem
{
public:
    BarWindowStatusItem(QQmlEngine& engine, double length, double thickness);
    ~BarWindowStatusItem() override;

    double length() const override { return m_frame.width(); }
    QRectF buttonFrame() const override { return m_frame; }
    void setButtonFrame(const QRectF& frame) override;
    void addContentView(StatusBarControlView* view) override;

    QQuickWindow* window() const { return m_window; }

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

    DesktopStatusBar(QQmlEngine* engine, bool trayItems, bool barWindows);

    double thickness() const override { return barThickness; }
    std::unique_ptr<StatusItem> createItem(double length) override;

private:
    QQmlEngine* m_engine;
    bool m_trayItems;
    bool m_barWindows;
};
