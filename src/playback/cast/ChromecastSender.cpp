/*
 * Speaks the Cast channel over TLS: length-prefixed protobuf frames with JSON payloads. A request
 * carries a rising id and waits; readFrames takes frames off the socket, and handle stores each
 * answer under its id and emits replied, which wakes the waiting requests to look for their own.
 * The calls build on one another: connect, then launch, which yields the transport id, then load,
 * after which a media status yields the session id that play, pause, seek and stop need.
 * disconnectFromReceiver clears the ids, the status and the stored answers.
 */
#include "playback/cast/ChromecastSender.h"

#include "core/SignalOnce.h"
#include "playback/cast/CastChannel.pb.h"
#include "playback/cast/CastTypes.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslSocket>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

const QString connectionNs = u"urn:x-cast:com.google.cast.tp.connection"_s;
const QString heartbeatNs = u"urn:x-cast:com.google.cast.tp.heartbeat"_s;
const QString receiverNs = u"urn:x-cast:com.google.cast.receiver"_s;
const QString mediaNs = u"urn:x-cast:com.google.cast.media"_s;
// These two name the ends of the platform channel; the launched media receiver is addressed by its
// transport id instead.
const QString senderId = u"sender-0"_s;
const QString receiverId = u"receiver-0"_s;

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray encodeCastFrame(
    const QString& source, const QString& destination, const QString& ns, const QByteArray& payloadUtf8)
{
    tolvane::cast::CastMessage message;
    message.set_protocol_version(tolvane::cast::CastMessage::CASTV2_1_0);
    message.set_source_id(source.toStdString());
    message.set_destination_id(destination.toStdString());
    message.set_namespace_(ns.toStdString());
    message.set_payload_type(tolvane::cast::CastMessage::STRING);
    message.set_payload_utf8(payloadUtf8.toStdString());
    const std::string body = message.SerializeAsString();
    QByteArray frame(4, '\0');
    // The length counts the message without its own four bytes: a body of 300 bytes is preceded by
    // 00 00 01 2C.
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame.append(body.data(), qsizetype(body.size()));
    return frame;
}

std::optional<CastFrame> CastFrameReader::next()
{
    if (m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // Tested before waiting for the body, so an oversized length fails as soon as its four bytes
    // are in, instead of letting the buffer grow. It also keeps the cast to int below in range.
    if (length > maxFrameSize)
        throw CastError(u"cast frame of "_s + QString::number(length) + u" bytes exceeds the limit"_s);
    // An incomplete frame stays in the buffer for the next append: with length 300, nothing is
    // taken until 304 bytes are there.
    if (m_buffer.size() < 4 + qsizetype(length))
        return std::nullopt;
    tolvane::cast::CastMessage message;
    const bool parsed = message.ParseFromArray(m_buffer.constData() + 4, int(length));
    // Removed whether or not it parsed; length points into the buffer's old front and the next
    // frame starts right after it.
    m_buffer.remove(0, 4 + qsizetype(length));
    if (!parsed)
        throw CastError(u"unreadable cast frame"_s);
    CastFrame frame;
    frame.source = QString::fromStdString(message.source_id());
    frame.destination = QString::fromStdString(message.destination_id());
    frame.ns = QString::fromStdString(message.namespace_());
    // Any other payload type leaves the payload empty, and handle skips it because it is no JSON
    // object.
    if (message.payload_type() == tolvane::cast::CastMessage::STRING)
        frame.payload = QByteArray::fromStdString(message.payload_utf8());
    return frame;
}

ChromecastSender::ChromecastSender(QObject* parent)
    : QObject(parent)
{
    m_heartbeat.callOnTimeout(this, [this] {
        // send throws when there is no connection, and nothing would catch that in a timer
        // callback.
        if (isConnected())
            send(receiverId, heartbeatNs, QJsonObject { { u"type"_s, u"PING"_s } });
    });
}

ChromecastSender::~ChromecastSender() = default;

bool ChromecastSender::isConnected() const
{
    // A socket still in its TLS handshake does not count as connected.
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->isEncrypted();
}

QCoro::Task<void> ChromecastSender::connectToReceiver(QString host, quint16 port)
{
    // Drops an earlier connection first, so its ids, answers and half-read frame cannot mix with
    // the new one.
    disconnectFromReceiver();
    m_socket = new QSslSocket(this);
    // Receivers present self-signed certificates; the channel carries only
    // the media commands, never a credential.
    m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // Captured by the handlers below so that they can ignore a socket that is no longer the
    // current one.
    QSslSocket* socket = m_socket;
    connect(socket, &QSslSocket::readyRead, this, &ChromecastSender::readFrames);
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        if (socket != m_socket)
            return;
        m_heartbeat.stop();
        // Wakes the waiting requests, which then see the lost connection and throw instead of
        // sitting out their timeout. Id 0 belongs to no request, as ids start at 1.
        Q_EMIT replied(0);
        Q_EMIT disconnected();
    });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        if (socket == m_socket)
            Q_EMIT replied(0);
    });
    socket->connectToHostEncrypted(host, port);
    const auto encrypted = co_await signalOnce(socket, &QSslSocket::encrypted, requestTimeout);
    if (!encrypted.has_value() || !isConnected()) {
        // Read before disconnectFromReceiver, which gives the socket up for deletion.
        const QString why = socket->errorString();
        disconnectFromReceiver();
        throw CastError(u"could not connect to the cast receiver: "_s + why);
    }
    // Cast expects a virtual connection to a destination before other messages to it, so this goes
    // out first.
    send(receiverId, connectionNs, QJsonObject { { u"type"_s, u"CONNECT"_s } });
    m_heartbeat.start(heartbeatInterval);
}

