/*
 * Ties the login page, the server checks and the transfer addresses to the rest of the window.
 * Changes of the presence view model lead to follow(), which makes or drops the login model; check
 * events from the bus lead to serverChecked(), which reports back to the presence view model and
 * the toasts. Typed and scanned addresses both end in probeAndOpen(), a coroutine that asks the
 * peer first and then routes to the send page. Presence, bus, toasts and router may each be null,
 * and are tested before use.
 */
#include "accounts/Accounts.h"

#include "accounts/DataTransferModel.h"
#include "accounts/DeviceTransfer.h"
#include "shell/RouteTable.h"
#include "shell/Router.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/sync/LibrarySyncService.h"
#include "playback/Playback.h"
#include "preferences/AppSettings.h"
#include "servers/NetworkWatcher.h"
#include "servers/ServerKinds.h"
#include "shell/AppViewModels.h"
#include "shell/Shell.h"
#include "shell/Toasts.h"

#include <QCoreApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* engineProperty = "tolvaneAccounts";

ServerManagementServices withLogin(LoginServices login)
{
    return ServerManagementServices(std::move(login));
}

} // namespace

Accounts::Accounts(LoginServices services, QObject* parent)
    : Accounts(withLogin(std::move(services)), parent)
{
}

// The order of the members in the header matters: m_services copies the login part before
// m_servers moves `management` away.
Accounts::Accounts(ServerManagementServices management, QObject* parent)
    : QObject(parent)
    , m_services(management.login)
    , m_servers(new ServerManagement(std::move(management), this))
{
    if (m_services.presence)
        connect(m_services.presence, &ServerPresenceViewModel::changed, this, &Accounts::follow);
    if (m_services.bus)
        m_checks
            = m_services.bus->on<ServerCheckedEvent>([this](const ServerCheckedEvent& event) { serverChecked(event); });
    // The signal tells only of later changes; this call catches a page that is already asked for.
    follow();
}

Accounts::~Accounts() = default;

// Has to run before QML first uses the singleton: create() looks for the property then, and
// without it builds an instance that has no services.
void Accounts::installOn(QQmlEngine& engine)
{
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

Accounts* Accounts::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<Accounts*>(engine->property(engineProperty).value<QObject*>())) {
            // The engine takes over what a singleton factory returns unless told otherwise, and
            // would delete an object that C++ still owns.
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    return new Accounts(LoginServices {});
}

namespace {

// The index may be any number QML passes, so it is checked against the list of enum values: with 5
// kinds, 0 to 4 give a record, while -1 and 5 give null.
const ServerKind* kindAt(int kind)
{
    const auto kinds = enumValues<MusicServerType>();
    if (kind < 0 || kind >= int(kinds.size()))
        return nullptr;
    return &serverKind(kinds[kind]);
}

} // namespace

QColor Accounts::kindTint(int kind)
{
    const ServerKind* record = kindAt(kind);
    return record ? QColor(record->logoTint.toString()) : QColor(Qt::transparent);
}

QString Accounts::kindInitials(int kind)
{
    const ServerKind* record = kindAt(kind);
    return record ? record->logoInitials.toString() : QString();
}

void Accounts::follow()
{
    const bool shown = m_services.presence && m_services.presence->showConnectPage();
    if (shown && !m_model) {
        m_model = new ServerLoginModel(m_services, this);
        Q_EMIT loginModelChanged();
    } else if (!shown && m_model) {
        // The member is cleared first, so that code run by pageHidden() or by the signal already
        // finds no model. Deletion waits for the event loop, since QML may still be working with
        // the old one when the signal reaches it.
        ServerLoginModel* closing = m_model;
        m_model = nullptr;
        closing->pageHidden();
        Q_EMIT loginModelChanged();
        closing->deleteLater();
    }
}

