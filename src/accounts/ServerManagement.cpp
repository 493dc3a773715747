/*
 * Keeps the list of registered servers and backs the page that manages one of them, both working
 * on the same ServerConfig objects of the settings' registry. ServerManagement makes the edits
 * that need saving and lends out the question, toast and page helpers; LibraryManagementModel
 * finds one server by id through it and runs the longer work as coroutines. A save comes back as a
 * MusicServerSavedEvent, or as a direct reload() without a bus, which refreshes the rows and,
 * through serversChanged, the library page. Pages can close while a coroutine waits, so the flows
 * carry shared pointers and QPointers across their waits.
 */
#include "accounts/ServerManagement.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRemoval.h"
#include "library/LibraryRows.h"
#include "library/repository/LibraryRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/ServerKinds.h"
#include "servers/http/MSError.h"
#include "shell/AppViewModels.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Router.h"
#include "shell/Toasts.h"
#include "shell/ViewerLayout.h"

#include <QColor>
#include <QCoreApplication>
#include <QUrl>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString unknownText()
{
    return QCoreApplication::translate("ServerManagement", "Unknown");
}

QString kindName(const ServerConfig& server)
{
    return serverKind(server.serverType).displayName.toString();
}

// Null when any link is missing: the server, its info or the scan status in it. The pointer leads
// into the server's own info, so it must not be kept across a wait that could replace that info.
const ScanStatus* scanStatusOf(const ServerConfig* server)
{
    return server && server->info && server->info->scanStatus ? &*server->info->scanStatus : nullptr;
}

// One count of the server's last scan status, or "Unknown" when it has none.
QString countText(const ServerConfig* server, std::optional<int> ScanStatus::*field)
{
    const ScanStatus* status = scanStatusOf(server);
    const std::optional<int> count = status ? status->*field : std::nullopt;
    // A count of 0 is a real answer and shows as "0"; only a missing one reads "Unknown".
    return count ? QString::number(*count) : unknownText();
}

// Does the library hold at least one song of the server's section? Asked
// through the current client, so a direct-mode server answers from the server.
QCoro::Task<bool> libraryHasSongs(LoginServices services, QString serverId, QString sectionId)
{
    LibraryRepository* repository = services.library.repository();
    const std::shared_ptr<MusicServerClient> client = services.music ? services.music->sharedCurrentClient() : nullptr;
    // Without a repository or a client the answer is the same as for an empty library, which sends
    // reloadForCurrentServer() to a sync instead of a plain reload.
    if (!repository || !client)
        co_return false;
    // Every argument given: g++ 12 cannot put a braced default argument into a coroutine frame.
    QList<LibraryFilter> filters;
    filters.append(LibraryFilter::serverId(serverId));
    filters.append(LibraryFilter::sectionId(sectionId));
    QList<SortType> sorts;
    sorts.append(SortType::addTimeDesc);
    // Only whether anything came back matters, so a single song is enough and the sort order has
    // no effect on the answer.
    const PagedList<LibrarySong> songs = co_await repository->fetchSongs(*client, 1, filters, 1, sorts, false);
    co_return !songs.items.isEmpty();
}

// The management page's side of a library removal: the panel is already
// closed and the playback is cleared in one step.
class ManagementRemovalSteps final : public LibraryRemovalSteps
{
public:
    ManagementRemovalSteps(QPointer<ServerManagement> management, const ServerManagementServices& services)
        : m_management(std::move(management))
        , m_services(services)
    {
    }
    void hidePanel() override { }
    bool isCurrentServer(const QString& serverId) const override
    {
        return m_management && m_management->isCurrent(serverId);
    }
    void pausePlayer() override { }
    void clearQueue() override { m_services.login.servers.clearPlayback(); }
    void resetSavedQueue() override { }
    void removeServer(const QString& serverId) override
    {
        if (MusicServerSettings* registry = m_management ? m_management->registry() : nullptr)
            registry->removeServer(serverId);
    }
    bool serverRemains() const override
    {
        MusicServerSettings* registry = m_management ? m_management->registry() : nullptr;
        return registry && !registry->servers().isEmpty();
    }
    void closePage() override
    {
        if (m_management)
            m_management->closePage();
    }
    void reloadHomeAndPlaylists() override { m_services.login.servers.reloadHomeAndPlaylists(); }
    void showWelcome() override
    {
        if (ServerPresenceViewModel* presence = m_services.login.presence)
            presence->setShowConnectPage(true);
    }

private:
    // The removal runs across waits in which the management may be destroyed. From then on the
    // steps that need it do nothing or answer false.
    QPointer<ServerManagement> m_management;
    // A reference, not a copy: the services must outlive these steps. deleteLibraryNow() keeps
    // both in its coroutine frame, with the services declared first.
    const ServerManagementServices& m_services;
};

} // namespace

