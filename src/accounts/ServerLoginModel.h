#pragma once

#include "accounts/LoginState.h"
#include "accounts/ServerSwitch.h"
#include "core/Enums.h"
#include "library/CurrentLibrary.h"
#include "servers/http/MSError.h"
#include "shell/RowListModel.h"
#include "shell/TvMode.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class EventBus;
class HttpError;
class MusicServerClient;
class MusicService;
class Router;
class Scheduler;
class ServerConfig;
class ServerPresenceViewModel;
class Toasts;

// What the login flow works with; every pointer may be null, and the flow then
// does without it (a login without a music service fails, a page without a
// toast host shows none).
struct LoginServices
{
    LoginServices() = default;
    LoginServices(CurrentLibrary& library, ServerSwitch& servers, TvMode& tvMode)
        : library(library)
        , servers(servers)
        , tvMode(tvMode)
    {
    }

    MusicService* music = nullptr;
    AppSettings* settings = nullptr;
    EventBus* bus = nullptr;
    ServerPresenceViewModel* presence = nullptr;
    Toasts* toasts = nullptr;
    Router* router = nullptr;
    Scheduler* scheduler = nullptr;
    // The management pages' counts, synchronisation and removal.
    CurrentLibrary& library = CurrentLibrary::none();
    // The playback, the network watcher and the home page on a change of server.
    ServerSwitch& servers = ServerSwitch::none();
    TvMode& tvMode = TvMode::none();
    // Milliseconds of a steady clock, for the long press; a test steps it.
    std::function<qint64()> clock;
};
// The client of a server not registered yet: the switch's, else the music service's.
std::shared_ptr<MusicServerClient> clientOf(const LoginServices& services, ServerConfig& server);

// The settings a login adjusts to the server kind; also run after a transfer import.
void applyPostLoginDefaults(const LoginServices& services, MusicServerType kind);

// What the failure view may show of a failed call: the kind's text when the
// failure was recognised, else the message with secrets removed and addresses
// cut to their host; none when there is nothing to say.
std::optional<QString> loginFailureText(const HttpError& error);

// The fields of the login form and what is wrong with each (empty: nothing).
struct LoginFormErrors
{
    QString host;
    QString address;
    QString username;
    QString password;
    bool ok() const { return host.isEmpty() && address.isEmpty() && username.isEmpty() && password.isEmpty(); }
};
LoginFormErrors validateLoginForm(MusicServerType kind, const QString& host, const QString& address,
    const QString& username, const QString& password);

// One attempt's input: what the form holds, or a chosen URL, or a one-time code.
struct LoginRequest
{
    QString host;
    QString username;
    QString password;
    QString address;
    bool otp = false;
    std::optional<QUrl> chosenUrl;
    std::optional<QString> otpCode;
};

