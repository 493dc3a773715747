#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <optional>

class QTcpServer;
class QTcpSocket;

// An HTTP origin on 127.0.0.1 that answers every request with a generated body
// of any length: announced or ending with the connection, sent as fast as the
// reader takes it or a few bytes at a time. It counts the body bytes it handed
// to its sockets, an upper bound of what a client received.
class StreamingOrigin : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        qint64 length = 0; // body bytes sent
        std::optional<qint64> announced; // the Content-Length header; none: the body ends with the connection
        // When set, `trickleBytes` go out once per interval instead of as fast as possible.
        std::chrono::milliseconds trickle { 0 };
        qint64 trickleBytes = 1;
    };

    explicit StreamingOrigin(Answer answer, QObject* parent = nullptr);
    ~StreamingOrigin() override;

    QUrl url(const QString& path = QStringLiteral("/")) const;
    qint64 sent() const { return m_sent; }
    int requests() const { return m_requests; }

private:
    struct Stream;
    void accept();
    void pump(Stream* stream);

    Answer m_answer;
    QTcpServer* m_server = nullptr;
    qint64 m_sent = 0;
    int m_requests = 0;
};
