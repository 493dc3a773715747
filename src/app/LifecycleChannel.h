#pragma once

#include <QObject>
#include <QString>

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
// it lives.
class LifecycleChannel : public QObject
{
    Q_OBJECT
public:
    explicit LifecycleChannel(AppServices& services, QObject* parent = nullptr);

private:
    AppServices& m_services;
};
