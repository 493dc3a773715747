#include "core/Redact.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <array>

using namespace Qt::StringLiterals;

namespace {

const QString mask = u"***"_s;

constexpr std::array<QStringView, 12> secretQueryKeys = {
    u"u",
    u"p",
    u"t",
    u"s",
    u"X-Plex-Token",
    u"api_key",
    u"_sid",
    u"token",
    // The translation service's signed requests.
    u"sign",
    u"salt",
    u"appid",
    u"key",
};

constexpr std::array<QByteArrayView, 6> secretHeaders = {
    "Authorization",
    "Cookie",
    "Set-Cookie",
    "X-Emby-Token",
    "X-Plex-Token",
    "x-nd-authorization",
};

// "scheme://user:password@" -> "scheme://". The user info ends at the last "@"
// before the path, so an unescaped "@" inside a password goes as well.
const QRegularExpression& userInfoPattern()
{
    static const QRegularExpression pattern(u"\\b([A-Za-z][A-Za-z0-9+.\\-]*://)[^/\\s?#\"'<>]*@"_s);
    return pattern;
}

// "?p=secret" or "&token=secret" anywhere, so relative URLs and quoted query
// strings are covered too.
const QRegularExpression& queryValuePattern()
{
    static const QRegularExpression pattern(
        u"([?&;](?:u|p|t|s|X-Plex-Token|api_key|_sid|token|sign|salt|appid|key)=)[^&#;\\s\"'<>]*"_s,
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The same inside a URL carried percent-encoded in another URL's query (a Plex
// transcoder's "url=%2Flibrary%2F...%3FX-Plex-Token%3Dsecret"), at any depth of
// encoding: "%3F", "%253F", ... The value ends at the first separator, encoded
// or not.
const QRegularExpression& encodedQueryValuePattern()
{
    static const QRegularExpression pattern(
        u"((?:[?&;]|%(?:25)*(?:3F|26|3B))(?:u|p|t|s|X-Plex-Token|api_key|_sid|token)%(?:25)*3D)"
        u"(?:(?!%(?:25)*(?:26|23|3B))[^&#;\\s\"'<>])*"_s,
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// "Authorization: MediaBrowser ... Token=\"...\"" up to the end of its line, also
// as a quoted key of a JSON dump.
const QRegularExpression& headerLinePattern()
{
    static const QRegularExpression pattern(
        u"(\\b(?:[A-Za-z-]*Authorization|Set-Cookie|Cookie|X-Emby-Token|X-Plex-Token)[\"']?\\s*:[ \\t]*)[^\\r\\n]+"_s,
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

bool isSecretQueryKey(QStringView key)
{
    for (QStringView secret : secretQueryKeys) {
        if (key.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isSecretHeader(QByteArrayView name)
{
    const QByteArrayView trimmed = name.trimmed();
    // Every "...authorization" header carries the same credential in another
    // scheme (x-nd-authorization, X-Emby-Authorization, Proxy-Authorization).
    if (trimmed.size() >= 13 && trimmed.last(13).compare("authorization", Qt::CaseInsensitive) == 0)
        return true;
    for (QByteArrayView secret : secretHeaders) {
        if (trimmed.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString redact(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString result = text;
    result.replace(userInfoPattern(), u"\\1"_s);
    result.replace(queryValuePattern(), u"\\1"_s + mask);
    result.replace(encodedQueryValuePattern(), u"\\1"_s + mask);
    result.replace(headerLinePattern(), u"\\1"_s + mask);
    return result;
}

QString redactUrl(const QUrl& url)
{
    QUrl cleaned = url;
    cleaned.setUserInfo(QString());
    if (cleaned.hasQuery()) {
        QUrlQuery query(cleaned);
        auto items = query.queryItems(QUrl::FullyEncoded);
        for (auto& item : items) {
            if (isSecretQueryKey(item.first))
                item.second = mask;
        }
        query.setQueryItems(items);
        cleaned.setQuery(query);
    }
    // A URL that could not be parsed still may carry a secret in its text.
    return redact(cleaned.toString());
}

QByteArray redactHeaderValue(const QByteArray& name, const QByteArray& value)
{
    return isSecretHeader(name) ? mask.toLatin1() : value;
}

QString describeError(std::exception_ptr error)
{
    if (!error)
        return u"unknown error"_s;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return redact(QString::fromUtf8(e.what()));
    } catch (...) {
        return u"unknown error"_s;
    }
}