ServerManagement::ServerManagement(ServerManagementServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_rows(new RowListModel<ConfiguredServerRow>(
          {
              { "serverId", [](const ConfiguredServerRow& r) { return r.id; } },
              { "name", [](const ConfiguredServerRow& r) { return r.title; } },
              { "detail", [](const ConfiguredServerRow& r) { return r.detail; } },
              { "kind", [](const ConfiguredServerRow& r) { return r.kind; } },
              { "current", [](const ConfiguredServerRow& r) { return r.current; } },
          },
          this))
{
    // With a bus, every announced save ends here, so the edits below change the config and save it
    // without touching the rows themselves. The reload() after it fills the rows for the first
    // time.
    if (m_services.login.bus)
        m_saved = m_services.login.bus->on<MusicServerSavedEvent>([this](const MusicServerSavedEvent&) { reload(); });
    reload();
}

ServerManagement::~ServerManagement() = default;

MusicServerSettings* ServerManagement::registry() const
{
    AppSettings* settings = m_services.login.settings;
    return settings ? settings->musicServerSettings.get() : nullptr;
}

// Null for an id that is not registered as well as for a missing registry, so callers need a
// single check. They call it again after a wait, because the server may have been removed
// meanwhile.
std::shared_ptr<ServerConfig> ServerManagement::server(const QString& id) const
{
    MusicServerSettings* servers = registry();
    return servers ? servers->server(id) : nullptr;
}

std::shared_ptr<ServerConfig> ServerManagement::currentServer() const
{
    MusicServerSettings* servers = registry();
    return servers ? servers->currentServer() : nullptr;
}

bool ServerManagement::isCurrent(const QString& id) const
{
    const auto current = currentServer();
    return current && current->id == id;
}

void ServerManagement::reload()
{
    QList<ConfiguredServerRow> rows;
    if (MusicServerSettings* servers = registry()) {
        const auto current = servers->currentServer();
        for (const auto& server : servers->servers()) {
            // A server without a nickname is listed under its kind's name. The current mark
            // compares the shared pointers, so it needs the registry to return the same object
            // from currentServer() as from servers(); with no current server no row is marked.
            rows.append({ server->id, server->nickname.value_or(kindName(*server)), serverListDetail(*server),
                enumIndex(server->serverType), current == server });
        }
    }
    // The id is the row key because titles can repeat: two servers of one kind without nicknames
    // have the same title.
    m_rows->assign(rows, [](const ConfiguredServerRow& r) { return r.id; });
    Q_EMIT serversChanged();
}

void ServerManagement::openConnectPage()
{
    if (m_services.login.presence)
        m_services.login.presence->openConnectPage();
}

// An unset nickname and an unknown id both give an empty string. The fallback to the kind's name
// that the list uses is left out, so that name cannot be mistaken for an alias the user typed.
QString ServerManagement::nickname(const QString& id) const
{
    const auto found = server(id);
    return found ? found->nickname.value_or(QString()) : QString();
}

bool ServerManagement::saveAlias(const QString& id, const QString& text)
{
    const auto found = server(id);
    if (!found)
        return false;
    // Blank input removes the alias instead of storing spaces: "  Home " is kept as "Home", while
    // "   " resets the nickname and the list falls back to the kind's name.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        found->nickname.reset();
    else
        found->nickname = trimmed;
    saveMusicServerSettings();
    toastSuccess(QCoreApplication::translate("ServerManagement", "Save Success"));
    closePage();
    return true;
}

void ServerManagement::savePassword(const QString& id, const QString& password)
{
    startTask(this, saveLibraryPassword(id, password), {}, taskFailureLogger(u"保存密码失败："_s));
}

// Tries the password on a throwaway copy of the server and touches the registered credential only
// after the server accepted it, so a mistyped password does not replace a working one. A refused
// store takes the change back. True means the new password is in use, which includes the case
// where it is held for this run only.
QCoro::Task<bool> ServerManagement::saveLibraryPassword(QString id, QString password)
{
    const auto found = server(id);
    if (!found)
        co_return false;
    const std::shared_ptr<ServerConfig> test = rebuildServerWithPassword(*found, password);
    if (found->registry())
        test->setRegistry(found->registry());
    // rebuildServerWithPassword() does not carry the info over, so it is handed to the copy here,
    // before the client is made from it.
    test->info = found->info;
    const std::shared_ptr<MusicServerClient> client = clientOf(m_services.login, *test);
    const PasswordCheck check = co_await checkPassword(client);
    QPointer<ServerManagement> self(this);
    if (!self)
        co_return false;
    // The server may have been removed while the login ran.
    const auto still = server(id);
    // Taken from the config looked up after the login, not from the one held before it, so the new
    // password lands in the object the registry holds now.
    const std::shared_ptr<ServerCredential> credential = still ? still->activeCredential() : nullptr;
    // Decided before the rejection: when the server gave no verdict, the user must not be told
    // that the password is wrong.
    if (check == PasswordCheck::unreachable) {
        toastFailure(
            QCoreApplication::translate("ServerManagement", "Could not reach the server; the password is unchanged"));
        co_return false;
    }
    if (check == PasswordCheck::rejected || !credential) {
        toastFailure(QCoreApplication::translate("ServerManagement", "Wrong password"));
        co_return false;
    }
    // Stored before it is reported: a password the store did not keep is not
    // the one the next start would log in with.
    const QString previous = credential->password;
    credential->password = password;
    // Stays at this value when there are no settings to save to; the change in memory then counts
    // as a success.
    AppSettings::RegistrySave saved = AppSettings::RegistrySave::stored;
    if (AppSettings* settings = m_services.login.settings) {
        QCoro::Task<AppSettings::RegistrySave> saving = settings->saveMusicServerSettingsReported();
        saved = co_await std::move(saving);
    }
    if (!self)
        co_return saved != AppSettings::RegistrySave::failed;
    if (saved == AppSettings::RegistrySave::failed) {
        // Memory goes back to the value the store still has. Otherwise this run would use one
        // password and the next start another.
        credential->password = previous;
        logWarning(u"The new password of a server could not be stored; the previous one is kept"_s);
        toastFailure(QCoreApplication::translate(
            "ServerManagement", "The new password could not be saved; the previous one is kept"));
        co_return false;
    }
    // Without a credential store every secret of the run lives in memory, the
    // login's own included: the password the server just took is the one to use.
    if (saved == AppSettings::RegistrySave::secretsInMemory)
        toastFailure(QCoreApplication::translate(
            "ServerManagement", "No credential store took the new password: it is kept for this run only"));
    else
        toastSuccess(QCoreApplication::translate("ServerManagement", "Save Success"));
    closePage();
    co_return true;
}

// Turns one login attempt into three outcomes, because saveLibraryPassword() words its message by
// them: accepted, rejected, and unreachable for failures that say nothing about the password. A
// missing client and exceptions other than HttpError count as rejected.
QCoro::Task<ServerManagement::PasswordCheck> ServerManagement::checkPassword(std::shared_ptr<MusicServerClient> client)
{
    if (!client)
        co_return PasswordCheck::rejected;
    try {
        const bool accepted = co_await client->login();
        co_return accepted ? PasswordCheck::accepted : PasswordCheck::rejected;
    } catch (const HttpError& error) {
        // In these cases the request got no usable answer at all, so neither the status code nor
        // the error info is consulted.
        switch (error.kind()) {
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::sendTimeout:
        case HttpErrorKind::receiveTimeout:
        case HttpErrorKind::connectionError:
        case HttpErrorKind::badCertificate:
        case HttpErrorKind::cancel:
            logWarning(u"修改密码时连接服务器失败："_s + redact(error.message()));
            co_return PasswordCheck::unreachable;
        default:
            break;
        }
        // An answer that is no login answer (a proxy's error page, a 5xx)
        // says nothing about the password.
        if (!error.info() && error.statusCode() >= 500) {
            // A 502 page without error info ends here. A 401, or a 500 that carries error info,
            // goes on to the rejection below.
            logWarning(u"修改密码时服务器出错："_s + redact(error.message()));
            co_return PasswordCheck::unreachable;
        }
        co_return PasswordCheck::rejected;
    } catch (const std::exception&) {
        co_return PasswordCheck::rejected;
    }
}

void ServerManagement::saveMusicServerSettings()
{
    if (AppSettings* settings = m_services.login.settings)
        settings->saveMusicServerSettings();
    // Announced on the bus in the program; told here as well for whoever saves without one.
    if (!m_services.login.bus)
        reload();
}

// Only an explicit yes gives true. A missing panel, a panel closed without an answer and a
// negative answer all give false, so a deletion cannot go ahead unasked. The caller has to test
// its own pointers again afterwards, since the question can stay open for any length of time.
QCoro::Task<bool> ServerManagement::ask(QString text, bool destructive)
{
    if (!m_services.panel)
        co_return false;
    QVariantMap question {
        { u"dialogTitle"_s, QCoreApplication::translate("ServerManagement", "Tips") },
        { u"text"_s, text },
    };
    if (destructive)
        question.insert(u"confirmColor"_s, QColor(0xe5, 0x39, 0x35));
    OverlayPanelViewModel::Content content;
    content.url = QUrl(u"qrc:/Tolvane/ConfirmQuestion.qml"_s);
    content.properties = std::move(question);
    QCoro::Task<std::optional<QVariant>> shown = m_services.panel->showPanel(std::move(content), true);
    const std::optional<QVariant> answer = co_await std::move(shown);
    co_return answer && answer->toBool();
}

void ServerManagement::toastSuccess(const QString& text)
{
    if (m_services.login.toasts)
        m_services.login.toasts->showSuccessToast(text);
}

void ServerManagement::toastFailure(const QString& text)
{
    if (m_services.login.toasts)
        m_services.login.toasts->showFailureToast(text);
}

// Does nothing when the router has no page to go back to, so an edit made from the bottom page
// still saves and reports normally.
void ServerManagement::closePage()
{
    if (m_services.login.router && m_services.login.router->canPop())
        m_services.login.router->pop();
}

// Builds an independent config for a trial login; the credentials are copied one by one, so
// changing them leaves the registered server alone. Only the credential of the active user gets
// the new password: with users a and b and b active, a keeps its old one. The registry link and
// the info are left for the caller to set.
std::shared_ptr<ServerConfig> rebuildServerWithPassword(const ServerConfig& server, const QString& password)
{
    QList<ServerCredential> credentials;
    for (const auto& credential : server.credentials()) {
        ServerCredential copy(
            credential->username, credential->username == server.username ? password : credential->password);
        copy.qcId = credential->qcId;
        copy.otpCode = credential->otpCode;
        credentials.append(copy);
    }
    auto copy
        = std::make_shared<ServerConfig>(server.serverType, server.hosts, credentials, std::nullopt, server.username);
    copy->directMode = server.directMode;
    return copy;
}

LibraryManagementModel::LibraryManagementModel(QObject* parent)
    : QObject(parent)
    , m_sections(new RowListModel<MSSection>(
          {
              { "key", [](const MSSection& s) { return s.key; } },
              { "title", [](const MSSection& s) { return s.title; } },
          },
          this))
{
}

LibraryManagementModel::~LibraryManagementModel() = default;

void LibraryManagementModel::setManagement(ServerManagement* management)
{
    if (m_management == management)
        return;
    m_management = management;
    // The subscriptions of the former management are let go before new ones are made, also when
    // the new one is null or has no bus. Otherwise events from the old bus would go on rebuilding
    // this page.
    m_lineChanges = {};
    m_tasks = {};
    if (management)
        connect(management, &ServerManagement::serversChanged, this, &LibraryManagementModel::changed);
    if (management && management->services().login.bus) {
        EventBus* bus = management->services().login.bus;
        // A line change can alter the address that serverUrl() reads from the client, and no
        // settings need to be saved for that, so serversChanged alone would not cover it.
        m_lineChanges = bus->on<LineChangedEvent>([this](const LineChangedEvent&) { rebuild(); });
        m_tasks = bus->on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) {
            if (event.kind == BackgroundTaskType::connectServer || event.kind == BackgroundTaskType::loadingData)
                rebuild();
        });
    }
    lookUp();
}

