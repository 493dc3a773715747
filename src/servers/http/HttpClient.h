#pragma once

#include "servers/http/HttpInterceptor.h"
#include "servers/http/HttpRequest.h"
#include "servers/http/HttpResponse.h"
#include "servers/http/MSError.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;

struct HttpClientOptions
{
    // Aborts a request that has not reached the server by then; zero means none.
    std::chrono::milliseconds connectTimeout { 0 };
};

// The asynchronous HTTP client every server call and outside request goes
// through: interceptor chains, "non-2xx is an error", a connect time-out, a
// transfer time-out, an overall deadline, a limit on the answer held in memory,
// cancellation and streamed downloads.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    explicit HttpClient(HttpClientOptions options = {}, QObject* parent = nullptr);
    ~HttpClient() override;

    const HttpClientOptions& options() const { return m_options; }
    void setOptions(HttpClientOptions options) { m_options = options; }
    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const std::vector<std::shared_ptr<HttpInterceptor>>& interceptors() const { return m_interceptors; }

    // Sends the request through the chains. Fails with HttpError; an answer
    // longer than the request's maxBodySize fails with a responseParseError.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(QUrl url, HttpQuery query = {}, HttpHeaders headers = {});

    using Progress = std::function<void(qint64 received, qint64 total)>;
    // Streams the answer body into a file written under a temporary name and
    // renamed when complete; a failed download leaves no file behind. Answers the
    // number of bytes written. No transfer time-out, deadline or size limit applies.
    QCoro::Task<qint64> download(HttpRequest request, QString filePath, Progress progress = {});

    QNetworkAccessManager* network() const { return m_network; }

private:
    QCoro::Task<HttpResponse> transmit(const HttpRequest& request, QIODevice* sink, const Progress& progress);
    // One exchange, without following a redirect.
    QCoro::Task<HttpResponse> transmitOnce(const HttpRequest& request, QIODevice* sink, const Progress& progress);
    QCoro::Task<HttpResponse> passErrors(HttpError failure);

    HttpClientOptions m_options;
    QNetworkAccessManager* m_network;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
};
