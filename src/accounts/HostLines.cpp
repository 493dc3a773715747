/*
 * Keeps an editable copy of one server's addresses, its lines, in m_rows and presents them as a
 * list. Setting the management or the server id reloads that copy through lookUp(), and refresh()
 * turns it into the views that the list shows. Position carries meaning: the first row is the main
 * line, the others are backups. Adding, editing, deleting and moving therefore have to keep
 * m_rows, the server's hosts and the client's currentHostIndex in step before saving and
 * refreshing. Switching lines runs as a coroutine on the server's client.
 */
#include "accounts/HostLines.h"

#include "accounts/ServerManagement.h"
#include "accounts/ServerUrls.h"
#include "core/ClearTextWarning.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "servers/MusicServerClient.h"
#include "shell/Toasts.h"

#include <QCoreApplication>
#include <QUrl>

using namespace Qt::StringLiterals;

// The roles read finished HostLineView values, so a change in m_rows or in the client's address
// shows only once refresh() has assigned new views.
HostLinesModel::HostLinesModel(QObject* parent)
    : QObject(parent)
    , m_list(new RowListModel<HostLineView>(
          {
              { "key", [](const HostLineView& r) { return r.key; } },
              { "url", [](const HostLineView& r) { return r.url; } },
              { "label", [](const HostLineView& r) { return r.label; } },
              { "inUse", [](const HostLineView& r) { return r.inUse; } },
              { "canModify", [](const HostLineView& r) { return r.canModify; } },
              { "clearText", [](const HostLineView& r) { return r.clearText; } },
          },
          this))
{
}

HostLinesModel::~HostLinesModel() = default;

void HostLinesModel::setManagement(ServerManagement* management)
{
    if (m_management == management)
        return;
    m_management = management;
    // A line change raised elsewhere moves the in-use mark, which only refresh() recomputes.
    if (management && management->services().login.bus)
        m_lineChanges
            = management->services().login.bus->on<LineChangedEvent>([this](const LineChangedEvent&) { refresh(); });
    lookUp();
}

void HostLinesModel::setServerId(const QString& id)
{
    if (m_serverId == id)
        return;
    m_serverId = id;
    lookUp();
}

// Either setter may come first: until both the management and an id are set there is no server,
// and the list is empty. A row's key is its URL at loading time and stays the same when the line
// is edited later.
void HostLinesModel::lookUp()
{
    m_server = m_management && !m_serverId.isEmpty() ? m_management->server(m_serverId) : nullptr;
    m_rows.clear();
    if (m_server) {
        for (const HostInfo& line : m_server->hosts)
            m_rows.append({ line.url, line });
    }
    refresh();
}

// Empty without a server or a client, which refresh() takes as no line being in use.
QString HostLinesModel::inUseUrl() const
{
    return m_server && m_server->hasClient() ? m_server->client()->currentBaseUrl() : QString();
}

void HostLinesModel::refresh()
{
    const QString inUse = inUseUrl();
    QList<HostLineView> views;
    for (int i = 0; i < m_rows.size(); ++i) {
        const HostLineRow& row = m_rows.at(i);
        // The label follows the position, not the line: row 0 is the main network, row 2 is
        // "Backup network 2". Moving or deleting a row thus renames others.
        const QString label = i == 0
            ? QCoreApplication::translate("HostLines", "Main network")
            : QCoreApplication::translate("HostLines", "Backup network") + u' ' + QString::number(i);
        views.append({ row.key, row.line.url, label, !inUse.isEmpty() && row.line.url == inUse, row.line.canModify,
            crossesNetworkInClear(QUrl(row.line.url)) });
    }
    m_list->assign(views, [](const HostLineView& v) { return v.key; });
    Q_EMIT changed();
}

void HostLinesModel::save()
{
    if (m_management)
        m_management->saveMusicServerSettings();
}

void HostLinesModel::switchHostLine(const QString& url)
{
    // The result needs no callback, since switchNow() shows the outcome and refreshes by itself;
    // only an exception is left to log.
    startTask(this, switchNow(url), std::function<void(bool)>(), taskFailureLogger(u"切换线路失败："_s));
}

// Takes the URL by value because a reference could dangle once the coroutine suspends. False also
// when the line is already in use or no row has this URL.
QCoro::Task<bool> HostLinesModel::switchNow(QString url)
{
    if (!m_server || !m_server->hasClient() || url == inUseUrl())
        co_return false;
    QPointer<HostLinesModel> self(this);
    Toasts* toasts = m_management ? m_management->services().login.toasts : nullptr;
    const std::shared_ptr<MusicServerClient> client = m_server->client();
    QList<HostInfo> order;
    std::optional<HostInfo> chosen;
    for (const HostLineRow& row : std::as_const(m_rows)) {
        order.append(row.line);
        if (row.line.url == url)
            chosen = row.line;
    }
    if (!chosen)
        co_return false;
    if (toasts)
        toasts->showLoadingWith(QCoreApplication::translate("HostLines", "Connecting..."));
    QCoro::Task<bool> switching = client->switchClientHostLine(*chosen, order);
    const bool switched = co_await std::move(switching);
    if (toasts) {
        toasts->hideLoading();
        if (!switched)
            toasts->showFailureToast(QCoreApplication::translate("HostLines", "Connect Failed"));
    }
    // The model may have been destroyed during the wait, so members are touched only if it still
    // exists. The refresh follows a failed switch too.
    if (self)
        refresh();
    co_return switched;
}

