// The device transfer: the cipher and key derivation against published
// vectors, and a receiver and a sender in this process on 127.0.0.1, with a
// second peer on 127.0.0.2 speaking raw HTTP.

#include "accounts/DeviceTransfer.h"

#include "support/TestLog.h"
#include "support/TestTask.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// In counter mode, encrypting and decrypting are the same operation, so one function must turn the
// plain text into the cipher text and back. The 64 bytes are four blocks, and the counter ends in
// feff, so the second block needs ff00: the step must carry into the next byte.
TEST(TransferCrypto, AesCtrMatchesTheNistVectorsBothWays)
{
    // SP 800-38A F.5.5 and F.5.6, CTR-AES256.
    const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const QByteArray counter = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                 "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const QByteArray cipher = hex("601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
                                  "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6");
    EXPECT_EQ(transfercrypto::aes256Ctr(key, counter, plain).toHex(), cipher.toHex());
    EXPECT_EQ(transfercrypto::aes256Ctr(key, counter, cipher).toHex(), plain.toHex());
    // A 16-byte key is a valid AES-128 key, but it must throw here rather than quietly select a
    // weaker cipher.
    EXPECT_THROW(transfercrypto::aes256Ctr(key.left(16), counter, plain), std::invalid_argument);
}

// 42 bytes are more than one SHA-256 output of 32, so the expansion has to run a second round and
// cut it to 10 bytes. The second vector repeats this with an empty salt and empty info.
TEST(TransferCrypto, HkdfMatchesTheRfcVectors)
{
    // RFC 5869 A.1 and A.3.
    EXPECT_EQ(transfercrypto::hkdfSha256(hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"),
                  hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42)
                  .toHex(),
        QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
    EXPECT_EQ(transfercrypto::hkdfSha256(hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"), {}, {}, 42).toHex(),
        QByteArray("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));
}

TEST(TransferCrypto, PaddingAndSealingRefuseWhatWasChanged)
{
    // Input that already fills its block gets a whole extra block, 16 bytes becoming 32. Otherwise
    // unpadding could not tell data from padding.
    EXPECT_EQ(transfercrypto::pkcs7Pad(QByteArray(16, 'a')).size(), 32);
    EXPECT_EQ(transfercrypto::pkcs7Unpad(transfercrypto::pkcs7Pad("abc")), QByteArray("abc"));
    // The last byte claims two padding bytes, but the one before it is 1, not 2. Unpadding has to
    // check each padding byte, not just read the last one.
    EXPECT_FALSE(transfercrypto::pkcs7Unpad(QByteArray(15, '\1') + '\2'));
    const auto keys = transfercrypto::sessionKeys(QByteArray(16, 'k'), u"code"_s);
    EXPECT_EQ(keys.check.size(), 6);
    const QJsonObject sealed = transfercrypto::sealPayload(keys, "{\"a\":1}", QByteArray(16, 'i'));
    EXPECT_EQ(transfercrypto::openPayload(keys, sealed), QByteArray("{\"a\":1}"));
    // A missing mac must count as a failure, never as a payload that needs no check.
    QJsonObject withoutMac = sealed;
    withoutMac.remove(u"mac"_s);
    EXPECT_FALSE(transfercrypto::openPayload(keys, withoutMac));
    // The keys depend on the code as well as the secret, so what was sealed for one code does not
    // open under another, even between the same two devices.
    EXPECT_FALSE(transfercrypto::openPayload(transfercrypto::sessionKeys(QByteArray(16, 'k'), u"other"_s), sealed));
}

TEST(TransferTarget, OnlyAPrivateLiteralAddressWithPortAndSecretIsATarget)
{
    // The 22 characters after k= are unpadded base64, which decodes to 16 bytes, the size checked
    // below.
    const QString secret = u"#k=AAECAwQFBgcICQoLDA0ODw"_s;
    const auto good = parseTransferTarget(u"http://192.168.1.20:8080/"_s + secret);
    ASSERT_TRUE(good);
    // The display text leaves the secret out.
    EXPECT_EQ(good->display, u"192.168.1.20:8080"_s);
    EXPECT_EQ(good->secret.size(), 16);
    // Each entry breaks one rule, in order: no port, https, a public address, loopback, a host
    // name, a path, a user name, a query, no secret, a secret of the wrong length, and an address
    // not written as four numbers.
    for (const QString& bad : { u"http://192.168.1.20/"_s + secret, u"https://192.168.1.20:80/"_s + secret,
             u"http://8.8.8.8:80/"_s + secret, u"http://127.0.0.1:80/"_s + secret, u"http://nas.local:80/"_s + secret,
             u"http://192.168.1.20:80/x"_s + secret, u"http://u@192.168.1.20:80/"_s + secret,
             u"http://192.168.1.20:80/?a=1"_s + secret, u"http://192.168.1.20:80/"_s,
             u"http://192.168.1.20:80/#k=short"_s, u"http://10.1:80/"_s + secret })
        EXPECT_FALSE(parseTransferTarget(bad)) << bad.toStdString();
    // The second argument admits loopback addresses. The fixture below depends on it, since its
    // receiver listens on 127.0.0.1.
    EXPECT_TRUE(parseTransferTarget(u"http://127.0.0.1:80/"_s + secret, true));
}

// The build number is the one value the tests vary: a sender with a lower build than the receiver
// is turned away.
TransferDeviceInfo device(const QString& build)
{
    TransferDeviceInfo info;
    info.clientVersion = u"1.0.0"_s;
    info.buildNumber = build;
    return info;
}

// A raw request from another loopback address: the second device of a test.
QByteArray rawRequest(const QByteArray& method, quint16 port, const QByteArray& path, const QByteArray& body = {},
    const QString& from = u"127.0.0.2"_s)
{
    QTcpSocket socket;
    // Binding before connecting fixes the source address, which is how the receiver tells one peer
    // from another on the same machine.
    if (!socket.bind(QHostAddress(from)))
        return "bind failed";
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return "no connection";
    // The length is sent even for an empty body, and the connection is asked to close so that the
    // end of the answer shows as a disconnect.
    socket.write(method + ' ' + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    // The loop goes on after the disconnect while bytes are still buffered, and gives up after
    // five seconds with whatever has arrived, possibly nothing.
    while (
        (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) && !clock.hasExpired(5000)) {
        // Waiting on this socket does not run the receiver, which lives in the same process. When
        // 100 ms pass without data, the event loop gets a turn so that the receiver can read the
        // request and answer.
        if (!socket.waitForReadyRead(100))
            QCoreApplication::processEvents();
        answer += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
    }
    return answer;
}

// A peer that keeps its connection: pipelined requests, or one at a time.
class PeerConnection
{
public:
    PeerConnection(quint16 port, const QString& from)
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(socket.bind(QHostAddress(from)));
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket.waitForConnected(3000));
    }
    // Sends the requests at once and reads their answers' bodies (JSON, with a length).
    QList<QByteArray> get(const QList<QByteArray>& paths)
    {
        // All requests go out in one write, before any answer is read. No Connection header is
        // sent, so HTTP/1.1 keeps the connection open for the next call.
        QByteArray requests;
        for (const QByteArray& path : paths)
            requests += "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
        socket.write(requests);
        QList<QByteArray> bodies;
        waitUntil([&] {
            input += socket.readAll();
            // One read may bring several answers or part of one, so this loop takes out every
            // complete answer and leaves the rest in the buffer for the next pass.
            while (true) {
                const qsizetype headEnd = input.indexOf("\r\n\r\n");
                const qsizetype lengthAt = input.indexOf("Content-Length: ");
                if (headEnd < 0 || lengthAt < 0 || lengthAt > headEnd)
                    break;
                // The header name with its colon and space is 16 characters. With the header at 30
                // and its line ending at 48, the value starts at 46 and is 48 - 30 - 16 = 2
                // characters long.
                const qsizetype length
                    = input.mid(lengthAt + 16, input.indexOf("\r\n", lengthAt) - lengthAt - 16).toInt();
                // The head has arrived but the body has not: nothing is removed, and the same
                // answer is parsed again once more bytes are there.
                if (input.size() < headEnd + 4 + length)
                    break;
                bodies.append(input.mid(headEnd + 4, length));
                // Removing the answer puts the next one at the start of the buffer, which the
                // searches above rely on.
                input.remove(0, headEnd + 4 + length);
            }
            // A closed connection also ends the wait, so the list can be shorter than the list of
            // paths. Callers that need every answer check its size.
            return bodies.size() == paths.size() || socket.state() != QAbstractSocket::ConnectedState;
        });
        return bodies;
    }
    QByteArray get(const QByteArray& path)
    {
        const QList<QByteArray> bodies = get(QList<QByteArray> { path });
        return bodies.isEmpty() ? QByteArray() : bodies.first();
    }
    QTcpSocket socket;
    QByteArray input;
};

// Broken JSON, a missing name or a value that is not a string all give an empty string, so a bad
// answer fails the caller's comparison.
QString field(const QByteArray& json, const QString& name)
{
    return QJsonDocument::fromJson(json).object().value(name).toString();
}

// The query a sender's poll carries.
QByteArray pollPath(const QString& code, const QByteArray& name = "Mallory")
{
    // The build matches the receiver's, so these polls are not refused for their version. The name
    // goes into the query unescaped and has to be plain URL characters.
    return "/codes/" + code.toLatin1() + "?clientName=Tolvane&clientVersion=1&buildNumber=100&friendlyName=" + name;
}

// The receiver and the sender share one event loop and one secret. SetUp takes the target from the
// receiver's own link, and whatever the receiver imports lands in the received list, which is how
// the tests judge delivery: a refused post can still be answered with status 200.
class TransferEnds : public testing::Test
{
protected:
    void SetUp() override
    {
        receiver = std::make_unique<TransferReceiver>(
            device(u"100"_s), QHostAddress::LocalHost, [this](const QString& payload) { received.append(payload); });
        // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
        // the target without checking it.
        ASSERT_TRUE(receiver->start());
        target = parseTransferTarget(receiver->receiverUrlText(), true);
        ASSERT_TRUE(target);
        // A short poll interval keeps the tests fast, as the sender learns of the user's answer by
        // polling.
        sender.pollInterval = 20ms;
    }

    // Runs the send while the receiver's user answers with `answer` once asked.
    bool send(const QByteArray& payload, const std::function<void()>& answer)
    {
        // Connected before the send starts, because the request comes up while the send is
        // running. The signal also fires for other changes, so the answer is given only while a
        // request is pending.
        QObject::connect(receiver.get(), &TransferReceiver::changed, receiver.get(), [this, answer] {
            if (receiver->hasPending())
                answer();
        });
        return runTask(sender.sendTransferData(*target, payload));
    }

    // A code of the sender on 127.0.0.1 that the receiver's user accepted.
    QString acceptedCode()
    {
        const std::optional<QString> code = runTask(sender.requestPairingCode(*target));
        EXPECT_TRUE(code);
        // The connection is kept so that it can be removed below. Left in place, it would accept
        // every later request too and spoil the tests that count or withhold requests.
        const QMetaObject::Connection accepting
            = QObject::connect(receiver.get(), &TransferReceiver::changed, receiver.get(), [this] {
                  if (receiver->hasPending())
                      receiver->acceptTransfer();
              });
        // An accepted wait ends in the idle state. The empty fallback keeps a failed pairing,
        // already reported above, from dereferencing an empty optional.
        EXPECT_EQ(
            runTask(sender.waitForTransferAcceptance(*target, code.value_or(QString()), 5)), DataTransferState::idle);
        QObject::disconnect(accepting);
        return code.value_or(QString());
    }

    // Builds the body a genuine sender would post, using the real secret and the given code, so a
    // test can deliver it over a raw connection.
    QByteArray sealed(const QString& code, const QByteArray& payload) const
    {
        const auto keys = transfercrypto::sessionKeys(target->secret, code);
        return QJsonDocument(transfercrypto::sealPayload(keys, payload, QByteArray(16, 'v')))
            .toJson(QJsonDocument::Compact);
    }

    // Held by pointer so that a test can destroy the receiver in the middle of a transfer.
    std::unique_ptr<TransferReceiver> receiver;
    TransferClient sender { device(u"100"_s) };
    std::optional<TransferTarget> target;
    QStringList received;
};

TEST_F(TransferEnds, AnAcceptedSendArrivesOnceWithTheSameCheckOnBothScreens)
{
    const TransferProbeResult probe = runTask(sender.probeTransferTarget(*target));
    EXPECT_FALSE(probe.state);
    EXPECT_EQ(probe.peerName, receiver->deviceInfo().friendlyName);
    QString receiverCheck;
    EXPECT_TRUE(send("{\"servers\":[]}", [this, &receiverCheck] {
        // Read before accepting, while the request it belongs to is still pending.
        receiverCheck = receiver->pendingCheck();
        receiver->acceptTransfer();
    }));
    // Comparing the whole list also shows that the payload was delivered once, not twice.
    EXPECT_EQ(received, QStringList { u"{\"servers\":[]}"_s });
    EXPECT_EQ(receiverCheck, sender.check());
    EXPECT_EQ(sender.remainingPolls(), 0);
}

TEST_F(TransferEnds, ARejectedOrUnknownCodeDeliversNothing)
{
    EXPECT_FALSE(send("{}", [this] { receiver->rejectTransfer(); }));
    EXPECT_TRUE(received.isEmpty());
    const QByteArray unknown = rawRequest("GET", receiver->port(), "/codes/not-a-code");
    EXPECT_TRUE(unknown.contains("\"status\":\"reject\"")) << unknown.toStdString();
    // A post for an unknown code is answered like any other, so the empty list below is the real
    // proof that nothing was imported.
    EXPECT_TRUE(rawRequest("POST", receiver->port(), "/accept/not-a-code", "{}").startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(TransferEnds, ASenderWithAnotherSecretIsRefusedAndNothingIsImported)
{
    // Only the sender's copy of the secret changes. Even a user who accepts must not get this
    // payload imported, since the two sides derive different keys.
    target->secret = QByteArray(16, 'x');
    EXPECT_FALSE(send("{}", [this] { receiver->acceptTransfer(); }));
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(TransferEnds, ATamperedReplayedOrForeignPostIsRefused)
{
    // An accepted code of this sender, sealed properly.
    const std::optional<QString> code = runTask(sender.requestPairingCode(*target));
    ASSERT_TRUE(code);
    QObject::connect(receiver.get(), &TransferReceiver::changed, receiver.get(), [this] {
        if (receiver->hasPending())
            receiver->acceptTransfer();
    });
    ASSERT_EQ(runTask(sender.waitForTransferAcceptance(*target, *code, 5)), DataTransferState::idle);
    const auto keys = transfercrypto::sessionKeys(target->secret, *code);
    QJsonObject sealed = transfercrypto::sealPayload(keys, "{\"servers\":[]}", QByteArray(16, 'v'));
    // Serialised before the object is altered below, so this stays the valid body for the foreign
    // post and the replay.
    const QByteArray body = QJsonDocument(sealed).toJson(QJsonDocument::Compact);

    // Another device cannot post for it.
    rawRequest("POST", receiver->port(), "/accept/" + code->toLatin1(), body);
    EXPECT_TRUE(received.isEmpty());

    // One flipped bit of the cipher text: refused, and the code is spent.
    QByteArray data = QByteArray::fromBase64(sealed.value(u"data"_s).toString().toLatin1());
    // The bit is flipped in the decoded bytes and encoded again, so the body remains valid JSON
    // and base64 and has to be refused for its content.
    data[3] = char(data[3] ^ 0x01);
    sealed.insert(u"data"_s, QString::fromLatin1(data.toBase64()));
    const QByteArray path = "/accept/" + code->toLatin1();
    const QByteArray tampered = QJsonDocument(sealed).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(rawRequest("POST", receiver->port(), path, tampered, u"127.0.0.1"_s).startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(received.isEmpty());
    const QByteArray state = rawRequest("GET", receiver->port(), "/codes/" + code->toLatin1(), {}, u"127.0.0.1"_s);
    EXPECT_TRUE(state.contains("\"status\":\"reject\"")) << state.toStdString();
    // The untouched body, replayed afterwards, finds the code taken.
    rawRequest("POST", receiver->port(), path, body, u"127.0.0.1"_s);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(TransferEnds, ASecondPeerPollingWhileOneWaitsIsRefused)
{
    const std::optional<QString> first = runTask(sender.requestPairingCode(*target));
    ASSERT_TRUE(first);
    // The first poll raises the request; the test answers later.
    EXPECT_EQ(runTask(sender.waitForTransferAcceptance(*target, *first, 0)), DataTransferState::reject);
    // The sender's wait has run out, yet the request must stay on screen for the user to answer.
    ASSERT_TRUE(receiver->hasPending());

    const QByteArray issued = rawRequest("GET", receiver->port(), "/codes");
    const QByteArray secondCode = QJsonDocument::fromJson(issued.mid(issued.indexOf("\r\n\r\n") + 4))
                                      .object()
                                      .value(u"code"_s)
                                      .toString()
                                      .toLatin1();
    ASSERT_FALSE(secondCode.isEmpty()) << issued.toStdString();
    const QByteArray polled = rawRequest("GET", receiver->port(),
        "/codes/" + secondCode + "?clientName=Tolvane&clientVersion=1&buildNumber=100&friendlyName=Eve");
    EXPECT_TRUE(polled.contains("\"status\":\"reject\"")) << polled.toStdString();
    EXPECT_NE(receiver->pendingPeerName(), u"Eve"_s);
    // The first peer's code still waits for its answer.
    receiver->acceptTransfer();
    // A second wait on the same code picks up the answer given after the first one ended.
    EXPECT_EQ(runTask(sender.waitForTransferAcceptance(*target, *first, 1)), DataTransferState::idle);
}

TEST_F(TransferEnds, AnOlderSenderIsRefusedWithoutAskingAndItsProbeSaysSo)
{
    // One build below the receiver's 100. It still draws a code, and the refusal comes with its
    // poll, before the user is shown anything.
    TransferClient older(device(u"99"_s));
    EXPECT_EQ(runTask(older.probeTransferTarget(*target)).state, DataTransferState::lowVersion);
    const std::optional<QString> code = runTask(older.requestPairingCode(*target));
    ASSERT_TRUE(code);
    EXPECT_EQ(runTask(older.waitForTransferAcceptance(*target, *code, 3)), DataTransferState::reject);
    EXPECT_FALSE(receiver->hasPending());
}

} // namespace

namespace {

TEST_F(TransferEnds, ClosingThePageWhileASlowSenderPostsLeavesTheReceiverAlone)
{
    // The checks below read the log, so it must be running, but another test in the same program
    // may have started it already.
    if (!isLoggingInitialised())
        initLogging(false);
    const QString code = acceptedCode();
    // The accepted sender starts its body and then takes its time.
    QTcpSocket slow;
    // Bound to the address the code was accepted for, since a post from another address would be
    // refused.
    ASSERT_TRUE(slow.bind(QHostAddress::LocalHost));
    slow.connectToHost(QHostAddress::LocalHost, receiver->port());
    ASSERT_TRUE(slow.waitForConnected(3000));
    // 5000 bytes are announced and 5 are sent, which leaves the receiver waiting for the rest of
    // the body.
    slow.write("POST /accept/" + code.toLatin1() + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n{\"i\":");
    PeerConnection poller(receiver->port(), u"127.0.0.1"_s);
    // Taken: the receiver now reads its body.
    ASSERT_TRUE(waitUntil([&] { return field(poller.get("/codes/" + code.toLatin1()), u"status"_s) == u"reject"_s; }));

    // Taken just before the receiver is destroyed, so the checks see only what the closing logs.
    const LogMark mark;
    receiver.reset();
    // The first message says that the receiving page was closed and takes no more data, the second
    // that receiving failed. Closing the page must be logged as the former.
    EXPECT_TRUE(waitUntil([&] { return mark.since().contains(u"接收页已关闭，不再接收数据"_s); }));
    EXPECT_FALSE(mark.since().contains(u"接收数据失败"_s));
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(TransferEnds, AFloodOfCodesFromManyAddressesDropsTheOldestAndKeepsTheAcceptedOne)
{
    // This code is older than every code of the flood, so dropping by age alone would remove it
    // first. It has to survive because it was accepted.
    const QString code = acceptedCode();
    // 51 addresses drawing 20 codes each: more than the table holds.
    QList<QByteArray> firstCodes;
    QList<QByteArray> lastCodes;
    for (int peer = 10; peer < 61; ++peer) {
        PeerConnection flood(receiver->port(), u"127.0.0."_s + QString::number(peer));
        const QList<QByteArray> answers = flood.get(QList<QByteArray>(20, "/codes"));
        ASSERT_EQ(answers.size(), 20) << peer;
        firstCodes.append(field(answers.first(), u"code"_s).toLatin1());
        lastCodes.append(field(answers.last(), u"code"_s).toLatin1());
        ASSERT_FALSE(lastCodes.last().isEmpty()) << peer;
    }
    // The oldest waiting code made room; the newest still waits.
    PeerConnection firstPeer(receiver->port(), u"127.0.0.10"_s);
    // Each code is polled from the address that drew it, so the answer reflects the code's own
    // state and not a foreign caller.
    EXPECT_EQ(field(firstPeer.get("/codes/" + firstCodes.first()), u"status"_s), u"reject"_s);
    PeerConnection lastPeer(receiver->port(), u"127.0.0.60"_s);
    EXPECT_EQ(field(lastPeer.get("/codes/" + lastCodes.last()), u"status"_s), u"waiting"_s);

    // The accepted sender's payload still arrives.
    EXPECT_TRUE(rawRequest(
        "POST", receiver->port(), "/accept/" + code.toLatin1(), sealed(code, "{\"servers\":[]}"), u"127.0.0.1"_s)
                    .startsWith("HTTP/1.1 200"));
    EXPECT_EQ(received, QStringList { u"{\"servers\":[]}"_s });
}

TEST_F(TransferEnds, NoOtherSenderIsAskedAboutWhileAnAcceptedPayloadIsDue)
{
    const QString code = acceptedCode();
    int asked = 0;
    // Connected after the first code was accepted, so that request is not counted. Each signal
    // adds one if a request is on screen at that moment.
    QObject::connect(
        receiver.get(), &TransferReceiver::changed, receiver.get(), [&] { asked += receiver->hasPending(); });
    PeerConnection other(receiver->port(), u"127.0.0.2"_s);
    const QString otherCode = field(other.get("/codes"), u"code"_s);
    ASSERT_FALSE(otherCode.isEmpty());
    // It waits its turn rather than being refused or put on screen.
    EXPECT_EQ(field(other.get(pollPath(otherCode)), u"status"_s), u"waiting"_s);
    EXPECT_FALSE(receiver->hasPending());
    EXPECT_EQ(asked, 0);

    rawRequest("POST", receiver->port(), "/accept/" + code.toLatin1(), sealed(code, "{}"), u"127.0.0.1"_s);
    EXPECT_EQ(received, QStringList { u"{}"_s });
    // One payload a session: the other sender is told no, still without asking.
    EXPECT_EQ(field(other.get(pollPath(otherCode)), u"status"_s), u"reject"_s);
    EXPECT_EQ(asked, 0);
}

TEST_F(TransferEnds, TheRequestIsWithdrawnOnceItsSenderIsGoneAndAskedAgainIfItReturns)
{
    for (const bool closes : { true, false }) {
        SCOPED_TRACE(closes ? "its connection closes" : "its polls stop");
        // Each round leaves one cause that can act in time. With 60 s of allowed silence, only the
        // closed connection can withdraw the request; in the other round the connection stays open
        // and 300 ms without a poll must do it.
        receiver->senderSilence = closes ? 60s : 300ms;
        receiver->senderGoneGrace = 100ms;
        auto gone = std::make_unique<PeerConnection>(receiver->port(), u"127.0.0.2"_s);
        const QString code = field(gone->get("/codes"), u"code"_s);
        EXPECT_EQ(field(gone->get(pollPath(code)), u"status"_s), u"waiting"_s);
        ASSERT_TRUE(receiver->hasPending());
        if (closes)
            gone.reset();
        EXPECT_TRUE(waitUntil([&] { return !receiver->hasPending(); }));
        // The code still waits: a poll of it puts the request back on screen.
        PeerConnection back(receiver->port(), u"127.0.0.2"_s);
        EXPECT_EQ(field(back.get(pollPath(code)), u"status"_s), u"waiting"_s);
        EXPECT_TRUE(receiver->hasPending());
        // Rejecting clears the request for the next round. Accepting would leave a payload due,
        // and the next peer would be kept waiting without being shown.
        receiver->rejectTransfer();
    }
}

TEST_F(TransferEnds, ASenderPollingOnANewConnectionEachTimeStaysAsked)
{
    // Every poll below ends by closing its connection. The grace time has to outlast the gap until
    // the next poll, or the request would be withdrawn in between.
    receiver->senderGoneGrace = 3s;
    int changes = 0;
    QObject::connect(receiver.get(), &TransferReceiver::changed, receiver.get(), [&] { ++changes; });
    const QByteArray issued = rawRequest("GET", receiver->port(), "/codes");
    const QString code = field(issued.mid(issued.indexOf("\r\n\r\n") + 4), u"code"_s);
    for (int poll = 0; poll < 5; ++poll) {
        const QByteArray answer = rawRequest("GET", receiver->port(), pollPath(code));
        EXPECT_TRUE(answer.contains("\"status\":\"waiting\"")) << answer.toStdString();
        EXPECT_TRUE(receiver->hasPending());
    }
    // The first poll raises the request, and the other four must not make it vanish and reappear.
    EXPECT_EQ(changes, 1);
}

TEST_F(TransferEnds, TheSendersPageClosingWithdrawsItsRequest)
{
    auto leaving = std::make_unique<TransferClient>(device(u"100"_s));
    leaving->pollInterval = 20ms;
    const std::optional<QString> code = runTask(leaving->requestPairingCode(*target));
    ASSERT_TRUE(code);
    // Too long to run out during the test, so the withdrawal below has to come from the sender's
    // connection going away.
    receiver->senderSilence = 60s;
    // As the page's send does: it polls until answered or closed.
    QCoro::Task<DataTransferState> polling = leaving->waitForTransferAcceptance(*target, *code, 120);
    ASSERT_TRUE(waitUntil([&] { return receiver->hasPending(); }));
    // Destroying the client in mid-poll stands for the user closing the sending page.
    leaving.reset();
    EXPECT_TRUE(waitUntil([&] { return !receiver->hasPending(); }));
    // The poll itself is not awaited: a client destroyed in the middle of a
    // request takes that request with it, and its wait is never resumed.
    (void)polling;
}

} // namespace
