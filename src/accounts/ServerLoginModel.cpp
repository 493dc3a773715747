/*
 * Runs a server login as a small state machine. Form input becomes a request, the request builds a
 * server record and its client, and the client's answer leads to success, failure or one more
 * question: which address, which Plex server, or a one-time code. The code and Plex steps continue
 * with the record and client of the first attempt, while the address choice starts a new one from
 * the kept name and password. Success registers the server or renews the credential of an existing
 * record, and secret writes are held back until the success view is left.
 */
#include "accounts/ServerLoginModel.h"

#include "accounts/ServerUrls.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/ServerKinds.h"
#include "servers/http/MSError.h"
#include "shell/AppViewModels.h"
#include "shell/Router.h"
#include "shell/Scheduler.h"
#include "shell/Toasts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>

#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr int longPressMs = 1000;
// The wait between the first reload event and entering the home page, used when the connect page
// could have been cancelled.
constexpr int reloadGapMs = 200;

bool isConfirmKey(int key)
{
    return key == Qt::Key_Select || key == Qt::Key_Enter || key == Qt::Key_Return;
}

bool isArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// loginAddress has a single value, so a kind shows the host field, the address field or neither,
// but not both.
bool hasHostField(MusicServerType kind)
{
    return serverKind(kind).loginAddress == LoginAddress::host;
}

bool hasAddressField(MusicServerType kind)
{
    return serverKind(kind).loginAddress == LoginAddress::addressOrQuickConnect;
}

QString userInfoRefusedText()
{
    return QCoreApplication::translate("ServerLoginModel", "Remove the user name and password from the address");
}

