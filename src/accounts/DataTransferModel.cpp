/*
 * Both ends of moving server records and custom interface addresses from one device to another.
 * setRoute() decides the side: a sender lists the servers of the registry, a receiver those that
 * readReceivedPayload() let through. rebuild() turns that list and the set of ticked ids into
 * rows, and act() starts one of two coroutines, sendTransferData() or saveReceivedData(). Both set
 * m_busy while they work, which keeps canSendOrSave() false and so holds off a second start. The
 * management object may disappear during a wait, so it is held by a guarded pointer.
 */
#include "accounts/DataTransferModel.h"

#include "accounts/ServerManagement.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/OrderedJson.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/ServerKinds.h"
#include "shell/AppViewModels.h"
#include "shell/Router.h"
#include "shell/Scheduler.h"
#include "shell/Toasts.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QString serverTitle(const ServerConfig& server)
{
    return server.nickname.value_or(serverKind(server.serverType).displayName.toString());
}

QString hostLines(const ServerConfig& server)
{
    QStringList lines;
    for (const HostInfo& host : server.hosts)
        lines.append(host.url);
    return lines.join(u'\n');
}

// The address fields of the custom interfaces, by their place in the record.
std::optional<QString> CustomApiSettings::*const customApiAddressFields[] = {
    &CustomApiSettings::lyricUrl,
    &CustomApiSettings::lyricConfirmUrl,
    &CustomApiSettings::coverUrl,
    &CustomApiSettings::songDetailUrl,
};

} // namespace

// A scheme and a host are both required: a bare path or an ftp address fails, and so does http
// with nothing after the slashes. QUrl puts the scheme in lower case, so HTTP passes as well.
bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

// True only when the variable holds a loopback address. Unset or unreadable text gives a null
// address and so false, as does an ordinary network address.
bool loopbackTransferAllowed()
{
    const QHostAddress forced(qEnvironmentVariable("TOLVANE_TRANSFER_ADDRESS"));
    return !forced.isNull() && forced.isLoopback();
}

// Each bad part is dropped by itself and the rest is kept: of three servers, one with an ftp host,
// two remain. Text that is not a JSON object gives an empty payload, which the page shows as an
// empty list.
ReceivedPayload readReceivedPayload(const QString& text)
{
    ReceivedPayload payload;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return payload;
    const QJsonObject object = document.object();
    if (object.value(u"customApi"_s).isObject()) {
        CustomApiSettings api = CustomApiSettings::fromJson(object.value(u"customApi"_s).toObject());
        // An address of another scheme would have this device ask it for lyrics and covers.
        for (const auto field : customApiAddressFields) {
            // A reference into `api` itself, so the reset below clears the field in the copy that
            // goes into the payload.
            std::optional<QString>& address = api.*field;
            // An empty address counts as not set and passes unchecked.
            if (address && !address->isEmpty() && !isWebAddress(*address)) {
                logWarning(u"接收的自定义 API 地址无效，已忽略"_s);
                address.reset();
            }
        }
        payload.customApi = api;
    }
    // A missing key or a value of another type gives an empty array, so the loop simply does not
    // run.
    const QJsonArray servers = object.value(u"servers"_s).toArray();
    for (const QJsonValue& item : servers) {
        if (!item.isObject())
            continue;
        std::shared_ptr<ServerConfig> server;
        try {
            server = ServerConfig::fromJson(item.toObject(), true);
        } catch (const std::exception&) {
            logWarning(u"接收的服务器配置无法读取，已忽略"_s);
            continue;
        }
        // A server may come without host lines (its kind finds them); those it has must be web addresses.
        bool usable = true;
        for (const HostInfo& host : server->hosts)
            usable = usable && isWebAddress(host.url);
        if (!usable) {
            logWarning(u"接收的服务器地址无效，已忽略"_s);
            continue;
        }
        // The record's own memory of a client or a registry does not travel.
        server->info.reset();
        payload.servers.append(server);
    }
    return payload;
}