void HostLinesModel::moveHostLine(int from, int to)
{
    if (from < 0 || from >= m_rows.size() || to < 0 || to >= m_rows.size() || from == to)
        return;
    m_rows.move(from, to);
    logDebug(u"移动线路 %1 -> %2"_s.arg(from).arg(to));
    applyHostOrder();
    refresh();
}

// Writes the row order to the server and points the client's index at the same line in its new
// place. With A, B, C and B in use, moving B to the front gives index 0, and listeners hear that
// the main line is now in use. When no row matches the address in use, nothing is written.
bool HostLinesModel::applyHostOrder()
{
    if (!m_server || !m_server->hasClient())
        return false;
    const QString inUse = inUseUrl();
    QList<HostInfo> order;
    int at = -1;
    for (const HostLineRow& row : std::as_const(m_rows)) {
        if (at < 0 && row.line.url == inUse)
            at = int(order.size());
        order.append(row.line);
    }
    if (at < 0)
        return false;
    // Whoever shows or acts on "main line or backup" learns that it changed.
    const bool wasOnMain = m_server->client()->currentHostIndex == 0;
    m_server->hosts = order;
    m_server->client()->currentHostIndex = at;
    save();
    if (wasOnMain != (at == 0)) {
        if (MusicServerSettings* registry = m_server->registry(); registry && registry->onLineChanged)
            registry->onLineChanged(LineChangedEvent { at == 0 });
    }
    return true;
}

// Refuses the last remaining line, the one in use and those that cannot be modified.
bool HostLinesModel::deleteHostLine(const QString& url)
{
    if (!m_server || !m_server->hasClient() || m_server->hosts.size() <= 1 || url == inUseUrl())
        return false;
    qsizetype rowAt = -1;
    for (qsizetype i = 0; i < m_rows.size() && rowAt < 0; ++i) {
        if (m_rows.at(i).line.canModify && m_rows.at(i).line.url == url)
            rowAt = i;
    }
    if (rowAt < 0)
        return false;
    m_rows.removeAt(rowAt);
    int& current = m_server->client()->currentHostIndex;
    for (qsizetype j = 0; j < m_server->hosts.size(); ++j) {
        if (m_server->hosts.at(j).url != url)
            continue;
        if (j < current)
            --current;
        m_server->hosts.removeAt(j);
        break;
    }
    save();
    refresh();
    return true;
}

void HostLinesModel::deleteWithToast(const QString& url)
{
    const bool deleted = deleteHostLine(url);
    Toasts* toasts = m_management ? m_management->services().login.toasts : nullptr;
    if (!toasts)
        return;
    if (deleted)
        toasts->showSuccessToast(QCoreApplication::translate("HostLines", "Delete Success"));
    else
        toasts->showFailureToast(QCoreApplication::translate("HostLines", "Delete failed"));
}

// Works without a client, unlike editing and deleting. Growth of the host list is the test for
// success; the new row then copies the last host, so the merge has to append.
bool HostLinesModel::addHostLine(const QString& url)
{
    if (!m_server)
        return false;
    const qsizetype before = m_server->hosts.size();
    mergeHosts(*m_server, { HostInfo { url, true } });
    if (m_server->hosts.size() <= before)
        return false;
    save();
    m_rows.append({ url, m_server->hosts.last() });
    refresh();
    return true;
}

bool HostLinesModel::editHostLine(const QString& oldUrl, const QString& newUrl)
{
    if (!m_server || !m_server->hasClient())
        return false;
    for (HostLineRow& row : m_rows) {
        if (row.line.url != oldUrl)
            continue;
        // The server's entry and the row are separate copies, so both get the new URL. The row's
        // key stays, and the list still sees the same row.
        for (HostInfo& line : m_server->hosts) {
            if (line.url == oldUrl) {
                line.url = newUrl;
                break;
            }
        }
        row.line.url = newUrl;
        save();
        refresh();
        return true;
    }
    return false;
}

bool HostLinesModel::sendsInClear(const QString& text) const
{
    return crossesNetworkInClear(text);
}

QString HostLinesModel::clearTextWarning() const
{
    return clearTextCredentialWarning();
}

// An empty oldUrl means a new line. Blank text is ignored without a message; a failed save shows a
// toast and leaves the page open.
void HostLinesModel::saveHostLine(const QString& oldUrl, const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    const QString url = normaliseServerUrl(text.trimmed());
    logDebug(u"保存线路："_s + redactUrl(QUrl(url)));
    const bool saved = oldUrl.isEmpty() ? addHostLine(url) : editHostLine(oldUrl, url);
    if (saved) {
        if (m_management)
            m_management->closePage();
        return;
    }
    if (m_management && m_management->services().login.toasts)
        m_management->services().login.toasts->showFailureToast(QCoreApplication::translate("HostLines", "Add failed"));
}
