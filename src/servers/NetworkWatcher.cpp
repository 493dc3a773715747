/*
 * Turns the platform's connectivity reports into one network kind and decides when the current
 * server is checked. A switch to mobile or WiFi, a resume of the app and a failed call on the line
 * in use all lead to checkServerConnection, which runs one check at a time and tells the outcome
 * on the event bus. A running flag, the start time of the last check and whether it reached the
 * server limit how often these triggers start a new one.
 */
#include "servers/NetworkWatcher.h"

#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/http/MSError.h"

#include <QNetworkInformation>

using namespace Qt::StringLiterals;

SystemConnectivitySource::SystemConnectivitySource(QObject* parent)
    : ConnectivitySource(parent)
{
    // Without a backend there is no instance and nothing is connected, so `changed` stays silent;
    // current() then answers `other`, which counts as usable.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        logWarning(u"No connectivity backend with reachability"_s);
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    auto report = [this] { Q_EMIT changed(current()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, report);
}

// A reported disconnection beats the medium; the other reachabilities leave the decision to it. A
// WiFi without internet still gives wifi, as a server on the local network may answer there.
QList<ConnectivityKind> SystemConnectivitySource::current() const
{
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return { ConnectivityKind::other };
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return { ConnectivityKind::none };
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return { ConnectivityKind::ethernet };
    case QNetworkInformation::TransportMedium::WiFi:
        return { ConnectivityKind::wifi };
    case QNetworkInformation::TransportMedium::Bluetooth:
        return { ConnectivityKind::bluetooth };
    case QNetworkInformation::TransportMedium::Cellular:
        return { ConnectivityKind::mobile };
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return { ConnectivityKind::other };
}

QString connectivityKindText(ConnectivityKind kind)
{
    switch (kind) {
    case ConnectivityKind::bluetooth:
        return u"蓝牙"_s;
    case ConnectivityKind::wifi:
        return u"WiFi"_s;
    case ConnectivityKind::ethernet:
        return u"以太网"_s;
    case ConnectivityKind::mobile:
        return u"移动网络"_s;
    case ConnectivityKind::vpn:
        return u"VPN"_s;
    case ConnectivityKind::none:
    case ConnectivityKind::other:
        break;
    }
    return u"无"_s;
}

// The first match in the order below wins: mobile and wifi together give wifi, an empty list gives
// none.
ConnectivityKind strongestKind(const QList<ConnectivityKind>& kinds)
{
    for (ConnectivityKind kind : { ConnectivityKind::ethernet, ConnectivityKind::wifi, ConnectivityKind::bluetooth,
             ConnectivityKind::mobile, ConnectivityKind::vpn, ConnectivityKind::other }) {
        if (kinds.contains(kind))
            return kind;
    }
    return ConnectivityKind::none;
}

NetworkWatcher::NetworkWatcher(NetworkWatcherContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
{
    if (!m_context.now)
        m_context.now = [] { return QDateTime::currentDateTime(); };
    if (m_context.bus) {
        m_lifecycle = m_context.bus->on<AppLifecycleEvent>([this](const AppLifecycleEvent& event) {
            if (event.state == u"AppLifecycleState.resumed"_s)
                checkServerConnection(false);
        });
        m_lines = m_context.bus->on<LineChangedEvent>(
            [this](const LineChangedEvent& event) { setUsingBackupLine(!event.onMainLine); });
    }
}

namespace {

} // namespace

bool NetworkWatcher::isNetworkUsable() const
{
    // With no store to ask, the kind counts as `other`, so that only m_offline can make the
    // network unusable.
    const ConnectivityKind kind = m_context.network ? m_context.network->kind() : ConnectivityKind::other;
    return kind != ConnectivityKind::none && !m_offline;
}

void NetworkWatcher::setUsingBackupLine(bool value)
{
    if (m_usingBackupLine == value)
        return;
    m_usingBackupLine = value;
    Q_EMIT usingBackupLineChanged();
}

void NetworkWatcher::publish(BackgroundTaskType kind, bool running)
{
    if (!m_context.bus)
        return;
    BackgroundTaskEvent event;
    event.kind = kind;
    event.running = running;
    event.active = true;
    event.count = 0;
    m_context.bus->fire(event);
}

// QCoro tasks start at once, so callers that drop the task still get their check. Nothing waits
// between the test of m_checking and its setting, which keeps two calls on one thread from both
// passing. `force` skips the spacing but not a running check.
QCoro::Task<void> NetworkWatcher::checkServerConnection(bool force)
{
    if (m_checking) {
        logDebug(u"正在连接服务器，跳过检测"_s);
        co_return;
    }
    const QDateTime now = m_context.now();
    if (!force && m_lastCheckTime && m_lastCheckTime->secsTo(now) < checkSpacingSeconds) {
        logDebug(u"距离上次连接时间不足 720 秒，跳过检测"_s);
        co_return;
    }
    // Held to the end of the check: the record may be replaced or removed while
    // the server is asked.
    const std::shared_ptr<MusicServerClient> client = m_context.server.client();
    // Ends before the time is noted, so a check without a server does not delay the next one.
    if (!client) {
        logWarning(u"未检测到已配置的媒体服务器"_s);
        co_return;
    }
    publish(BackgroundTaskType::connectServer, true);
    m_checking = true;
    m_lastCheckTime = now;
    // Whatever happens below, the flag is reset and the end is published: a
    // silent server must not hold back later checks or the start-up.
    // The outcome is told, not only logged: a refused password must not look
    // like a working server.
    ServerCheckedEvent outcome;
    outcome.serverId = client->server().id;
    try {
        if (m_context.settings)
            co_await m_context.settings->secretsRead();
        const bool ok = co_await client->ensureConnected();
        logDebug(u"ping server result: "_s + (ok ? u"true"_s : u"false"_s));
        outcome.connected = ok;
        m_lastCheckReached = ok;
        if (ok) {
            // Read after the check, which may have moved the client to another line: index 0 is
            // the main line, 2 a backup.
            setUsingBackupLine(client->currentHostIndex > 0);
            // Its failures stay inside it, so a missing status does not turn a reached server into
            // a failed check.
            co_await refreshServerStatus(client.get());
        }
    } catch (const HttpError& error) {
        m_lastCheckReached = false;
        logError(u"ping server error: "_s + errorText(error));
        if (error.info())
            outcome.failure = error.info()->type;
    } catch (const std::exception& error) {
        m_lastCheckReached = false;
        logError(u"ping server error: "_s + errorText(error));
    } catch (...) {
        m_lastCheckReached = false;
        logError(u"ping server error: "_s);
    }
    // Cleared before the events go out, so a listener can start the next check from its handler.
    m_checking = false;
    if (m_context.bus)
        m_context.bus->fire(outcome);
    publish(BackgroundTaskType::connectServer, false);
}

QCoro::Task<void> NetworkWatcher::refreshServerStatus(MusicServerClient* given)
{
    // A caller that passes its client holds it; otherwise it is held here.
    const std::shared_ptr<MusicServerClient> held = given ? nullptr : m_context.server.client();
    MusicServerClient* client = given ? given : held.get();
    if (!client || !isNetworkUsable())
        co_return;
    publish(BackgroundTaskType::getServerStatus, true);
    try {
        co_await client->getServerInfo();
    } catch (const std::exception& error) {
        logError(u"获取扫描状态失败："_s + errorText(error));
    } catch (...) {
        logError(u"获取扫描状态失败："_s);
    }
    publish(BackgroundTaskType::getServerStatus, false);
}

void NetworkWatcher::onConnectivityChanged(const QList<ConnectivityKind>& kinds)
{
    const ConnectivityKind kind = strongestKind(kinds);
    const ConnectivityKind previous = m_context.network ? m_context.network->kind() : ConnectivityKind::none;
    if (m_context.network)
        m_context.network->setKind(kind);
    // One change of network can report through both platform signals; the second report with the
    // same kind ends here.
    if (kind == previous)
        return;
    logInfo(u"当前网络连接类型："_s + connectivityKindText(kind));
    if (kind == ConnectivityKind::mobile) {
        logInfo(u"检查线路中..."_s);
        checkServerConnection(true);
    } else if (kind == ConnectivityKind::wifi) {
        logInfo(u"尝试连接主线路..."_s);
        // Set before the check, so that the check begins with the main line.
        if (const auto client = m_context.server.client())
            client->currentHostIndex = 0;
        checkServerConnection(true);
    }
}

void NetworkWatcher::onCurrentLineUnreachable()
{
    // While a check runs, its own failing calls can come back here and must not start another.
    // After a check that did not reach the server, further failures are ignored too; a resume or a
    // change of network can start the next one.
    if (m_checking || !m_lastCheckReached)
        return;
    const QDateTime now = m_context.now();
    // A separate spacing, needed because the forced check below skips the one that holds back
    // resumes.
    if (m_lastLineCheckTime && m_lastLineCheckTime->secsTo(now) < lineCheckSpacingSeconds)
        return;
    m_lastLineCheckTime = now;
    logInfo(u"检查线路中..."_s);
    checkServerConnection(true);
}

// Only connects: the kind in force at this moment is not read, it arrives with the source's next
// signal.
void NetworkWatcher::listenTo(ConnectivitySource* source)
{
    connect(source, &ConnectivitySource::changed, this, &NetworkWatcher::onConnectivityChanged);
}