DataTransferModel::DataTransferModel(QObject* parent)
    : QObject(parent)
    , m_client(std::make_unique<TransferClient>(ownTransferDeviceInfo()))
    , m_rows(new RowListModel<TransferServerRow>(
          {
              { "serverId", [](const TransferServerRow& r) { return r.id; } },
              { "name", [](const TransferServerRow& r) { return r.title; } },
              { "kind", [](const TransferServerRow& r) { return r.kind; } },
              { "ticked", [](const TransferServerRow& r) { return r.ticked; } },
              { "hosts", [](const TransferServerRow& r) { return r.hosts; } },
              { "known", [](const TransferServerRow& r) { return r.known; } },
          },
          this))
{
    // waiting() follows the client's state, and both the action's text and its availability depend
    // on it, so the client's changes are passed on.
    connect(m_client.get(), &TransferClient::changed, this, &DataTransferModel::changed);
}

DataTransferModel::~DataTransferModel() = default;

void DataTransferModel::setManagement(ServerManagement* management)
{
    if (m_management == management)
        return;
    m_management = management;
    if (management)
        connect(management, &ServerManagement::serversChanged, this, &DataTransferModel::rebuild);
    // Needed for null too: without a registry the sender's list becomes empty and no received
    // server is marked as known.
    rebuild();
}

// Fills the state of one side and resets that of the other, so nothing of an earlier route stays
// behind. A sender's address that cannot be parsed leaves m_target empty, which keeps the action
// unavailable. The ticks are cleared because their ids belong to the list shown before.
void DataTransferModel::setRoute(const DataTransferRoute& route)
{
    m_route = route;
    m_isSender = route.isSender;
    m_targetName = route.targetName;
    m_target = m_isSender ? parseTransferTarget(route.targetUrl, loopbackTransferAllowed()) : std::nullopt;
    const QString& payload = route.payload;
    m_received = m_isSender ? ReceivedPayload {} : readReceivedPayload(payload.isEmpty() ? u"{}"_s : payload);
    m_ticked.clear();
    rebuild();
}

// Runs after each change of route, registry or ticks, and makes all rows anew from that state; a
// row holds no state of its own. `known` is set only on the receiving side, where it marks an id
// this device already has, the case in which saving asks first. For a sender it would be true of
// every row.
void DataTransferModel::rebuild()
{
    QList<TransferServerRow> rows;
    MusicServerSettings* registry = m_management ? m_management->registry() : nullptr;
    const QList<std::shared_ptr<ServerConfig>> servers
        = m_isSender ? (registry ? registry->servers() : QList<std::shared_ptr<ServerConfig>> {}) : m_received.servers;
    for (const auto& server : servers) {
        rows.append({ server->id, serverTitle(*server), enumIndex(server->serverType), m_ticked.contains(server->id),
            hostLines(*server), !m_isSender && registry && registry->server(server->id) });
    }
    m_rows->assign(rows, [](const TransferServerRow& r) { return r.id; });
    Q_EMIT changed();
}

void DataTransferModel::setCustomApiSwitch(bool on)
{
    if (m_customApiSwitch == on)
        return;
    m_customApiSwitch = on;
    Q_EMIT changed();
}

// Unset and empty addresses leave no blank line: with only the lyric and the cover address set,
// the text has two lines.
QString DataTransferModel::customApiAddresses() const
{
    if (!m_received.customApi)
        return {};
    QStringList lines;
    for (const auto field : customApiAddressFields) {
        const std::optional<QString>& address = (*m_received.customApi).*field;
        if (address && !address->isEmpty())
            lines.append(*address);
    }
    return lines.join(u'\n');
}

// Both sides need at least one ticked server; a sender also needs a parsed target, which a
// receiver never has.
bool DataTransferModel::canSendOrSave() const
{
    return !m_busy && !waiting() && !m_ticked.isEmpty() && (!m_isSender || m_target.has_value());
}

