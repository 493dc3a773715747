/*
 * Lists the secret fields of settings records as named getter and setter pairs, so that code
 * moving secrets around need not know the record types. Names are built from a group prefix plus
 * the parts that identify the record, then the field. The closures hold references into the
 * records and own nothing, so the records must outlive the bindings.
 */
#include "preferences/SecretBindings.h"

#include "model/MusicServerSettings.h"
#include "preferences/CustomApiSettings.h"

#include <QJsonDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
QString part(const QString& text)
{
    // Keeps a "/" inside a user name from making two names look alike.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The getter turns a missing field into an empty text, but the setter stores whatever it gets, so
// setting an empty text leaves the field present and empty.
SecretBinding optionalText(const QString& name, std::optional<QString>& field)
{
    return { name, [&field] { return field.value_or(QString()); }, [&field](const QString& value) { field = value; } };
}

// Adds the bindings of one login. With base "music_server/s1/user/a%2Fb/", the password of user
// "a/b" is named "music_server/s1/user/a%2Fb/password".
void addCredential(QList<SecretBinding>& out, const QString& base, ServerCredential& c)
{
    out.append({ base + u"password"_s, [&c] { return c.password; }, [&c](const QString& v) { c.password = v; } });
    out.append(optionalText(base + u"otpCode"_s, c.otpCode));
    out.append(optionalText(base + u"token"_s, c.token));
    out.append(optionalText(base + u"cookies"_s, c.cookies));
    // The whole login result is one secret, stored as JSON text. A text that is not an object,
    // including an empty one, leaves the field as it was.
    out.append({ base + u"audioStationToken"_s,
        [&c] { return c.audioStationToken ? QString::fromUtf8(c.audioStationToken->toJson().toText()) : QString(); },
        [&c](const QString& v) {
            const QJsonDocument document = QJsonDocument::fromJson(v.toUtf8());
            if (!document.isObject())
                return;
            try {
                c.audioStationToken = AudioStationLoginResult::fromJson(document.object());
            } catch (const std::exception&) {
                // An unreadable stored login result is no login result: the
                // next login makes a new one.
            }
        } });
    // Builds the accessors for one text member of the Navidrome login result. The setter fills in
    // an existing result and never creates one, so a value set while the record has no result is
    // dropped; the record must be loaded before its secrets.
    const auto navidrome = [&c](QString NavidromeLoginResult::*member) {
        return std::make_pair(std::function<QString()>(
                                  [&c, member] { return c.navidromeToken ? (*c.navidromeToken).*member : QString(); }),
            std::function<void(const QString&)>([&c, member](const QString& v) {
                if (c.navidromeToken)
                    (*c.navidromeToken).*member = v;
            }));
    };
    // Each member becomes an entry of its own, unlike the login result above, which is stored
    // whole.
    for (const auto& [field, member] :
        { std::pair { u"navidromeToken.subsonicSalt"_s, &NavidromeLoginResult::subsonicSalt },
            std::pair { u"navidromeToken.subsonicToken"_s, &NavidromeLoginResult::subsonicToken },
            std::pair { u"navidromeToken.token"_s, &NavidromeLoginResult::token } }) {
        auto [get, set] = navidrome(member);
        out.append({ base + field, get, set });
    }
}
} // namespace

QList<SecretBinding> secretBindings(MusicServerSettings& registry)
{
    QList<SecretBinding> out;
    for (const auto& server : registry.servers()) {
        const QString serverBase = registrySecretPrefix + part(server->id) + u'/';
        for (const auto& credential : server->credentials())
            addCredential(out, serverBase + u"user/"_s + part(credential->username) + u'/', *credential);
        if (server->plexResources) {
            // Iterates by reference because the closures must reach the elements in the record
            // itself. Adding or removing resources can move those elements and leave the closures
            // dangling.
            for (PlexResource& resource : *server->plexResources) {
                out.append({ serverBase + u"plex/"_s + part(resource.clientIdentifier) + u"/accessToken"_s,
                    [&resource] { return resource.accessToken; },
                    [&resource](const QString& v) { resource.accessToken = v; } });
            }
        }
    }
    return out;
}

// There is one such record, so its names need no id between the prefix and the field.
QList<SecretBinding> secretBindings(CustomApiSettings& settings)
{
    return { optionalText(customApiSecretPrefix + u"authentication"_s, settings.authentication),
        optionalText(customApiSecretPrefix + u"translationAppKey"_s, settings.translationAppKey) };
}
