#include "accounts/Accounts.h"

#include "library/sync/LibrarySyncService.h"
#include "playback/DetachedTask.h"
#include "playback/Playback.h"
#include "preferences/AppSettings.h"
#include "servers/NetworkWatcher.h"
#include "shell/AppViewModels.h"
#include "shell/Shell.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* engineProperty = "tolvaneAccounts";

} // namespace

Accounts::Accounts(LoginServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (m_services.presence)
        connect(m_services.presence, &ServerPresenceViewModel::changed, this, &Accounts::follow);
    follow();
}

Accounts::~Accounts() = default;

void Accounts::installOn(QQmlEngine& engine)
{
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

Accounts* Accounts::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<Accounts*>(engine->property(engineProperty).value<QObject*>())) {
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    return new Accounts(LoginServices {});
}

void Accounts::follow()
{
    const bool shown = m_services.presence && m_services.presence->showConnectPage();
    if (shown && !m_model) {
        m_model = new ServerLoginModel(m_services, this);
        Q_EMIT loginModelChanged();
    } else if (!shown && m_model) {
        ServerLoginModel* closing = m_model;
        m_model = nullptr;
        closing->pageHidden();
        Q_EMIT loginModelChanged();
        closing->deleteLater();
    }
}
