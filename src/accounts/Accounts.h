#pragma once

#include "accounts/ServerLoginModel.h"
#include "accounts/ServerManagement.h"
#include "core/Subscription.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

class AppServices;
class TransferClient;
struct ServerCheckedEvent;
class QJSEngine;
class QQmlEngine;
class Shell;

// The connect page's side of the window: while the frame asks for the page it
// holds one login model, made anew each time the page opens and released when
// it closes. It also shows how the connection checks of the current server end:
// a failure becomes the frame's server problem and a failure toast, and a
// refused credential opens the page to log in again. QML reaches it as the
// singleton `Accounts`.
class Accounts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ServerLoginModel* loginModel READ loginModel NOTIFY loginModelChanged)
    // The server list and the actions of the server settings pages.
    Q_PROPERTY(ServerManagement* servers READ servers CONSTANT)
public:
    explicit Accounts(LoginServices services, QObject* parent = nullptr);
    // The login flow's parts are those of `management`.
    explicit Accounts(ServerManagementServices management, QObject* parent = nullptr);
    ~Accounts() override;

    // Makes this the `Accounts` singleton of the engine; the engine does not own it.
    void installOn(QQmlEngine& engine);
    // The installed one, or one without services (it never shows the page).
    static Accounts* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    ServerLoginModel* loginModel() const { return m_model; }
    // The mark of a kind by its index: the tint and the initials of its logo;
    // transparent and empty for no kind.
    Q_INVOKABLE static QColor kindTint(int kind);
    Q_INVOKABLE static QString kindInitials(int kind);
    ServerManagement* servers() const { return m_servers; }
    // A receiver's transfer address (with its key) is probed and, when a peer
    // of this program answers, opens the send page; one with a key that is no
    // such address is refused with a toast; false for any other text.
    Q_INVOKABLE bool openTransferTarget(const QString& text);
    // The scanner's Open: the same for a scanned code, which replaces the
    // scanner page; any other code is refused with a toast.
    Q_INVOKABLE void openScannedCode(const QString& text);

Q_SIGNALS:
    void loginModelChanged();

private:
    void follow();
    void serverChecked(const ServerCheckedEvent& event);
    QCoro::Task<void> probeAndOpen(QString text);

    LoginServices m_services;
    QPointer<ServerLoginModel> m_model;
    ServerManagement* m_servers = nullptr;
    // The server whose refusal already opened the page: it opens once per refusal.
    QString m_refusedServerId;
    Subscription m_checks;
    std::unique_ptr<TransferClient> m_probe;
};
