/*
 * Uses a name on the session bus to decide whether this process is the first instance. The owner
 * exports an object whose slots turn bus calls into a signal; a later process calls that object,
 * passing on its activation token, and learns from the answer whether the owner reacted.
 */
#include "platform/SingleInstance.h"

#include "core/Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
const int activateTimeoutMs = 5000;
}

SingleInstance::SingleInstance(QDBusConnection connection, QString name, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_name(std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    // Without ownership there is nothing to undo, as claim() removes the object itself when it
    // fails to get the name.
    if (!m_owner)
        return;
    m_connection.unregisterObject(objectPath);
    m_connection.unregisterService(m_name);
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!m_connection.isConnected() || !m_connection.interface())
        return Claim::noBus;
    // The object first, so that a process that sees the name can reach it.
    if (!m_connection.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) {
        logWarning(u"无法在会话总线上注册实例对象："_s + m_connection.lastError().message());
        return Claim::noBus;
    }
    // With queueing off, a name already taken is answered at once, and this process cannot inherit
    // it later when the owner ends.
    const auto reply = m_connection.interface()->registerService(
        m_name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_owner = true;
        return Claim::first;
    }
    m_connection.unregisterObject(objectPath);
    if (!reply.isValid()) {
        logWarning(u"会话总线拒绝了应用名称："_s + reply.error().message());
        return Claim::noBus;
    }

    QDBusMessage call
        = QDBusMessage::createMethodCall(m_name, objectPath, u"cn.qelmor.tolvane.Instance"_s, u"ActivateWithToken"_s);
    call << activationTokenOfThisStart();
    // Blocks the calling thread until the owner answers or five seconds have passed, so a hung
    // owner cannot hold up this start for good.
    const QDBusMessage answer = m_connection.call(call, QDBus::Block, activateTimeoutMs);
    if (answer.type() == QDBusMessage::ReplyMessage) {
        logInfo(u"已有实例在运行，已请求其显示窗口"_s);
        return Claim::handedOver;
    }
    logWarning(u"已有实例在运行但没有响应："_s + answer.errorMessage());
    return Claim::ownerSilent;
}

QString SingleInstance::activationTokenOfThisStart()
{
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

void SingleInstance::Activate()
{
    ActivateWithToken({});
}

void SingleInstance::ActivateWithToken(const QString& token)
{
    logInfo(u"收到显示窗口的请求"_s);
    Q_EMIT activationRequested(token);
}

void showAndRaise(QWindow* window)
{
    if (!window)
        return;
    // Clears the minimised bit alone, so a window both maximised and minimised comes back
    // maximised.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}
