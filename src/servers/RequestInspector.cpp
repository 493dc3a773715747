/*
 * Logs the requests of one HTTP client and turns an exchange with the watched address into a
 * masked record. onRequest() writes the log line, while onResponse() and onError() ask watched()
 * first and then build the record with exchangeRecordOf(). GeneralHttp owns the client and
 * installs the interceptor, whose recorder replaces the one stored exchange. Requests sent before
 * configure() are neither logged nor recorded.
 */
#include "servers/RequestInspector.h"

#include "core/Log.h"
#include "core/Redact.h"

using namespace Qt::StringLiterals;

namespace {

QString uriText(const HttpRequest& request)
{
    return request.fullUrl().toString(QUrl::FullyEncoded);
}

// The page shows that a credential was sent, and how long it was, but never
// the credential itself.
QString inspectorHeaderValue(const QByteArray& name, const QByteArray& value)
{
    const QByteArrayView trimmed = QByteArrayView(name).trimmed();
    // The size test comes first because last(6) needs at least six bytes. "X-Plex-Token" ends in
    // "-token" whatever its case, so it is masked even if isSecretHeader() does not know it.
    const bool secret
        = isSecretHeader(name) || (trimmed.size() >= 6 && trimmed.last(6).compare("-token", Qt::CaseInsensitive) == 0);
    if (!secret)
        return QString::fromUtf8(value);
    return u"•••• (%1 chars)"_s.arg(QString::fromUtf8(value).size());
}

} // namespace

HttpExchangeRecord exchangeRecordOf(const HttpRequest& request, const HttpResponse* response)
{
    HttpExchangeRecord record;
    record.uri = redact(uriText(request));
    record.method = QString::fromLatin1(request.method);
    for (const auto& [name, value] : request.headers)
        record.requestHeaders.append({ QString::fromLatin1(name), inspectorHeaderValue(name, value) });
    if (response) {
        record.statusCode = response->statusCode;
        QMap<QString, QStringList> headers;
        // A header sent twice keeps both values under one key, in the order they arrived.
        for (const auto& [name, value] : response->headers)
            headers[QString::fromLatin1(name)].append(inspectorHeaderValue(name, value));
        record.responseHeaders = headers;
        record.body = response->text();
    }
    return record;
}

RequestLogInterceptor::RequestLogInterceptor(WatchedUrl watchedUrl, Recorder recorder)
    : m_watchedUrl(std::move(watchedUrl))
    , m_recorder(std::move(recorder))
{
}

bool RequestLogInterceptor::watched(const HttpRequest& request) const
{
    // An empty address would match every request, so only a set, non-empty
    // address selects the lyric interface.
    const std::optional<QString> url = m_watchedUrl ? m_watchedUrl() : std::nullopt;
    if (!url || url->isEmpty())
        return false;
    // The typed address may hold characters that the encoded form spells differently, so both the
    // encoded full address and Qt's readable form of the URL are compared.
    return uriText(request).startsWith(*url) || request.url.toString().startsWith(*url);
}

QCoro::Task<void> RequestLogInterceptor::onRequest(HttpRequest& request)
{
    if (request.method != "HEAD")
        logDebug(QString::fromLatin1(request.method) + u':' + redactUrl(request.url.adjusted(QUrl::RemoveQuery)));
    co_return;
}

QCoro::Task<void> RequestLogInterceptor::onResponse(HttpResponse& response)
{
    if (watched(response.request) && m_recorder)
        m_recorder(exchangeRecordOf(response.request, &response));
    co_return;
}

QCoro::Task<std::optional<HttpResponse>> RequestLogInterceptor::onError(HttpError& error)
{
    if (watched(error.request()) && m_recorder)
        m_recorder(exchangeRecordOf(error.request(), error.response() ? &*error.response() : nullptr));
    co_return std::nullopt;
}

GeneralHttp::GeneralHttp()
    : m_client(std::make_unique<HttpClient>())
{
}

GeneralHttp::~GeneralHttp() = default;

void GeneralHttp::configure(RequestLogInterceptor::WatchedUrl lyricUrl)
{
    // Once: a second log interceptor would record every exchange twice.
    if (m_configured)
        return;
    m_configured = true;
    m_client->setOptions(HttpClientOptions { connectTimeout });
    // The recorder keeps a pointer to this object, which holds as long as the object stays in
    // place; copying is deleted for the class.
    m_client->addInterceptor(std::make_shared<RequestLogInterceptor>(
        std::move(lyricUrl), [this](HttpExchangeRecord record) { setLatestExchange(std::move(record)); }));
}
