/*
 * Runs the program's tray icon and its menu. Clicks leave through the public callbacks, and an
 * entry whose callback is not set does nothing. State comes in through the setters and through the
 * event filter on the watched window. update() alone decides the tooltip and when the icon
 * appears, while setButtons() changes only the menu entries.
 */
#include "launcher/DesktopTray.h"

#include "core/Texts.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindow>

using namespace Qt::StringLiterals;

// The theme's icon wins, and the bundled sizes are the fallback. Both %1 marks take the same
// number, so 16 gives the folder 16x16.
QIcon applicationIcon()
{
    QIcon icon;
    for (int size : { 16, 32, 48, 64, 128, 256 })
        icon.addFile(u":/launcher/%1x%1/cn.qelmor.tolvane.png"_s.arg(size), QSize(size, size));
    return QIcon::fromTheme(u"cn.qelmor.tolvane"_s, icon);
}

DesktopTray::DesktopTray()
    : m_menu(std::make_unique<QMenu>())
    , m_tray(std::make_unique<QSystemTrayIcon>(applicationIcon()))
{
    m_menu->setObjectName(u"trayMenu"_s);
    addAction(u"show"_s, QCoreApplication::translate("DesktopTray", "Show Tolvane"), [this] {
        if (onShowWindow)
            onShowWindow();
    });
    m_menu->addSeparator();
    m_playPause = addAction(u"playPause"_s, QCoreApplication::translate("DesktopTray", "Play/Pause"), [this] {
        if (onPlayControl)
            onPlayControl(u"play"_s);
    });
    addAction(u"next"_s, QCoreApplication::translate("DesktopTray", "Next"), [this] {
        if (onPlayControl)
            onPlayControl(u"next"_s);
    });
    addAction(u"previous"_s, QCoreApplication::translate("DesktopTray", "Previous"), [this] {
        if (onPlayControl)
            onPlayControl(u"previous"_s);
    });
    m_favourite = addAction(u"favourite"_s, QCoreApplication::translate("DesktopTray", "Favourite"), [this] {
        if (onPlayControl)
            onPlayControl(u"love"_s);
    });
    addAction(u"desktopLyrics"_s, QCoreApplication::translate("DesktopTray", "Desktop Lyrics"), [this] {
        if (onToggleDesktopLyrics)
            onToggleDesktopLyrics();
    });
    m_menu->addSeparator();
    addAction(u"quit"_s, QCoreApplication::translate("DesktopTray", "Quit"), [this] {
        if (onQuit)
            onQuit();
    });
    // The tray icon does not own the menu. m_menu is declared before m_tray and so outlives it on
    // destruction.
    m_tray->setContextMenu(m_menu.get());
    m_tray->setToolTip(u"Tolvane"_s);
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && onShowWindow)
            onShowWindow();
    });
}

DesktopTray::~DesktopTray()
{
    // Hidden directly rather than through update(), so no shownChanged goes out during
    // destruction.
    m_tray->hide();
}

QAction* DesktopTray::addAction(const QString& objectName, const QString& label, std::function<void()> act)
{
    QAction* action = m_menu->addAction(label);
    action->setObjectName(objectName);
    connect(action, &QAction::triggered, this, std::move(act));
    return action;
}

void DesktopTray::watchWindow(QWindow* window)
{
    // The launcher may pass the same window repeatedly; null is accepted and ends the watching.
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    update();
}

bool DesktopTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        update();
    // False lets the window handle the event as usual.
    return false;
}

void DesktopTray::setStatusItemShown(bool shown)
{
    m_statusItemShown = shown;
    // Cleared so that the next status item does not start with the last one's lyric, label or
    // check mark.
    if (!shown) {
        m_lyric.clear();
        setButtons({});
    }
    update();
}

void DesktopTray::setLyric(const QString& lyric)
{
    m_lyric = lyric;
    update();
}

// The names are the actions on offer, so "pause" means it is playing. {"pause", "unlove"} gives
// the label Pause and a checked favourite, {"play", "love"} gives Play and an unchecked one, and
// an empty list gives Play/Pause without a check mark.
void DesktopTray::setButtons(const QStringList& names)
{
    if (names.contains(u"pause"_s))
        m_playPause->setText(QCoreApplication::translate("DesktopTray", "Pause"));
    else if (names.contains(u"play"_s))
        m_playPause->setText(QCoreApplication::translate("DesktopTray", "Play"));
    else
        m_playPause->setText(QCoreApplication::translate("DesktopTray", "Play/Pause"));
    m_favourite->setCheckable(names.contains(u"unlove"_s) || names.contains(u"love"_s));
    m_favourite->setChecked(names.contains(u"unlove"_s));
}

bool DesktopTray::shown() const
{
    return m_tray->isVisible();
}

// The icon shows while the watched window is hidden or a status item exists. With no window
// watched, only the status item counts.
void DesktopTray::update()
{
    // Set before the early return below, since the lyric changes while the visibility stays the
    // same.
    m_tray->setToolTip(m_statusItemShown && !m_lyric.isEmpty() ? m_lyric : u"Tolvane"_s);
    // A hidden window has no other way back.
    const bool windowAway = m_window && !m_window->isVisible();
    const bool wanted = windowAway || m_statusItemShown;
    if (wanted == m_tray->isVisible())
        return;
    m_tray->setVisible(wanted);
    Q_EMIT shownChanged();
}
