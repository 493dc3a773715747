/*
 * Converts accounts and login results to and from JSON and defines how an account is copied and
 * compared. The withSecrets flag decides on output which keys are written at all, and
 * secretsMayBeAbsent lets the Navidrome reader accept text written without them. The back
 * reference to the server stays out of copying, assignment, comparison and JSON, since it says
 * where an object lives and is not part of its data.
 */
#include "model/ServerCredential.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson AudioStationLoginResult::toJson() const
{
    return OrderedJson::object({ { u"sid"_s, sid }, { u"did"_s, did } });
}

AudioStationLoginResult AudioStationLoginResult::fromJson(const QJsonObject& object)
{
    const JsonFields fields(object);
    return AudioStationLoginResult { fields.text(u"sid"_s), fields.optionalText(u"did"_s) };
}

OrderedJson NavidromeLoginResult::toJson(bool withSecrets) const
{
    OrderedJson json = OrderedJson::object({ { u"id"_s, id }, { u"isAdmin"_s, isAdmin }, { u"name"_s, name } });
    if (withSecrets) {
        json.insert(u"subsonicSalt"_s, subsonicSalt);
        json.insert(u"subsonicToken"_s, subsonicToken);
        json.insert(u"token"_s, token);
    }
    json.insert(u"username"_s, username);
    return json;
}

NavidromeLoginResult NavidromeLoginResult::fromJson(const QJsonObject& object, bool secretsMayBeAbsent)
{
    const JsonFields fields(object);
    // When secrets may be absent, a missing one is read as empty text through the fallback;
    // otherwise the key is read without a fallback.
    const auto secret
        = [&](const QString& key) { return secretsMayBeAbsent ? fields.text(key, QString()) : fields.text(key); };
    NavidromeLoginResult result;
    result.id = fields.text(u"id"_s);
    result.isAdmin = fields.boolean(u"isAdmin"_s);
    result.name = fields.text(u"name"_s);
    result.subsonicSalt = secret(u"subsonicSalt"_s);
    result.subsonicToken = secret(u"subsonicToken"_s);
    result.token = secret(u"token"_s);
    result.username = fields.text(u"username"_s);
    return result;
}

// m_server is left out on purpose and starts as null. A new data field has to be added here, in
// operator= and in sameData, or copies lose it without notice.
ServerCredential::ServerCredential(const ServerCredential& other)
    : username(other.username)
    , password(other.password)
    , qcId(other.qcId)
    , otpCode(other.otpCode)
    , userId(other.userId)
    , token(other.token)
    , cookies(other.cookies)
    , audioStationToken(other.audioStationToken)
    , navidromeToken(other.navidromeToken)
{
}

ServerCredential& ServerCredential::operator=(const ServerCredential& other)
{
    // Nothing needs copying when an object is assigned to itself.
    if (this == &other)
        return *this;
    username = other.username;
    password = other.password;
    qcId = other.qcId;
    otpCode = other.otpCode;
    userId = other.userId;
    token = other.token;
    cookies = other.cookies;
    audioStationToken = other.audioStationToken;
    navidromeToken = other.navidromeToken;
    return *this;
}

void ServerCredential::setServer(ServerConfig* server)
{
    // The first server that is not null stays, and later calls have no effect.
    if (!m_server)
        m_server = server;
}

ServerCredential ServerCredential::withPassword(const std::optional<QString>& newPassword) const
{
    // The test is on presence, not on content: an empty new password replaces the old one. userId,
    // token, cookies and both login results start absent in the copy because they are not carried
    // over.
    ServerCredential copy(username, newPassword ? *newPassword : password);
    copy.qcId = qcId;
    copy.otpCode = otpCode;
    return copy;
}

bool ServerCredential::sameData(const ServerCredential& other) const
{
    return username == other.username && password == other.password && qcId == other.qcId && otpCode == other.otpCode
        && userId == other.userId && token == other.token && cookies == other.cookies
        && audioStationToken == other.audioStationToken && navidromeToken == other.navidromeToken;
}

OrderedJson ServerCredential::toJson(bool withSecrets) const
{
    OrderedJson json = OrderedJson::object({ { u"username"_s, username } });
    if (withSecrets)
        json.insert(u"password"_s, password);
    json.insert(u"qcId"_s, qcId);
    json.insert(u"userId"_s, userId);
    if (withSecrets) {
        json.insert(u"otpCode"_s, otpCode);
        json.insert(u"token"_s, token);
        json.insert(u"cookies"_s, cookies);
    }
    // The Navidrome result is written in either form because its id, name and admin flag are not
    // secret; the flag is passed on so that it drops its own three secrets. The Audio Station
    // result is secret as a whole, so its key is left out entirely.
    json.insert(u"navidromeToken"_s, navidromeToken ? navidromeToken->toJson(withSecrets) : OrderedJson());
    if (withSecrets)
        json.insert(u"audioStationToken"_s, audioStationToken ? audioStationToken->toJson() : OrderedJson());
    return json;
}

ServerCredential ServerCredential::fromJson(const QJsonObject& object, bool secretsMayBeAbsent)
{
    const JsonFields fields(object);
    // A missing user name or password becomes empty text whatever the flag says. The flag matters
    // just for the Navidrome result below, as the other secrets are optional anyway.
    ServerCredential credential(fields.text(u"username"_s, QString()), fields.text(u"password"_s, QString()));
    credential.qcId = fields.optionalText(u"qcId"_s);
    credential.userId = fields.optionalText(u"userId"_s);
    credential.otpCode = fields.optionalText(u"otpCode"_s);
    credential.token = fields.optionalText(u"token"_s);
    credential.cookies = fields.optionalText(u"cookies"_s);
    if (const auto navidrome = fields.optionalObject(u"navidromeToken"_s))
        credential.navidromeToken = NavidromeLoginResult::fromJson(*navidrome, secretsMayBeAbsent);
    if (const auto audioStation = fields.optionalObject(u"audioStationToken"_s))
        credential.audioStationToken = AudioStationLoginResult::fromJson(*audioStation);
    return credential;
}
