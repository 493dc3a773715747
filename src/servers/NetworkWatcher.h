#pragma once

#include "core/Enums.h"
#include "core/EventBus.h"
#include "core/Subscription.h"
#include "servers/CurrentServer.h"
#include "servers/NetworkKind.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class AppSettings;
class MusicServerClient;

// The device's network kinds as the platform reports them.
class ConnectivitySource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<ConnectivityKind> current() const = 0;
Q_SIGNALS:
    void changed(const QList<ConnectivityKind>& kinds);
};

// Over QNetworkInformation with a backend chosen for reachability, which
// works without NetworkManager.
class SystemConnectivitySource : public ConnectivitySource
{
    Q_OBJECT
public:
    explicit SystemConnectivitySource(QObject* parent = nullptr);
    QList<ConnectivityKind> current() const override;
};

// What the watcher reads and changes outside itself.
struct NetworkWatcherContext
{
    EventBus* bus = nullptr;
    // Its client is checked, and held for as long as a check uses it.
    CurrentServer& server = CurrentServer::none();
    // A check waits until their stored secrets have been read; none: no wait.
    AppSettings* settings = nullptr;
    // None: the network counts as usable and changes of kind are not kept.
    NetworkKind* network = nullptr;
    // Steps a test's checks; the system clock by default.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// Keeps the connection to the current server checked, at most once per
// 720 s unless forced, and tells the screens whether a backup line is in use.
class NetworkWatcher : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(bool usingBackupLine READ usingBackupLine NOTIFY usingBackupLineChanged)
public:
    explicit NetworkWatcher(NetworkWatcherContext context, QObject* parent = nullptr);

    bool offline() const { return m_offline; }
    bool usingBackupLine() const { return m_usingBackupLine; }
    bool checking() const { return m_checking; }
    std::optional<QDateTime> lastCheckTime() const { return m_lastCheckTime; }
    // A successful login or an import makes the next unforced check run at once.
    void clearLastCheckTime() { m_lastCheckTime.reset(); }
    bool isNetworkUsable() const;

    QCoro::Task<void> checkServerConnection(bool force = false);
    QCoro::Task<void> refreshServerStatus(MusicServerClient* client = nullptr);
    // The listener of the device's network changes.
    void onConnectivityChanged(const QList<ConnectivityKind>& kinds);
    // A call could not reach the line in use while the server has others: a
    // forced check looks for a line that answers. Once the check has found
    // none, failing calls wait for a check that reaches the server again.
    void onCurrentLineUnreachable();
    // Follows a source's changes from now on.
    void listenTo(ConnectivitySource* source);

    static constexpr qint64 checkSpacingSeconds = 720;
    // The least time between two checks started by failing calls.
    static constexpr qint64 lineCheckSpacingSeconds = 60;

Q_SIGNALS:
    void offlineChanged();
    void usingBackupLineChanged();

private:
    void setUsingBackupLine(bool value);
    void publish(BackgroundTaskType kind, bool running);

    NetworkWatcherContext m_context;
    bool m_offline = false;
    bool m_usingBackupLine = false;
    bool m_checking = false;
    std::optional<QDateTime> m_lastCheckTime;
    bool m_lastCheckReached = false;
    std::optional<QDateTime> m_lastLineCheckTime;
    Subscription m_lifecycle;
    Subscription m_lines;
};

// The name of a network kind in the log.
QString connectivityKindText(ConnectivityKind kind);
// The strongest kind of a list: ethernet, wifi, bluetooth, mobile, vpn, other.
ConnectivityKind strongestKind(const QList<ConnectivityKind>& kinds);
