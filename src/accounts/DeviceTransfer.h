#pragma once

#include "core/Enums.h"
#include "shell/Toasts.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class HttpServer;
struct HttpServerRequest;
struct HttpServerResponse;

// The cipher and key derivation of the device transfer.
namespace transfercrypto {

// AES-256 in counter mode (the IV is the first counter block, counted up as a
// big-endian number); the same call encrypts and decrypts. Throws on a key
// that is not 32 bytes or an IV that is not 16.
QByteArray aes256Ctr(const QByteArray& key, const QByteArray& iv, const QByteArray& data);
QByteArray pkcs7Pad(const QByteArray& data);
// None on a bad padding.
std::optional<QByteArray> pkcs7Unpad(const QByteArray& data);
QByteArray hkdfSha256(const QByteArray& secret, const QByteArray& salt, const QByteArray& info, int length);

// What both ends derive from the session secret and the pairing code.
struct SessionKeys
{
    QByteArray cipherKey;
    QByteArray macKey;
    // Six digits both screens show, so the users see they paired with each other.
    QString check;
};
SessionKeys sessionKeys(const QByteArray& secret, const QString& code);

// The posted body: "i" and "data" in Base64, and "mac" over IV and cipher text.
QJsonObject sealPayload(const SessionKeys& keys, const QByteArray& plainText, const QByteArray& iv);
// None when the mac is missing or wrong, or the cipher text does not open.
std::optional<QByteArray> openPayload(const SessionKeys& keys, const QJsonObject& message);

} // namespace transfercrypto

// The identity a device shows its peer.
struct TransferDeviceInfo
{
    QString clientName = QStringLiteral("Tolvane");
    QString clientVersion;
    QString buildNumber;
    QString friendlyName;
    int settingsVersion = 1;
    int dbVersion = 19;

    QJsonObject toJson() const;
    static std::optional<TransferDeviceInfo> fromJson(const QJsonObject& object);
};

// A random pair of common English words in PascalCase.
QString newFriendlyName();
// This program's identity, without a friendly name yet.
TransferDeviceInfo ownTransferDeviceInfo();

// The receiving side: a small HTTP server on one address, the pairing codes it
// issued and the one sender waiting for the user's consent. The QR text carries
// a secret of this session in its fragment, which never travels over the
// network; the payload's keys come from it and the pairing code.
class TransferReceiver : public QObject
{
    Q_OBJECT
public:
    using OnData = std::function<void(const QString& payload)>;
    TransferReceiver(TransferDeviceInfo own, QHostAddress bindAddress, OnData onData, QObject* parent = nullptr);
    ~TransferReceiver() override;

    bool start();
    void stop();
    bool isServing() const;
    quint16 port() const;
    // "http://address:port/#k=<secret>": what the QR code holds.
    QString receiverUrlText() const;
    const TransferDeviceInfo& deviceInfo() const { return m_own; }

    bool hasPending() const { return !m_pendingCode.isEmpty(); }
    QString pendingPeerName() const { return m_pendingPeerName; }
    // The check digits of the pending request.
    QString pendingCheck() const;
    void acceptTransfer();
    void rejectTransfer();

    // A payload arrived; the receiver then issues no further code.
    bool delivered() const { return m_delivered; }

    std::chrono::milliseconds consentTimeout { 100000 };
    // How long a delivered receiver outlives its page, for the sender's last poll.
    std::chrono::milliseconds lingerAfterDelivery { 15000 };
    std::chrono::milliseconds codeLifetime { 10 * 60 * 1000 };
    // The sender of the request on screen polls every second: a longer silence,
    // or its connection closing without a poll on another within the grace,
    // means its page or program is gone, and the request is withdrawn.
    std::chrono::milliseconds senderSilence { 10000 };
    std::chrono::milliseconds senderGoneGrace { 2000 };
    int codesPerPeer = 20;
    // A full table makes room by dropping its oldest codes that nobody waits on.
    int maxCodes = 1000;
    static constexpr qint64 maxBodyBytes = 1024 * 1024;

Q_SIGNALS:
    void changed();
    void peerJoined();
    void receiveFailed();

private:
    struct Code
    {
        DataTransferState state = DataTransferState::waiting;
        QHostAddress peer;
        // Since it was issued; since it was accepted once it is.
        QElapsedTimer age;
        quint64 serial = 0;
    };
    QCoro::Task<HttpServerResponse> handle(std::shared_ptr<HttpServerRequest> request);
    HttpServerResponse issueCode(const QHostAddress& peer);
    HttpServerResponse poll(const QString& code, const HttpServerRequest& request);
    QCoro::Task<HttpServerResponse> receive(QString code, std::shared_ptr<HttpServerRequest> request);
    DataTransferState stateOf(const QString& code);
    void endPending(DataTransferState state);
    // An accepted code whose payload is still to come, or arriving.
    bool awaitsPayload();
    bool dropOldestCode();
    void watchPendingSender(const HttpServerRequest& request);

