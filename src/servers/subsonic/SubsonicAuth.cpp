#include "servers/subsonic/SubsonicAuth.h"

#include "servers/MusicServerClient.h"

#include "core/Helpers.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "model/ServerCredential.h"
#include "servers/subsonic/SubsonicProtocol.h"

using namespace Qt::StringLiterals;

namespace {

QString clientNameOf(const ServerCredential& credential)
{
    const ServerConfig* server = credential.server();
    const MusicServerSettings* registry = server ? server->registry() : nullptr;
    return registry ? registry->clientName : QString();
}

} // namespace

HttpQuery subsonicAuthParams(const ServerCredential& credential, bool legacy)
{
    const QString version = subsonic::apiVersion.toString();
    const QString client = clientNameOf(credential);
    HttpQuery query;
    query.append({ u"u"_s, credential.username });
    query.append({ u"v"_s, version });
    query.append({ u"c"_s, client });
    if (legacy) {
        query.append({ u"p"_s, u"enc:"_s + subsonic::hexPassword(credential.password) });
    } else {
        const QString salt = randomAlphanumeric(6);
        query.append({ u"s"_s, salt });
        query.append({ u"t"_s, md5Hex(credential.password + salt) });
    }
    return query;
}

HttpQuery navidromeAuthParams(const ServerCredential& credential)
{
    const std::optional<NavidromeLoginResult>& login = credential.navidromeToken;
    return {
        { u"u"_s, login ? login->username : QString() },
        { u"t"_s, login ? login->subsonicToken : QString() },
        { u"s"_s, login ? login->subsonicSalt : QString() },
        { u"f"_s, u"json"_s },
        { u"v"_s, subsonic::apiVersion.toString() },
        { u"c"_s, clientNameOf(credential) },
    };
}

QStringList subsonicAuthKeys()
{
    return { u"u"_s, u"v"_s, u"c"_s, u"s"_s, u"t"_s, u"p"_s, u"f"_s };
}

HttpQuery subsonicStarKeys(const ItemTarget& target)
{
    HttpQuery keys;
    if (target.id)
        keys.append({ QStringLiteral("id"), *target.id });
    if (target.albumId)
        keys.append({ QStringLiteral("albumId"), *target.albumId });
    if (target.artistId)
        keys.append({ QStringLiteral("artistId"), *target.artistId });
    return keys;
}

QString subsonicRatingId(const ItemTarget& target)
{
    return target.id ? *target.id : target.albumId ? *target.albumId : target.artistId.value_or(QString());
}

HttpFields subsonicLoginBody(const ServerCredential& credential, const MusicServerSettings&)
{
    return { { u"username"_s, credential.username }, { u"password"_s, credential.password } };
}
