#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class AppServices;

// The lifecycle state texts the rest of the application hears, from Qt's
// application state: active "AppLifecycleState.resumed", inactive
// "AppLifecycleState.inactive", suspended "AppLifecycleState.paused",
// hidden "AppLifecycleState.hidden".
QString lifecycleText(Qt::ApplicationState state);

// Answers a lifecycle message: logs it, keeps `appInBackground` and publishes
// an AppLifecycleEvent. Returns the text.
QString onLifecycleMessage(AppServices& services, const QString& text);

// Feeds Qt's application state changes into onLifecycleMessage for as long as
// it lives. A desktop never suspends a program, so "the user left the window"
// is this platform's "AppLifecycleState.paused": once a window was shown, every
// window hidden (closed) or minimised, or no window active for `awayAfterMs`;
// the next activation is "AppLifecycleState.resumed" again.
class LifecycleChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr int awayAfterMs = 1000;

    explicit LifecycleChannel(AppServices& services, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onApplicationState(Qt::ApplicationState state);
    // Whether a main window (no tool window, no popup) is on screen and not minimised.
    static bool windowOnScreen();
    void windowsChanged();
    void send(const QString& text);

    AppServices& m_services;
    QString m_last;
    bool m_windowSeen = false;
    // Every window was hidden or minimised at the last look.
    bool m_windowAway = false;
    QTimer m_away;
};
