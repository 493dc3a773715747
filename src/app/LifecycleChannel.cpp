/*
 * Turns Qt's application state and the show, hide and minimise events of windows into one stream
 * of lifecycle texts. The two inputs, onApplicationState and windowsChanged, share the last text
 * sent, the window flags and the m_away timer. Both end in send, which drops repeats and hands the
 * rest to onLifecycleMessage, where the background flag is set and the event published.
 */
#include "app/LifecycleChannel.h"

#include "app/AppServices.h"
#include "core/Events.h"
#include "core/Log.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <utility>

using namespace Qt::StringLiterals;

QString lifecycleText(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return u"AppLifecycleState.resumed"_s;
    case Qt::ApplicationInactive:
        return u"AppLifecycleState.inactive"_s;
    case Qt::ApplicationSuspended:
        return u"AppLifecycleState.paused"_s;
    case Qt::ApplicationHidden:
        return u"AppLifecycleState.hidden"_s;
    }
    // Reached only by a value outside the four cases, which then counts as active.
    return u"AppLifecycleState.resumed"_s;
}

QString onLifecycleMessage(AppServices& services, const QString& text)
{
    logDebug(u"应用生命周期："_s + text);
    // Set before the event fires, so a subscriber that reads the flag sees the new state. Inactive
    // counts as background too, without waiting for the away time.
    services.setAppInBackground(text == u"AppLifecycleState.paused"_s || text == u"AppLifecycleState.inactive"_s);
    services.eventBus().fire(AppLifecycleEvent { text });
    return text;
}

LifecycleChannel::LifecycleChannel(AppServices& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
    m_away.setSingleShot(true);
    m_away.setInterval(awayAfterMs);
    connect(&m_away, &QTimer::timeout, this, [this] {
        if (m_last == u"AppLifecycleState.inactive"_s && m_windowSeen)
            send(u"AppLifecycleState.paused"_s);
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &LifecycleChannel::onApplicationState);
    qGuiApp->installEventFilter(this);
}

void LifecycleChannel::onApplicationState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        m_away.stop();
    } else if (state == Qt::ApplicationInactive && m_windowSeen) {
        // windowsChanged may have sent paused already; a late inactive must not undo it.
        if (m_last == u"AppLifecycleState.paused"_s)
            return;
        // A moment away (a menu of the desktop, a notification) is not leaving.
        if (!windowOnScreen()) {
            send(lifecycleText(state));
            send(u"AppLifecycleState.paused"_s);
            return;
        }
        // Control goes on to the send below: inactive goes out now, and paused follows after 1000
        // ms unless something stops the timer.
        m_away.start();
    }
    send(lifecycleText(state));
}

bool LifecycleChannel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The filter runs before the window handles the event, so the check is queued until the
    // window's state has changed.
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange) && watched->isWindowType())
        QMetaObject::invokeMethod(this, &LifecycleChannel::windowsChanged, Qt::QueuedConnection);
    return false;
}

bool LifecycleChannel::windowOnScreen()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType kind = window->type();
        if (kind != Qt::Window && kind != Qt::Dialog)
            continue;
        if (window->isVisible() && !(window->windowStates() & Qt::WindowMinimized))
            return true;
    }
    return false;
}

void LifecycleChannel::windowsChanged()
{
    const bool onScreen = windowOnScreen();
    if (onScreen) {
        m_windowSeen = true;
        // Shown again (the tray, a new start) or restored: the user is back,
        // whether or not the window manager gave it the focus as well.
        if (std::exchange(m_windowAway, false)) {
            m_away.stop();
            send(u"AppLifecycleState.resumed"_s);
        }
        return;
    }
    // Stays false until a first window was seen, so the first show sends no resumed from here.
    m_windowAway = m_windowSeen;
    if (!m_windowSeen || m_last == u"AppLifecycleState.paused"_s)
        return;
    m_away.stop();
    // Keeps the order inactive, then paused: hiding an active window sends both, one that already
    // lost the focus only paused.
    if (m_last != u"AppLifecycleState.inactive"_s)
        send(u"AppLifecycleState.inactive"_s);
    send(u"AppLifecycleState.paused"_s);
}

void LifecycleChannel::send(const QString& text)
{
    if (text == m_last)
        return;
    // Stored before publishing, so a nested call from a subscriber compares with the new text.
    m_last = text;
    onLifecycleMessage(m_services, text);
}
