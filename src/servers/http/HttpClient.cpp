/*
 * Sends HTTP requests through QNetworkAccessManager as coroutines and turns every unsuccessful
 * outcome of the exchange into an HttpError. A call passes its interceptors, then transmit, which
 * follows redirects itself and calls transmitOnce for each hop; transmitOnce runs one reply with
 * its timers, size limit and cancel token. A redirect travels upwards as an error that carries the
 * answer, and transmit decides from that whether to go on. After a failure the interceptors are
 * asked in turn, and for send one of them may supply a response instead. Bodies are collected in
 * memory, or written to a sink for downloads.
 */
#include "servers/http/HttpClient.h"

#include "core/Log.h"
#include "core/Redact.h"

#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Why transmitOnce ended a reply itself. An aborted reply reports the same cancel error for all of
// these, so the cause has to be remembered on the side.
enum class AbortReason { none, connectTimeout, transferTimeout, deadline, tooLarge, cancelled };

// Deletion is deferred because the coroutine may resume from inside one of the reply's own
// signals, where deleting it at once is not allowed. Disconnecting first keeps late signals from
// reaching connections that are about to go.
struct ReplyDeleter
{
    void operator()(QNetworkReply* reply) const
    {
        if (reply) {
            reply->disconnect();
            reply->deleteLater();
        }
    }
};

// Used only when no abort reason was recorded, so the timeouts and cancellations named here come
// from the network layer, not from the timers in transmitOnce.
HttpErrorKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpErrorKind::connectionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpErrorKind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpErrorKind::badCertificate;
    case QNetworkReply::OperationCanceledError:
        return HttpErrorKind::cancel;
    default:
        return HttpErrorKind::unknown;
    }
}

QNetworkRequest networkRequestOf(const HttpRequest& request)
{
    QNetworkRequest out(request.fullUrl());
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    // Redirects are followed by transmit(), which decides what may go along.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A request that carries its own cookie header keeps it: the manager would
    // otherwise put the cookies its jar caught in its place.
    if (request.hasHeader("cookie"))
        out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    return out;
}

// Ten redirects are followed, so up to eleven requests go out; a redirect in the eleventh answer
// fails the call.
constexpr int maxRedirects = 10;

// Uses a larger unit only when it divides evenly, so the text is exact: 8388608 gives 8 MiB,
// 1572864 gives 1536 KiB and 1536 gives 1536 bytes.
QString sizeText(qint64 bytes)
{
    constexpr qint64 kibibyte = 1024;
    constexpr qint64 mebibyte = 1024 * kibibyte;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return u"%1 MiB"_s.arg(bytes / mebibyte);
    if (bytes >= kibibyte && bytes % kibibyte == 0)
        return u"%1 KiB"_s.arg(bytes / kibibyte);
    return u"%1 bytes"_s.arg(bytes);
}

// Shared by the two places that notice the deadline, between hops in transmit and during a hop in
// transmitOnce, so that callers see the same error for both.
HttpError deadlinePassed(const HttpRequest& request)
{
    return HttpError(HttpErrorKind::receiveTimeout, request, u"Deadline exceeded: %1"_s.arg(redactUrl(request.url)),
        std::nullopt, QNetworkReply::TimeoutError);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A missing port counts as the scheme's default, so https with no port equals https on 443. The
// scheme must match too: a move from http to https on the same host is another origin and drops
// the credentials.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == u"https"_s ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// The request for the address a redirect names. Credentials go along only to
// the same origin: another host never sees the headers or query keys that
// carry them.
HttpRequest redirected(const HttpRequest& from, const QUrl& target, int status)
{
    HttpRequest next = from;
    next.url = target;
    // The target already holds its whole query; keeping the old parameters would add them to it
    // again.
    next.query.clear();
    // 303 turns any method into GET, while 301 and 302 do so only for POST. 307 and 308 repeat the
    // method and the body unchanged.
    if (status == 303 || ((status == 301 || status == 302) && from.method == "POST")) {
        next.method = "GET";
        next.body.clear();
        next.removeHeader("content-type");
    }
    if (!sameOrigin(from.fullUrl(), target)) {
        // The next hop is built from this one, so a header removed here does not come back even if
        // a later redirect returns to the first host.
        next.headers.removeIf([](const auto& header) { return isSecretHeader(header.first); });
        if (next.url.hasQuery()) {
            QUrlQuery query(next.url);
            // Names are decoded just for the test. The pairs that are kept stay in their encoded
            // form, since decoding and encoding again could change an escaped separator inside a
            // value.
            const auto items = query.queryItems(QUrl::FullyEncoded);
            QUrlQuery kept;
            for (const auto& item : items) {
                if (!isSecretQueryKey(QUrl::fromPercentEncoding(item.first.toUtf8())))
                    kept.addQueryItem(item.first, item.second);
            }
            next.url.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
        }
        next.extras.credentialHeader.reset();
        next.extras.credentialData.reset();
    }
    return next;
}

} // namespace