void LibraryManagementModel::setServerId(const QString& id)
{
    if (m_serverId == id)
        return;
    m_serverId = id;
    lookUp();
}

// The page looks its server up once, when both its inputs are there.
void LibraryManagementModel::lookUp()
{
    // Both setters come through here, in either order. The first call finds one input missing and
    // leaves the server null; the second one resolves it and starts the loading. An id that is not
    // registered also gives null, and the getters then show their fallbacks.
    m_server = m_management && !m_serverId.isEmpty() ? m_management->server(m_serverId) : nullptr;
    QList<MSSection> sections;
    if (m_server && m_server->sections)
        sections = *m_server->sections;
    m_sections->assign(sections, [](const MSSection& s) { return s.key; });
    Q_EMIT changed();
    // Not forced: opening the page again does not ask the server for counts it already has.
    if (m_server)
        startTask(this, loginAndLoadLibrarySections(false), u"加载资料库信息失败："_s);
}

// The getters work out their values from m_server on each call and keep no copies, so a single
// signal is enough to bring the whole page up to date.
void LibraryManagementModel::rebuild()
{
    Q_EMIT changed();
}

QString LibraryManagementModel::title() const
{
    if (!m_server)
        return QCoreApplication::translate("ServerManagement", "Library");
    return m_server->nickname.value_or(kindName(*m_server));
}

