// A small StatusNotifierWatcher for the tests: it owns the watcher's name on
// the session bus, says a host is there, and prints each item that registers.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <cstdio>

// The class info sets the D-Bus interface name, and Qt exports the slots, properties and signals
// under their C++ names. Renaming a member therefore changes what clients see on the bus.
class Watcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    bool hostRegistered() const { return true; }
    QStringList items() const { return m_items; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    // QtDBus fills in the trailing message argument itself, so a caller passes just the one
    // string.
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        // An item may register by object path alone, and then the sender's bus name is the address
        // to keep. For example "/StatusNotifierItem" sent by ":1.7" is stored as ":1.7", while a
        // service name is stored as it came.
        const QString owner = service.startsWith(u'/') ? message.service() : service;
        m_items.append(owner);
        std::printf("registered %s\n", owner.toUtf8().constData());
        // Standard output to a pipe is buffered in blocks, so without the flush a test reading it
        // would wait for a line that has not left.
        std::fflush(stdout);
        Q_EMIT StatusNotifierItemRegistered(owner);
    }
    void RegisterStatusNotifierHost(const QString&) { }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Watcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes up before the name, so a client that sees the name appear can already call
    // it.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "watcher: %s\n", bus.lastError().message().toUtf8().constData());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "SniWatcher.moc"