QString DataTransferModel::actionText() const
{
    if (!m_isSender)
        return QCoreApplication::translate("DataTransferModel", "Save");
    if (waiting())
        return QCoreApplication::translate("DataTransferModel", "Waiting for %1 to receive...").arg(m_targetName);
    return QCoreApplication::translate("DataTransferModel", "Send to ") + m_targetName;
}

void DataTransferModel::tick(const QString& serverId, bool on)
{
    if (on)
        m_ticked.insert(serverId);
    else
        m_ticked.remove(serverId);
    // The tick is part of the row, so the rows are made again; the changed signal sent there also
    // refreshes canSendOrSave().
    rebuild();
}

// The condition is tested again here, so a second call during a transfer does nothing. A QCoro
// task runs at once up to its first wait, so m_busy is already set when this returns. The empty
// functions mean that results are not used: the coroutines do their own follow-up, and only
// exceptions go to the logger.
void DataTransferModel::act()
{
    if (!canSendOrSave())
        return;
    if (m_isSender)
        startTask(this, sendTransferData(), std::function<void(bool)>(), taskFailureLogger(u"发送数据失败："_s));
    else
        startTask(this, saveReceivedData(), std::function<void(int)>(), taskFailureLogger(u"导入数据失败："_s));
}

// Writes the two keys that readReceivedPayload() looks for, and leaves a key out when there is
// nothing to put under it. With the switch off and two servers ticked, the object holds just
// `servers` with two entries, in the registry's order rather than that of ticking.
QByteArray DataTransferModel::buildTransferPayload() const
{
    OrderedJson payload = OrderedJson::object();
    AppSettings* settings = m_management ? m_management->services().login.settings : nullptr;
    if (m_customApiSwitch && settings)
        payload.insert(u"customApi"_s, settings->customApiSettings.toJson(true));
    MusicServerSettings* registry = m_management ? m_management->registry() : nullptr;
    if (!m_ticked.isEmpty() && registry) {
        OrderedJson servers = OrderedJson::array();
        for (const auto& server : registry->servers()) {
            if (m_ticked.contains(server->id))
                servers.append(server->toJson(true));
        }
        payload.insert(u"servers"_s, servers);
    }
    return payload.toText();
}

QCoro::Task<bool> DataTransferModel::sendTransferData()
{
    if (!m_target || !m_management)
        co_return false;
    QPointer<DataTransferModel> self(this);
    QPointer<ServerManagement> management = m_management;
    Toasts* toasts = management->services().login.toasts;
    // Target and text are fixed before the wait, so a new route or tick in the meantime does not
    // alter what is being sent.
    const TransferTarget target = *m_target;
    const QByteArray plainText = buildTransferPayload();
    m_busy = true;
    Q_EMIT changed();
    // The loading mark covers the code request; the action row tells of the wait that follows.
    if (toasts)
        toasts->showLoading();
    QMetaObject::Connection loadingEnds = connect(m_client.get(), &TransferClient::changed, this, [this, toasts] {
        if (toasts && waiting())
            toasts->dismissLoading();
    });
    QCoro::Task<bool> sending = m_client->sendTransferData(target, plainText);
    const bool sent = co_await std::move(sending);
    if (toasts)
        toasts->dismissLoading();
    if (!self)
        co_return sent;
    // The handler belongs to this one send; left connected, each further send would add another to
    // the same client.
    disconnect(loadingEnds);
    // Cleared before the result is looked at, so that a failed send can be tried again.
    m_busy = false;
    Q_EMIT changed();
    if (!sent) {
        if (toasts)
            toasts->showFailureToast(QCoreApplication::translate("DataTransferModel", "Sent Failed"));
        co_return false;
    }
    if (toasts)
        toasts->showSuccessToast(QCoreApplication::translate("DataTransferModel", "Sent Success"));
    if (management)
        management->closePage();
    co_return true;
}