    TransferDeviceInfo m_own;
    QHostAddress m_bindAddress;
    OnData m_onData;
    QByteArray m_secret;
    std::unique_ptr<HttpServer> m_server;
    QHash<QString, Code> m_codes;
    QString m_pendingCode;
    QString m_pendingPeerName;
    QTimer m_consentTimer;
    QTimer m_senderSilence;
    QMetaObject::Connection m_senderWatch;
    QString m_acceptedCode;
    quint64 m_nextSerial = 0;
    bool m_delivered = false;
};

// The sender's view of a receiver's address.
struct TransferTarget
{
    QUrl base;
    QByteArray secret;
    // "host:port", shown before Send.
    QString display;
};
// A QR text or typed address of a receiver: http, a literal private IPv4
// address (loopback only when allowed, for tests), an explicit port, no path,
// query or user, and the session secret in the fragment. None otherwise.
std::optional<TransferTarget> parseTransferTarget(const QString& text, bool allowLoopback = false);

struct TransferProbeResult
{
    std::optional<DataTransferState> state;
    QString peerName;
};

// The sending side.
class TransferClient : public QObject
{
    Q_OBJECT
public:
    explicit TransferClient(TransferDeviceInfo own, QObject* parent = nullptr);
    ~TransferClient() override;

    int remainingPolls() const { return m_remainingPolls; }
    const TransferDeviceInfo& deviceInfo() const { return m_own; }

    QCoro::Task<TransferProbeResult> probeTransferTarget(TransferTarget target);
    QCoro::Task<std::optional<QString>> requestPairingCode(TransferTarget target);
    QCoro::Task<DataTransferState> waitForTransferAcceptance(TransferTarget target, QString code, int tries);
    // The whole send: code, consent, sealed POST, and one poll that must read success.
    QCoro::Task<bool> sendTransferData(TransferTarget target, QByteArray plainText);
    // Shown while the sender waits, to compare with the receiver's screen.
    QString check() const { return m_check; }

    std::chrono::milliseconds pollInterval { 1000 };

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<std::optional<QJsonObject>> getJson(QUrl url);
    void setRemainingPolls(int polls);

    TransferDeviceInfo m_own;
    std::unique_ptr<HttpClient> m_http;
    int m_remainingPolls = 0;
    QString m_check;
};

// The receive page's side: a receiver on this device's LAN address (the
// environment's TOLVANE_TRANSFER_ADDRESS in its place, for tests), its address
// text and QR text, and the consent request it raises.
class ReceiveDataModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool serving READ serving NOTIFY changed)
    Q_PROPERTY(QString qrText READ qrText NOTIFY changed)
    // The address shown under the code: host and port, without the secret.
    Q_PROPERTY(QString addressText READ addressText NOTIFY changed)
    // The secret for a typed address, in short groups.
    Q_PROPERTY(QString keyText READ keyText NOTIFY changed)
    Q_PROPERTY(QString friendlyName READ friendlyName CONSTANT)
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    Q_PROPERTY(QString pendingPeerName READ pendingPeerName NOTIFY changed)
    Q_PROPERTY(QString check READ check NOTIFY changed)
    // Where a peer's arrival and a failed receipt are told.
    Q_PROPERTY(Toasts* toasts READ toasts WRITE setToasts NOTIFY changed)
public:
    explicit ReceiveDataModel(QObject* parent = nullptr);
    ~ReceiveDataModel() override;

    bool serving() const { return m_receiver->isServing(); }
    QString qrText() const { return m_receiver->receiverUrlText(); }
    QString addressText() const;
    QString keyText() const;
    QString friendlyName() const { return m_receiver->deviceInfo().friendlyName; }
    bool pending() const { return m_receiver->hasPending(); }
    QString pendingPeerName() const { return m_receiver->pendingPeerName(); }
    QString check() const { return m_receiver->pendingCheck(); }
    TransferReceiver* receiver() const { return m_receiver.get(); }
    Toasts* toasts() const { return m_toasts; }
    void setToasts(Toasts* toasts);

    Q_INVOKABLE void accept() { m_receiver->acceptTransfer(); }
    Q_INVOKABLE void reject() { m_receiver->rejectTransfer(); }

    // The first private IPv4 address of an interface that is up, or none.
    static QHostAddress lanAddress();

Q_SIGNALS:
    void changed();
    // A payload arrived: an object's JSON text.
    void received(const QString& payload);

private:
    std::unique_ptr<TransferReceiver> m_receiver;
    QPointer<Toasts> m_toasts;
};
