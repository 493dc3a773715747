#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// One running program per session: the first process owns the application id
// as a name on the session bus; a later one asks it to show its window and
// ends. Without a session bus every process runs on its own.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "cn.qelmor.tolvane.Instance")
public:
    static inline const QString applicationId = QStringLiteral("cn.qelmor.tolvane");
    static inline const QString objectPath = QStringLiteral("/cn/qelmor/tolvane");

    enum class Claim {
        // This process owns the name; activation requests reach it from now on.
        first,
        // Another process owns it and was asked to show its window.
        handedOver,
        // Another process owns it but did not answer; it may have hung.
        ownerSilent,
        // No session bus, or it refused the name for another reason.
        noBus,
    };

    explicit SingleInstance(QDBusConnection connection = QDBusConnection::sessionBus(), QString name = applicationId,
        QObject* parent = nullptr);
    ~SingleInstance() override;

    // The token the desktop gave this start to raise a window with: Wayland's
    // XDG activation token, else X11's startup id; empty when neither is set.
    static QString activationTokenOfThisStart();

    // Takes the name, or hands the activation to its owner. Without a bus
    // nothing is logged: the caller logs once its log file is open.
    Claim claim();

    bool ownsName() const { return m_owner; }

public Q_SLOTS:
    // Called over the bus by a later process.
    Q_SCRIPTABLE void Activate();
    // The same with the desktop's activation token of that start (empty when none).
    Q_SCRIPTABLE void ActivateWithToken(const QString& token);

Q_SIGNALS:
    void activationRequested(const QString& token);

private:
    QDBusConnection m_connection;
    QString m_name;
    bool m_owner = false;
};

class QWindow;

// Shows a hidden or minimised window and brings it to the front.
void showAndRaise(QWindow* window);