int LibraryManagementModel::kind() const
{
    return m_server ? enumIndex(m_server->serverType) : -1;
}

QString LibraryManagementModel::countsHeader() const
{
    if (!m_server)
        return unknownText();
    const auto& info = m_server->info;
    // The kind and the version form one line, such as the kind's name followed by "4.1"; a server
    // whose version is not known yet gets "Unknown" in its place.
    return kindName(*m_server) + u' ' + (info && info->serverVersion ? *info->serverVersion : unknownText());
}

QString LibraryManagementModel::songCount() const
{
    return countText(m_server.get(), &ScanStatus::count);
}

QString LibraryManagementModel::albumCount() const
{
    return countText(m_server.get(), &ScanStatus::albumCount);
}

QString LibraryManagementModel::artistCount() const
{
    return countText(m_server.get(), &ScanStatus::artistCount);
}

QString LibraryManagementModel::playlistCount() const
{
    return countText(m_server.get(), &ScanStatus::playlistCount);
}

bool LibraryManagementModel::isCurrent() const
{
    return m_server && m_management && m_management->isCurrent(m_server->id);
}

QString LibraryManagementModel::username() const
{
    const auto credential = m_server ? m_server->activeCredential() : nullptr;
    return credential ? credential->username : unknownText();
}

bool LibraryManagementModel::showsSyncNow() const
{
    return m_server && !m_server->directMode;
}

