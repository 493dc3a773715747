#pragma once

#include "accounts/ServerLoginModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppServices;
class QJSEngine;
class QQmlEngine;
class Shell;

// The connect page's side of the window: while the frame asks for the page it
// holds one login model, made anew each time the page opens and released when
// it closes. QML reaches it as the singleton `Accounts`.
class Accounts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ServerLoginModel* loginModel READ loginModel NOTIFY loginModelChanged)
public:
    explicit Accounts(LoginServices services, QObject* parent = nullptr);
    ~Accounts() override;

    // Makes this the `Accounts` singleton of the engine; the engine does not own it.
    void installOn(QQmlEngine& engine);
    // The installed one, or one without services (it never shows the page).
    static Accounts* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    ServerLoginModel* loginModel() const { return m_model; }

Q_SIGNALS:
    void loginModelChanged();

private:
    void follow();

    LoginServices m_services;
    QPointer<ServerLoginModel> m_model;
};
