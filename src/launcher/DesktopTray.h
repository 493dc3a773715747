#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;
class QWindow;

// The program's mark in the icon theme and in the window's title bar.
QIcon applicationIcon();

// The program's item in the desktop's tray (a StatusNotifierItem where the
// desktop has a watcher, else an XEmbed tray icon): shown while the main
// window is hidden, so that a closed window always has a way back, and all the
// time while the status-bar lyric is on, whose line is then its tooltip. Its
// menu reaches playback from outside the window.
class DesktopTray : public QObject
{
    Q_OBJECT
public:
    DesktopTray();
    ~DesktopTray() override;

    // The window whose hiding shows the item.
    void watchWindow(QWindow* window);
    // The status-bar lyric's item exists: the item stays and shows `lyric`.
    void setStatusItemShown(bool shown);
    void setLyric(const QString& lyric);
    // The status item's button names: they tell whether it plays and whether the song is a favourite.
    void setButtons(const QStringList& names);

    bool shown() const;
    QSystemTrayIcon* trayIcon() const { return m_tray.get(); }
    QMenu* menu() const { return m_menu.get(); }

    std::function<void()> onShowWindow;
    // "play", "next", "previous" or "love", as the status item's buttons send them.
    std::function<void(const QString&)> onPlayControl;
    std::function<void()> onToggleDesktopLyrics;
    std::function<void()> onQuit;

Q_SIGNALS:
    void shownChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    QAction* addAction(const QString& objectName, const QString& label, std::function<void()> act);

    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QPointer<QWindow> m_window;
    QAction* m_playPause = nullptr;
    QAction* m_favourite = nullptr;
    bool m_statusItemShown = false;
    QString m_lyric;
};