// The service has one running flag for all servers, so a sync of another library turns this off
// too.
bool LibraryManagementModel::syncEnabled() const
{
    LibrarySyncService* sync = m_management ? m_management->services().login.library.sync() : nullptr;
    return m_server && !(sync && sync->isRunning());
}

bool LibraryManagementModel::directMode() const
{
    return m_server && m_server->directMode;
}

bool LibraryManagementModel::showsSection() const
{
    return m_server && m_server->selectedSection().has_value();
}

QString LibraryManagementModel::sectionTitle() const
{
    const auto section = m_server ? m_server->selectedSection() : std::nullopt;
    return section ? section->title : QString();
}

// Two sections may share a title; the menu marks the chosen one by its key.
QString LibraryManagementModel::sectionKey() const
{
    const auto section = m_server ? m_server->selectedSection() : std::nullopt;
    return section ? section->key : QString();
}

QString LibraryManagementModel::alias() const
{
    return m_server && m_server->nickname ? *m_server->nickname
                                          : QCoreApplication::translate("ServerManagement", "Not Set");
}

QString LibraryManagementModel::serverUrl() const
{
    // An address is shown only when the server already has a client and that client has settled on
    // one; an empty address reads "Unknown" rather than leaving a blank.
    if (!m_server || !m_server->hasClient())
        return unknownText();
    const QString url = m_server->client()->currentBaseUrl();
    return url.isEmpty() ? unknownText() : url;
}

