#pragma once

#include "servers/http/HttpClient.h"
#include "servers/http/HttpInterceptor.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The latest request to the user's lyric interface and its answer, for the
// latest-request page. Credentials in it are masked.
struct HttpExchangeRecord
{
    QString uri; // query included, authentication values masked
    QString method;
    QList<std::pair<QString, QString>> requestHeaders;
    std::optional<int> statusCode; // absent without an answer
    std::optional<QMap<QString, QStringList>> responseHeaders;
    std::optional<QString> body;
};

// Logs every request of the general client and keeps the latest exchange with
// the lyric interface. Never changes what the caller receives.
class RequestLogInterceptor : public HttpInterceptor
{
public:
    // The lyric interface's address at the moment of a request.
    using WatchedUrl = std::function<std::optional<QString>()>;
    using Recorder = std::function<void(HttpExchangeRecord)>;

    RequestLogInterceptor(WatchedUrl watchedUrl, Recorder recorder);

    QCoro::Task<void> onRequest(HttpRequest& request) override;
    QCoro::Task<void> onResponse(HttpResponse& response) override;
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error) override;

private:
    bool watched(const HttpRequest& request) const;

    WatchedUrl m_watchedUrl;
    Recorder m_recorder;
};

// The client for every request that does not go to a configured music server:
// lyric and cover interfaces, translation, quotes, the update check, downloads,
// with the latest exchange with the lyric interface. The composition root owns
// the program's one.
class GeneralHttp
{
public:
    GeneralHttp();
    ~GeneralHttp();
    GeneralHttp(const GeneralHttp&) = delete;
    GeneralHttp& operator=(const GeneralHttp&) = delete;

    HttpClient& client() { return *m_client; }
    // Once at start: the 3 s connect time-out and the request log.
    void configure(RequestLogInterceptor::WatchedUrl lyricUrl);
    const std::optional<HttpExchangeRecord>& latestExchange() const { return m_latest; }
    void setLatestExchange(HttpExchangeRecord record) { m_latest = std::move(record); }

    static constexpr std::chrono::milliseconds connectTimeout { 3000 };

private:
    std::unique_ptr<HttpClient> m_client;
    std::optional<HttpExchangeRecord> m_latest;
    bool m_configured = false;
};

// A record of a request and, when there was one, its answer.
HttpExchangeRecord exchangeRecordOf(const HttpRequest& request, const HttpResponse* response);
