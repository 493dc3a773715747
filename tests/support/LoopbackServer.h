#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class QTcpServer;
class QTcpSocket;

// One request as the server saw it.
struct RecordedRequest
{
    QByteArray method;
    QString path; // decoded, without the query
    QList<std::pair<QString, QString>> query; // decoded, in order
    QByteArray rawQuery;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    QString queryValue(const QString& key) const;
};

struct ReplayAnswer
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    enum class Mode {
        Normal,
        Silent, // accept the request and never answer
        Close, // close the connection without answering
    } mode
        = Mode::Normal;
    int delayMs = 0;
};

ReplayAnswer jsonAnswer(const QByteArray& body, int status = 200);
ReplayAnswer xmlAnswer(const QByteArray& body, int status = 200);
ReplayAnswer htmlAnswer(const QByteArray& body, int status = 200);
// A recorded answer from tests/fixtures; the content type follows the extension.
ReplayAnswer fixtureAnswer(const QString& fixtureRelativePath, int status = 200);

// An HTTP/1.1 server on 127.0.0.1 (a free port) that replays prepared answers and
// records every request. Keep-alive and pipelined requests are answered in order.
class LoopbackServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<ReplayAnswer(const RecordedRequest&)>;

    explicit LoopbackServer(QObject* parent = nullptr);
    ~LoopbackServer() override;

    quint16 port() const;
    QUrl baseUrl() const; // http://127.0.0.1:<port>

    // Answers every request no route matches; the default answers 404.
    void setHandler(Handler handler);
    // Routes by exact path. Several answers for one path are replayed in turn, the
    // last one repeating.
    void on(const QByteArray& method, const QString& path, ReplayAnswer answer);

    QList<RecordedRequest> requests() const;
    void clearRequests();

    // Stops accepting; open connections are closed.
    void close();

    struct Connection;

private:
    void accept();
    ReplayAnswer answerFor(const RecordedRequest& request);
    void serveNext(Connection* connection);
    void drop(Connection* connection);

    QTcpServer* m_server = nullptr;
    Handler m_handler;
    struct Route
    {
        QByteArray method;
        QString path;
        QList<ReplayAnswer> answers;
        int served = 0;
    };
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    std::vector<std::unique_ptr<Connection>> m_connections;
    friend struct ConnectionParser;
};