void ChromecastSender::disconnectFromReceiver()
{
    m_heartbeat.stop();
    if (!m_socket)
        return;
    QSslSocket* socket = m_socket;
    m_socket = nullptr;
    // Cuts the handlers before abort, so a deliberate disconnect does not emit disconnected; fail
    // emits it itself.
    socket->disconnect(this);
    socket->abort();
    // Deleted later because this can run inside the socket's own readyRead, by way of readFrames
    // and fail.
    socket->deleteLater();
    m_transportId.clear();
    m_sessionId.clear();
    m_mediaSessionId.reset();
    m_mediaStatus.reset();
    m_replies.clear();
    m_reader = CastFrameReader();
    // Comes last, so that a woken request finds neither an answer nor a connection and throws.
    Q_EMIT replied(0);
}

void ChromecastSender::send(const QString& destination, const QString& ns, const QJsonObject& message)
{
    if (!isConnected())
        throw CastError(u"the cast receiver is not connected"_s);
    m_socket->write(encodeCastFrame(senderId, destination, ns, compact(message)));
}

QCoro::Task<QJsonObject> ChromecastSender::request(QString destination, QString ns, QJsonObject message)
{
    const int id = m_nextRequestId++;
    message.insert(u"requestId"_s, id);
    send(destination, ns, message);
    const QDeadlineTimer deadline(requestTimeout);
    // Waking only means looking again: when requests 3 and 4 wait and answer 4 arrives, request 3
    // finds nothing and goes on waiting.
    while (!m_replies.contains(id)) {
        if (!isConnected())
            throw CastError(u"the cast receiver closed the connection"_s);
        // Only the time left is waited for, so answers to others cannot stretch the limit: woken
        // after 4,000 of 10,000 ms, it waits at most 6,000 more.
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        if (deadline.hasExpired())
            throw CastError(u"the cast receiver did not answer "_s + message.value(u"type"_s).toString());
        co_await signalOnce(this, &ChromecastSender::replied, remaining);
    }
    // Takes the answer out, so that collected answers do not pile up.
    const QJsonObject reply = m_replies.take(id);
    const QString type = reply.value(u"type"_s).toString();
    // A refusal arrives like any answer, under the request's id; without this test the caller
    // would take it for success.
    if (type == u"LOAD_FAILED" || type == u"LOAD_CANCELLED" || type == u"INVALID_REQUEST" || type == u"LAUNCH_ERROR"
        || type == u"INVALID_PLAYER_STATE")
        throw CastError(u"the cast receiver answered "_s + type);
    co_return reply;
}

QCoro::Task<void> ChromecastSender::launch()
{
    QJsonObject launching { { u"type"_s, u"LAUNCH"_s }, { u"appId"_s, defaultMediaReceiver } };
    QCoro::Task<QJsonObject> asking = request(receiverId, receiverNs, std::move(launching));
    const QJsonObject status = co_await std::move(asking);
    const QJsonArray apps = status.value(u"status"_s).toObject().value(u"applications"_s).toArray();
    // The answer lists the receiver's running applications; only the media receiver's ids are
    // kept.
    for (const QJsonValue& app : apps) {
        const QJsonObject a = app.toObject();
        if (a.value(u"appId"_s).toString() != defaultMediaReceiver)
            continue;
        m_transportId = a.value(u"transportId"_s).toString();
        m_sessionId = a.value(u"sessionId"_s).toString();
    }
    if (m_transportId.isEmpty())
        throw CastError(u"the cast receiver did not start the media receiver"_s);
    // The application is a destination of its own and needs its own virtual connection before
    // media messages.
    send(m_transportId, connectionNs, QJsonObject { { u"type"_s, u"CONNECT"_s } });
}

QCoro::Task<QJsonObject> ChromecastSender::mediaRequest(QString type, QJsonObject extra)
{
    if (m_transportId.isEmpty())
        throw CastError(u"the media receiver is not running"_s);
    extra.insert(u"type"_s, type);
    // LOAD creates the media session and GET_STATUS may be asked without one; the other commands
    // must name the session they act on.
    if (type != u"LOAD" && type != u"GET_STATUS") {
        if (!m_mediaSessionId)
            throw CastError(u"no media is loaded"_s);
        extra.insert(u"mediaSessionId"_s, *m_mediaSessionId);
    }
    QCoro::Task<QJsonObject> asking = request(m_transportId, mediaNs, std::move(extra));
    const QJsonObject reply = co_await std::move(asking);
    co_return reply;
}