void LibraryManagementModel::refresh()
{
    // The flag keeps repeated pulls from stacking up logins and count requests. The load is
    // forced, so counts that are already known are fetched again.
    if (!m_loading)
        startTask(this, loginAndLoadLibrarySections(true), u"加载资料库信息失败："_s);
}

void LibraryManagementModel::useThisLibrary()
{
    startTask(this, useThisLibraryNow(), u"切换资料库失败："_s);
}

void LibraryManagementModel::setDirectMode(bool on)
{
    startTask(this, changeDirectMode(on), u"切换直连模式失败："_s);
}

void LibraryManagementModel::syncNow()
{
    startTask(this, syncLibraryNow(), u"同步失败："_s);
}

void LibraryManagementModel::chooseSection(const QString& key)
{
    startTask(this, switchSection(key), u"切换分区失败："_s);
}

void LibraryManagementModel::deleteLibrary()
{
    startTask(this, deleteLibraryNow(), u"删除资料库失败："_s);
}

void LibraryManagementModel::copyUsername()
{
    if (m_management)
        copyTextToClipboard(username(), m_management->services().login.toasts);
}

// Fetches one count, chosen by number: 0 songs, 1 albums, 2 artists, anything else playlists. It
// works on its parameters alone and not on the model's members, and the shared pointer keeps the
// server alive until the answer is in.
QCoro::Task<void> LibraryManagementModel::loadCount(std::shared_ptr<ServerConfig> server, int which)
{
    const std::shared_ptr<MusicServerClient> client = server->client();
    std::optional<int> total;
    try {
        switch (which) {
        case 0: {
            SongListQuery query;
            // Only the total the server reports is used, so the smallest page will do: a library
            // of 5000 songs sends one song along with the total 5000.
            query.pageSize = 1;
            const PagedList<Song> page = co_await client->listSongs(query);
            total = page.total;
            break;
        }
        case 1: {
            AlbumListQuery query;
            query.pageSize = 1;
            const PagedList<Album> page = co_await client->listAlbums(query);
            total = page.total;
            break;
        }
        case 2: {
            ArtistListQuery query;
            query.pageSize = 1;
            const PagedList<Artist> page = co_await client->listArtists(query);
            total = page.total;
            break;
        }
        default: {
            const PagedList<Playlist> page = co_await client->listPlaylists(1);
            total = page.total;
            break;
        }
        }
    } catch (const std::exception& error) {
        // One count that fails leaves the others as they came.
        logError(u"加载资料库数量失败："_s + taskFailureText(std::current_exception()));
        co_return;
    }
    // Checked after the wait, on the server as it is now. The count is written into an existing
    // scan status; without one, or without a total in the answer, it is dropped and the page keeps
    // what it showed.
    if (!total || !server->info || !server->info->scanStatus)
        co_return;
    ScanStatus& status = *server->info->scanStatus;
    switch (which) {
    case 0:
        status.count = *total;
        break;
    case 1:
        status.albumCount = *total;
        break;
    case 2:
        status.artistCount = *total;
        break;
    default:
        status.playlistCount = *total;
        break;
    }
}

