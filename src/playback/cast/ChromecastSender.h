#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class QSslSocket;

// The cast channel frame: a 4-byte big-endian length, then a CastMessage.
QByteArray encodeCastFrame(
    const QString& source, const QString& destination, const QString& ns, const QByteArray& payloadUtf8);
struct CastFrame
{
    QString source;
    QString destination;
    QString ns;
    QByteArray payload;
};
// Takes complete frames off the front of the buffer. A frame longer than the
// cap, or one that is no CastMessage, is an error: the stream cannot be trusted
// after it.
class CastFrameReader
{
public:
    static constexpr quint32 maxFrameSize = 64 * 1024;

    void append(const QByteArray& bytes) { m_buffer += bytes; }
    // None when no whole frame is buffered; throws CastError on a bad frame.
    std::optional<CastFrame> next();

private:
    QByteArray m_buffer;
};

// A sender on one Cast receiver: connects over TLS (receivers present
// self-signed certificates, so the certificate is not verified), keeps the
// heartbeat, launches the default media receiver and drives its media channel.
// Only the connection, heartbeat, receiver and media namespaces are spoken.
class ChromecastSender : public QObject
{
    Q_OBJECT
public:
    explicit ChromecastSender(QObject* parent = nullptr);
    ~ChromecastSender() override;

    // Opens the connection and the virtual connection to the receiver.
    QCoro::Task<void> connectToReceiver(QString host, quint16 port);
    void disconnectFromReceiver();
    bool isConnected() const;

    // Launches the default media receiver (or joins it when it runs) and
    // connects to its transport.
    QCoro::Task<void> launch();
    // LOAD of one item; answers the first media status.
    QCoro::Task<QJsonObject> load(QString url, QString title, QString contentType);
    QCoro::Task<QJsonObject> play();
    QCoro::Task<QJsonObject> pause();
    QCoro::Task<QJsonObject> seek(double seconds);
    QCoro::Task<QJsonObject> stop();
    QCoro::Task<QJsonObject> getStatus();
    // The receiver's volume, 0.0 to 1.0.
    QCoro::Task<QJsonObject> setVolume(double level);

    // The last media status the receiver sent (the first entry of "status").
    const std::optional<QJsonObject>& lastMediaStatus() const { return m_mediaStatus; }
    std::optional<int> mediaSessionId() const { return m_mediaSessionId; }
    QString transportId() const { return m_transportId; }

    static inline const QString defaultMediaReceiver = QStringLiteral("CC1AD845");
    std::chrono::milliseconds requestTimeout { 10000 };
    std::chrono::milliseconds heartbeatInterval { 5000 };

Q_SIGNALS:
    void messageArrived(const QString& ns, const QJsonObject& message);
    // An answer to a request arrived, or the connection ended (id 0).
    void replied(int requestId);
    void disconnected();

private:
    void send(const QString& destination, const QString& ns, const QJsonObject& message);
    QCoro::Task<QJsonObject> request(QString destination, QString ns, QJsonObject message);
    QCoro::Task<QJsonObject> mediaRequest(QString type, QJsonObject extra = {});
    void readFrames();
    void handle(const CastFrame& frame);
    void fail(const QString& why);

    QSslSocket* m_socket = nullptr;
    CastFrameReader m_reader;
    QTimer m_heartbeat;
    int m_nextRequestId = 1;
    QString m_transportId;
    QString m_sessionId;
    std::optional<int> m_mediaSessionId;
    std::optional<QJsonObject> m_mediaStatus;
    QHash<int, QJsonObject> m_replies;
};