QCoro::Task<QJsonObject> ChromecastSender::load(QString url, QString title, QString contentType)
{
    QJsonObject media { { u"contentId"_s, url }, { u"contentType"_s, contentType }, { u"streamType"_s, u"BUFFERED"_s },
        { u"metadata"_s, QJsonObject { { u"metadataType"_s, 0 }, { u"title"_s, title } } } };
    // With autoplay the receiver starts from the beginning by itself once the item is loaded.
    QJsonObject loading { { u"media"_s, media }, { u"autoplay"_s, true }, { u"currentTime"_s, 0 },
        { u"playbackRate"_s, 1 } };
    QCoro::Task<QJsonObject> asking = mediaRequest(u"LOAD"_s, std::move(loading));
    const QJsonObject reply = co_await std::move(asking);
    co_return reply;
}

QCoro::Task<QJsonObject> ChromecastSender::play()
{
    const QJsonObject reply = co_await mediaRequest(u"PLAY"_s);
    co_return reply;
}

QCoro::Task<QJsonObject> ChromecastSender::pause()
{
    const QJsonObject reply = co_await mediaRequest(u"PAUSE"_s);
    co_return reply;
}

QCoro::Task<QJsonObject> ChromecastSender::stop()
{
    const QJsonObject reply = co_await mediaRequest(u"STOP"_s);
    co_return reply;
}

QCoro::Task<QJsonObject> ChromecastSender::getStatus()
{
    // When the answer holds a status, handle has already stored it as the last media status by the
    // time this returns.
    const QJsonObject reply = co_await mediaRequest(u"GET_STATUS"_s);
    co_return reply;
}

QCoro::Task<QJsonObject> ChromecastSender::seek(double seconds)
{
    QJsonObject seeking { { u"currentTime"_s, seconds } };
    QCoro::Task<QJsonObject> asking = mediaRequest(u"SEEK"_s, std::move(seeking));
    const QJsonObject reply = co_await std::move(asking);
    co_return reply;
}

QCoro::Task<QJsonObject> ChromecastSender::setVolume(double level)
{
    // Volume belongs to the receiver, not to the media session, so this works before launch and
    // load. A level of 1.4 is sent as 1.0.
    QJsonObject volume { { u"type"_s, u"SET_VOLUME"_s },
        { u"volume"_s, QJsonObject { { u"level"_s, std::clamp(level, 0.0, 1.0) } } } };
    QCoro::Task<QJsonObject> asking = request(receiverId, receiverNs, std::move(volume));
    const QJsonObject reply = co_await std::move(asking);
    co_return reply;
}

void ChromecastSender::readFrames()
{
    if (!m_socket)
        return;
    // One read may bring part of a frame or several frames; the reader keeps what is left over.
    m_reader.append(m_socket->readAll());
    try {
        // If a listener disconnects during handle, the reader is replaced by an empty one and the
        // loop ends.
        while (const std::optional<CastFrame> frame = m_reader.next())
            handle(*frame);
    } catch (const CastError& error) {
        // Reached by a bad frame, and also by a PONG that could not be sent because the connection
        // is gone.
        fail(error.message());
    }
}

void ChromecastSender::fail(const QString& why)
{
    qWarning("[audio_cast] closing the cast connection: %s", qUtf8Printable(why));
    disconnectFromReceiver();
    // disconnectFromReceiver has cut the socket's handlers, so listeners learn of the loss only
    // from here.
    Q_EMIT disconnected();
}

void ChromecastSender::handle(const CastFrame& frame)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame.payload, &error);
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    const QString type = message.value(u"type"_s).toString();
    // Heartbeats end here: a PING is answered to whoever sent it, a PONG needs nothing, and
    // neither reaches messageArrived.
    if (frame.ns == heartbeatNs) {
        if (type == u"PING")
            send(frame.source, heartbeatNs, QJsonObject { { u"type"_s, u"PONG"_s } });
        return;
    }
    // The media receiver has closed its side while the socket stays open. With the transport id
    // gone, media requests throw until launch is called again.
    if (frame.ns == connectionNs && type == u"CLOSE" && frame.source == m_transportId) {
        m_transportId.clear();
        m_mediaSessionId.reset();
    }
    if (frame.ns == mediaNs && type == u"MEDIA_STATUS") {
        const QJsonArray statuses = message.value(u"status"_s).toArray();
        // An empty list keeps the previous status and session id.
        if (!statuses.isEmpty()) {
            const QJsonObject status = statuses.first().toObject();
            m_mediaStatus = status;
            // A status without an id leaves the known session in place.
            if (status.contains(u"mediaSessionId"_s))
                m_mediaSessionId = status.value(u"mediaSessionId"_s).toInt();
        }
    }
    // Emitted after the state above is updated, so listeners already read the new status.
    Q_EMIT messageArrived(frame.ns, message);
    // A message without a numeric requestId gives 0: it can update the state but is not stored as
    // an answer.
    const int id = message.value(u"requestId"_s).toInt();
    if (id > 0) {
        // Stored before the signal; a request woken earlier would find nothing and wait on.
        m_replies.insert(id, message);
        Q_EMIT replied(id);
    }
}