// The network manager is a child of the client and goes with it, taking running replies along;
// transmitOnce checks for that after its wait.
HttpClient::HttpClient(HttpClientOptions options, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_network(new QNetworkAccessManager(this))
{
}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    m_interceptors.push_back(std::move(interceptor));
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpQuery query, HttpHeaders headers)
{
    HttpRequest request("GET", std::move(url), std::move(query));
    request.headers = std::move(headers);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    // The chain may change while a call is under way; this call keeps its own.
    const auto chain = m_interceptors;
    // A catch handler cannot co_await, so the error is copied out and the onError round runs after
    // the try block. An HttpError from onRequest or onResponse is caught here as well, whereas
    // other exception types go straight to the caller.
    std::optional<HttpError> failure;
    try {
        for (const auto& interceptor : chain)
            co_await interceptor->onRequest(request);
        // transmit keeps references across its suspensions, so the empty callback and the request
        // must live in this frame until it has finished.
        const Progress noProgress;
        HttpResponse response = co_await transmit(request, nullptr, noProgress);
        for (const auto& interceptor : chain)
            co_await interceptor->onResponse(response);
        co_return response;
    } catch (const HttpError& error) {
        failure = error;
    }
    for (const auto& interceptor : chain) {
        // Asked in the order they were added, each with the same failure. The first response ends
        // the round and becomes the result of the call, without passing onResponse.
        std::optional<HttpResponse> resolved = co_await interceptor->onError(*failure);
        if (resolved)
            co_return std::move(*resolved);
    }
    throw *failure;
}

QCoro::Task<qint64> HttpClient::download(HttpRequest request, QString filePath, Progress progress)
{
    const auto chain = m_interceptors;
    // The body goes to a file, as long and as slow as it is.
    request.transferTimeout = std::chrono::milliseconds(0);
    // Zero switches a limit off: no deadline timer is started, and no size is checked. The connect
    // timeout is left alone, so an unreachable server still fails the download.
    request.deadline = std::chrono::milliseconds(0);
    request.maxBodySize = 0;
    // The file must hold the bytes the server stores, not an inflated copy.
    request.setHeader("Accept-Encoding", "identity");
    std::optional<HttpError> failure;
    qint64 written = 0;
    try {
        for (const auto& interceptor : chain)
            co_await interceptor->onRequest(request);
        // QSaveFile writes to a temporary file and puts it in place only on commit. If anything
        // throws before that, the partial data is discarded and an existing file at the path stays
        // as it was.
        QSaveFile file(filePath);
        if (!file.open(QIODevice::WriteOnly))
            throw HttpError(HttpErrorKind::unknown, request, u"Cannot write the file: "_s + file.errorString());
        co_await transmit(request, &file, progress);
        // Taken before commit, which closes the file.
        written = file.size();
        if (!file.commit())
            throw HttpError(HttpErrorKind::unknown, request, u"Cannot write the file: "_s + file.errorString());
        co_return written;
    } catch (const HttpError& error) {
        failure = error;
    }
    for (const auto& interceptor : chain) {
        // A download has no body in memory to complete with; a resolution only
        // stops the chain.
        const std::optional<HttpResponse> resolved = co_await interceptor->onError(*failure);
        if (resolved)
            break;
    }
    throw *failure;
}