// Logs in if needed, then loads the four counts. The server is held locally because m_server may
// point to another one, or the model be gone, by the time an answer arrives. Every way out after
// m_loading is set clears it again, since refresh() does nothing while it is on.
QCoro::Task<void> LibraryManagementModel::loginAndLoadLibrarySections(bool force)
{
    const std::shared_ptr<ServerConfig> server = m_server;
    if (!server || !server->hasClient() || !serverKind(server->serverType).abilities.librarySections)
        co_return;
    const ScanStatus* status = scanStatusOf(server.get());
    // The album count stands for all four: once it is known, an unforced call stops here, even if
    // another count failed earlier.
    if (!force && status && status->albumCount)
        co_return;
    QPointer<LibraryManagementModel> self(this);
    m_loading = true;
    rebuild();
    const std::shared_ptr<MusicServerClient> client = server->client();
    if (!client->connected) {
        // Both ways a login can fail, a false answer and an exception, end up in this text, so
        // they share one log line and one cleanup.
        QString failure;
        try {
            const bool accepted = co_await client->login();
            if (!accepted)
                failure = u"login refused"_s;
        } catch (const std::exception&) {
            failure = taskFailureText(std::current_exception());
        }
        if (!failure.isEmpty()) {
            logError(u"登录失败："_s + failure);
            if (self) {
                m_loading = false;
                rebuild();
            }
            co_return;
        }
    }
    // The four start together; each is written as it comes.
    std::vector<QCoro::Task<void>> counts;
    for (int which = 0; which < 4; ++which)
        counts.push_back(loadCount(server, which));
    // Awaited in the order they were started. A later count that answers first is already written
    // to the server, but the signal for it waits for its turn: playlists that arrive before the
    // songs are announced with the next rebuild(). loadCount() catches its own exceptions, so one
    // failure does not break the loop.
    for (auto& count : counts) {
        co_await std::move(count);
        if (self)
            rebuild();
    }
    if (self) {
        m_loading = false;
        rebuild();
    }
}

// Brings the rest of the program in line with a newly chosen server or section. A library with
// songs in it only needs the home page and playlists reloaded; an empty one is synchronised first.
QCoro::Task<void> LibraryManagementModel::reloadForCurrentServer()
{
    if (!m_management)
        co_return;
    const ServerManagementServices& services = m_management->services();
    const std::shared_ptr<ServerConfig> current = m_management->currentServer();
    if (!current)
        co_return;
    bool hasSongs = true;
    // In direct mode nothing is looked up: hasSongs stays true and the pages are reloaded without
    // a sync.
    if (!current->directMode)
        hasSongs
            = co_await libraryHasSongs(services.login, current->id, current->selectedSectionKey.value_or(QString()));
    if (!hasSongs) {
        // Started without an owner and not awaited, so the question about the homepage can follow
        // while the sync runs and the sync is not tied to this page.
        if (LibrarySyncService* sync = services.login.library.sync())
            startTask(nullptr, sync->syncLibrary(current, true), u"同步失败："_s);
    } else {
        services.login.servers.reloadHomeAndPlaylists();
    }
}

QCoro::Task<void> LibraryManagementModel::useThisLibraryNow()
{
    if (!m_management || !m_server)
        co_return;
    QPointer<LibraryManagementModel> self(this);
    QPointer<ServerManagement> management = m_management;
    // A copy, because it is used after waits in which the management, and the services it holds,
    // may be destroyed.
    const ServerManagementServices services = management->services();
    MusicServerSettings* registry = management->registry();
    // The page may still show a server that was removed elsewhere; making its id current would
    // leave the registry pointing at nothing.
    if (!registry || !registry->server(m_server->id))
        co_return;
    registry->currentServerId = m_server->id;
    registry->notifyChanged();
    // The queue still holds songs of the former server, so it is cleared before the reload is
    // announced.
    services.login.servers.clearPlayback();
    rebuild();
    if (services.login.bus)
        services.login.bus->fire(LibraryReloadEvent { true });
    co_await reloadForCurrentServer();
    if (!management)
        co_return;
    const bool goHome = co_await management->ask(
        QCoreApplication::translate("ServerManagement", "Do you want to return to the homepage?"));
    if (goHome && services.login.router)
        services.login.router->go(u"/"_s);
    if (self)
        rebuild();
}

