/*
 * Moves app data from one device to another over HTTP on the local network, with both the
 * receiving server and the sending client here. The receiver makes a random secret at start and
 * puts it in the fragment of the text it shows; the sender parses that text, checks the peer, asks
 * for a pairing code and polls it until the user at the receiver decides. Both ends derive the
 * same keys from secret and code, so the sealed payload can be opened without the secret crossing
 * the network. Each code carries a state: waiting until the user agrees, idle while the payload is
 * due, then success or reject. Calls must follow that order, because a POST is taken only for an
 * idle code and only from the address the code was issued to. The coroutines can outlive the page
 * that started them, so they check a QPointer after a wait before they touch members again.
 */
#include "accounts/DeviceTransfer.h"

#include "BuildInfo.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/http/HttpServer.h"
#include "servers/http/HttpClient.h"
#include "servers/http/HttpRequest.h"
#include "servers/http/HttpResponse.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QUuid>

#include <openssl/evp.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace transfercrypto {

// Both encrypts and decrypts: counter mode XORs the data with a key stream, so running it again
// with the same key and IV gives the input back. Throws on wrong sizes or an OpenSSL failure, so
// callers check the IV length of peer data first.
QByteArray aes256Ctr(const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    if (key.size() != 32 || iv.size() != 16)
        throw std::invalid_argument("AES-256-CTR takes a 32-byte key and a 16-byte IV");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // One block of room beyond the input, as OpenSSL asks of an output buffer; the resize below
    // cuts it to the bytes really written.
    QByteArray out(data.size() + 16, Qt::Uninitialized);
    int written = 0;
    int finalBytes = 0;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.constData());
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr, keyBytes, ivBytes) != 1
        || EVP_EncryptUpdate(context.get(), outBytes, &written,
               reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()))
            != 1
        || EVP_EncryptFinal_ex(context.get(), outBytes + written, &finalBytes) != 1)
        throw std::runtime_error("AES-256-CTR failed");
    out.resize(written + finalBytes);
    return out;
}

// Adds 1 to 16 bytes, each holding the pad length. Five bytes get eleven bytes of value 11;
// sixteen bytes get a whole block of value 16, so the last byte is a pad length whatever the data
// was.
QByteArray pkcs7Pad(const QByteArray& data)
{
    const int pad = 16 - int(data.size() % 16);
    return data + QByteArray(pad, char(pad));
}

// Undoes pkcs7Pad. Answers nothing for empty data, a length that is no multiple of 16, or a tail
// whose bytes do not all equal the pad length. The range check on the pad also keeps the loop
// inside the data.
std::optional<QByteArray> pkcs7Unpad(const QByteArray& data)
{
    if (data.isEmpty() || data.size() % 16 != 0)
        return std::nullopt;
    const int pad = static_cast<unsigned char>(data.back());
    if (pad < 1 || pad > 16)
        return std::nullopt;
    for (qsizetype i = data.size() - pad; i < data.size(); ++i) {
        if (static_cast<unsigned char>(data.at(i)) != pad)
            return std::nullopt;
    }
    return data.left(data.size() - pad);
}

// HKDF in its two steps: the salt and secret are condensed into one key, then blocks of 32 bytes
// are chained from it until there are enough. A length of 40 takes two blocks, 64 bytes, and cuts
// them to 40. The counter is a single byte, so a length must stay within 255 blocks, 8160 bytes;
// the callers here ask for 32 or 4.
QByteArray hkdfSha256(const QByteArray& secret, const QByteArray& salt, const QByteArray& info, int length)
{
    const QByteArray key = salt.isEmpty() ? QByteArray(32, '\0') : salt;
    const QByteArray prk = QMessageAuthenticationCode::hash(secret, key, QCryptographicHash::Sha256);
    QByteArray out;
    QByteArray block;
    for (int i = 1; out.size() < length; ++i) {
        // Each block hashes the one before it, the label and the counter, which starts at 1; the
        // first block has nothing before it.
        block = QMessageAuthenticationCode::hash(block + info + char(i), prk, QCryptographicHash::Sha256);
        out += block;
    }
    return out.left(length);
}

// Run by both ends with the same secret and code, so it must stay identical on both: a change to a
// label, the salt or a length makes payloads of the two unreadable to each other. The labels give
// independent keys for encrypting, authenticating and the digits on screen, so showing the digits
// gives away neither key.
SessionKeys sessionKeys(const QByteArray& secret, const QString& code)
{
    const QByteArray salt = code.toUtf8();
    SessionKeys keys;
    keys.cipherKey = hkdfSha256(secret, salt, "tolvane transfer cipher", 32);
    keys.macKey = hkdfSha256(secret, salt, "tolvane transfer mac", 32);
    const QByteArray check = hkdfSha256(secret, salt, "tolvane transfer check", 4);
    // The four bytes are read with the highest first into 32 bits, and the last six decimal digits
    // are kept with leading zeros: 5000042 shows as 000042.
    quint32 number = 0;
    for (const char c : check)
        number = (number << 8) | static_cast<unsigned char>(c);
    keys.check = QStringLiteral("%1").arg(number % 1000000, 6, 10, QLatin1Char('0'));
    return keys;
}