// Follows redirects until an answer is final. The references must stay valid until the task ends,
// which send and download ensure by keeping the objects in their own frames.
QCoro::Task<HttpResponse> HttpClient::transmit(const HttpRequest& request, QIODevice* sink, const Progress& progress)
{
    HttpRequest hop = request;
    QElapsedTimer clock;
    clock.start();
    for (int redirects = 0;; ++redirects) {
        // Each hop gets what is left: with a deadline of 30000 ms and 12000 ms already used, the
        // next one may take 18000. A remainder of zero must fail here, because transmitOnce would
        // read it as no deadline.
        if (request.deadline.count() > 0) {
            // The deadline covers the whole chain of redirects, not each hop.
            hop.deadline = request.deadline - std::chrono::milliseconds(clock.elapsed());
            if (hop.deadline.count() <= 0)
                throw deadlinePassed(request);
        }
        std::optional<HttpError> failure;
        try {
            HttpResponse response = co_await transmitOnce(hop, sink, progress);
            // What follows (interceptors, a repeat after a re-login) works on the
            // request as it was made, never on a hop stripped for another host.
            response.request = request;
            co_return response;
        } catch (const HttpError& error) {
            failure = error;
        }
        // transmitOnce throws for a redirect status, so the answer and its Location header are
        // found in the error, not in a returned response.
        std::optional<HttpResponse> answer = failure->response();
        if (answer)
            answer->request = request;
        const QByteArray location = answer ? answer->header("location") : QByteArray();
        if (!answer || !isRedirect(answer->statusCode) || location.isEmpty() || !request.followRedirects) {
            // On the first hop the error already names the request as made. After a redirect it
            // names the hop, so it is rebuilt around the original request with the same kind,
            // message and network error.
            if (redirects == 0)
                throw *failure;
            HttpError reported(failure->kind(), request, failure->message(), answer, failure->networkError());
            // A refusal this client recognised itself (an answer too large) stays one.
            if (failure->info())
                reported = reported.recognised(*failure->info(), failure->message());
            throw reported;
        }
        // Location may be relative, so it is resolved against the address of the hop that sent it,
        // not against the first request.
        const QUrl from = hop.fullUrl();
        const QUrl target = from.resolved(QUrl::fromEncoded(location.trimmed()));
        if (!target.isValid() || (target.scheme() != u"http"_s && target.scheme() != u"https"_s))
            throw *failure;
        // Refused even for the same host, since the rest of the exchange would travel unencrypted.
        // The opposite step, http to https, is followed.
        if (from.scheme() == u"https"_s && target.scheme() == u"http"_s) {
            throw HttpError(HttpErrorKind::unknown, request,
                u"Redirect to an insecure address refused: %1"_s.arg(redactUrl(target)), *answer);
        }
        if (redirects >= maxRedirects)
            throw HttpError(HttpErrorKind::unknown, request, u"Too many redirects: %1"_s.arg(redactUrl(from)), *answer);
        // Built from the last hop, not from the original request, so that method changes and
        // removed credentials carry through the rest of the chain.
        hop = redirected(hop, target, answer->statusCode);
    }
}