QCoro::Task<void> LibraryManagementModel::switchSection(QString key)
{
    if (!m_management || !m_server || !m_server->sections)
        co_return;
    const std::shared_ptr<ServerConfig> server = m_server;
    // With sections "1" and "2" and "1" selected, the key "1" stops here, "7" stops at the check
    // for a known section, and "2" is stored.
    if (server->selectedSectionKey == key)
        co_return;
    bool known = false;
    for (const MSSection& section : *server->sections)
        known = known || section.key == key;
    if (!known)
        co_return;
    QPointer<ServerManagement> management = m_management;
    const ServerManagementServices services = management->services();
    server->selectedSectionKey = key;
    management->saveMusicServerSettings();
    // Only the current server's section feeds the queue.
    const bool current = management->isCurrent(server->id);
    if (current)
        services.login.servers.clearPlayback();
    rebuild();
    // Runs beside the steps below instead of being awaited, so slow counts do not hold up the
    // reload. Forced, because the counts on the page belong to the former section.
    startTask(this, loginAndLoadLibrarySections(true), u"加载资料库信息失败："_s);
    // For a server that is not current the choice is merely stored: the playback, the home page
    // and the current route are left alone.
    if (!current)
        co_return;
    if (server->hasClient())
        co_await services.login.servers.refreshServerStatus(server->client().get());
    if (!management)
        co_return;
    co_await reloadForCurrentServer();
    if (!management)
        co_return;
    const bool goHome = co_await management->ask(
        QCoreApplication::translate("ServerManagement", "Do you want to return to the homepage?"));
    if (goHome && services.login.router)
        services.login.router->go(u"/"_s);
}

QCoro::Task<void> LibraryManagementModel::changeDirectMode(bool on)
{
    // Setting the value that already applies ends here, so a switch that reports its own state
    // back neither saves again nor asks a question.
    if (!m_management || !m_server || m_server->directMode == on)
        co_return;
    const std::shared_ptr<ServerConfig> server = m_server;
    QPointer<ServerManagement> management = m_management;
    server->directMode = on;
    management->saveMusicServerSettings();
    rebuild();
    // Direct mode does not work from the synchronised data, so only switching it off raises the
    // question of a sync.
    if (on)
        co_return;
    const bool sync
        = co_await management->ask(QCoreApplication::translate("ServerManagement", "Need to sync data now?"));
    if (sync && management)
        co_await syncServer(management, server);
}

QCoro::Task<void> LibraryManagementModel::syncLibraryNow()
{
    if (!m_management || !m_server)
        co_return;
    co_await syncServer(m_management, m_server);
}

QCoro::Task<void> LibraryManagementModel::syncServer(
    QPointer<ServerManagement> management, std::shared_ptr<ServerConfig> server)
{
    LibrarySyncService* sync = management->services().login.library.sync();
    // One sync at a time: a second request is dropped, not queued, and the caller is not told.
    if (!sync || sync->isRunning())
        co_return;
    QPointer<LibraryManagementModel> self(this);
    QCoro::Task<void> running = sync->syncLibrary(server, true);
    // Between the start and the wait, so the page reads syncEnabled() again while the sync is
    // under way and not only after it has ended.
    rebuild();
    co_await std::move(running);
    if (self)
        rebuild();
}

// Asks first unless the caller passes confirmed, then leaves the work to deleteLibraryData(),
// which reaches the page and the registry through ManagementRemovalSteps. After the question only
// local copies are used, so the removal does not depend on this model still showing the same
// server.
QCoro::Task<void> LibraryManagementModel::deleteLibraryNow(bool confirmed)
{
    if (!m_management || !m_server)
        co_return;
    QPointer<ServerManagement> management = m_management;
    const std::shared_ptr<ServerConfig> server = m_server;
    if (!confirmed) {
        confirmed = co_await management->ask(
            QCoreApplication::translate("ServerManagement", "Are you sure you want to Delete this Library?"), true);
        if (!confirmed || !management)
            co_return;
    }
    const ServerManagementServices services = management->services();
    ManagementRemovalSteps steps(management, services);
    LibraryRemovalContext context { steps };
    LibraryRepository* repository = services.login.library.repository();
    // Without a repository there is no database to hand over, and the context says so with a null
    // pointer.
    context.database = repository ? &repository->database() : nullptr;
    context.sync = services.login.library.sync();
    context.bus = services.login.bus;
    co_await deleteLibraryData(std::move(context), server->id, enumName(server->serverType));
}