// Only a refused credential opens the page, and only once in a row for a server. If A is refused
// twice, the page opens the first time; a success or another kind of failure in between clears the
// memory, and the next refusal opens it again. The problem text and the toast come with every
// failure.
void Accounts::serverChecked(const ServerCheckedEvent& event)
{
    ServerPresenceViewModel* presence = m_services.presence;
    if (event.connected) {
        m_refusedServerId.clear();
        if (presence)
            presence->setServerProblem({});
        return;
    }
    const QString text
        = event.failure ? errorKindText(*event.failure) : QCoreApplication::translate("Accounts", "Connect Failed");
    if (presence)
        presence->setServerProblem(text);
    if (m_services.toasts)
        m_services.toasts->showFailureToast(text);
    // A failure without a kind takes this branch too, as an empty optional differs from every
    // value.
    if (event.failure != MSExceptionType::invalidUsernameOrPassword) {
        m_refusedServerId.clear();
        return;
    }
    if (m_refusedServerId == event.serverId)
        return;
    m_refusedServerId = event.serverId;
    if (presence)
        presence->openRelogin(event.serverId);
}

// True means that the text was dealt with, even if refused or still being probed; false leaves it
// to the caller.
bool Accounts::openTransferTarget(const QString& text)
{
    if (!parseTransferTarget(text, loopbackTransferAllowed())) {
        // An address with a key that this device does not send to is refused
        // here, rather than searched for (and kept in the search history).
        if (!text.contains(u"#k="_s))
            return false;
        if (m_services.toasts)
            m_services.toasts->showFailureToast(
                QCoreApplication::translate("Accounts", "Unable to perform this operation"));
        return true;
    }
    startTask(this, probeAndOpen(text), u"打开传输目标失败："_s);
    return true;
}

void Accounts::openScannedCode(const QString& text)
{
    if (parseTransferTarget(text, loopbackTransferAllowed())) {
        startTask(this, probeAndOpen(text), u"打开传输目标失败："_s);
        return;
    }
    if (m_services.toasts)
        m_services.toasts->showFailureToast(
            QCoreApplication::translate("Accounts", "Unable to perform this operation"));
}

// Takes the text by value, because the coroutine goes on after the caller's string may be gone.
QCoro::Task<void> Accounts::probeAndOpen(QString text)
{
    const std::optional<TransferTarget> target = parseTransferTarget(text, loopbackTransferAllowed());
    if (!target)
        co_return;
    if (!m_probe)
        m_probe = std::make_unique<TransferClient>(ownTransferDeviceInfo());
    QPointer<Accounts> self(this);
    Toasts* toasts = m_services.toasts;
    Router* router = m_services.router;
    if (toasts)
        toasts->showLoading();
    QCoro::Task<TransferProbeResult> probing = m_probe->probeTransferTarget(*target);
    const TransferProbeResult probe = co_await std::move(probing);
    if (toasts)
        toasts->dismissLoading();
    // The object may have been destroyed during the wait, so no member is touched after it without
    // this check.
    if (!self)
        co_return;
    if (probe.state == DataTransferState::unsupported) {
        if (toasts)
            toasts->showFailureToast(QCoreApplication::translate("Accounts", "Unable to perform this operation"));
        co_return;
    }
    if (probe.state == DataTransferState::lowVersion) {
        if (toasts)
            toasts->showFailureToast(QCoreApplication::translate("Accounts", "The current client version is too low"));
        co_return;
    }
    if (!router)
        co_return;
    const QVariantMap query {
        { u"targetUrl"_s, text.trimmed() },
        { u"targetName"_s, probe.peerName },
        { u"isSender"_s, u"true"_s },
    };
    // The send page takes the place of the page the address was typed on
    // (or of the scanner). The first page of the stack stays under it: the
    // send page closes once the data is sent and must have a page to close to.
    QList<std::pair<QString, QString>> items;
    // The map runs in key order, so the pairs go in as isSender, targetName, targetUrl, whatever
    // their order above.
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        items.append({ it.key(), it.value().toString() });
    const QString location = buildLocation(u"/data_transfer"_s, items);
    if (router->canPop())
        router->replace(location);
    else
        router->push(location);
}