namespace {

// Covers the IV as well as the cipher text, since a changed IV would alter the decrypted text
// without touching the cipher text.
QByteArray macOf(const SessionKeys& keys, const QByteArray& iv, const QByteArray& cipherText)
{
    return QMessageAuthenticationCode::hash(iv + cipherText, keys.macKey, QCryptographicHash::Sha256);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // The early answer tells only the length, and it keeps the loop below within both arrays.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// Answers nothing when the field is absent, is no string or holds a character outside the
// alphabet, instead of skipping bad characters as the lenient decoder does. An empty string
// decodes to empty bytes, so callers still check lengths.
std::optional<QByteArray> strictBase64(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const auto decoded
        = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

// Pads, encrypts, then authenticates the cipher text. The IV travels in the open and must be 16
// bytes and new for each payload under the same keys, because counter mode with a repeated IV
// reuses its key stream.
QJsonObject sealPayload(const SessionKeys& keys, const QByteArray& plainText, const QByteArray& iv)
{
    const QByteArray cipherText = aes256Ctr(keys.cipherKey, iv, pkcs7Pad(plainText));
    return {
        { u"i"_s, QString::fromLatin1(iv.toBase64()) },
        { u"data"_s, QString::fromLatin1(cipherText.toBase64()) },
        { u"mac"_s, QString::fromLatin1(macOf(keys, iv, cipherText).toBase64()) },
    };
}

// Opens what sealPayload made, or answers nothing for a missing field, bad base64, a wrong IV
// length or a wrong MAC. A peer's malformed IV is caught here and does not reach the exception in
// aes256Ctr.
std::optional<QByteArray> openPayload(const SessionKeys& keys, const QJsonObject& message)
{
    const auto iv = strictBase64(message.value(u"i"_s));
    const auto cipherText = strictBase64(message.value(u"data"_s));
    const auto mac = strictBase64(message.value(u"mac"_s));
    if (!iv || !cipherText || !mac || iv->size() != 16)
        return std::nullopt;
    // The MAC is compared before anything is decrypted, so the padding check runs only on bytes
    // made by a holder of the keys.
    if (!sameBytes(*mac, macOf(keys, *iv, *cipherText)))
        return std::nullopt;
    return pkcs7Unpad(aes256Ctr(keys.cipherKey, *iv, *cipherText));
}

} // namespace transfercrypto

// Serves two uses: the receiver's answer to a request for its root path, and the query fields a
// sender adds to its polls. The protocol number must match the one probeTransferTarget compares
// with.
QJsonObject TransferDeviceInfo::toJson() const
{
    return {
        { u"clientName"_s, clientName },
        { u"clientVersion"_s, clientVersion },
        { u"buildNumber"_s, buildNumber },
        { u"friendlyName"_s, friendlyName },
        { u"settingsVersion"_s, settingsVersion },
        { u"dbVersion"_s, dbVersion },
        { u"protocol"_s, 2 },
    };
}

// The four texts are required and one missing or non-string field refuses the whole object; the
// two numbers are optional. The protocol is not read here, so the caller that needs it looks at
// the object itself.
std::optional<TransferDeviceInfo> TransferDeviceInfo::fromJson(const QJsonObject& object)
{
    TransferDeviceInfo info;
    for (const auto& [key, field] :
        { std::pair { u"clientName"_s, &info.clientName }, std::pair { u"clientVersion"_s, &info.clientVersion },
            std::pair { u"buildNumber"_s, &info.buildNumber }, std::pair { u"friendlyName"_s, &info.friendlyName } }) {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            return std::nullopt;
        *field = value.toString();
    }
    // Takes a JSON number or a text, because the same fields arrive as texts when they come from a
    // query. "7" gives 7; an absent or unreadable value gives 1.
    const auto number = [&object](const QString& key) {
        const QJsonValue value = object.value(key);
        if (value.isDouble())
            return value.toInt();
        bool ok = false;
        const int parsed = value.toString().toInt(&ok);
        return ok ? parsed : 1;
    };
    info.settingsVersion = number(u"settingsVersion"_s);
    info.dbVersion = number(u"dbVersion"_s);
    return info;
}

// Joins one word of each list, 256 names in all, so two devices can draw the same one. Both lists
// must keep at least the 16 entries that bounded(16) indexes.
QString newFriendlyName()
{
    static const char* const first[] = { "Amber", "Brave", "Calm", "Daring", "Eager", "Gentle", "Happy", "Jolly",
        "Lively", "Mellow", "Noble", "Quiet", "Rapid", "Silver", "Sunny", "Witty" };
    static const char* const second[] = { "Badger", "Cedar", "Dolphin", "Falcon", "Harbor", "Island", "Lantern",
        "Maple", "Meadow", "Otter", "Pebble", "River", "Sparrow", "Tiger", "Violet", "Willow" };
    QRandomGenerator* random = QRandomGenerator::system();
    return QString::fromLatin1(first[random->bounded(16)]) + QString::fromLatin1(second[random->bounded(16)]);
}

namespace {

// The three private ranges and the link-local one; the second spans 172.16 to 172.31. An IPv6
// address is refused. Receiver and sender share this test, so an address lanAddress picks is one
// parseTransferTarget takes.
bool isPrivateIpv4(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol
        && (address.isInSubnet(QHostAddress(u"10.0.0.0"_s), 8) || address.isInSubnet(QHostAddress(u"172.16.0.0"_s), 12)
            || address.isInSubnet(QHostAddress(u"192.168.0.0"_s), 16)
            || address.isInSubnet(QHostAddress(u"169.254.0.0"_s), 16));
}

// The callers pass 0 for the side that must be new enough and 1 for the side it is measured
// against, so an unreadable build number on the first side counts as too old against any readable
// one from 1 up.
int buildOf(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

HttpServerResponse jsonAnswer(const QByteArray& body)
{
    HttpServerResponse response;
    response.headers = { { "Content-Type", "application/json" }, { "X-Content-Type-Options", "nosniff" } };
    response.body = body;
    return response;
}

// The code passes through a one-element JSON array whose brackets are then cut off, which leaves
// it quoted and escaped. A refusal to issue a code sends an empty one.
HttpServerResponse codeAnswer(const QString& code, DataTransferState state)
{
    // Written by hand: "code" first, "status" second, no spaces.
    return jsonAnswer("{\"code\":" + QJsonDocument(QJsonArray { code }).toJson(QJsonDocument::Compact).mid(1).chopped(1)
        + ",\"status\":\"" + enumName(state).toLatin1() + "\"}");
}

// Uses the alphabet without plus and slash and drops the padding, so the secret needs no escaping
// in a URL. Its 16 bytes become 22 characters, and parseTransferTarget decodes with the same
// options.
QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

TransferReceiver::TransferReceiver(TransferDeviceInfo own, QHostAddress bindAddress, OnData onData, QObject* parent)
    : QObject(parent)
    , m_own(std::move(own))
    , m_bindAddress(std::move(bindAddress))
    , m_onData(std::move(onData))
{
    if (m_own.friendlyName.isEmpty())
        m_own.friendlyName = newFriendlyName();
    m_consentTimer.setSingleShot(true);
    connect(&m_consentTimer, &QTimer::timeout, this, [this] {
        logInfo(u"等待用户同意接收 "_s + m_pendingPeerName + u" 超时"_s);
        endPending(DataTransferState::reject);
    });
    // Catches a sender that stopped polling, apart from the user's own time to answer. endPending
    // is not used here because it would also settle the code's state.
    m_senderSilence.setSingleShot(true);
    connect(&m_senderSilence, &QTimer::timeout, this, [this] {
        if (!hasPending())
            return;
        // The code stays waiting: should its sender poll again, it is asked again.
        logInfo(u"等待用户同意接收 "_s + m_pendingPeerName + u" 已撤回：发送方已离开"_s);
        m_pendingCode.clear();
        m_pendingPeerName.clear();
        m_consentTimer.stop();
        QObject::disconnect(m_senderWatch);
        Q_EMIT changed();
    });
}

TransferReceiver::~TransferReceiver()
{
    stop();
}

// Opens a new session: it ends the running one, draws a new secret and forgets the old codes, so
// text shown earlier no longer works. Answers false for a null address or when listening fails.
bool TransferReceiver::start()
{
    stop();
    if (m_bindAddress.isNull())
        return false;
    m_secret.resize(16);
    QRandomGenerator::system()->generate(m_secret.begin(), m_secret.end());
    m_codes.clear();
    m_acceptedCode.clear();
    // The handler holds a plain pointer to this receiver, so the server must go first; the
    // destructor sees to that through stop().
    m_server = std::make_unique<HttpServer>(
        [this](std::shared_ptr<HttpServerRequest> request) { return handle(std::move(request)); });
    // Port 0 lets the system choose a free port; port() tells which one it was.
    if (!m_server->listen(m_bindAddress, 0)) {
        logError(u"PackageReceiver failed: "_s + m_server->errorString());
        m_server.reset();
        return false;
    }
    logInfo(u"PackageReceiver Serving at http://"_s + m_bindAddress.toString() + u':' + QString::number(port()));
    Q_EMIT changed();
    return true;
}

// May be called when nothing runs, as start() and the destructor do. It sends no changed signal,
// and the codes and secret stay until the next start() replaces them.
void TransferReceiver::stop()
{
    if (m_server) {
        m_server->closeForcibly();
        m_server.reset();
    }
    m_consentTimer.stop();
    m_senderSilence.stop();
    QObject::disconnect(m_senderWatch);
    m_pendingCode.clear();
    m_pendingPeerName.clear();
}

bool TransferReceiver::isServing() const
{
    return m_server && m_server->isListening();
}

quint16 TransferReceiver::port() const
{
    return m_server ? m_server->port() : 0;
}

// The secret sits after the hash sign, a part of a URL that HTTP clients do not send, so it
// reaches the sender only through this text. Empty while not serving.
QString TransferReceiver::receiverUrlText() const
{
    if (!isServing())
        return {};
    return u"http://"_s + m_bindAddress.toString() + u':' + QString::number(port()) + u"/#k="_s
        + QString::fromLatin1(base64Url(m_secret));
}

// Derived afresh from the secret and the pending code, which yields the same digits the sender
// computes for its screen.
QString TransferReceiver::pendingCheck() const
{
    return hasPending() ? transfercrypto::sessionKeys(m_secret, m_pendingCode).check : QString();
}

// Expiry is settled on reading, so a plain lookup can change a state to reject. Only waiting codes
// expire; an idle one has its own limit in awaitsPayload. An unknown code reads as rejected.
DataTransferState TransferReceiver::stateOf(const QString& code)
{
    const auto found = m_codes.find(code);
    if (found == m_codes.end())
        return DataTransferState::reject;
    if (found->state == DataTransferState::waiting && found->age.hasExpired(codeLifetime.count()))
        found->state = DataTransferState::reject;
    return found->state;
}

// Chooses the step by path: the root describes this device, "codes" issues a code, "codes/" polls
// one and a POST to "accept/" delivers the payload. The request is held by shared pointer, so it
// lives on while receive() waits for the body.
QCoro::Task<HttpServerResponse> TransferReceiver::handle(std::shared_ptr<HttpServerRequest> request)
{
    // The path holds the pairing code: it is never logged.
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(request->path)).mid(1);
    if (path.isEmpty()) {
        Q_EMIT peerJoined();
        co_return jsonAnswer(QJsonDocument(m_own.toJson()).toJson(QJsonDocument::Compact));
    }
    if (path == u"codes"_s)
        co_return issueCode(request->peer);
    if (path.startsWith(u"codes/"_s))
        co_return poll(path.mid(6), *request);
    if (request->method == "POST" && path.startsWith(u"accept/"_s)) {
        HttpServerResponse answer = co_await receive(path.mid(7), request);
        co_return answer;
    }
    // The path is echoed back to the peer, hence the plain text type and the header that forbids
    // guessing another: a browser must not render it as a page.
    HttpServerResponse response = HttpServerResponse::text(200, "Request for \"" + request->path + "\"");
    setHeader(response.headers, "Content-Type", "text/plain; charset=utf-8");
    setHeader(response.headers, "X-Content-Type-Options", "nosniff");
    co_return response;
}

// Refuses once a payload was delivered, when this peer already has its share of codes, or when the
// table is full of codes that must stay. The count for a peer includes its settled codes, so
// asking again and again cannot push out the codes of others.
HttpServerResponse TransferReceiver::issueCode(const QHostAddress& peer)
{
    if (m_delivered)
        return codeAnswer(QString(), DataTransferState::reject);
    int fromPeer = 0;
    for (const Code& code : std::as_const(m_codes))
        fromPeer += code.peer.isEqual(peer) ? 1 : 0;
    if (fromPeer >= codesPerPeer)
        return codeAnswer(QString(), DataTransferState::reject);
    // The loop ends when there is room or when dropOldestCode finds nothing it may drop; the check
    // after it tells the two apart.
    while (m_codes.size() >= maxCodes && dropOldestCode()) { }
    if (m_codes.size() >= maxCodes)
        return codeAnswer(QString(), DataTransferState::reject);
    // The code serves as path segment and as key salt, so the braces are left out and the exact
    // text must reach both ends.
    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Code entry;
    entry.peer = peer;
    entry.age.start();
    entry.serial = m_nextSerial++;
    m_codes.insert(code, entry);
    return codeAnswer(code, DataTransferState::waiting);
}

// Removes the droppable code with the lowest serial, that is the one issued first, and answers
// false when each code left is protected. It erases only after the loop, so the iteration is not
// disturbed.
bool TransferReceiver::dropOldestCode()
{
    // The request on screen, the accepted code and the delivered one (its
    // sender's last poll reads it) are never dropped for others.
    auto oldest = m_codes.end();
    for (auto it = m_codes.begin(); it != m_codes.end(); ++it) {
        if (it.key() == m_pendingCode || it.key() == m_acceptedCode || it->state == DataTransferState::success)
            continue;
        if (oldest == m_codes.end() || it->serial < oldest->serial)
            oldest = it;
    }
    if (oldest == m_codes.end())
        return false;
    m_codes.erase(oldest);
    return true;
}

// Tells whether an accepted sender still has its turn, and ends that turn when it took too long,
// so calling it can change state. While receive() reads the body the code is already marked
// reject, not idle; the turn then goes on until receive() clears the accepted code.
bool TransferReceiver::awaitsPayload()
{
    if (m_acceptedCode.isEmpty())
        return false;
    const auto entry = m_codes.find(m_acceptedCode);
    // A sender that never posts does not hold the page for good.
    if (entry == m_codes.end()
        || (entry->state == DataTransferState::idle && entry->age.hasExpired(consentTimeout.count()))) {
        if (entry != m_codes.end())
            entry->state = DataTransferState::reject;
        m_acceptedCode.clear();
        return false;
    }
    return true;
}

// Two signs show that a sender left: no poll for the length of senderSilence, or its connection
// being destroyed. A new poll restarts the first and drops the watch on the former connection,
// whose end would otherwise count against the new one.
void TransferReceiver::watchPendingSender(const HttpServerRequest& request)
{
    m_senderSilence.start(senderSilence);
    QObject::disconnect(m_senderWatch);
    if (!request.connection)
        return;
    // A closed connection may just be the end of one poll, so it only shortens the remaining time
    // to the grace period and never lengthens it. A further poll within that time restores the
    // full span.
    m_senderWatch = connect(request.connection, &QObject::destroyed, this, [this] {
        if (hasPending() && m_senderSilence.remainingTimeAsDuration() > senderGoneGrace)
            m_senderSilence.start(senderGoneGrace);
    });
}

// The order of the checks matters: settled states are answered before the sender's fields are
// read, which lets the sender's last poll, sent without any fields, learn whether its payload was
// taken. Only a waiting code that passes all checks becomes the request on screen.
HttpServerResponse TransferReceiver::poll(const QString& code, const HttpServerRequest& request)
{
    // Called before the lookup because it may mark an expired code as rejected.
    const DataTransferState state = stateOf(code);
    const auto entry = m_codes.constFind(code);
    // Only the address the code was issued to may poll it.
    if (entry == m_codes.cend() || !entry->peer.isEqual(request.peer))
        return codeAnswer(code, DataTransferState::reject);
    if (state != DataTransferState::waiting)
        return codeAnswer(code, state);
    if (m_delivered) {
        // One payload a session.
        m_codes[code].state = DataTransferState::reject;
        return codeAnswer(code, DataTransferState::reject);
    }
    // Nobody is asked while an accepted sender's payload is due; this one waits its turn.
    if (awaitsPayload())
        return codeAnswer(code, state);
    if (!m_pendingCode.isEmpty() && m_pendingCode != code) {
        // The first request stays until it is answered or times out.
        m_codes[code].state = DataTransferState::reject;
        return codeAnswer(code, DataTransferState::reject);
    }
    QUrlQuery query(QString::fromUtf8(request.query));
    QJsonObject fields;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        fields.insert(key, value);
    const std::optional<TransferDeviceInfo> sender = TransferDeviceInfo::fromJson(fields);
    // Incomplete sender details leave the code waiting, but the user is not asked about a sender
    // that cannot be named.
    if (!sender)
        return codeAnswer(code, state);
    // A sender must be at least as new as this device: build 41 is refused by build 42, while
    // equal builds pass.
    if (buildOf(sender->buildNumber, 0) < buildOf(m_own.buildNumber, 1)) {
        logWarning(u"对方客户端版本过低，无法建立连接"_s);
        m_codes[code].state = DataTransferState::reject;
        return codeAnswer(code, DataTransferState::reject);
    }
    // Later polls of the same code refresh the timers without signalling again; only the first one
    // brings up the request.
    const bool fresh = m_pendingCode.isEmpty();
    m_pendingCode = code;
    m_pendingPeerName = sender->friendlyName;
    m_consentTimer.start(consentTimeout);
    watchPendingSender(request);
    if (fresh) {
        logInfo(u"等待用户同意接收 "_s + m_pendingPeerName);
        Q_EMIT changed();
    }
    return codeAnswer(code, state);
}

// The one way an answered or timed-out request leaves the screen. The new state is written only to
// a code that still waits, so a state settled elsewhere is not overwritten.
void TransferReceiver::endPending(DataTransferState state)
{
    if (m_pendingCode.isEmpty())
        return;
    const auto entry = m_codes.find(m_pendingCode);
    if (entry != m_codes.end() && entry->state == DataTransferState::waiting)
        entry->state = state;
    m_pendingCode.clear();
    m_pendingPeerName.clear();
    m_consentTimer.stop();
    m_senderSilence.stop();
    QObject::disconnect(m_senderWatch);
    Q_EMIT changed();
}

void TransferReceiver::acceptTransfer()
{
    if (!hasPending())
        return;
    logInfo(u"用户同意接收数据 "_s);
    const auto entry = m_codes.find(m_pendingCode);
    if (entry != m_codes.end() && entry->state == DataTransferState::waiting) {
        // Noted before endPending, which clears the pending code. The restarted age lets
        // awaitsPayload count from the moment of consent, not from the issue of the code.
        m_acceptedCode = m_pendingCode;
        entry->age.restart();
    }
    endPending(DataTransferState::idle);
}

void TransferReceiver::rejectTransfer()
{
    if (!hasPending())
        return;
    logInfo(u"用户拒绝接收数据 "_s);
    endPending(DataTransferState::reject);
}

// The code is taken by value because this coroutine outlives the caller's text. The answer is an
// empty one whatever happens, so the sender learns the outcome from the code's state.
QCoro::Task<HttpServerResponse> TransferReceiver::receive(QString code, std::shared_ptr<HttpServerRequest> request)
{
    HttpServerResponse empty;
    const auto entry = m_codes.find(code);
    if (entry == m_codes.end() || entry->state != DataTransferState::idle || !entry->peer.isEqual(request->peer))
        co_return empty;
    // Taken once: a second POST of this code finds it no longer idle.
    entry->state = DataTransferState::reject;
    // The page may close while the body arrives; this receiver goes with it.
    const QPointer<TransferReceiver> self(this);
    // A pointer of its own keeps the body readable even when this receiver is gone.
    const std::shared_ptr<HttpBodyPipe> body = request->body;
    QByteArray text;
    bool tooLong = false;
    while (true) {
        // Asks for one byte more than the limit allows, which tells a body of exactly the limit
        // from a longer one. With a limit of 10 and 8 bytes read it asks for 3, and an eleventh
        // byte ends the reading.
        text += body->read(maxBodyBytes + 1 - text.size());
        if (text.size() > maxBodyBytes) {
            tooLong = true;
            break;
        }
        if (body->atEnd() || !body->errorString().isEmpty())
            break;
        // A short wait rather than the pipe's signal: the body is small and this
        // coroutine then holds no connection to a pipe that may go first.
        QTimer delay;
        delay.setSingleShot(true);
        delay.start(std::chrono::milliseconds(5));
        co_await delay;
        if (!self) {
            logInfo(u"接收页已关闭，不再接收数据"_s);
            co_return empty;
        }
    }
    // Ends this sender's turn, after which polls of other waiting codes can be put to the user
    // unless a payload is delivered.
    if (m_acceptedCode == code)
        m_acceptedCode.clear();
    const QString stillCode = code;
    DataTransferState outcome = DataTransferState::reject;
    logDebug(u"接收到数据"_s);
    // Three layers must hold: the body is a JSON object, it opens under the keys of this code, and
    // the plain text is again a JSON object. A failure in any of them leads to the common failure
    // end below.
    if (!tooLong && body->errorString().isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(text);
        const std::optional<QByteArray> plain = document.isObject()
            ? transfercrypto::openPayload(transfercrypto::sessionKeys(m_secret, stillCode), document.object())
            : std::nullopt;
        const QJsonDocument payload = plain ? QJsonDocument::fromJson(*plain) : QJsonDocument();
        if (payload.isObject()) {
            logDebug(u"数据解密成功"_s);
            outcome = DataTransferState::success;
            if (m_codes.contains(stillCode))
                m_codes[stillCode].state = outcome;
            // One payload a session: the page that asked for it goes on to show it.
            if (m_delivered)
                co_return empty;
            // Set before the callback, since the page may close in answer to it and its destructor
            // looks at delivered() to decide whether the receiver stays on. Nothing of this object
            // is used after the callback for the same reason.
            m_delivered = true;
            if (m_onData)
                m_onData(QString::fromUtf8(*plain));
            co_return empty;
        }
    }
    logError(u"接收数据失败：invalid payload"_s);
    if (m_codes.contains(stillCode))
        m_codes[stillCode].state = outcome;
    Q_EMIT receiveFailed();
    co_return empty;
}

// Reads the text that receiverUrlText makes and answers nothing unless it is plain http with an
// explicit port, a private IPv4 address, no user info, query or path beyond a slash, and a 16-byte
// secret. Loopback passes only when the caller allows it.
std::optional<TransferTarget> parseTransferTarget(const QString& text, bool allowLoopback)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"http"_s || url.port() < 1 || !url.userInfo().isEmpty() || url.hasQuery()
        || !(url.path().isEmpty() || url.path() == u"/"_s))
        return std::nullopt;
    // The address as written: a short form such as "10.1" is no literal address.
    const QString written = text.trimmed().mid(7).section(u':', 0, 0);
    QHostAddress address;
    // QUrl expands short forms, so "10.1" gets the host 10.0.0.1. Comparing the host with the
    // written text refuses such forms, and host names fail to parse as an address.
    if (!address.setAddress(url.host()) || address.protocol() != QAbstractSocket::IPv4Protocol
        || address.toString() != url.host() || written != url.host())
        return std::nullopt;
    const bool privateRange
        = isPrivateIpv4(address) || (allowLoopback && address.isInSubnet(QHostAddress(u"127.0.0.0"_s), 8));
    if (!privateRange)
        return std::nullopt;
    const QString fragment = url.fragment(QUrl::FullyDecoded);
    if (!fragment.startsWith(u"k="_s))
        return std::nullopt;
    const auto secret = QByteArray::fromBase64Encoding(fragment.mid(2).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
    if (!secret || (*secret).size() != 16)
        return std::nullopt;
    TransferTarget target;
    target.display = address.toString() + u':' + QString::number(url.port());
    // Rebuilt from the checked address and port, so the secret in the fragment is not carried into
    // request URLs.
    target.base = QUrl(u"http://"_s + target.display);
    target.secret = *secret;
    return target;
}

TransferClient::TransferClient(TransferDeviceInfo own, QObject* parent)
    : QObject(parent)
    , m_own(std::move(own))
    , m_http(std::make_unique<HttpClient>(HttpClientOptions { std::chrono::seconds(3) }))
{
    if (m_own.friendlyName.isEmpty())
        m_own.friendlyName = newFriendlyName();
}

TransferClient::~TransferClient() = default;

// A count above zero is what DataTransferModel::waiting() goes by, so setting 0 ends the waiting
// display and hides the check digits.
void TransferClient::setRemainingPolls(int polls)
{
    if (m_remainingPolls == polls)
        return;
    m_remainingPolls = polls;
    Q_EMIT changed();
}

// Answers nothing when the reply is no JSON object, while a failure thrown by the request passes
// on to the caller; the callers here catch it. Redirects stay off so that only the checked address
// is asked, and the limits bound what a peer can make this device wait for or store.
QCoro::Task<std::optional<QJsonObject>> TransferClient::getJson(QUrl url)
{
    HttpRequest request("GET", std::move(url));
    request.followRedirects = false;
    request.transferTimeout = std::chrono::seconds(10);
    request.deadline = std::chrono::seconds(20);
    request.maxBodySize = 64 * 1024; // a small JSON object
    const HttpResponse response = co_await m_http->send(std::move(request));
    const QJsonValue json = response.json();
    if (!json.isObject())
        co_return std::nullopt;
    co_return json.toObject();
}

// An empty state in the result means the target can be used. The state starts as unsupported so
// that each early return, and a failed request, reports that.
QCoro::Task<TransferProbeResult> TransferClient::probeTransferTarget(TransferTarget target)
{
    TransferProbeResult result;
    result.state = DataTransferState::unsupported;
    try {
        const std::optional<QJsonObject> answer = co_await getJson(target.base);
        const std::optional<TransferDeviceInfo> peer = answer ? TransferDeviceInfo::fromJson(*answer) : std::nullopt;
        if (!peer || peer->clientName != m_own.clientName || answer->value(u"protocol"_s).toInt() != 2)
            co_return result;
        result.peerName = peer->friendlyName;
        // The same rule the receiver applies in poll(), tested early so that the user hears of an
        // old version before a code is requested.
        if (buildOf(m_own.buildNumber, 0) < buildOf(peer->buildNumber, 1)) {
            result.state = DataTransferState::lowVersion;
            co_return result;
        }
        logInfo(u"发现目标设备："_s + peer->friendlyName);
        result.state.reset();
    } catch (const std::exception&) {
        result.state = DataTransferState::unsupported;
    }
    co_return result;
}

// Answers nothing on a failed request as well as on a refusal, which comes as an empty code with a
// status other than waiting.
QCoro::Task<std::optional<QString>> TransferClient::requestPairingCode(TransferTarget target)
{
    try {
        const std::optional<QJsonObject> answer = co_await getJson(target.base.resolved(QUrl(u"/codes"_s)));
        const QString code = answer ? answer->value(u"code"_s).toString() : QString();
        if (!code.isEmpty() && answer->value(u"status"_s).toString() == u"waiting"_s)
            co_return code;
    } catch (const std::exception& error) {
        logError(u"获取配对码失败："_s + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// Polls until the status is something other than waiting or the tries run out. With 2 tries and a
// silent user it sends three requests with two waits between them, then answers reject.
QCoro::Task<DataTransferState> TransferClient::waitForTransferAcceptance(TransferTarget target, QString code, int tries)
{
    setRemainingPolls(tries);
    QUrl url = target.base.resolved(QUrl(u"/codes/"_s + QString::fromLatin1(QUrl::toPercentEncoding(code))));
    // This device's details go along as query texts on each poll; the receiver rebuilds them with
    // fromJson and shows the name to its user.
    QUrlQuery query;
    const QJsonObject own = m_own.toJson();
    for (auto it = own.begin(); it != own.end(); ++it)
        query.addQueryItem(
            it.key(), it.value().isString() ? it.value().toString() : QString::number(it.value().toInt()));
    url.setQuery(query);
    QPointer<TransferClient> self(this);
    while (true) {
        // Stays empty when the request fails or the reply is no object, and an empty status ends
        // the wait as a rejection without another try.
        QString status;
        try {
            const std::optional<QJsonObject> answer = co_await getJson(url);
            status = answer ? answer->value(u"status"_s).toString() : QString();
        } catch (const std::exception& error) {
            logError(u"检查配对结果失败："_s + QString::fromUtf8(error.what()));
        }
        if (!self)
            co_return DataTransferState::reject;
        if (status == u"waiting"_s && m_remainingPolls > 0) {
            setRemainingPolls(m_remainingPolls - 1);
            QTimer delay;
            delay.setSingleShot(true);
            delay.start(pollInterval);
            co_await delay;
            if (!self)
                co_return DataTransferState::reject;
            continue;
        }
        setRemainingPolls(0);
        co_return status == u"idle"_s ? DataTransferState::idle : DataTransferState::reject;
    }
}

// Runs the whole sending side: code, keys, consent, sealed POST and a last poll. True means that
// the receiver reported success for the code, not merely that the POST went through.
QCoro::Task<bool> TransferClient::sendTransferData(TransferTarget target, QByteArray plainText)
{
    // The page that holds this client may close at any wait.
    QPointer<TransferClient> self(this);
    const std::optional<QString> code = co_await requestPairingCode(target);
    if (!code || !self)
        co_return false;
    const transfercrypto::SessionKeys keys = transfercrypto::sessionKeys(target.secret, *code);
    // Published before the polling starts, so the digits are ready to compare while the receiver's
    // user decides.
    m_check = keys.check;
    Q_EMIT changed();
    logInfo(u"等待对方接受配对码 "_s);
    const DataTransferState state = co_await waitForTransferAcceptance(target, *code, 120);
    // If this client went away during the wait the state is reject, so this check also covers that
    // case before members are used again.
    if (state != DataTransferState::idle)
        co_return false;
    logInfo(u"对方已接受配对码 "_s);
    try {
        // Drawn anew for each send; the receiver needs it to decrypt and finds it in the message.
        QByteArray iv(16, Qt::Uninitialized);
        QRandomGenerator::system()->generate(iv.begin(), iv.end());
        HttpRequest post(
            "POST", target.base.resolved(QUrl(u"/accept/"_s + QString::fromLatin1(QUrl::toPercentEncoding(*code)))));
        post.followRedirects = false;
        post.headers = { { "Content-Type", "application/json" } };
        post.body = QJsonDocument(transfercrypto::sealPayload(keys, plainText, iv)).toJson(QJsonDocument::Compact);
        co_await m_http->send(std::move(post));
        if (!self)
            co_return false;
        // The POST answers 200 either way; only the code's state tells whether it was taken.
        const std::optional<QJsonObject> answer = co_await getJson(
            target.base.resolved(QUrl(u"/codes/"_s + QString::fromLatin1(QUrl::toPercentEncoding(*code)))));
        co_return answer && answer->value(u"status"_s).toString() == u"success"_s;
    } catch (const std::exception& error) {
        logError(u"发送数据失败："_s + QString::fromUtf8(error.what()));
    }
    co_return false;
}

// Sets no friendly name: the constructors of TransferReceiver and TransferClient draw a random one
// when it is empty.
TransferDeviceInfo ownTransferDeviceInfo()
{
    TransferDeviceInfo info;
    info.clientVersion = QString::fromLatin1(buildinfo::version);
    info.buildNumber = QString::fromLatin1(buildinfo::buildNumber);
    return info;
}

// Starts receiving as soon as the model exists. The environment variable replaces the address
// search; with an unreadable value, or no suitable interface, the address is null and the receiver
// does not start.
ReceiveDataModel::ReceiveDataModel(QObject* parent)
    : QObject(parent)
{
    const QString forced = qEnvironmentVariable("TOLVANE_TRANSFER_ADDRESS");
    const QHostAddress address = forced.isEmpty() ? lanAddress() : QHostAddress(forced);
    m_receiver = std::make_unique<TransferReceiver>(ownTransferDeviceInfo(), address, [this](const QString& payload) {
        if (payload.startsWith(u'{') && payload.endsWith(u'}'))
            Q_EMIT received(payload);
    });
    connect(m_receiver.get(), &TransferReceiver::changed, this, &ReceiveDataModel::changed);
    connect(m_receiver.get(), &TransferReceiver::peerJoined, this, [this] {
        // One text toast replaced in place: a peer that asks again and again shows it once.
        if (m_toasts)
            m_toasts->showTextToast(QCoreApplication::translate("DeviceTransfer", "A new device has joined"));
    });
    connect(m_receiver.get(), &TransferReceiver::receiveFailed, this, [this] {
        if (m_toasts)
            m_toasts->showFailureToast(QCoreApplication::translate("DeviceTransfer", "Failed"));
    });
    // Comes after the connections, so the changed signal of a successful start is passed on.
    m_receiver->start();
}

void ReceiveDataModel::setToasts(Toasts* toasts)
{
    if (m_toasts == toasts)
        return;
    m_toasts = toasts;
    Q_EMIT changed();
}

ReceiveDataModel::~ReceiveDataModel()
{
    // The page goes as soon as the payload is there, but the sender still asks
    // once whether it was taken: the receiver answers that for a little while.
    if (!m_receiver || !m_receiver->delivered() || !QCoreApplication::instance())
        return;
    // Ownership passes from the model to the application object, which deletes the receiver at
    // exit should the timer not have fired by then. The data callback still holds a pointer to
    // this model; it is not called again because receive() returns early once a payload was
    // delivered.
    TransferReceiver* lingering = m_receiver.release();
    lingering->disconnect(this);
    lingering->setParent(QCoreApplication::instance());
    QTimer::singleShot(lingering->lingerAfterDelivery, lingering, &QObject::deleteLater);
}

// The authority is host and port only, which leaves out the key in the fragment.
QString ReceiveDataModel::addressText() const
{
    return serving() ? u"http://"_s + QUrl(qrText()).authority() : QString();
}

// Skips the three characters of the marker, so text ending in "#k=AbC" gives "AbC". Empty when
// there is no marker.
QString ReceiveDataModel::keyText() const
{
    const QString text = qrText();
    const qsizetype at = text.indexOf(u"#k="_s);
    return at < 0 ? QString() : text.mid(at + 3);
}

// Takes the first private IPv4 address of an interface that is up and not loopback, in the order
// the system lists them. With several networks that need not be the one the sender is on. A null
// address means none was found, and start() then answers false.
QHostAddress ReceiveDataModel::lanAddress()
{
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        if (!(face.flags() & QNetworkInterface::IsUp) || (face.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : face.addressEntries()) {
            if (isPrivateIpv4(entry.ip()))
                return entry.ip();
        }
    }
    return {};
}
