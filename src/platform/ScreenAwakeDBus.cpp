/*
 * Moves one screen-saver inhibition on the bus towards the last state asked for. Inhibit is sent
 * asynchronously and its answer brings a cookie, which UnInhibit later needs. The wanted state,
 * the pending flag and the cookie together make sure that quick switching on and off neither sends
 * a second request nor leaves an unwanted inhibition behind.
 */
#include "platform/ScreenAwakeDBus.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {
const QString service = u"org.freedesktop.ScreenSaver"_s;
const QString path = u"/org/freedesktop/ScreenSaver"_s;
const QString interface = u"org.freedesktop.ScreenSaver"_s;
} // namespace

ScreenAwakeDBus::ScreenAwakeDBus(QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{
}

ScreenAwakeDBus::~ScreenAwakeDBus()
{
    // The bus also drops the inhibition when this process goes away; releasing
    // it here covers a service object that ends earlier.
    releaseInhibit();
}

void ScreenAwakeDBus::setKeepScreenOn(bool keepOn)
{
    // Stored before anything is sent, because the answer to a pending request is checked against
    // the newest wish: on, then off before the answer, ends in a release.
    m_wanted = keepOn;
    if (!m_connection.isConnected())
        return;
    if (keepOn) {
        if (!m_cookie && !m_requestPending)
            requestInhibit();
    } else {
        // A request still in flight is released when its answer arrives.
        releaseInhibit();
    }
}

void ScreenAwakeDBus::requestInhibit()
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"Inhibit"_s);
    call << QCoreApplication::applicationName() << u"Playing"_s;
    m_requestPending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        m_requestPending = false;
        const QDBusPendingReply<uint> reply = *finished;
        // After a failure there is neither a cookie nor a pending request, so the next call with
        // true asks again.
        if (reply.isError()) {
            logWarning(u"保持屏幕常亮失败："_s + reply.error().message());
            return;
        }
        m_cookie = reply.value();
        if (!m_wanted)
            releaseInhibit();
    });
}

void ScreenAwakeDBus::releaseInhibit()
{
    if (!m_cookie)
        return;
    const uint cookie = *m_cookie;
    // Cleared before sending, so a cookie is given back once at most.
    m_cookie.reset();
    if (!m_connection.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"UnInhibit"_s);
    call << cookie;
    m_connection.asyncCall(call);
}