// Stores the custom addresses first, then registers the ticked servers one by one, asking about
// each id that exists here, and last brings the window up to date. The result is the number of
// servers registered. The registry is a plain pointer taken from the management object, so after
// each question `management` is tested before the registry is used again.
QCoro::Task<int> DataTransferModel::saveReceivedData()
{
    if (!m_management)
        co_return 0;
    QPointer<DataTransferModel> self(this);
    QPointer<ServerManagement> management = m_management;
    // A copy, since the management object that holds the original may be gone after a question.
    const LoginServices services = management->services().login;
    MusicServerSettings* registry = management->registry();
    const QPointer<Toasts> toasts = services.toasts;
    m_busy = true;
    Q_EMIT changed();
    if (toasts)
        toasts->showLoading();

    if (m_customApiSwitch && m_received.customApi && services.settings) {
        services.settings->customApiSettings = *m_received.customApi;
        services.settings->saveCustomApiSettings();
        logInfo(u"自定义 API 配置已恢复"_s);
    }

    // The loop runs over its own list because it waits for answers, and the model with m_received
    // may be destroyed by then. The shared pointers keep the records alive.
    QList<std::shared_ptr<ServerConfig>> chosen;
    for (const auto& server : m_received.servers) {
        if (m_ticked.contains(server->id))
            chosen.append(server);
    }
    int imported = 0;
    // Kept to tell afterwards whether the import changed the current server.
    const std::optional<QString> before = registry ? registry->currentServerId : std::nullopt;
    for (const auto& server : chosen) {
        if (!management || !registry)
            break;
        // A server of this id here is replaced only when the user says so; else the received one is added beside it.
        if (registry->server(server->id)) {
            const QString question = QCoreApplication::translate(
                "DataTransferModel", "This device already has the library \"%1\". Replace it?")
                                         .arg(serverTitle(*registry->server(server->id)));
            // The loading mark holds back input, the question's too.
            if (toasts)
                toasts->hideLoading();
            const bool replace = co_await management->ask(question, true);
            if (!management)
                break;
            if (toasts)
                toasts->showLoading();
            if (!replace)
                server->id = newServerId();
        }
        // Comes after the question, so the client is made from the record with its final id. A
        // server that gets no client is passed over and not counted.
        const std::shared_ptr<MusicServerClient> client = clientOf(services, *server);
        if (!client)
            continue;
        server->setClient(client);
        if (services.music)
            services.music->registerServer(*registry, server, true);
        else
            registry->registerServer(server, true);
        ++imported;
    }
    if (toasts)
        toasts->hideLoading();
    if (!management)
        co_return imported;
    if (imported > 0) {
        // What played belongs to the previous server.
        if (registry && registry->currentServerId != before)
            services.servers.clearPlayback();
        const std::shared_ptr<ServerConfig> current = registry ? registry->currentServer() : nullptr;
        if (current)
            applyPostLoginDefaults(services, current->serverType);
    }
    if (self) {
        m_busy = false;
        Q_EMIT changed();
    }
    const std::shared_ptr<ServerConfig> current = registry ? registry->currentServer() : nullptr;
    // Without a current server that has a client there is no library to reload, so the page closes
    // and the events below are not sent.
    if (!current || !current->hasClient()) {
        management->closePage();
        co_return imported;
    }
    if (imported > 0 && services.bus) {
        EventBus* bus = services.bus;
        bus->fire(LibraryReloadEvent { false });
        // The second event follows 200 ms after the first, or directly when there is no scheduler.
        // The lambda holds the bus pointer itself, because the coroutine and its copy of the
        // services have ended by the time it runs.
        if (services.scheduler)
            services.scheduler->schedule(200, [bus] { bus->fire(LibraryReloadEvent { true }); });
        else
            bus->fire(LibraryReloadEvent { true });
    }
    if (services.presence)
        services.presence->setShowConnectPage(false);
    // A reload for a replaced library returns to the home page itself.
    if (imported == 0)
        management->closePage();
    co_return imported;
}
