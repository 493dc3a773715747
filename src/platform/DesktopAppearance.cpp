/*
 * Keeps two desktop settings, the dark preference and the text scale, in step with the portal over
 * the session bus. connectToPortal() starts both sources: asynchronous first reads, and the
 * portal's change signal. Both strip the D-Bus wrapping and end in apply(), which picks the setter
 * by group and key. A setter emits changed() only for a value that differs, so the same news
 * arriving from both sources is reported once.
 */
#include "platform/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {
const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString settingsInterface = u"org.freedesktop.portal.Settings"_s;
const QString appearanceGroup = u"org.freedesktop.appearance"_s;
const QString interfaceGroup = u"org.gnome.desktop.interface"_s;

// The portal wraps a value in one or two variants.
QVariant unwrap(QVariant value)
{
    // The exact type test ends the loop at the plain value: a variant holding a variant holding 1
    // takes two rounds and yields 1, and an unwrapped value passes untouched.
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

DesktopAppearance::DesktopAppearance(QObject* parent)
    : QObject(parent)
{
}

DesktopAppearance::~DesktopAppearance() = default;

void DesktopAppearance::connectToPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the first reads, so that a change made while they are under way is not
    // missed. The slot is found by its text signature at run time, so renaming it or changing its
    // parameter types must be repeated here.
    bus.connect(portalService, portalPath, settingsInterface, u"SettingChanged"_s, this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(appearanceGroup, u"color-scheme"_s);
    read(interfaceGroup, u"text-scaling-factor"_s);
}

void DesktopAppearance::read(const QString& group, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, u"Read"_s);
    call << group << key;
    // The watcher is a child of this object, so a reply still pending at destruction is dropped
    // with it.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        // Deferred, because the watcher is emitting its signal right now and its reply is still
        // read below.
        watcher->deleteLater();
        const QDBusPendingReply<QVariant> reply = *watcher;
        // An error leaves the member as it is: none, or what a change signal has already brought.
        if (reply.isError())
            return;
        apply(group, key, unwrap(reply.argumentAt<0>()));
    });
}

void DesktopAppearance::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    apply(group, key, unwrap(value.variant()));
}

void DesktopAppearance::apply(const QString& group, const QString& key, const QVariant& value)
{
    // The portal sends one signal for all its settings, so pairs other than these two are ignored.
    if (group == appearanceGroup && key == u"color-scheme"_s)
        setPrefersDark(prefersDarkFromColorScheme(value));
    else if (group == interfaceGroup && key == u"text-scaling-factor"_s) {
        bool ok = false;
        const double scale = value.toDouble(&ok);
        // Text that is no number, zero and negative numbers give none, which also clears an
        // earlier scale; 1.25 is kept as it is.
        setTextScale(ok && scale > 0 ? std::optional<double>(scale) : std::nullopt);
    }
}

void DesktopAppearance::setPrefersDark(std::optional<bool> dark)
{
    // None is a value of its own here: going from none to false is a change and is signalled.
    if (m_prefersDark == dark)
        return;
    m_prefersDark = dark;
    Q_EMIT changed();
}

void DesktopAppearance::setTextScale(std::optional<double> scale)
{
    if (m_textScale == scale)
        return;
    m_textScale = scale;
    Q_EMIT changed();
}

std::optional<bool> DesktopAppearance::prefersDarkFromColorScheme(const QVariant& value)
{
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}