// The login flow of one connect page: the kind chosen, the attempt and its
// follow-up steps (a URL choice, a one-time code, a Plex server choice), and
// the registration of the server once the login succeeded. Nothing of an
// attempt is stored before that.
class ServerLoginModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the connect page")
    Q_PROPERTY(int serverType READ serverTypeIndex NOTIFY changed)
    Q_PROPERTY(QString serverTypeName READ serverTypeName NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(bool directMode READ directMode WRITE setDirectMode NOTIFY changed)
    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    // The login addresses to choose from, with the role address.
    Q_PROPERTY(ListModelBase* candidateUrls READ candidateUrlRows CONSTANT)
    Q_PROPERTY(int selectedCandidate READ selectedCandidate WRITE setSelectedCandidate NOTIFY changed)
    // The account's Plex servers, with the roles name and product.
    Q_PROPERTY(ListModelBase* plexResources READ plexResourceRows CONSTANT)
    Q_PROPERTY(QString selectedPlexResource READ selectedPlexResource NOTIFY changed)
    Q_PROPERTY(bool plexBusy READ plexBusy NOTIFY changed)
    Q_PROPERTY(bool plexFailed READ plexFailed NOTIFY changed)
    Q_PROPERTY(bool otpBusy READ otpBusy NOTIFY changed)
    Q_PROPERTY(bool cancelAllowed READ cancelAllowed NOTIFY changed)
    Q_PROPERTY(bool tvMode READ tvMode NOTIFY changed)
    Q_PROPERTY(bool showsHost READ showsHost NOTIFY changed)
    Q_PROPERTY(bool showsAddress READ showsAddress NOTIFY changed)
    // The server kinds in the order of their numbers, with the role name.
    Q_PROPERTY(ListModelBase* serverTypeNames READ serverTypeRows CONSTANT)
    // A relogin fills the form with the refused server's address and user name.
    Q_PROPERTY(bool relogin READ relogin CONSTANT)
    Q_PROPERTY(QString presetHost READ presetHost CONSTANT)
    Q_PROPERTY(QString presetAddress READ presetAddress CONSTANT)
    Q_PROPERTY(QString presetUsername READ presetUsername CONSTANT)
public:
    explicit ServerLoginModel(LoginServices services, QObject* parent = nullptr);
    ~ServerLoginModel() override;

    static QString displayName(MusicServerType kind);

    std::optional<MusicServerType> serverType() const { return m_serverType; }
    int serverTypeIndex() const { return m_serverType ? enumIndex(*m_serverType) : -1; }
    QString serverTypeName() const { return m_serverType ? displayName(*m_serverType) : QString(); }
    int page() const { return m_page; }
    bool directMode() const { return m_directMode; }
    void setDirectMode(bool on);
    LoginState loginState() const { return m_state; }
    QString stateName() const { return loginStateName(m_state); }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    // What the failure view shows: the message, or the hint when there is none.
    QString failureText() const;
    const QList<QUrl>& candidateUrls() const { return m_candidateUrls; }
    QStringList candidateUrlTexts() const;
    int selectedCandidate() const { return m_selectedCandidate; }
    void setSelectedCandidate(int index);
    struct PlexChoice
    {
        QString name;
        QString product;
    };
    QList<PlexChoice> plexResources() const;
    QString selectedPlexResource() const;
    bool plexBusy() const { return m_plexBusy; }
    bool plexFailed() const { return m_plexFailed; }
    bool otpBusy() const { return m_otpBusy; }
    bool cancelAllowed() const;
    bool tvMode() const;
    bool showsHost() const;
    bool showsAddress() const;
    QStringList serverTypeNames() const;
    ListModelBase* candidateUrlRows() const { return m_candidateRows; }
    ListModelBase* plexResourceRows() const { return m_plexRows; }
    ListModelBase* serverTypeRows() const { return m_serverTypeRows; }
    bool relogin() const { return m_relogin != nullptr; }
    QString presetHost() const { return m_presetHost; }
    QString presetAddress() const { return m_presetAddress; }
    QString presetUsername() const { return m_presetUsername; }
    const std::optional<QString>& keptUsername() const { return m_keptUsername; }
    const std::optional<QString>& keptPassword() const { return m_keptPassword; }
    // The server of the last attempt and its client; registered only after a success.
    const std::shared_ptr<ServerConfig>& server() const { return m_server; }
    const std::shared_ptr<MusicServerClient>& client() const { return m_client; }

    // Called when the state returns to idle from another one; the form takes
    // its focus back. QML hears returnedToIdle().
    std::function<void()> onReturnToIdle;

    // A kind (its index) moves to the form; -1 back to the list of kinds.
    Q_INVOKABLE void selectServerType(int kind);
    void selectServerType(std::optional<MusicServerType> kind);
    void setLoginState(LoginState state, std::optional<QString> message = std::nullopt);

    QCoro::Task<void> loginToServer(LoginRequest request);
    void finishServerLogin();

    // The form's checks, field by field: {host, address, username, password}.
    Q_INVOKABLE QVariantMap validateForm(
        const QString& host, const QString& address, const QString& username, const QString& password) const;
    // Logs, checks the form and starts the attempt; false when a field was refused.
    Q_INVOKABLE bool submitLoginForm(
        const QString& host, const QString& address, const QString& username, const QString& password);
    Q_INVOKABLE bool canSubmitOtp(const QString& code) const;
    QCoro::Task<void> retryLoginWithOtp(QString code);
    Q_INVOKABLE void submitOtp(const QString& code);
    Q_INVOKABLE void choosePlexResource(const QString& name);
    QCoro::Task<void> confirmPlexServer();
    Q_INVOKABLE void continueWithPlexServer();
    QCoro::Task<void> loginWithChosenUrl();
    Q_INVOKABLE void loginWithSelectedUrl();
    Q_INVOKABLE void enterHomeAfterLogin();
    // Back from a follow-up step (the URL, Plex and code pages).
    Q_INVOKABLE void goBack();
    // Closes the page without any change.
    Q_INVOKABLE void cancel();
    // The transfer receive page replaces the connect page.
    Q_INVOKABLE void addByQrCode();
    Q_INVOKABLE void toggleTvMode();
    // What a key release on the welcome page amounts to.
    enum KeyRelease {
        NotHandled, // not a key of the long press
        HintShown, // an arrow: the hint toast, and the focus moves on
        ShortPress, // the hint toast; the focused row is chosen
        LongPress, // TV mode switched
    };
    Q_ENUM(KeyRelease)
    // The welcome page's confirm-key long press; true when the key was taken.
    Q_INVOKABLE bool welcomeKeyDown(int key);
    Q_INVOKABLE int welcomeKeyUp(int key);
    // The page is closing: busy marks are no longer cleared after a wait.
    Q_INVOKABLE void pageHidden() { m_pageShown = false; }

Q_SIGNALS:
    void changed();
    void returnedToIdle();

private:
    // The page was opened for a server whose credential was refused.
    void prepareRelogin(const QString& serverId);
    bool finishRelogin();
    void releaseSecrets();
    void handleLoginFailure(std::exception_ptr failure, bool codeRetry);
    void refreshRows();
    void startOwned(QCoro::Task<void> task);
    void showTextToast(const QString& text) const;
    void showSuccessToast(const QString& text) const;

    LoginServices m_services;
    std::optional<MusicServerType> m_serverType;
    int m_page = 0;
    bool m_directMode = false;
    LoginState m_state = LoginState::idle;
    std::optional<QString> m_errorMessage;
    QList<QUrl> m_candidateUrls;
    int m_selectedCandidate = 0;
    std::optional<QString> m_keptUsername;
    std::optional<QString> m_keptPassword;
    std::shared_ptr<ServerConfig> m_server;
    std::shared_ptr<MusicServerClient> m_client;
    // The registered server a relogin gives the new credential to.
    std::shared_ptr<ServerConfig> m_relogin;
    QString m_presetHost;
    QString m_presetAddress;
    QString m_presetUsername;
    bool m_plexBusy = false;
    bool m_plexFailed = false;
    bool m_otpBusy = false;
    bool m_pageShown = true;
    // The registry's secrets wait while the success view shows.
    bool m_holdingSecrets = false;
    // Until the detection answers, the device counts as a TV: no long press.
    bool m_tvDevice = true;
    std::optional<qint64> m_confirmDownAt;
    RowListModel<QString>* m_candidateRows;
    RowListModel<PlexChoice>* m_plexRows;
    RowListModel<QString>* m_serverTypeRows;
};
