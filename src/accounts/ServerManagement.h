#pragma once

#include "accounts/ServerLoginModel.h"
#include "core/Subscription.h"
#include "model/MSSection.h"
#include "shell/ConfiguredServersModel.h"
#include "shell/RowListModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class LibraryDatabase;
class MusicServerClient;
class LibrarySyncService;
class MusicServerSettings;
class OverlayPanelViewModel;
class ServerConfig;

// What the server list and management pages work with beyond the login
// flow's parts; the panel may be null.
struct ServerManagementServices
{
    ServerManagementServices() = default;
    explicit ServerManagementServices(LoginServices login, OverlayPanelViewModel* panel = nullptr)
        : login(std::move(login))
        , panel(panel)
    {
    }

    LoginServices login;
    OverlayPanelViewModel* panel = nullptr;
};

// One configured server as a list row.
struct ConfiguredServerRow
{
    QString id;
    QString title;
    // What tells two servers of one kind apart: the address and the user.
    QString detail;
    int kind = -1;
    bool current = false;
};

// The side of the four server settings pages that outlives them: the list of
// configured servers (rebuilt whenever the registry is saved) and the actions
// that need no page state. QML reaches it as `Accounts.servers`.
class ServerManagement : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the accounts")
    // Roles serverId, name, kind (the kind's index) and current.
    Q_PROPERTY(ListModelBase* servers READ servers CONSTANT)
public:
    explicit ServerManagement(ServerManagementServices services, QObject* parent = nullptr);
    ~ServerManagement() override;

    const ServerManagementServices& services() const { return m_services; }
    MusicServerSettings* registry() const;
    std::shared_ptr<ServerConfig> server(const QString& id) const;
    std::shared_ptr<ServerConfig> currentServer() const;
    bool isCurrent(const QString& id) const;

    ListModelBase* servers() const { return m_rows; }
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openConnectPage();
    Q_INVOKABLE QString nickname(const QString& id) const;
    // Blank text clears the nickname; without a server nothing happens.
    Q_INVOKABLE bool saveAlias(const QString& id, const QString& text);
    // Logs in with a copy of the server that carries the new password and
    // stores it only when the server took it; the page closes then.
    Q_INVOKABLE void savePassword(const QString& id, const QString& password);
    QCoro::Task<bool> saveLibraryPassword(QString id, QString password);

    // Logs, announces and stores the registry.
    void saveMusicServerSettings();
    // A yes-or-no question in the overlay panel.
    QCoro::Task<bool> ask(QString text, bool destructive = false);
    void toastSuccess(const QString& text);
    void toastFailure(const QString& text);
    void closePage();

Q_SIGNALS:
    // The registry was saved: the list and the open pages show it anew.
    void serversChanged();

private:
    enum class PasswordCheck { accepted, rejected, unreachable };
    // A rejected login, or a server that could not be asked.
    static QCoro::Task<PasswordCheck> checkPassword(std::shared_ptr<MusicServerClient> client);

    ServerManagementServices m_services;
    RowListModel<ConfiguredServerRow>* m_rows;
    Subscription m_saved;
};

// A new record with the server's kind, lines, mode and user, whose credentials
// keep only what a login needs and carry the new password for the current
// user; it shares nothing with the given server, which stays as it is.
std::shared_ptr<ServerConfig> rebuildServerWithPassword(const ServerConfig& server, const QString& password);

// The management page of one server: its counts, its user, what it syncs and
// how, and its removal.
class LibraryManagementModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ServerManagement* management READ management WRITE setManagement NOTIFY changed)
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY changed)
    Q_PROPERTY(bool hasServer READ hasServer NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int kind READ kind NOTIFY changed)
    Q_PROPERTY(QString countsHeader READ countsHeader NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString songCount READ songCount NOTIFY changed)
    Q_PROPERTY(QString albumCount READ albumCount NOTIFY changed)
    Q_PROPERTY(QString artistCount READ artistCount NOTIFY changed)
    Q_PROPERTY(QString playlistCount READ playlistCount NOTIFY changed)
    Q_PROPERTY(bool isCurrent READ isCurrent NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(bool showsSyncNow READ showsSyncNow NOTIFY changed)
    Q_PROPERTY(bool syncEnabled READ syncEnabled NOTIFY changed)
    Q_PROPERTY(bool directMode READ directMode NOTIFY changed)
    Q_PROPERTY(bool showsSection READ showsSection NOTIFY changed)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY changed)
    Q_PROPERTY(QString sectionKey READ sectionKey NOTIFY changed)
    // Roles key and title.
    Q_PROPERTY(ListModelBase* sections READ sections CONSTANT)
    Q_PROPERTY(QString alias READ alias NOTIFY changed)
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY changed)
public:
    explicit LibraryManagementModel(QObject* parent = nullptr);
    ~LibraryManagementModel() override;

    ServerManagement* management() const { return m_management; }
    void setManagement(ServerManagement* management);
    QString serverId() const { return m_serverId; }
    void setServerId(const QString& id);

    bool hasServer() const { return m_server != nullptr; }
    QString title() const;
    int kind() const;
    QString countsHeader() const;
    bool loading() const { return m_loading; }
    QString songCount() const;
    QString albumCount() const;
    QString artistCount() const;
    QString playlistCount() const;
    bool isCurrent() const;
    QString username() const;
    bool showsSyncNow() const;
    bool syncEnabled() const;
    bool directMode() const;
    bool showsSection() const;
    QString sectionTitle() const;
    QString sectionKey() const;
    ListModelBase* sections() const { return m_sections; }
    QString alias() const;
    QString serverUrl() const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void useThisLibrary();
    Q_INVOKABLE void setDirectMode(bool on);
    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void chooseSection(const QString& key);
    Q_INVOKABLE void deleteLibrary();
    Q_INVOKABLE void copyUsername();

    // The steps, for the callers that await them.
    QCoro::Task<void> loginAndLoadLibrarySections(bool force);
    QCoro::Task<void> useThisLibraryNow();
    QCoro::Task<void> switchSection(QString key);
    QCoro::Task<void> changeDirectMode(bool on);
    QCoro::Task<void> syncLibraryNow();
    QCoro::Task<void> deleteLibraryNow(bool confirmed = false);

Q_SIGNALS:
    void changed();

private:
    void lookUp();
    void rebuild();
    QCoro::Task<void> reloadForCurrentServer();
    QCoro::Task<void> loadCount(std::shared_ptr<ServerConfig> server, int which);
    QCoro::Task<void> syncServer(QPointer<ServerManagement> management, std::shared_ptr<ServerConfig> server);

    QPointer<ServerManagement> m_management;
    QString m_serverId;
    std::shared_ptr<ServerConfig> m_server;
    bool m_loading = false;
    RowListModel<MSSection>* m_sections;
    // The Server URLs row follows the line the client switches to, and the
    // counts follow a connection that comes up.
    Subscription m_lineChanges;
    Subscription m_tasks;
};
