#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using HttpQuery = QList<std::pair<QString, QString>>;
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;
// An ordered string-keyed map, e.g. a login body whose key order the server sees.
using HttpFields = QList<std::pair<QString, QVariant>>;

struct HttpRequest;

// Travels with every request a server client makes; the interceptors read it.
struct RequestExtras
{
    QString type; // the server kind's name ("subsonic", "emby", ...); empty off servers
    // Logs in again and yields true on success; empty where a 401 must not be retried.
    std::function<QCoro::Task<bool>()> tokenRefresh;
    std::optional<HttpFields> credentialData;
    std::optional<HttpHeaders> credentialHeader;
    // Puts the client's current credential (headers and authentication query)
    // into a request; used to repeat a request after a re-login.
    std::function<void(HttpRequest&)> renewCredential;
};

// Lets a caller abort a request that is on its way.
class HttpCancelToken : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel()
    {
        m_cancelled = true;
        Q_EMIT cancelled();
    }
    bool isCancelled() const { return m_cancelled; }
Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url; // may hold a query of its own; `query` is appended to it
    HttpQuery query;
    HttpHeaders headers;
    QByteArray body;
    RequestExtras extras;
    // Overrides the client's connect time-out; zero means none.
    std::optional<std::chrono::milliseconds> connectTimeout;
    // Longest silence while the answer is awaited or arrives; zero means none.
    // Server API calls keep the default; streams and downloads set none.
    std::chrono::milliseconds transferTimeout = defaultTransferTimeout;
    // The longest the whole exchange may take, redirects included, however
    // steadily bytes trickle in; zero means none. Downloads set none.
    std::chrono::milliseconds deadline = defaultDeadline;
    // The largest answer body held in memory: a longer one is not read to its
    // end and fails the call. Zero means none; downloads write to a file.
    qint64 maxBodySize = defaultMaxBodySize;
    std::shared_ptr<HttpCancelToken> cancelToken;
    // False: a redirect answer comes back as it is (a 3xx failure carrying its
    // Location), for callers that decide about each hop themselves.
    bool followRedirects = true;

    static constexpr std::chrono::milliseconds defaultTransferTimeout { 30000 };
    // Enough for a slow server to send a large page over a slow line.
    static constexpr std::chrono::milliseconds defaultDeadline { 300000 };
    // A library answer of 100,000 songs in one piece, as a kind that does not
    // page may send, is some 25-70 MB (250-700 bytes a song); a page of 500
    // from the most talkative kind is under 2 MB.
    static constexpr qint64 defaultMaxBodySize = qint64(128) * 1024 * 1024;

    HttpRequest() = default;
    HttpRequest(QByteArray method, QUrl url, HttpQuery query = {})
        : method(std::move(method))
        , url(std::move(url))
        , query(std::move(query))
    {
    }

    // The URL as sent: every query value percent-encoded, so '+', '&', '=' and
    // '#' in a value reach the server as themselves.
    QUrl fullUrl() const;
    // Header names compare without case; setting replaces every earlier value.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    void setHeader(const QByteArray& name, const QByteArray& value);
    void removeHeader(const QByteArray& name);
    QString queryValue(const QString& key) const;
    void setQueryItem(const QString& key, const QString& value);
    void removeQueryItem(const QString& key);
};

// A percent-encoded text for one URL path segment or query value: ids made of
// letters, digits, '-', '.', '_' and '~' come out unchanged.
QString encodeUrlPart(const QString& value);
// The query as it goes on the wire, keys and values encoded, in order.
QByteArray encodeQuery(const HttpQuery& query);
// A form body (application/x-www-form-urlencoded) of the fields in order.
QByteArray encodeForm(const HttpQuery& fields);