// Addresses in a server's message are cut to scheme, host and port: their
// paths and queries may carry tokens.
QString withoutAddressDetails(const QString& text)
{
    static const QRegularExpression address(uR"(\b[a-zA-Z][a-zA-Z0-9+.-]*://[^\s"'<>]+)"_s);
    QString result;
    qsizetype last = 0;
    auto matches = address.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QUrl url(match.captured(), QUrl::TolerantMode);
        result += url.isValid() && !url.host().isEmpty()
            ? url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                  .toString()
            : u"***"_s;
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

MusicServerType currentKind(const LoginServices& services)
{
    // Without a current client the answer is subsonic, so callers need no case of their own for
    // "no server yet".
    const MusicServerClient* client = services.music ? services.music->currentClient() : nullptr;
    return client ? client->musicServerType() : MusicServerType::subsonic;
}

} // namespace

// The shared server list is asked first and the music service is the fallback. The result can be
// null, which loginToServer() turns into a failed login.
std::shared_ptr<MusicServerClient> clientOf(const LoginServices& services, ServerConfig& server)
{
    if (std::shared_ptr<MusicServerClient> client = services.servers.clientFor(server))
        return client;
    return services.music ? services.music->clientForServer(server) : nullptr;
}

// An error of a known kind gets that kind's text. Otherwise the server's own message is used,
// redacted and with its addresses shortened before it reaches the page. Nothing is returned when
// no text remains, and failureText() then shows its general hint.
std::optional<QString> loginFailureText(const HttpError& error)
{
    if (error.info())
        return errorKindText(error.info()->type);
    const QString text = withoutAddressDetails(redact(error.message())).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The host and address checks apply only to kinds that have the field, so an absent field cannot
// block the form. User info inside an address is refused because the name and password have fields
// of their own.
LoginFormErrors validateLoginForm(
    MusicServerType kind, const QString& host, const QString& address, const QString& username, const QString& password)
{
    LoginFormErrors errors;
    if (hasHostField(kind)) {
        if (host.isEmpty())
            errors.host = QCoreApplication::translate("ServerLoginModel", "Host address cannot be empty");
        else if (hasUserInfo(host))
            errors.host = userInfoRefusedText();
    }
    if (hasAddressField(kind)) {
        if (address.trimmed().isEmpty())
            errors.address
                = QCoreApplication::translate("ServerLoginModel", "Address or QuickConnect ID cannot be empty");
        else if (hasUserInfo(address))
            errors.address = userInfoRefusedText();
    }
    if (username.isEmpty())
        errors.username = QCoreApplication::translate("ServerLoginModel", "Username cannot be empty");
    if (password.isEmpty() && !serverKind(kind).passwordOptional)
        errors.password = QCoreApplication::translate("ServerLoginModel", "Password cannot be empty");
    return errors;
}

// Reads the music service's current client, so finishServerLogin() calls it after registering the
// server. Without settings only the step that forgets the previous server is done.
void applyPostLoginDefaults(const LoginServices& services, MusicServerType kind)
{
    if (AppSettings* settings = services.settings) {
        // Kinds marked freshTransformSettings replace the whole transform settings, including the
        // user's download choices. The other kinds keep theirs and just have the transcoding
        // format set to mp3.
        if (serverKind(kind).freshTransformSettings) {
            TransformSettings fresh;
            fresh.forceOfflineMode = false;
            fresh.allowMobileStream = false;
            fresh.ngOnlineAudioQuality = AudioQuality::standard;
            fresh.wifiOnlineAudioQuality = AudioQuality::origin;
            fresh.transcodeFormats = AudioFormat::mp3;
            fresh.saveWhenStreaming = true;
            fresh.autoDownloadSongTypes = std::nullopt;
            fresh.autoDownloadAudioQuality = AudioQuality::origin;
            fresh.downloadLimit = 2;
            fresh.lastDownloadAudioQuality = AudioQuality::origin;
            fresh.lastDownloadPath = std::nullopt;
            settings->transformSettings = fresh;
        } else {
            settings->transformSettings.transcodeFormats = AudioFormat::mp3;
        }
        settings->saveTransformSettings();

        const MusicServerClient* current = services.music ? services.music->currentClient() : nullptr;
        // The home suggestion changes only for a server in direct mode whose kind names one;
        // otherwise the user's choice stays.
        if (current && current->server().directMode) {
            if (const std::optional<HomeSuggestionType> suggestion = current->kind().directModeHomeSuggestion) {
                settings->personalizationSettings.homeSuggestionType = *suggestion;
                settings->savePersonalizationSettings();
            }
        }

        // This follows the kind of the current client, or subsonic when there is none, and not the
        // `kind` argument.
        settings->dataFetchSettings.incrementalSync = serverKind(currentKind(services)).incrementalSync;
        settings->saveDataFetchSettings();
    }
    services.servers.forgetPreviousServer();
    logDebug(u"初始化完成"_s);
}

ServerLoginModel::ServerLoginModel(LoginServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_candidateRows(new RowListModel<QString>({ { "address", [](const QString& url) { return url; } } }, this))
    , m_plexRows(new RowListModel<PlexChoice>({ { "name", [](const PlexChoice& row) { return row.name; } },
                                                  { "product", [](const PlexChoice& row) { return row.product; } } },
          this))
    , m_serverTypeRows(new RowListModel<QString>({ { "name", [](const QString& name) { return name; } } }, this))
{
    m_serverTypeRows->appendRows(serverTypeNames());
    // The address and server choices follow every step of the login.
    connect(this, &ServerLoginModel::changed, this, &ServerLoginModel::refreshRows);
    // cancelAllowed() reads the presence object, so a change there has to be passed on for the
    // page to ask again.
    if (m_services.presence)
        connect(m_services.presence, &ServerPresenceViewModel::changed, this, &ServerLoginModel::changed);
    // The answer comes later through the callback. Until then the key handlers work with the
    // initial value of m_tvDevice.
    startTask<ServerLoginModel*, bool>(this, m_services.tvMode.deviceIsTv(), [this](bool tv) { m_tvDevice = tv; });
    if (m_services.presence && !m_services.presence->reloginServerId().isEmpty())
        prepareRelogin(m_services.presence->reloginServerId());
}

ServerLoginModel::~ServerLoginModel()
{
    // If the page goes away before the success view is left, the hold must still end, or the
    // settings would go on holding back secret writes.
    releaseSecrets();
}

// m_holdingSecrets pairs one release with one hold, so a second call, such as the destructor's
// after enterHomeAfterLogin(), does nothing.
void ServerLoginModel::releaseSecrets()
{
    if (m_holdingSecrets && m_services.settings)
        m_services.settings->releaseSecretWrites();
    m_holdingSecrets = false;
}

// Fills the form from a stored server so the user can log in to it again. An id the registry does
// not know leaves the page in its normal starting state. No signal is sent, since this runs inside
// the constructor.
void ServerLoginModel::prepareRelogin(const QString& serverId)
{
    MusicServerSettings* registry = m_services.music ? m_services.music->settings() : nullptr;
    const std::shared_ptr<ServerConfig> server = registry ? registry->server(serverId) : nullptr;
    if (!server)
        return;
    m_relogin = server;
    const QString mainLine = server->hosts.isEmpty() ? QString() : server->hosts.first().url;
    const std::shared_ptr<ServerCredential> credential = server->activeCredential();
    // A stored qcId goes before the first host line, because it is what was typed in this field at
    // the earlier login.
    if (hasAddressField(server->serverType))
        m_presetAddress = credential && credential->qcId ? *credential->qcId : mainLine;
    else if (hasHostField(server->serverType))
        m_presetHost = mainLine;
    m_presetUsername = credential ? credential->username : server->username;
    m_serverType = server->serverType;
    m_page = 1;
    // The failure view first, with its Relogin button leading to the form.
    m_state = LoginState::fail;
}

// Renews the credential of the record chosen in prepareRelogin() and returns true. False means the
// login counts as a new server, which the caller then registers. m_server must be set, as
// finishServerLogin() has checked.
bool ServerLoginModel::finishRelogin()
{
    MusicServerSettings* registry = m_services.music ? m_services.music->settings() : nullptr;
    // The pointers are compared, not just the ids: if the record was removed or replaced while the
    // user was logging in, writing to the old object would change something the registry no longer
    // holds. A different server type also makes it a new server.
    if (!m_relogin || !registry || registry->server(m_relogin->id) != m_relogin
        || m_relogin->serverType != m_server->serverType)
        return false;
    const std::shared_ptr<ServerCredential> fresh = m_server->activeCredential();
    if (!fresh)
        return false;
    // The record keeps its id, lines, sections and library; only the
    // credential is new, so its secrets are stored again.
    m_relogin->putCredential(*fresh);
    m_relogin->username = fresh->username;
    m_relogin->notifyChanged();
    return true;
}

QString ServerLoginModel::displayName(MusicServerType kind)
{
    return serverKind(kind).displayName.toString();
}

QStringList ServerLoginModel::serverTypeNames() const
{
    QStringList names;
    for (MusicServerType kind : enumValues<MusicServerType>())
        names.append(displayName(kind));
    return names;
}

void ServerLoginModel::setDirectMode(bool on)
{
    if (m_directMode == on)
        return;
    m_directMode = on;
    Q_EMIT changed();
}

QString ServerLoginModel::failureText() const
{
    if (m_errorMessage && !m_errorMessage->isEmpty())
        return *m_errorMessage;
    return QCoreApplication::translate("ServerLoginModel", "Please check your network or credentials");
}

QStringList ServerLoginModel::candidateUrlTexts() const
{
    QStringList texts;
    for (const QUrl& url : m_candidateUrls)
        texts.append(url.toString());
    return texts;
}

// An index outside the list, or the one already selected, is ignored, so changed() is sent only
// for a real change.
void ServerLoginModel::setSelectedCandidate(int index)
{
    if (index < 0 || index >= m_candidateUrls.size() || index == m_selectedCandidate)
        return;
    m_selectedCandidate = index;
    Q_EMIT changed();
}

// Empty until a login attempt has created a server record and that record has received its Plex
// resources.
QList<ServerLoginModel::PlexChoice> ServerLoginModel::plexResources() const
{
    QList<PlexChoice> rows;
    if (!m_server || !m_server->plexResources)
        return rows;
    for (const PlexResource& resource : *m_server->plexResources)
        rows.append({ resource.name, resource.product });
    return rows;
}

// Connected to changed(), so it must not emit that signal itself, or the two would call each other
// without end.
void ServerLoginModel::refreshRows()
{
    m_candidateRows->assign(candidateUrlTexts(), [](const QString& url) { return url; });
    m_plexRows->assign(plexResources(), [](const PlexChoice& row) { return row.name; });
}

QString ServerLoginModel::selectedPlexResource() const
{
    return m_server ? m_server->selectedPlexResourceName.value_or(QString()) : QString();
}

bool ServerLoginModel::cancelAllowed() const
{
    return m_services.presence && m_services.presence->canCancel();
}

bool ServerLoginModel::tvMode() const
{
    return m_services.tvMode.active();
}

bool ServerLoginModel::showsHost() const
{
    return m_serverType && hasHostField(*m_serverType);
}

bool ServerLoginModel::showsAddress() const
{
    return m_serverType && hasAddressField(*m_serverType);
}

void ServerLoginModel::selectServerType(int kind)
{
    selectServerType(enumFromIndex<MusicServerType>(kind));
}

// No kind leads back to page 0, where none is chosen; a kind opens page 1, the page
// prepareRelogin() also starts on.
void ServerLoginModel::selectServerType(std::optional<MusicServerType> kind)
{
    m_serverType = kind;
    m_page = kind ? 1 : 0;
    Q_EMIT changed();
}

// The order is part of the contract: onReturnToIdle runs while the old state still stands, then
// state and message change, then changed() and finally returnedToIdle() go out. Going from idle to
// idle triggers neither of the two return notices. A call without a message clears the previous
// error text.
void ServerLoginModel::setLoginState(LoginState state, std::optional<QString> message)
{
    const bool backToIdle = m_state != LoginState::idle && state == LoginState::idle;
    if (backToIdle && onReturnToIdle)
        onReturnToIdle();
    m_state = state;
    m_errorMessage = std::move(message);
    // The Plex failure mark belongs to the server choice, so moving to another state drops it.
    if (state != LoginState::selectPlexServer)
        m_plexFailed = false;
    Q_EMIT changed();
    if (backToIdle)
        Q_EMIT returnedToIdle();
}

// Carries one attempt from request to final state. It may end early in selectHost and be started
// anew by loginWithChosenUrl(), or end in a question that handleLoginFailure() recognises. The
// request is taken by value because it has to last across the suspension.
QCoro::Task<void> ServerLoginModel::loginToServer(LoginRequest request)
{
    // One attempt at a time: the status view covers the form while one runs.
    if (!m_serverType || m_state == LoginState::loading)
        co_return;
    const QPointer<ServerLoginModel> self(this);
    const MusicServerType kind = *m_serverType;
    setLoginState(LoginState::loading);

    // A code retry skips this block and keeps the record and client of the first attempt, whose
    // login is still waiting for the code. Any other request, or a retry without a client, builds
    // both anew.
    if (!request.otp || !m_client) {
        QList<HostInfo> hosts;
        const QString address = request.address.trimmed();
        if (request.chosenUrl) {
            hosts.append(HostInfo { normaliseServerUrl(request.chosenUrl->toString()), true });
        } else {
            // The address field also takes a QuickConnect ID, which has neither.
            const bool typedAddress
                = hasHostField(kind) || (hasAddressField(kind) && (address.contains(u'.') || address.contains(u':')));
            // For a kind with the address field, "nas.local" and "nas:5000" count as addresses
            // because of the dot or colon. "mynas" has neither, so `hosts` stays empty and the
            // text travels as the credential's qcId.
            if (typedAddress) {
                const QString typed = hasAddressField(kind) ? address : request.host.trimmed();
                if (hasUserInfo(typed)) {
                    logWarning(u"访问地址含有用户信息，已拒绝"_s);
                    setLoginState(LoginState::fail, userInfoRefusedText());
                    co_return;
                }
                m_candidateUrls = buildCandidateUrls(typed, kind);
                m_selectedCandidate = 0;
                // With several possible addresses the attempt stops here and the user chooses. The
                // name and password are kept because this request ends now and
                // loginWithChosenUrl() has to build the next one.
                if (m_candidateUrls.size() >= 2) {
                    m_keptUsername = request.username;
                    m_keptPassword = request.password;
                    setLoginState(LoginState::selectHost);
                    co_return;
                }
                if (m_candidateUrls.isEmpty()) {
                    logWarning(u"未找到可用的访问地址"_s);
                    setLoginState(LoginState::fail);
                    co_return;
                }
                hosts.append(HostInfo { normaliseServerUrl(m_candidateUrls.first().toString()), true });
            }
        }
        if (!m_services.music || !m_services.music->settings()) {
            logError(u"登录失败：音乐服务尚未就绪"_s);
            setLoginState(LoginState::fail);
            co_return;
        }
        ServerCredential credential(request.username, request.password);
        // qcId takes the text of the address field as typed, even when it is a normal address, and
        // prepareRelogin() offers it again later.
        if (hasAddressField(kind) && !address.isEmpty() && !request.chosenUrl)
            credential.qcId = address;
        auto server = std::make_shared<ServerConfig>(kind, hosts, QList<ServerCredential> { credential });
        server->directMode = m_directMode;
        m_server = server;
        m_client = clientOf(m_services, *server);
    } else if (m_server) {
        // The code goes into the credential of the existing record, so name and password need not
        // be entered again.
        if (const std::shared_ptr<ServerCredential> credential = m_server->activeCredential())
            credential->otpCode = request.otpCode;
    }

    // Held here: the model may go while the server answers.
    const std::shared_ptr<MusicServerClient> client = m_client;
    if (!client) {
        setLoginState(LoginState::fail);
        co_return;
    }
    // The exception is stored and handled after the `self` check, because the handler changes
    // members that may be gone once the server has answered.
    std::exception_ptr failure;
    bool accepted = false;
    try {
        const bool answer = co_await client->login();
        accepted = answer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        handleLoginFailure(failure, request.otp);
        co_return;
    }
    if (!accepted) {
        setLoginState(LoginState::fail);
        co_return;
    }
    finishServerLogin();
}

// Sorts a failed login into a final failure or a further question. `codeRetry` tells whether the
// attempt already carried a one-time code.
void ServerLoginModel::handleLoginFailure(std::exception_ptr failure, bool codeRetry)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        logError(u"登录失败："_s + errorText(error));
        if (!error.info()) {
            setLoginState(LoginState::fail, loginFailureText(error));
            return;
        }
        switch (error.info()->type) {
        // No message is passed, so failureText() shows its hint about network or credentials.
        case MSExceptionType::invalidUsernameOrPassword:
            setLoginState(LoginState::fail);
            return;
        // Not the end of the attempt: m_client and m_server stay in place for choosePlexResource()
        // and confirmPlexServer().
        case MSExceptionType::pleaseSelectPlexServer:
            setLoginState(LoginState::selectPlexServer);
            return;
        case MSExceptionType::twoFactorRequired:
            // The first request for a code opens the code view. If the server asks again after a
            // code was sent, the user gets the failure text instead.
            if (!codeRetry) {
                setLoginState(LoginState::otp);
                return;
            }
            break;
        default:
            break;
        }
        setLoginState(LoginState::fail, errorKindText(error.info()->type));
    } catch (const std::exception& error) {
        logError(u"登录失败："_s + errorText(error));
        setLoginState(LoginState::fail);
    } catch (...) {
        logError(u"登录失败：未知错误"_s);
        setLoginState(LoginState::fail);
    }
}

// Both ways to success meet here: loginToServer() and confirmPlexServer(). The hold on secret
// writes has to start before the credential is put into a record or the server is registered, as
// those steps may store secrets.
void ServerLoginModel::finishServerLogin()
{
    logDebug(u"登录成功，正在初始化音乐库"_s);
    MusicServerSettings* registry = m_services.music ? m_services.music->settings() : nullptr;
    if (!registry || !m_server || !m_serverType) {
        setLoginState(LoginState::fail);
        return;
    }
    // The store is asked once the user leaves the success view, so that a
    // prompt of its own does not stand between them and the home page.
    if (m_services.settings && !m_holdingSecrets) {
        m_services.settings->holdSecretWrites();
        m_holdingSecrets = true;
    }
    // A renewed login ends here, so playback, transform settings and the other login defaults stay
    // as the user had them.
    if (finishRelogin()) {
        setLoginState(LoginState::success);
        return;
    }
    // Read before registerServer(), which may change the current server; afterwards the comparison
    // would say nothing about the previous one.
    const std::optional<QString> before = registry->currentServerId;
    m_services.music->registerServer(*registry, m_server, true);
    // What played belongs to the previous server; the same server keeps it.
    if (before != m_server->id)
        m_services.servers.clearPlayback();
    applyPostLoginDefaults(m_services, *m_serverType);
    setLoginState(LoginState::success);
}

QVariantMap ServerLoginModel::validateForm(
    const QString& host, const QString& address, const QString& username, const QString& password) const
{
    if (!m_serverType)
        return {};
    const LoginFormErrors errors = validateLoginForm(*m_serverType, host, address, username, password);
    return {
        { u"host"_s, errors.host },
        { u"address"_s, errors.address },
        { u"username"_s, errors.username },
        { u"password"_s, errors.password },
    };
}

// True means that an attempt was started, not that it succeeded; the outcome arrives through the
// login state. False means no server type or a form with errors.
bool ServerLoginModel::submitLoginForm(
    const QString& host, const QString& address, const QString& username, const QString& password)
{
    logInfo(u"点击登录按钮"_s);
    if (!m_serverType)
        return false;
    // Text left in a field that this kind does not show is replaced by an empty string, so it
    // reaches neither the validation nor the request.
    const QString shownHost = showsHost() ? host : QString();
    const QString shownAddress = showsAddress() ? address : QString();
    if (!validateLoginForm(*m_serverType, shownHost, shownAddress, username, password).ok()) {
        logWarning(u"表单验证失败"_s);
        return false;
    }
    LoginRequest request;
    request.host = shownHost;
    request.address = shownAddress;
    request.username = username;
    request.password = password;
    startOwned(loginToServer(std::move(request)));
    return true;
}

bool ServerLoginModel::canSubmitOtp(const QString& code) const
{
    return !m_otpBusy && code.size() >= 6;
}

// Sends the code through loginToServer(). The request leaves name and password empty because the
// record of the first attempt has them. m_otpBusy covers the whole wait and blocks a second
// submission.
QCoro::Task<void> ServerLoginModel::retryLoginWithOtp(QString code)
{
    if (m_otpBusy)
        co_return;
    const QPointer<ServerLoginModel> self(this);
    m_otpBusy = true;
    Q_EMIT changed();
    LoginRequest request;
    request.otp = true;
    request.otpCode = code;
    co_await loginToServer(std::move(request));
    if (!self)
        co_return;
    m_otpBusy = false;
    if (m_pageShown)
        Q_EMIT changed();
}

void ServerLoginModel::submitOtp(const QString& code)
{
    // Same minimum as canSubmitOtp(), checked again for callers that did not ask; the busy case is
    // left to retryLoginWithOtp().
    if (code.size() < 6)
        return;
    startOwned(retryLoginWithOtp(code));
}

void ServerLoginModel::choosePlexResource(const QString& name)
{
    // The choice is stored in the server record, so it is locked while confirmPlexServer() is
    // connecting.
    if (m_plexBusy || !m_server)
        return;
    m_plexFailed = false;
    m_server->selectedPlexResourceName = name;
    Q_EMIT changed();
}

// Connects the client kept from the first attempt instead of logging in again. On failure the
// state remains selectPlexServer with m_plexFailed set, so the user can pick another server and
// retry.
QCoro::Task<void> ServerLoginModel::confirmPlexServer()
{
    if (m_plexBusy)
        co_return;
    const QPointer<ServerLoginModel> self(this);
    m_plexBusy = true;
    Q_EMIT changed();
    const std::shared_ptr<MusicServerClient> client = m_client;
    bool connected = false;
    if (client) {
        try {
            const bool answer = co_await client->ensureConnected();
            connected = answer;
        } catch (const std::exception& error) {
            logError(u"登录失败："_s + errorText(error));
        }
    }
    if (!self)
        co_return;
    m_plexBusy = false;
    if (connected) {
        finishServerLogin();
    } else {
        m_plexFailed = true;
        Q_EMIT changed();
    }
}

void ServerLoginModel::continueWithPlexServer()
{
    startOwned(confirmPlexServer());
}

QCoro::Task<void> ServerLoginModel::loginWithChosenUrl()
{
    if (m_candidateUrls.isEmpty())
        co_return;
    LoginRequest request;
    // If the selected index does not fit the list, value() returns the first candidate; the check
    // above ensures there is one.
    request.chosenUrl = m_candidateUrls.value(m_selectedCandidate, m_candidateUrls.first());
    request.username = m_keptUsername.value_or(QString());
    request.password = m_keptPassword.value_or(QString());
    co_await loginToServer(std::move(request));
}

void ServerLoginModel::loginWithSelectedUrl()
{
    startOwned(loginWithChosenUrl());
}

// Leaves the status view. In any state but success this just returns to the form; after success it
// fires the reload, closes the connect page and lets the held secret writes go.
void ServerLoginModel::enterHomeAfterLogin()
{
    if (m_state != LoginState::success) {
        setLoginState(LoginState::idle);
        return;
    }
    EventBus* bus = m_services.bus;
    QPointer<ServerPresenceViewModel> presence = m_services.presence;
    // After the reload is fired: the check and the synchronisation do not
    // wait for the store or its prompt.
    const auto release = qScopeGuard([this] { releaseSecrets(); });
    // Holds copies of the bus and a guarded presence pointer, but not `this`: a scheduled call may
    // run after the page and its model are gone.
    auto enter = [bus, presence] {
        if (bus)
            bus->fire(LibraryReloadEvent { true });
        if (presence)
            presence->setShowConnectPage(false);
    };
    // When the page could be cancelled, a reload event with false goes out first, and the one with
    // true follows 200 ms later together with closing the page. Without a scheduler both are sent
    // directly one after the other.
    if (cancelAllowed()) {
        if (bus)
            bus->fire(LibraryReloadEvent { false });
        // On this return the scope guard releases the secret writes after the first event, without
        // waiting for the scheduled part.
        if (m_services.scheduler) {
            m_services.scheduler->schedule(reloadGapMs, enter);
            return;
        }
    }
    enter();
}

void ServerLoginModel::goBack()
{
    setLoginState(LoginState::idle);
}

void ServerLoginModel::cancel()
{
    if (!m_services.presence)
        return;
    m_services.presence->setCanCancel(false);
    m_services.presence->setShowConnectPage(false);
}

void ServerLoginModel::addByQrCode()
{
    if (m_services.router)
        m_services.router->pushNamed(u"qrcodeServices"_s);
    if (m_services.presence)
        m_services.presence->setShowConnectPage(false);
}

// The mode is saved in the settings and also set on the shared service. tvMode() reads that
// service, so changed() has to be emitted here for the page to notice.
void ServerLoginModel::toggleTvMode()
{
    const bool tv = !tvMode();
    if (m_services.settings) {
        m_services.settings->personalizationSettings.tvMode = tv;
        m_services.settings->savePersonalizationSettings();
    }
    m_services.tvMode.setActive(tv);
    Q_EMIT changed();
    showSuccessToast((tv ? QCoreApplication::translate("ServerLoginModel", "TV Mode")
                         : QCoreApplication::translate("ServerLoginModel", "Normal Mode"))
        + QCoreApplication::translate("ServerLoginModel", " enabled"));
}

bool ServerLoginModel::welcomeKeyDown(int key)
{
    if (m_tvDevice || !isConfirmKey(key))
        return false;
    // A held key can repeat its down event. Keeping the first time lets the press be measured from
    // its real start.
    if (!m_confirmDownAt)
        m_confirmDownAt = m_services.clock ? m_services.clock() : QDateTime::currentMSecsSinceEpoch();
    return true;
}

// Decides between a long and a short press when the key is released. With the key down at 5000, a
// release at 6001 switches the mode, while one at 6000 gives the hint, since the limit must be
// exceeded.
int ServerLoginModel::welcomeKeyUp(int key)
{
    if (m_tvDevice || !(isConfirmKey(key) || isArrowKey(key)))
        return NotHandled;
    const qint64 now = m_services.clock ? m_services.clock() : QDateTime::currentMSecsSinceEpoch();
    // Taking the time also clears it, so the next press starts afresh. Releasing an arrow key
    // clears it too, and a confirm key released without a recorded start counts as a short press.
    const std::optional<qint64> downAt = std::exchange(m_confirmDownAt, std::nullopt);
    if (isConfirmKey(key) && downAt && now - *downAt > longPressMs) {
        toggleTvMode();
        return LongPress;
    }
    showTextToast(QCoreApplication::translate("ServerLoginModel", "Long press the confirm key to switch ")
        + (tvMode() ? QCoreApplication::translate("ServerLoginModel", "Normal Mode")
                    : QCoreApplication::translate("ServerLoginModel", "TV Mode")));
    return isConfirmKey(key) ? ShortPress : HintShown;
}

// Common start of the login coroutines. An exception they do not handle themselves arrives here
// and sets the fail state, so the page does not stay on the loading view.
void ServerLoginModel::startOwned(QCoro::Task<void> task)
{
    startTask(this, std::move(task), {}, [this](const TaskFailure& failure) {
        logError(u"登录失败："_s + failure.text);
        setLoginState(LoginState::fail);
    });
}

// Toasts are optional: without the service the text is dropped and the calling action goes on.
void ServerLoginModel::showTextToast(const QString& text) const
{
    if (m_services.toasts)
        m_services.toasts->showTextToast(text);
}

void ServerLoginModel::showSuccessToast(const QString& text) const
{
    if (m_services.toasts)
        m_services.toasts->showSuccessToast(text);
}