QCoro::Task<HttpResponse> HttpClient::transmitOnce(
    const HttpRequest& request, QIODevice* sink, const Progress& progress)
{
    // A token cancelled before this point has already sent its signal, and the connection made
    // further down would not hear it.
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpError(HttpErrorKind::cancel, request, u"Request cancelled"_s);

    const QNetworkRequest networkRequest = networkRequestOf(request);
    QNetworkReply* raw = nullptr;
    // The get call used here takes no body, so a GET that has one goes out through
    // sendCustomRequest along with the other methods.
    if (request.method == "GET" && request.body.isEmpty())
        raw = m_network->get(networkRequest);
    else if (request.method == "HEAD")
        raw = m_network->head(networkRequest);
    else
        raw = m_network->sendCustomRequest(networkRequest, request.method, request.body);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
    // The network access deletes its replies when it goes, which a client
    // destroyed mid-request does; what waits here must not touch the reply then.
    const QPointer<QNetworkReply> alive(raw);

    AbortReason reason = AbortReason::none;
    QObject scope; // every connection below ends with this call
    // The first reason wins: abort makes the reply finish, and whatever fires afterwards must not
    // replace the cause that the caller is told. Finishing is also what ends the wait below.
    auto abortFor = [&reason, alive](AbortReason why) {
        if (reason == AbortReason::none)
            reason = why;
        if (alive)
            alive->abort();
    };

    const std::chrono::milliseconds connectLimit = request.connectTimeout.value_or(m_options.connectTimeout);
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer transferTimer;
    transferTimer.setSingleShot(true);
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, &scope, [&] { abortFor(AbortReason::connectTimeout); });
    QObject::connect(&transferTimer, &QTimer::timeout, &scope, [&] { abortFor(AbortReason::transferTimeout); });
    QObject::connect(&deadlineTimer, &QTimer::timeout, &scope, [&] { abortFor(AbortReason::deadline); });

    // An answer held in memory stops at the caller's limit: announced or
    // received, a longer one is not read to its end. The abort waits for the
    // next turn of the loop, out of the reply's own signal.
    const qint64 cap = sink ? 0 : request.maxBodySize;
    QByteArray body;
    // Records the reason at once, so that readyRead stops collecting, and leaves the abort for
    // later. The queued call belongs to scope and is dropped if this coroutine has ended by then.
    auto refuseBody = [&] {
        if (reason != AbortReason::none)
            return;
        reason = AbortReason::tooLarge;
        QMetaObject::invokeMethod(
            &scope, [&] { abortFor(AbortReason::tooLarge); }, Qt::QueuedConnection);
    };
    // The answer to a HEAD request may announce the length of a body that is never sent, so its
    // announcement must not count against the limit.
    if (cap > 0 && request.method != "HEAD") {
        QObject::connect(raw, &QNetworkReply::metaDataChanged, &scope, [&] {
            bool known = false;
            const qint64 announced = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known && announced > cap)
                refuseBody();
        });
    }

    // The connect time-out ends once the request has reached the server; the
    // transfer time-out measures silence from then on.
    auto reached = [&] {
        connectTimer.stop();
        if (request.transferTimeout.count() > 0)
            transferTimer.start(request.transferTimeout);
    };
    QObject::connect(raw, &QNetworkReply::requestSent, &scope, reached);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &scope, reached);
    // Upload progress only extends a count that is already running; it does not start one, so the
    // connect timeout stays in charge until the request has been sent.
    QObject::connect(raw, &QNetworkReply::uploadProgress, &scope, [&](qint64, qint64) {
        if (transferTimer.isActive())
            transferTimer.start(request.transferTimeout);
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, &scope, [&](qint64 received, qint64 total) {
        reached();
        if (progress)
            progress(received, total);
    });
    qint64 sunk = 0;
    QObject::connect(raw, &QNetworkReply::readyRead, &scope, [&] {
        // The data is read even when the answer has been given up, which empties the reply's
        // buffer; the chunk is then thrown away.
        const QByteArray chunk = raw->readAll();
        if (reason != AbortReason::none)
            return;
        if (!sink) {
            body += chunk;
            if (cap > 0 && body.size() > cap)
                refuseBody();
            return;
        }
        // The status is looked up for each chunk because a redirect or error page arrives through
        // this same signal and would otherwise end up in the saved file.
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only a successful answer's body belongs in the file; another is dropped.
        if (status >= 200 && status < 300)
            sunk += sink->write(chunk);
    });
    if (request.cancelToken) {
        QObject::connect(
            request.cancelToken.get(), &HttpCancelToken::cancelled, &scope, [&] { abortFor(AbortReason::cancelled); });
    }
    // With its reply gone the wait never ends: nothing here may fire later.
    QObject::connect(raw, &QObject::destroyed, &scope, [&] {
        connectTimer.stop();
        transferTimer.stop();
        deadlineTimer.stop();
        QObject::disconnect(request.cancelToken.get(), nullptr, &scope, nullptr);
    });

    // A reply can be finished already, and then there is nothing to wait for and no timer to
    // start. Otherwise the timers start only now, with all their connections in place.
    if (!raw->isFinished()) {
        if (request.deadline.count() > 0)
            deadlineTimer.start(request.deadline);
        // Without a connect limit the silence count begins at once, as though the request had been
        // sent.
        if (connectLimit.count() > 0)
            connectTimer.start(connectLimit);
        else
            reached();
        co_await raw;
    }
    // The network manager has deleted the reply. Ownership is released first, or the deleter would
    // use a dangling pointer when the exception leaves this function.
    if (!alive) {
        (void)reply.release();
        throw HttpError(HttpErrorKind::cancel, request, u"Request cancelled"_s, std::nullopt,
            QNetworkReply::OperationCanceledError);
    }
    connectTimer.stop();
    transferTimer.stop();
    deadlineTimer.stop();

    HttpResponse response;
    response.request = request;
    response.statusCode = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.reasonPhrase = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    response.url = raw->url();
    for (const auto& pair : raw->rawHeaderPairs())
        response.headers.append({ pair.first, pair.second });
    // Picks up bytes that arrived after the last readyRead. After an abort the reply is closed and
    // its remains are unwanted, so both conditions must hold.
    if (raw->isOpen() && reason == AbortReason::none) {
        if (!sink)
            body += raw->readAll();
        else if (response.isSuccess())
            sunk += sink->write(raw->readAll());
    }
    // Catches an answer whose last bytes were read just above. A body of exactly the limit passes:
    // with a cap of 1024, 1024 bytes are accepted and 1025 refused.
    if (cap > 0 && body.size() > cap && reason == AbortReason::none)
        reason = AbortReason::tooLarge;
    response.body = std::move(body);

    const QString where = redactUrl(request.url);
    // Checked before status and network error, because an aborted reply may already have a success
    // status and part of a body, and its own error would read as a plain cancellation.
    switch (reason) {
    case AbortReason::connectTimeout:
        throw HttpError(HttpErrorKind::connectionTimeout, request, u"Connection timeout: %1"_s.arg(where), std::nullopt,
            QNetworkReply::TimeoutError);
    case AbortReason::transferTimeout:
        throw HttpError(HttpErrorKind::receiveTimeout, request, u"Receive timeout: %1"_s.arg(where), std::nullopt,
            QNetworkReply::TimeoutError);
    case AbortReason::deadline:
        throw deadlinePassed(request);
    case AbortReason::tooLarge:
        throw HttpError(MSErrorInfo(MSExceptionType::responseParseError), request,
            u"Answer too large (over %1): %2"_s.arg(sizeText(cap), where));
    case AbortReason::cancelled:
        throw HttpError(HttpErrorKind::cancel, request, u"Request cancelled"_s, std::nullopt,
            QNetworkReply::OperationCanceledError);
    case AbortReason::none:
        break;
    }
    // No status means that no HTTP answer arrived, so the network error is the only cause to
    // report. The text is redacted since it can quote the address.
    if (response.statusCode == 0) {
        const QNetworkReply::NetworkError error = raw->error();
        throw HttpError(
            kindOf(error), request, u"%1: %2"_s.arg(redact(raw->errorString()), where), std::nullopt, error);
    }
    if (response.isSuccess() && raw->error() != QNetworkReply::NoError) {
        // The headers arrived but the body broke off: a cut answer is no answer.
        const QNetworkReply::NetworkError error = raw->error();
        throw HttpError(
            kindOf(error), request, u"%1: %2"_s.arg(redact(raw->errorString()), where), std::nullopt, error);
    }
    // With a Content-Encoding the declared length counts encoded bytes and may differ from what
    // was written, so the comparison is left out. A HEAD answer has no body to compare.
    if (sink && response.isSuccess() && request.method != "HEAD" && raw->rawHeader("Content-Encoding").isEmpty()) {
        // A connection reset can end the reply without an error: fewer bytes
        // than the answer declared are a cut answer too, never a whole file.
        bool known = false;
        const qint64 declared = raw->rawHeader("Content-Length").trimmed().toLongLong(&known);
        if (known && sunk < declared)
            throw HttpError(HttpErrorKind::unknown, request,
                u"The answer broke off after %1 of %2 bytes: %3"_s.arg(sunk).arg(declared).arg(where), std::nullopt,
                QNetworkReply::RemoteHostClosedError);
    }
    // The error takes the response along: transmit needs its status and Location to follow a
    // redirect. The status is copied first because the response is moved in the same expression.
    if (!response.isSuccess()) {
        const int status = response.statusCode;
        throw HttpError(HttpErrorKind::badResponse, request, u"Http status error [%1]: %2"_s.arg(status).arg(where),
            std::move(response), raw->error());
    }
    co_return response;
}
