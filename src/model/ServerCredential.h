#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class ServerConfig;

// Result of an Audio Station login. Secret as a whole.
struct AudioStationLoginResult
{
    QString sid;
    std::optional<QString> did;

    bool operator==(const AudioStationLoginResult&) const = default;
    OrderedJson toJson() const;
    static AudioStationLoginResult fromJson(const QJsonObject& object);
};

// Result of a Navidrome login; subsonicSalt, subsonicToken and token are secrets.
struct NavidromeLoginResult
{
    QString id;
    bool isAdmin = false;
    QString name;
    QString subsonicSalt;
    QString subsonicToken;
    QString token;
    QString username;

    bool operator==(const NavidromeLoginResult&) const = default;
    OrderedJson toJson(bool withSecrets = true) const;
    static NavidromeLoginResult fromJson(const QJsonObject& object, bool secretsMayBeAbsent = false);
};

// One account of a server. password, otpCode, token, cookies and
// audioStationToken are secrets: the stored settings text leaves them out and
// the credential store keeps them.
class ServerCredential
{
public:
    ServerCredential() = default;
    explicit ServerCredential(QString username, QString password = {})
        : username(std::move(username))
        , password(std::move(password))
    {
    }
    // A copy is a new credential: it belongs to no server until it enters one.
    ServerCredential(const ServerCredential& other);
    // Assignment changes the data and keeps the server this credential belongs to.
    ServerCredential& operator=(const ServerCredential& other);

    QString username;
    QString password;
    std::optional<QString> qcId;
    std::optional<QString> otpCode;
    std::optional<QString> userId;
    std::optional<QString> token;
    std::optional<QString> cookies;
    std::optional<AudioStationLoginResult> audioStationToken;
    std::optional<NavidromeLoginResult> navidromeToken;

    ServerConfig* server() const { return m_server; }
    // Set once: a credential never moves to another server.
    void setServer(ServerConfig* server);

    // Same user name, QuickConnect id and one-time code; the given password (the
    // old one when none is given); no login results.
    ServerCredential withPassword(const std::optional<QString>& newPassword) const;

    OrderedJson toJson(bool withSecrets = true) const;
    static ServerCredential fromJson(const QJsonObject& object, bool secretsMayBeAbsent = false);

    // Data equality; the server reference is not compared.
    bool sameData(const ServerCredential& other) const;

private:
    ServerConfig* m_server = nullptr;
};
