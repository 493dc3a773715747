/*
 * Builds authenticated requests for a music server, renews logins and picks which of the server's
 * addresses (lines) to use. Requests take their base from the current line and carry hooks for
 * refreshing the login and renewing the credential. When a ping or login finds the line
 * unreachable, all lines are probed in parallel, the first to answer becomes current, and a login
 * attempt is repeated there. currentHostIndex, connected and the server's host list are shared by
 * these paths and may change across any co_await. The free functions at the end create clients,
 * merge host lists and check session expiry.
 */
#include "servers/MusicServerClient.h"

#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/SignalOnce.h"
#include "model/MusicServerSettings.h"
#include "servers/MusicService.h"
#include "servers/http/MSError.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Gives every base the same ending, so paths can be appended directly and two spellings of one
// line compare equal.
QString withTrailingSlash(const QString& url)
{
    return url.endsWith(u'/') ? url : url + u'/';
}

// Both arguments are taken by value and so live in the coroutine frame, even if the closure that
// started it is destroyed while the login runs.
QCoro::Task<bool> reloginOf(
    QPointer<MusicServerClient> client, std::function<QCoro::Task<bool>(MusicServerClient&)> run)
{
    if (!client)
        co_return false;
    co_return co_await run(*client);
}

// First completed probe of a host search.
class ProbeRace : public QObject
{
    Q_OBJECT
public:
    bool settled = false;
    HostProbeResult result;
    void offer(HostProbeResult probe)
    {
        if (settled)
            return;
        // Set before the signal, so whoever it wakes already sees the final result; later offers
        // are dropped.
        settled = true;
        result = probe;
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

// One probe of a line. It holds nothing of the client that asked, so a probe
// still sleeping out its floor after its search has answered, or after that
// client is gone, ends without touching it.
QCoro::Task<HostProbeResult> probeLine(QPointer<HttpClient> http, int index, std::optional<HttpRequest> request,
    std::optional<std::chrono::milliseconds> minimum, std::shared_ptr<ProbeRace> race = {})
{
    QElapsedTimer clock;
    clock.start();
    HostProbeResult result { index, false };
    if (request && http) {
        try {
            const HttpResponse response = co_await http->send(std::move(*request));
            result.ok = response.statusCode == 200;
        } catch (const HttpError& error) {
            // A server's own refusal (a form of login it does not take, say)
            // comes with status 200: the line answers, which is all a probe asks.
            result.ok = error.statusCode() == 200;
        } catch (...) {
            result.ok = false;
        }
    }
    // A loser of a search that has already answered has nothing to wait for.
    const bool raceOver = race && race->settled;
    // Holds back a failure so that it cannot beat a slower line that works. With a minimum of 3000
    // ms, a refusal after 200 ms waits another 2800 ms; a success returns at once.
    if (!result.ok && minimum && !raceOver) {
        const auto elapsed = std::chrono::milliseconds(clock.elapsed());
        if (elapsed < *minimum) {
            // A coarse timer may end up to 5 % early; the floor is a promise.
            QTimer floor;
            floor.setTimerType(Qt::PreciseTimer);
            floor.setSingleShot(true);
            floor.start(*minimum - elapsed);
            co_await &floor;
        }
    }
    co_return result;
}

// Shares ownership of the race, so a late probe can still offer its result after the search has
// returned.
QCoro::Task<void> runProbe(
    QPointer<HttpClient> http, std::shared_ptr<ProbeRace> race, int index, std::optional<HttpRequest> request)
{
    const HostProbeResult result
        = co_await probeLine(http, index, std::move(request), MusicServerClient::failedProbeFloor, race);
    race->offer(result);
}

} // namespace

// Only the address of the kind record is kept, so that record must outlive the client.
MusicServerClient::MusicServerClient(ServerConfig& server, HttpClient* httpClient, const ServerKind& kind)
    : m_server(server)
    , m_httpClient(httpClient)
    , m_kind(&kind)
{
}

MusicServerClient::~MusicServerClient() = default;

QString MusicServerClient::sectionId() const
{
    return u"default"_s;
}

// The closure holds a weak pointer, so a request that outlives this client gets false from its
// refresh instead of reaching a dead object.
std::function<QCoro::Task<bool>()> MusicServerClient::tokenRefresher()
{
    QPointer<MusicServerClient> self(this);
    return [self]() { return reloginOf(self, [](MusicServerClient& client) { return client.sharedRelogin(); }); };
}

// Lets one login serve all callers that ask while it runs: the first calls authenticate, the
// others wait for its signal and take its result.
QCoro::Task<bool> MusicServerClient::sharedRelogin()
{
    if (m_reloginRunning) {
        const bool ok = co_await signalOnce(this, &MusicServerClient::reloginFinished);
        co_return ok;
    }
    m_reloginRunning = true;
    bool ok = false;
    std::exception_ptr failure;
    try {
        ok = co_await authenticate();
    } catch (...) {
        // Kept until the flag is cleared and the waiters are woken; rethrowing here would leave
        // them waiting and block later logins.
        failure = std::current_exception();
    }
    // Cleared before the signal, so a woken waiter that asks again starts a new login instead of
    // waiting for a signal already sent.
    m_reloginRunning = false;
    // After an exception the waiters receive false; only the caller that ran the login gets the
    // exception itself.
    Q_EMIT reloginFinished(ok);
    if (failure)
        std::rethrow_exception(failure);
    co_return ok;
}

// The pointer is borrowed, not owned, and is null without an active credential.
ServerCredential* MusicServerClient::activeCredential() const
{
    return m_server.activeCredential().get();
}

QString MusicServerClient::currentBaseUrl()
{
    const QList<HostInfo>& hosts = m_server.hosts;
    if (hosts.isEmpty())
        return QString();
    // The host list can shrink under a stored index: index 2 with two hosts left falls back to 0.
    // The correction is kept, so this getter may change state.
    if (currentHostIndex < 0 || currentHostIndex >= hosts.size())
        currentHostIndex = 0;
    return withTrailingSlash(hosts.at(currentHostIndex).url);
}

// Without a credential, credentialData and credentialHeader stay unset. The headers kept here are
// also the record renewCredential uses to find what it must remove.
RequestExtras MusicServerClient::requestExtras(bool withTokenRefresh)
{
    RequestExtras extras;
    extras.type = enumName(musicServerType());
    if (withTokenRefresh)
        extras.tokenRefresh = tokenRefresher();
    if (const ServerCredential* credential = activeCredential()) {
        extras.credentialData = loginBody(*credential, kind());
        extras.credentialHeader = identityHeaders(*credential);
    }
    // Weak for the same reason as in tokenRefresher: with the client gone, the request is left as
    // it was.
    QPointer<MusicServerClient> self(this);
    extras.renewCredential = [self](HttpRequest& request) {
        if (self)
            self->renewCredential(request);
    };
    return extras;
}

HttpRequest MusicServerClient::newRequest(
    QByteArray method, const QString& path, HttpQuery query, bool withTokenRefresh)
{
    return newRequestAt(currentBaseUrl(), std::move(method), path, std::move(query), withTokenRefresh);
}

HttpRequest MusicServerClient::newRequestAt(
    const QString& baseUrl, QByteArray method, const QString& path, HttpQuery query, bool withTokenRefresh)
{
    HttpRequest request(
        std::move(method), QUrl(withTrailingSlash(baseUrl) + path, QUrl::TolerantMode), std::move(query));
    // Credential items go after the caller's own query. credentialQueryKeys must name them all, or
    // renewCredential leaves old values beside the new.
    request.query.append(credentialQuery());
    request.transferTimeout = transferTimeout;
    request.extras = requestExtras(withTokenRefresh);
    if (request.extras.credentialHeader) {
        for (const auto& [name, value] : *request.extras.credentialHeader)
            request.setHeader(name, value);
    }
    return request;
}

// Swaps an already built request over to the present credential: old query items and headers are
// removed first, then the new ones are added. Without a credential the old headers and login data
// are still removed.
void MusicServerClient::renewCredential(HttpRequest& request) const
{
    for (const QString& key : credentialQueryKeys())
        request.removeQueryItem(key);
    request.query.append(credentialQuery());
    // The old names come from the request, not the new credential, so a header that the new one no
    // longer uses is removed too. This must run before the reset below.
    if (request.extras.credentialHeader) {
        for (const auto& entry : *request.extras.credentialHeader)
            request.removeHeader(entry.first);
    }
    request.extras.credentialData.reset();
    request.extras.credentialHeader.reset();
    if (const ServerCredential* credential = activeCredential()) {
        request.extras.credentialData = loginBody(*credential, kind());
        request.extras.credentialHeader = identityHeaders(*credential);
        for (const auto& [name, value] : *request.extras.credentialHeader)
            request.setHeader(name, value);
    }
}

HttpHeaders MusicServerClient::identityHeaders(const ServerCredential& credential) const
{
    return credentialHeaders(credential, kind());
}

QCoro::Task<bool> MusicServerClient::rateItem(int rating, ItemTarget target)
{
    Q_UNUSED(rating);
    Q_UNUSED(target);
    throw UnsupportedOperation(u"rateItem"_s);
    // Never reached, but it makes the function a coroutine, so the exception comes out when the
    // task is awaited, not at the call.
    co_return false;
}

// By default a play report does nothing and counts as done, unlike rateItem, which throws.
QCoro::Task<void> MusicServerClient::scrobble(QString songId, bool submission, qint64 timeMs)
{
    Q_UNUSED(songId);
    Q_UNUSED(submission);
    Q_UNUSED(timeMs);
    co_return;
}

QCoro::Task<QList<Song>> MusicServerClient::listSimilarSongs(QString songId, int count)
{
    Q_UNUSED(songId);
    Q_UNUSED(count);
    co_return QList<Song>();
}

// Does nothing unless the server has a registry with a listener set.
void MusicServerClient::reportLine(bool onMainLine) const
{
    if (MusicServerSettings* registry = m_server.registry()) {
        if (registry->onLineChanged)
            registry->onLineChanged(LineChangedEvent { onMainLine });
    }
}

QCoro::Task<HostProbeResult> MusicServerClient::probeHost(
    int index, QString url, QString path, HttpQuery query, std::optional<std::chrono::milliseconds> minimum)
{
    co_return co_await probeLine(m_httpClient, index, probeRequest(url, path, std::move(query)), minimum);
}

// Both a missing credential and an error while building give no request, which probeLine counts as
// a failed line, so one bad address cannot end the search.
std::optional<HttpRequest> MusicServerClient::probeRequest(const QString& url, const QString& path, HttpQuery query)
{
    if (!activeCredential())
        return std::nullopt;
    try {
        return newRequestAt(url, "GET", path, std::move(query));
    } catch (...) {
        return std::nullopt;
    }
}

// Returns the base address of a usable line and makes it current, or nothing if none answered. A
// sole host is returned without a probe, so a result does not prove that it answers.
QCoro::Task<std::optional<QString>> MusicServerClient::chooseReachableHost(QString path, HttpQuery query)
{
    // A copy, so the indices given to the probes keep their meaning if the server's list changes
    // during a wait.
    const QList<HostInfo> hosts = m_server.hosts;
    if (hosts.isEmpty() || !activeCredential())
        co_return std::nullopt;
    if (hosts.size() == 1)
        co_return withTrailingSlash(hosts.first().url);

    // A line that was working is asked first and kept if it still answers, so a faster one does
    // not displace it. The index 0 passed here is unused; only the ok flag is read.
    if (connected) {
        const HostProbeResult current = co_await probeHost(0, currentBaseUrl(), path, query, std::nullopt);
        if (current.ok) {
            reportLine(currentHostIndex == 0);
            co_return currentBaseUrl();
        }
    }

    // Every line at once; a failed probe lasts at least the floor, so the first
    // to complete is the fastest line that answered, if any did in time.
    auto race = std::make_shared<ProbeRace>();
    const QPointer<HttpClient> http(m_httpClient);
    for (int i = 0; i < hosts.size(); ++i)
        runProbe(http, race, i, probeRequest(withTrailingSlash(hosts.at(i).url), path, query));
    // A probe may settle the race while the loop is still starting others; waiting then would be
    // for a signal that has already gone out.
    if (!race->settled)
        co_await signalOnce(race.get(), &ProbeRace::done);

    // A failure can win only after its floor, so a failed winner means that no line answered
    // before then.
    if (!race->result.ok) {
        QStringList lines;
        for (const HostInfo& host : hosts)
            lines.append(redactUrl(QUrl(host.url)));
        qDebug().noquote() << u"No available host: "_s + lines.join(u", "_s);
        co_return std::nullopt;
    }
    currentHostIndex = race->result.index;
    reportLine(currentHostIndex == 0);
    co_return currentBaseUrl();
}

// Moves to the chosen line and stores the new host order. The line is checked first, so a failed
// check leaves the old list and index untouched.
QCoro::Task<bool> MusicServerClient::switchClientHostLine(HostInfo chosen, QList<HostInfo> newOrder)
{
    const qsizetype position = newOrder.indexOf(chosen);
    if (newOrder.isEmpty() || position < 0)
        co_return false;
    if (withTrailingSlash(chosen.url) != currentBaseUrl()) {
        const bool reached = co_await ensureConnected(withTrailingSlash(chosen.url));
        if (!reached)
            co_return false;
    }
    m_server.hosts.clear();
    m_server.hosts.append(newOrder);
    // The index must follow the new order: with B, A as the order and A chosen, it becomes 1 and
    // the line is reported as not the main one.
    currentHostIndex = int(position);
    reportLine(position == 0);
    m_server.notifyChanged();
    co_return true;
}

// With a host given, pings just that address, leaves connected and the current line alone, and
// turns any failure into false. Without one, it logs in if the session is missing or expired, and
// otherwise pings the current line.
QCoro::Task<bool> MusicServerClient::sharedEnsureConnected(std::optional<QString> host)
{
    if (host) {
        try {
            co_await m_httpClient->send(newRequestAt(*host, "GET", pingPath()));
            co_return true;
        } catch (...) {
            co_return false;
        }
    }
    if (!hasSession() || !sessionValid(sessionExpiry, QDateTime::currentDateTime()))
        co_return co_await login();

    // Kept outside the handler because co_await is not allowed inside a catch block, and the host
    // search below has to wait.
    std::optional<HttpError> failure;
    try {
        co_await m_httpClient->send(newRequest("GET", pingPath()));
        if (kind().pingConnects)
            connected = true;
        co_return true;
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure->lineUnreachable() && m_server.hosts.size() >= 2) {
        // Cleared first so that chooseReachableHost goes straight to probing all lines instead of
        // asking the failed one alone.
        connected = false;
        const std::optional<QString> switched = co_await chooseReachableHost(pingPath());
        if (switched) {
            connected = true;
            co_return true;
        }
    }
    // Reached when the failure was not about the line, there is no second host, or no host
    // answered; the caller gets the first error, not that of the search.
    throw *failure;
}

// May run attempt twice, the second time after a new line was chosen, so attempt must read the
// current line when it runs. An error from the second run goes straight to the caller.
QCoro::Task<bool> MusicServerClient::loginWithHostSearch(std::function<QCoro::Task<bool>()> attempt)
{
    std::optional<HttpError> failure;
    try {
        co_return co_await attempt();
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure->lineUnreachable() && m_server.hosts.size() >= 2) {
        connected = false;
        const std::optional<QString> switched = co_await chooseReachableHost(pingPath());
        if (switched) {
            connected = true;
            co_return co_await attempt();
        }
    }
    throw *failure;
}

// Creates the client once per server record; later calls return the existing one and ignore the
// context they pass.
std::shared_ptr<MusicServerClient> createServerClient(ServerConfig& server, const ClientContext& context)
{
    if (server.hasClient())
        return server.client();
    // Stored indices outside the known kinds are read as Plex (see serverKind).
    server.setClient(serverKind(server.serverType).makeClient(server, context));
    return server.client();
}

std::shared_ptr<MusicServerClient> createServerClient(ServerConfig& server, HttpClient* httpClient)
{
    return createServerClient(server, ClientContext { httpClient, {} });
}

// Newly discovered hosts (canModify false) replace the earlier discovered ones, while editable
// hosts stay. With editable A and discovered B stored, adding discovered C gives A, C; adding only
// editable D gives A, B, D. Hosts already listed are not added twice.
void mergeHosts(ServerConfig& server, const QList<HostInfo>& newHosts)
{
    const bool discovered
        = std::any_of(newHosts.begin(), newHosts.end(), [](const HostInfo& host) { return !host.canModify; });
    if (discovered)
        server.hosts.removeIf([](const HostInfo& host) { return !host.canModify; });
    for (const HostInfo& host : newHosts) {
        if (!server.hosts.contains(host))
            server.hosts.append(host);
    }
}

// A missing expiry counts as invalid, and a session expiring exactly now is still valid.
bool sessionValid(const std::optional<QDateTime>& expiry, const QDateTime& now)
{
    return expiry && *expiry >= now;
}

int transcodeBitRate(AudioQuality quality)
{
    switch (quality) {
    case AudioQuality::origin:
        return 0;
    case AudioQuality::high:
        return 320;
    case AudioQuality::standard:
        return 192;
    case AudioQuality::low:
        return 128;
    case AudioQuality::higher:
        return 256;
    case AudioQuality::unknown:
        break;
    }
    // Reached by unknown and by values outside the enumerators, which get the same rate as
    // standard; origin alone gives 0.
    return 192;
}

#include "MusicServerClient.moc"
